/*
 * Reads a radar sensor's UART stream and registers through a USB adapter. ReadData fetches a block
 * into mBlock and serves callers from it piece by piece, with mBlockBegin and mBlockEnd marking
 * the unread part; opening and closing empty it. Register access goes one item at a time over I2C.
 * mLock covers opening, closing, UART reads and register access, so a register request waits while
 * a UART read is in progress.
 */
#include "dataprocess/acquisition/devices/CRadarDevice_USBAdapter.h"

#include <algorithm>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/devices/RadarDeviceSlots_internal.h"

namespace {
constexpr int kDefaultBaudRate = 500000;
constexpr int kMinReadBlock = 102400;
// Every attempt sleeps first, so a register that never answers costs about 3 * 10 ms of sleep with
// mLock held.
constexpr int kReadAttempts = 3;
constexpr int kReadSettleMs = 10;

// Types 1 and 2 are kept, anything else goes out as 0 (A8_D16).
int AdapterType(int registerBitType) { return registerBitType == 1 || registerBitType == 2 ? registerBitType : 0; }
}  // namespace

// Equal block positions mean no unread bytes. The reopen rate gets a default too, so ReConnect has
// a rate to use even before the first Open.
CRadarDevice_USBAdapter::CRadarDevice_USBAdapter()
    : mBaudRate(kDefaultBaudRate),
      mReopenBaudRate(kDefaultBaudRate),
      mBlockBegin(0),
      mBlockEnd(0) {}

CRadarDevice_USBAdapter::~CRadarDevice_USBAdapter() { Close(); }

// The caller holds mLock. Positions are cleared before the attempt, so unread bytes of the
// previous connection are gone even when opening fails.
int CRadarDevice_USBAdapter::OpenLocked(uint32_t baudRate) {
    mBlockBegin = mBlockEnd = 0;
    if (!mAdapter.OpenUsbAdapter(baudRate)) return 0;
    // Stored only after success: a failed Open at another rate leaves ReConnect with the earlier
    // one.
    mReopenBaudRate = baudRate;
    return 1;
}

int CRadarDevice_USBAdapter::Open(uint32_t baudRate) {
    CAutoBaseLock guard(&mLock);
    return OpenLocked(baudRate);
}

void CRadarDevice_USBAdapter::Close() {
    CAutoBaseLock guard(&mLock);
    mAdapter.CloseUsbAdapter();
    mBlockBegin = mBlockEnd = 0;
}

// Takes no lock, so the query does not wait behind a ReadData that sits in the adapter.
int CRadarDevice_USBAdapter::IsConnected() { return mAdapter.IsOpened(); }

// After a replug the sensor still talks at the rate it was opened with.
int CRadarDevice_USBAdapter::ReConnect() {
    CAutoBaseLock guard(&mLock);
    return OpenLocked(mReopenBaudRate);
}

void CRadarDevice_USBAdapter::Start() { RadarDeviceSlot_Nothing(); }

void CRadarDevice_USBAdapter::Stop() { RadarDeviceSlot_Nothing(); }

int CRadarDevice_USBAdapter::StartCmdMode(uint32_t, uint32_t) { return RadarDeviceSlot_One(); }

int CRadarDevice_USBAdapter::StopCmdMode() { return RadarDeviceSlot_One(); }

void CRadarDevice_USBAdapter::CleanCmdBuffer(uint32_t) { RadarDeviceSlot_Nothing(); }

// The default 500000 gives 125000 bytes; the minimum takes over for rates below 409600, where the
// result falls under 102400.
int CRadarDevice_USBAdapter::GetReadBlockBufferSize() { return std::max(mBaudRate * 2 / 8, kMinReadBlock); }

int CRadarDevice_USBAdapter::ReadData(uint8_t* buf, int len, uint32_t timeoutMs, int) {
    if (buf == nullptr || len <= 0) return 0;
    CAutoBaseLock guard(&mLock);
    // The adapter is asked only when the block is used up. With 1000 bytes stored and len 600, the
    // calls return 600, then 400, and the third fetches a new block; a count below len is
    // therefore normal.
    if (mBlockBegin == mBlockEnd) {
        mBlockBegin = mBlockEnd = 0;
        // ReadUart is given no buffer size, so the room must be large enough before the call.
        const size_t room = static_cast<size_t>(std::max(GetReadBlockBufferSize(), UsbAdapter_UartReadRoom));
        if (mBlock.size() < room) mBlock.resize(room);
        const int count = mAdapter.ReadUart(mBlock.data(), timeoutMs);
        if (count <= 0) return count;
        mBlockEnd = std::min(static_cast<size_t>(count), mBlock.size());
    }
    const size_t n = std::min(static_cast<size_t>(len), mBlockEnd - mBlockBegin);
    std::memcpy(buf, mBlock.data() + mBlockBegin, n);
    mBlockBegin += n;
    return static_cast<int>(n);
}

void CRadarDevice_USBAdapter::CancelRead() { RadarDeviceSlot_Nothing(); }

int CRadarDevice_USBAdapter::GetRegisterItemReadMaxCount(int, int) { return RadarDeviceSlot_One(); }

int CRadarDevice_USBAdapter::GetRegisterItemWriteMaxCount(int, int) { return RadarDeviceSlot_One(); }

// A null value still performs the read and reports whether it worked; on failure *value is left
// alone.
int CRadarDevice_USBAdapter::ReadRegisterItem(int registerBitType, int, uint16_t chipAddr, uint32_t addr,
                                              uint32_t* value) {
    CAutoBaseLock guard(&mLock);
    if (!mAdapter.IsOpened()) return 0;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        MS_Sleep(kReadSettleMs);
        int result = 0;
        if (mAdapter.ReadI2CRegister(AdapterType(registerBitType), chipAddr, addr, &result)) {
            if (value != nullptr) *value = static_cast<uint32_t>(result);
            return 1;
        }
    }
    return 0;
}

int CRadarDevice_USBAdapter::WriteRegisterItem(int registerBitType, int, uint16_t chipAddr, uint32_t addr,
                                               uint32_t value) {
    CAutoBaseLock guard(&mLock);
    return mAdapter.IIC_WriteRegister(AdapterType(registerBitType), chipAddr, addr, value);
}

int CRadarDevice_USBAdapter::WriteRegisterItem_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                                          uint32_t addr, uint32_t value) {
    return WriteRegisterItem(registerBitType, hasChipAddr, chipAddr, addr, value);
}

// mLock is taken per item, so other calls can run between two registers. A failure at index 2
// leaves value[0] and value[1] filled and the rest untouched; n of 0 or less returns 1.
int CRadarDevice_USBAdapter::ReadRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                                  const uint32_t* addr, uint32_t* value, int n) {
    if (n > 0 && (addr == nullptr || value == nullptr)) return 0;
    for (int i = 0; i < n; ++i)
        if (!ReadRegisterItem(registerBitType, hasChipAddr, chipAddr, addr[i], &value[i])) return 0;
    return 1;
}

int CRadarDevice_USBAdapter::WriteRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                                   const uint32_t* addr, const uint32_t* value, int n) {
    if (n > 0 && (addr == nullptr || value == nullptr)) return 0;
    DbgOutputA(DBG_LEVEL_INFO, "Start Write Register Item List(%d)\r\n", n);
    // Stops at the first failure; earlier writes are not undone, and the completion line is not
    // logged.
    for (int i = 0; i < n; ++i)
        if (!WriteRegisterItem(registerBitType, hasChipAddr, chipAddr, addr[i], value[i])) return 0;
    DbgOutputA(DBG_LEVEL_INFO, "Write Register Item List Complete\r\n");
    return 1;
}

int CRadarDevice_USBAdapter::WriteRegisterItemList_NoCheckAck(int registerBitType, int hasChipAddr,
                                                              uint16_t chipAddr, const uint32_t* addr,
                                                              const uint32_t* value, int n) {
    DbgOutputA(DBG_LEVEL_INFO, "Start Write Register Item List(%d)\r\n", n);
    return WriteRegisterItemList(registerBitType, hasChipAddr, chipAddr, addr, value, n);
}

int CRadarDevice_USBAdapter::ReadFPGARegisterItem(int, uint16_t, uint32_t, uint32_t*) {
    return RadarDeviceSlot_Zero();
}

int CRadarDevice_USBAdapter::ReadFPGARegisterItemList(int, uint16_t, const uint32_t*, uint32_t*, int) {
    return RadarDeviceSlot_Zero();
}

int CRadarDevice_USBAdapter::WriteFPGARegisterItem(int, uint16_t, uint32_t, uint32_t) {
    return RadarDeviceSlot_Zero();
}

int CRadarDevice_USBAdapter::WriteFPGARegisterItemList(int, uint16_t, const uint32_t*, const uint32_t*, int) {
    return RadarDeviceSlot_Zero();
}

// Fixed texts here and in GetSerialNumber; the adapter is not queried for them.
void CRadarDevice_USBAdapter::GetVersion(CBaseStringA* out) {
    if (out != nullptr) out->Set("UA_1.0.0");
}

void CRadarDevice_USBAdapter::GetSerialNumber(CBaseStringA* out) {
    if (out != nullptr) out->Set("UA_01_0000");
}

int CRadarDevice_USBAdapter::ReadCmdData(uint8_t*, int, uint32_t, int) { return RadarDeviceSlot_Zero(); }

int CRadarDevice_USBAdapter::WriteCmdData(const uint8_t*, int, uint32_t) { return RadarDeviceSlot_Zero(); }

void CRadarDevice_USBAdapter::ResetCmdInputBuffer(uint32_t) { RadarDeviceSlot_Nothing(); }
