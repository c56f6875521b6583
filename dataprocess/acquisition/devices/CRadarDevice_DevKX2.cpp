/*
 * Drives a radar board over one USB link, which Open picks by trying the newer firmware first.
 * Stream data is copied from the link in ReadData, while register access takes one of two ways:
 * directly through the link, or through a register window of the FPGA, where address, value and a
 * control word are written and a status is polled. The chip type given to Open chooses the way,
 * and the FPGA's own registers go through the window for any chip type. Public calls that use the
 * link hold mLock and call each other, so the lock must let one thread take it again.
 */
#include "dataprocess/acquisition/devices/CRadarDevice_DevKX2.h"

#include <algorithm>
#include <cstdint>
#include <thread>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/devices/CyUSBLinkFactory_internal.h"
#include "dataprocess/acquisition/devices/ICyUSBInterface_internal.h"
#include "dataprocess/acquisition/devices/RadarDeviceSlots_internal.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr int kMaxBlockSize = 102400;
constexpr int kBlockGranule = 1024;

// The FPGA's register window.
constexpr uint32_t kWinControl = 0;
constexpr uint32_t kWinAddress = 8;
constexpr uint32_t kWinValue = 12;
constexpr uint32_t kWinReadValue = 16;
constexpr uint32_t kWinDataType = 20;
constexpr uint32_t kWinCount = 24;
constexpr uint32_t kOpRead = 0x14000;
constexpr uint32_t kOpWrite = 0x18000;
constexpr uint32_t kOpList = 0x418000;
constexpr uint32_t kStatusDone = 0x800;
// A window operation has succeeded when the done bit is set and these low bits are clear; reads
// test ten of them, writes eight.
constexpr uint32_t kReadErrorBits = 0x3FF;
constexpr uint32_t kWriteErrorBits = 0xFF;
constexpr uint32_t kReadPollMs = 50;
constexpr uint32_t kWritePollMs = 500;
constexpr uint32_t kListPollMs = 2000;
constexpr int kPollStepMs = 5;
constexpr int kFPGADevType = 1;

// The sensor output's switches.
constexpr uint16_t kFPGAChip = 0x3A;
constexpr uint32_t kFPGAStreamControl = 0x14;
constexpr uint16_t kQuilletChip = 0x61;
constexpr int kSettleMs = 100;

// Registers of these chip types are reached through the window, those of the others directly.
bool IsWindowChip(int chipType) { return chipType == 4 || chipType == 5 || chipType == 7; }

// bytesPerFrame at most 102400, rounded up to whole KiB; a size that is not above 0 would queue
// reads of no bytes.
int BlockSizeOf(int bytesPerFrame) {
    if (bytesPerFrame <= 0) {
        DbgOutputA(DBG_LEVEL_WARNING, "CRadarDevice_DevKX2::Open: bytesPerFrame(%d) not above 0, block size %d used\r\n",
                   bytesPerFrame, kBlockGranule);
        return kBlockGranule;
    }
    // 1500 bytes become 2048; 200000 are cut to 102400, which already is 100 whole KiB.
    const int size = std::min(bytesPerFrame, kMaxBlockSize);
    return (size + kBlockGranule - 1) / kBlockGranule * kBlockGranule;
}
}  // namespace

CRadarDevice_DevKX2::CRadarDevice_DevKX2()
    : mChipType(0),
      mDataType(5),
      mDspOutputType(0),
      mConfigInterface(0),
      mLink(nullptr),
      mBlockSize(kDefaultBlockSize),
      mCancel(0) {}

CRadarDevice_DevKX2::~CRadarDevice_DevKX2() { Close(); }

int CRadarDevice_DevKX2::Open(int chipType) {
    CAutoBaseLock guard(&mLock);
    // Releases the link of an earlier Open, which would otherwise leak when mLink is set again.
    Close();
    mBlockSize = BlockSizeOf(gRadarParameter.chipConfigInfo.bytesPerFrame);
    mChipType = chipType;
    // Overrides an earlier SetRadarConfigInterface for this type; the other types keep what was
    // set.
    if (chipType == 7) mConfigInterface = 2;
    ICyUSBInterface* link = CyUSBLink_Create(CYUSB_LINK_V10);
    if (link != nullptr && link->Open(kVendorId, kProductId)) {
        int major = 0;
        link->GetVersion(&major, nullptr, nullptr);
        // Opening proves just that a board is there. Firmware that does not answer the version
        // request reports major 0, and then this link is deleted before the older one opens the
        // same board.
        if (major > 0) {
            mLink = link;
            return 1;
        }
    }
    delete link;
    link = CyUSBLink_Create(CYUSB_LINK_OLD);
    if (link != nullptr && link->Open(kVendorId, kProductId)) {
        mLink = link;
        return 1;
    }
    delete link;
    return 0;
}

void CRadarDevice_DevKX2::Close() {
    CAutoBaseLock guard(&mLock);
    // Makes a second Close harmless, as when the destructor follows an explicit one.
    if (mLink == nullptr) return;
    mLink->Close();
    delete mLink;
    mLink = nullptr;
}

void CRadarDevice_DevKX2::SetRadarConfigInterface(int configInterface) {
    CAutoBaseLock guard(&mLock);
    // Swaps 1 and 2 and turns anything else into 0. The result fills the two lowest bits of the
    // field that ControlWord builds, so it has to stay below 4.
    mConfigInterface = configInterface == 1 ? 2 : configInterface == 2 ? 1 : 0;
}

void CRadarDevice_DevKX2::SetDataType(int dataType) {
    CAutoBaseLock guard(&mLock);
    mDataType = dataType;
}

int CRadarDevice_DevKX2::IsConnected() {
    CAutoBaseLock guard(&mLock);
    return mLink != nullptr ? mLink->IsOpen(kVendorId, kProductId) : 0;
}

// Opens the same link object again without choosing the firmware generation anew. After a failure
// the object is kept, so the call can be repeated. On success the reads are queued with the block
// size from Open.
int CRadarDevice_DevKX2::ReConnect() {
    CAutoBaseLock guard(&mLock);
    if (mLink == nullptr) return 0;
    mLink->StopRead();
    mLink->Close();
    if (!mLink->Open(kVendorId, kProductId)) return 0;
    mLink->StartRead(mBlockSize);
    return 1;
}

void CRadarDevice_DevKX2::Start() {
    CAutoBaseLock guard(&mLock);
    if (mLink != nullptr) mLink->StartRead(mBlockSize);
}

void CRadarDevice_DevKX2::Stop() {
    CAutoBaseLock guard(&mLock);
    if (mLink == nullptr) return;
    mLink->StopRead();
    // Takes mLock a second time on this thread. The two arguments are ignored.
    StartCmdMode(0, 0);
}

// The caller must hold mLock and have checked mLink.
int CRadarDevice_DevKX2::LinkWrite(int type, uint16_t chipAddr, uint32_t addr, uint32_t value) {
    return mLink->WriteRegister(type, chipAddr, static_cast<int>(addr), static_cast<int>(value));
}

int CRadarDevice_DevKX2::StartCmdMode(uint32_t, uint32_t) {
    CAutoBaseLock guard(&mLock);
    if (mLink == nullptr) return 0;
    // StopCmdMode writes the opposite value to the same register: 1 against 2 here for window
    // chips, 1 against 0 for the others.
    if (IsWindowChip(mChipType)) return LinkWrite(2, kFPGAChip, kFPGAStreamControl, 2);
    return LinkWrite(1, kQuilletChip, 0xFF00, 0);
}

int CRadarDevice_DevKX2::StopCmdMode() {
    CAutoBaseLock guard(&mLock);
    if (mLink == nullptr) return 0;
    if (mChipType == 4 || mChipType == 5) return LinkWrite(2, kFPGAChip, kFPGAStreamControl, 1);
    if (mChipType == 7) {
        LinkWrite(2, kFPGAChip, 0, 0x011C0000);
        MS_Sleep(kSettleMs);
        return LinkWrite(2, kFPGAChip, kFPGAStreamControl, 1);
    }
    // Depends on the last SetDspOutputType, so that call has to come before this one to have an
    // effect here.
    if (mDspOutputType == 0) LinkWrite(1, kQuilletChip, 0x108, 0x31);
    LinkWrite(1, kQuilletChip, 0xFF00, 1);
    MS_Sleep(kSettleMs);
    return 1;
}

int CRadarDevice_DevKX2::SetDspOutputType(int dspOutputType) {
    CAutoBaseLock guard(&mLock);
    if (mLink == nullptr) return 0;
    mDspOutputType = dspOutputType;
    // Other values write no register, but they are remembered and keep StopCmdMode from writing
    // 0x108.
    if (dspOutputType != 0 && dspOutputType != 1) return 1;
    if (!LinkWrite(1, kQuilletChip, 0x104, dspOutputType == 1 ? 0x32 : 0)) return 0;
    MS_Sleep(kSettleMs);
    return 1;
}

int CRadarDevice_DevKX2::SetCascadingMode(int chipCount, int rxChannelCount) {
    CAutoBaseLock guard(&mLock);
    if (mLink == nullptr) return 0;
    // Anything but two chips clears both registers, 0x102 before 0x100.
    if (chipCount != 2) {
        if (!LinkWrite(1, kQuilletChip, 0x102, 0) || !LinkWrite(1, kQuilletChip, 0x100, 0)) return 0;
        MS_Sleep(kSettleMs);
        return 1;
    }
    if (!LinkWrite(1, kQuilletChip, 0x102, 1)) return 0;
    MS_Sleep(kSettleMs);
    // Other channel counts leave register 0x100 as it was.
    if (rxChannelCount == 1 || rxChannelCount == 2) return LinkWrite(1, kQuilletChip, 0x100, 3);
    return 1;
}

void CRadarDevice_DevKX2::CleanCmdBuffer(uint32_t ms) { RadarDeviceSlot_Nothing(ms); }

int CRadarDevice_DevKX2::GetReadBlockBufferSize() {
    CAutoBaseLock guard(&mLock);
    return mBlockSize;
}

// Holds mLock for the whole wait, so the other locking calls, Stop and Close among them, wait
// until it returns. The result is the number of bytes copied, which can be below len even with
// waitFull.
int CRadarDevice_DevKX2::ReadData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) {
    CAutoBaseLock guard(&mLock);
    if (mLink == nullptr || buf == nullptr || len <= 0) return 0;
    // A cancel counts while a read is running; one set earlier is dropped here.
    mCancel = 0;
    const uint32_t start = MS_GetTime();
    int got = 0;
    while (got < len) {
        const uint32_t elapsed = MS_GetTime() - start;
        // The comparison is strict, so a timeoutMs of 0 still gets one attempt at the link. A
        // cancel is noticed here, between two link reads, and does not cut short the one in
        // progress.
        if (elapsed > timeoutMs || mCancel) break;
        // The time left, not the whole time-out again: a waitFull read ends when it said.
        const uint32_t left = std::min<uint32_t>(timeoutMs - elapsed, INT32_MAX);
        const int n = mLink->ReadData(buf + got, len - got, static_cast<int>(left));
        // Nothing within the time left (or a lost board): the time is up.
        if (n <= 0) break;
        got += n;
        // Without waitFull the first bytes end the call: if 512 of 4096 arrive, 512 is returned.
        if (!waitFull) break;
    }
    return got;
}

// Takes no lock on purpose of reach: ReadData holds mLock while it waits, so a locking cancel
// would come after the read had ended.
void CRadarDevice_DevKX2::CancelRead() { mCancel = 1; }

bool CRadarDevice_DevKX2::UsesWindow() const { return IsWindowChip(mChipType); }

// Asked for window chips, so the last value, 3, stands for type 7. The FPGA itself uses 1.
int CRadarDevice_DevKX2::ChipDevType() const { return mChipType == 5 ? 0 : mChipType == 4 ? 2 : 3; }

// Device type 2 with interface 1 gives 2 * 4 | 1 = 9, shifted to 0x120000; with the write
// operation 0x18000 the word is 0x138000. The operation bits lie outside the shifted field, so the
// parts do not overlap.
uint32_t CRadarDevice_DevKX2::ControlWord(int devType, uint32_t operation) const {
    return static_cast<uint32_t>((devType * 4) | mConfigInterface) << 17 | operation;
}

// Needs mLock held and mLink set. The address has to be in place before the control word, which
// starts the read; the value is fetched once the status reports completion.
int CRadarDevice_DevKX2::WindowRead(int devType, int type, uint16_t chipAddr, uint32_t addr, uint32_t* value) {
    LinkWrite(type, chipAddr, kWinControl, 0);
    if (!LinkWrite(type, chipAddr, kWinAddress, addr)) return 0;
    if (!LinkWrite(type, chipAddr, kWinControl, ControlWord(devType, kOpRead))) return 0;
    const uint32_t start = MS_GetTime();
    int status = 0;
    bool done = false;
    for (;;) {
        // A failed status request ends the read at once, whereas the write loops try again until
        // their time is up.
        if (!mLink->ReadRegister(type, chipAddr, static_cast<int>(kWinControl), &status)) return 0;
        const uint32_t s = static_cast<uint32_t>(status);
        // 0x800 is done; 0x801 has a low bit set, so polling goes on and fails if that bit stays
        // for 50 ms.
        done = (s & kStatusDone) != 0 && (s & kReadErrorBits) == 0;
        if (done || MS_GetTime() - start >= kReadPollMs) break;
        std::this_thread::yield();
    }
    if (!done) {
        DbgOutputA(DBG_LEVEL_WARNING, "Write(devtype=%d, %08x:%08x) Failed, reason=0x%08x\r\n", devType, addr,
                   value != nullptr ? *value : 0u, static_cast<uint32_t>(status));
        return 0;
    }
    // The control register is cleared before the value is fetched, and failing to clear it fails
    // the read.
    if (!LinkWrite(type, chipAddr, kWinControl, 0)) return 0;
    int read = 0;
    if (!mLink->ReadRegister(type, chipAddr, static_cast<int>(kWinReadValue), &read)) return 0;
    if (value != nullptr) *value = static_cast<uint32_t>(read);
    return 1;
}

int CRadarDevice_DevKX2::WindowWrite(int devType, int type, uint16_t chipAddr, uint32_t addr, uint32_t value) {
    LinkWrite(type, chipAddr, kWinControl, 0);
    uint32_t status = 0;
    bool done = false;
    // The chain stops at the first refused write, so the control word that starts the operation
    // goes out just when address and value have both been accepted.
    if (LinkWrite(type, chipAddr, kWinAddress, addr) && LinkWrite(type, chipAddr, kWinValue, value) &&
        LinkWrite(type, chipAddr, kWinControl, ControlWord(devType, kOpWrite))) {
        const uint32_t start = MS_GetTime();
        for (;;) {
            int s = 0;
            // A failed request keeps the previous status and the loop goes on, so a single lost
            // reply does not fail the write.
            if (mLink->ReadRegister(type, chipAddr, static_cast<int>(kWinControl), &s)) status = static_cast<uint32_t>(s);
            done = (status & kStatusDone) != 0 && (status & kWriteErrorBits) == 0;
            if (done || MS_GetTime() - start >= kWritePollMs) break;
            MS_Sleep(kPollStepMs);
        }
    }
    if (done) {
        DbgOutputA(DBG_LEVEL_INFO, "Write(devtype=%d, %08x:%08x) Success\r\n", devType, addr, value);
        return 1;
    }
    // Also reached when one of the setup writes was refused; the logged status is then 0, as
    // nothing was polled.
    DbgOutputA(DBG_LEVEL_WARNING, "Write(devtype=%d, %08x:%08x) Failed, reason=0x%08x\r\n", devType, addr, value,
               status);
    return 0;
}

// Sends many registers under one control word and checks one status at the end, instead of a full
// handshake for each. Needs mLock held and mLink set. Null arrays are accepted when n is 0.
int CRadarDevice_DevKX2::WindowListWrite(int devType, int type, uint16_t chipAddr, const uint32_t* addr,
                                         const uint32_t* value, int n, bool noCheckAck) {
    if (n > 0 && (addr == nullptr || value == nullptr)) return 0;
    DbgOutputA(DBG_LEVEL_INFO, "Reset Control Register\r\n");
    LinkWrite(type, chipAddr, kWinControl, 0);
    // The short form for device type 3 leaves out the count and the data type. noCheckAck changes
    // nothing else: the final status is still polled.
    if (!(noCheckAck && devType == 3)) {
        DbgOutputA(DBG_LEVEL_INFO, "Set Register Info, count=%d\r\n", n);
        if (!LinkWrite(type, chipAddr, kWinCount, static_cast<uint32_t>(n))) return 0;
        DbgOutputA(DBG_LEVEL_INFO, "Set Data Type\r\n");
        // The starting data type 5, like any value other than 6 and 7, is sent as 0.
        const uint32_t code = mDataType == 6 ? 8 : mDataType == 7 ? 4 : 0;
        if (!LinkWrite(type, chipAddr, kWinDataType, code)) return 0;
    }
    DbgOutputA(DBG_LEVEL_INFO, "Set Control Register\r\n");
    // Comes before the pairs here, unlike in WindowWrite, where the control word follows address
    // and value.
    if (!LinkWrite(type, chipAddr, kWinControl, ControlWord(devType, kOpList))) return 0;
    // The pairs go out in order, address first. A refused write returns in the middle of the list
    // without clearing the control register; the next window operation begins by writing 0 to it.
    for (int i = 0; i < n; ++i)
        if (!LinkWrite(type, chipAddr, kWinAddress, addr[i]) || !LinkWrite(type, chipAddr, kWinValue, value[i]))
            return 0;
    DbgOutputA(DBG_LEVEL_INFO, "Read Register State\r\n");
    uint32_t status = 0;
    const uint32_t start = MS_GetTime();
    for (;;) {
        int s = 0;
        if (mLink->ReadRegister(type, chipAddr, static_cast<int>(kWinControl), &s)) status = static_cast<uint32_t>(s);
        if ((status & kStatusDone) != 0 && (status & kWriteErrorBits) == 0) {
            DbgOutputA(DBG_LEVEL_INFO, "Write Register List(devtype=%d) Success\r\n", devType);
            return 1;
        }
        // Tested after the status, so at least one poll is made however short the limit.
        if (MS_GetTime() - start >= kListPollMs) break;
        MS_Sleep(kPollStepMs);
    }
    DbgOutputA(DBG_LEVEL_WARNING, "Write Register List(devtype=%d) Failed, reason=0x%08x\r\n", devType, status);
    return 0;
}

int CRadarDevice_DevKX2::GetRegisterItemReadMaxCount(int, int) { return RadarDeviceSlot_One(); }

int CRadarDevice_DevKX2::GetRegisterItemWriteMaxCount(int, int) { return RadarDeviceSlot_One(); }

int CRadarDevice_DevKX2::ReadRegisterItem(int registerBitType, int, uint16_t chipAddr, uint32_t addr,
                                          uint32_t* value) {
    CAutoBaseLock guard(&mLock);
    if (mLink == nullptr || value == nullptr) return 0;
    // The window handshake needs a device type, taken from the chip type; the unnamed argument
    // plays no part in either way.
    if (UsesWindow()) return WindowRead(ChipDevType(), registerBitType, chipAddr, addr, value);
    int read = 0;
    if (!mLink->ReadRegister(registerBitType, chipAddr, static_cast<int>(addr), &read)) return 0;
    *value = static_cast<uint32_t>(read);
    return 1;
}

int CRadarDevice_DevKX2::WriteRegisterItem(int registerBitType, int, uint16_t chipAddr, uint32_t addr,
                                           uint32_t value) {
    CAutoBaseLock guard(&mLock);
    if (mLink == nullptr) return 0;
    if (UsesWindow()) return WindowWrite(ChipDevType(), registerBitType, chipAddr, addr, value);
    return LinkWrite(registerBitType, chipAddr, addr, value);
}

int CRadarDevice_DevKX2::WriteRegisterItem_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                                      uint32_t addr, uint32_t value) {
    // The same handshake as the checked write, so for window chips this one can also wait up to
    // 500 ms and fail.
    return WriteRegisterItem(registerBitType, hasChipAddr, chipAddr, addr, value);
}

int CRadarDevice_DevKX2::ReadRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                              const uint32_t* addr, uint32_t* value, int n) {
    CAutoBaseLock guard(&mLock);
    if (n > 0 && (addr == nullptr || value == nullptr)) return 0;
    // The first failure ends the list; values read before it stay in the array. The link is
    // checked inside each item read, so an empty list gives 1 even with no link.
    for (int i = 0; i < n; ++i)
        if (!ReadRegisterItem(registerBitType, hasChipAddr, chipAddr, addr[i], &value[i])) return 0;
    return 1;
}

// Stops at the first failed item, and the registers written before it keep their new values. The
// caller holds mLock, which each item write takes again.
int CRadarDevice_DevKX2::WriteItemByItem(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                         const uint32_t* addr, const uint32_t* value, int n, bool noCheckAck) {
    if (n > 0 && (addr == nullptr || value == nullptr)) return 0;
    DbgOutputA(DBG_LEVEL_INFO, "Start Write Register Item List(%d)\r\n", n);
    for (int i = 0; i < n; ++i) {
        const int ok = noCheckAck ? WriteRegisterItem_NoCheckAck(registerBitType, hasChipAddr, chipAddr, addr[i], value[i])
                                  : WriteRegisterItem(registerBitType, hasChipAddr, chipAddr, addr[i], value[i]);
        if (!ok) return 0;
    }
    DbgOutputA(DBG_LEVEL_INFO, "Write Register Item List Complete\r\n");
    return 1;
}

int CRadarDevice_DevKX2::WriteRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                               const uint32_t* addr, const uint32_t* value, int n) {
    CAutoBaseLock guard(&mLock);
    if (mLink == nullptr) return 0;
    // Type 7 is a window chip too, but its checked lists go item by item, each with its own
    // status; just the unchecked variant sends them as one window list.
    if (mChipType == 4 || mChipType == 5)
        return WindowListWrite(ChipDevType(), registerBitType, chipAddr, addr, value, n, false);
    return WriteItemByItem(registerBitType, hasChipAddr, chipAddr, addr, value, n, false);
}

int CRadarDevice_DevKX2::WriteRegisterItemList_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                                          const uint32_t* addr, const uint32_t* value, int n) {
    CAutoBaseLock guard(&mLock);
    if (mLink == nullptr) return 0;
    // For type 7 this gives device type 3 with noCheckAck set, the one case where WindowListWrite
    // skips count and data type.
    if (UsesWindow()) return WindowListWrite(ChipDevType(), registerBitType, chipAddr, addr, value, n, true);
    return WriteItemByItem(registerBitType, hasChipAddr, chipAddr, addr, value, n, true);
}

int CRadarDevice_DevKX2::ReadFPGARegisterItem(int registerBitType, uint16_t chipAddr, uint32_t addr,
                                              uint32_t* value) {
    CAutoBaseLock guard(&mLock);
    if (mLink == nullptr || value == nullptr) return 0;
    // No chip type test here: the FPGA is addressed with its own device type whichever chip is
    // connected.
    return WindowRead(kFPGADevType, registerBitType, chipAddr, addr, value);
}

int CRadarDevice_DevKX2::ReadFPGARegisterItemList(int registerBitType, uint16_t chipAddr, const uint32_t* addr,
                                                  uint32_t* value, int n) {
    CAutoBaseLock guard(&mLock);
    if (mLink == nullptr || (n > 0 && (addr == nullptr || value == nullptr))) return 0;
    // Each register takes a full window read, so a failure at item i leaves the values before it
    // filled in.
    for (int i = 0; i < n; ++i)
        if (!WindowRead(kFPGADevType, registerBitType, chipAddr, addr[i], &value[i])) return 0;
    return 1;
}

int CRadarDevice_DevKX2::WriteFPGARegisterItem(int registerBitType, uint16_t chipAddr, uint32_t addr,
                                               uint32_t value) {
    CAutoBaseLock guard(&mLock);
    if (mLink == nullptr) return 0;
    return WindowWrite(kFPGADevType, registerBitType, chipAddr, addr, value);
}

int CRadarDevice_DevKX2::WriteFPGARegisterItemList(int registerBitType, uint16_t chipAddr, const uint32_t* addr,
                                                   const uint32_t* value, int n) {
    CAutoBaseLock guard(&mLock);
    if (mLink == nullptr || (n > 0 && (addr == nullptr || value == nullptr))) return 0;
    // Window chips get the list under one control word; for the others each pair is a complete
    // window write with its own status, up to 500 ms each.
    if (UsesWindow()) return WindowListWrite(kFPGADevType, registerBitType, chipAddr, addr, value, n, false);
    for (int i = 0; i < n; ++i)
        if (!WindowWrite(kFPGADevType, registerBitType, chipAddr, addr[i], value[i])) return 0;
    return 1;
}

void CRadarDevice_DevKX2::GetVersion(CBaseStringA* out) {
    CAutoBaseLock guard(&mLock);
    // Without a link the text is left untouched, so the caller should set it beforehand.
    if (mLink != nullptr && out != nullptr) mLink->GetVersion(out);
}

void CRadarDevice_DevKX2::GetSerialNumber(CBaseStringA* out) {
    CAutoBaseLock guard(&mLock);
    if (mLink != nullptr && out != nullptr) mLink->GetSerialNumber(out);
}

int CRadarDevice_DevKX2::ReadCmdData(uint8_t*, int, uint32_t, int) { return RadarDeviceSlot_Zero(); }

int CRadarDevice_DevKX2::WriteCmdData(const uint8_t*, int, uint32_t) { return RadarDeviceSlot_Zero(); }

void CRadarDevice_DevKX2::ResetCmdInputBuffer(uint32_t ms) { RadarDeviceSlot_Nothing(ms); }
