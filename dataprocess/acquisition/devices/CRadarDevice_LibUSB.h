#pragma once
// CRadarDevice_LibUSB: a board on USB reached through libusb (source type radar_libusb). The
// stream arrives on bulk-in 0x81 through a ring of 64 asynchronous transfers handed to the reader
// strictly in submission order; commands go out on bulk-out 0x01 and their replies come back in
// the same stream, so ReadCmdData is ReadData. libusb's event handling, and so every completion,
// runs inside ReadData, WriteCmdData and Close on the caller's thread, under the device's lock:
// the device starts no thread of its own.
#include <atomic>
#include <cstdint>
#include <memory>

#include "common/base/CBaseLock.h"
#include "common/base/CBaseStringA.h"
#include "common/base/CPtrCtrl.h"
#include "dataprocess/acquisition/devices/CRadarProtocolDevice.h"
#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/zolt_dataprocess_export.h"

struct libusb_context;
struct libusb_device_handle;
struct libusb_transfer;
struct tagUSB_BACKEND;

class ZOLT_DATAPROCESS_API CRadarDevice_LibUSB : public IRadarDevice, public CRadarProtocolDevice {
public:
    static constexpr int kTransferCount = 64;
    static constexpr int kTransferSize = 8192;
    static constexpr int kBlockSize = 266240;
    static constexpr int kDefaultVendorId = 0x0483;
    static constexpr int kDefaultProductId = 0x5740;
    // A transfer slot: idle, submitted, cancelling, ready (completed and next in order), completed
    // ahead of its turn.
    enum eSLOT_STATE { SLOT_IDLE, SLOT_SUBMITTED, SLOT_CANCELLING, SLOT_READY, SLOT_PENDING };

    CRadarDevice_LibUSB();
    ~CRadarDevice_LibUSB() override;
    CRadarDevice_LibUSB(const CRadarDevice_LibUSB&) = delete;
    CRadarDevice_LibUSB& operator=(const CRadarDevice_LibUSB&) = delete;

    // Opens the device with these ids (bus or port negative: on any bus; otherwise both must
    // match), claims interface 1 and fills the ring. With needsCmd or updateHWInfo command mode must
    // open (and with updateHWInfo the version be read); command mode stays open when needsCmd is
    // set. A failure closes the device and gives 0.
    int Open(int bus, int port, int vendorId, int productId, uint32_t version, int needsCmd, int updateHWInfo,
             uint32_t timeoutMs);
    // Cancels the ring (waiting at most 2 s for it), releases the interface and closes the handle.
    void Close();
    // Empties out, then appends (port << 32 | bus) of every device with these ids; the count.
    int GetDeviceCount(int vendorId, int productId, CPtrCtrl* out);

    int IsConnected() override;
    int ReConnect() override;
    void Start() override;
    void Stop() override;
    int StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs) override;
    int StopCmdMode() override;
    void CleanCmdBuffer(uint32_t ms) override;
    int GetReadBlockBufferSize() override;
    int ReadData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) override;
    void CancelRead() override;
    int GetRegisterItemReadMaxCount(int registerBitType, int hasChipAddr) override;
    int GetRegisterItemWriteMaxCount(int registerBitType, int hasChipAddr) override;
    int ReadRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                         uint32_t* value) override;
    int WriteRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                          uint32_t value) override;
    int WriteRegisterItem_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                                     uint32_t value) override;
    int ReadRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr, const uint32_t* addr,
                             uint32_t* value, int n) override;
    int WriteRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr, const uint32_t* addr,
                              const uint32_t* value, int n) override;
    int WriteRegisterItemList_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                         const uint32_t* addr, const uint32_t* value, int n) override;
    int ReadFPGARegisterItem(int registerBitType, uint16_t chipAddr, uint32_t addr, uint32_t* value) override;
    int ReadFPGARegisterItemList(int registerBitType, uint16_t chipAddr, const uint32_t* addr,
                                 uint32_t* value, int n) override;
    int WriteFPGARegisterItem(int registerBitType, uint16_t chipAddr, uint32_t addr, uint32_t value) override;
    int WriteFPGARegisterItemList(int registerBitType, uint16_t chipAddr, const uint32_t* addr,
                                  const uint32_t* value, int n) override;
    void GetVersion(CBaseStringA* out) override;
    void GetSerialNumber(CBaseStringA* out) override;
    int ReadCmdData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) override;
    int WriteCmdData(const uint8_t* data, int len, uint32_t timeoutMs) override;
    // Also the protocol part's ResetCmdInputBuffer: reads and drops the stream for ms milliseconds.
    void ResetCmdInputBuffer(uint32_t ms) override;

private:
    struct tagTRANSFER_SLOT;

    static void TransferComplete(struct libusb_transfer* transfer);
    bool EnsureContext();
    libusb_device_handle* OpenMatchingDevice(int bus, int port, int vendorId, int productId);
    bool FillRing();
    bool SubmitSlot(tagTRANSFER_SLOT* slot);
    void OnTransferDone(tagTRANSFER_SLOT* slot, struct libusb_transfer* transfer);
    int CopyReadySlots(uint8_t* out, int want);
    int CountReadySlots() const;
    bool AnySlotCancelling() const;
    void HandleEvents(uint32_t waitMs);

    mutable CBaseLock mLock;
    std::atomic<int> mCancel;
    std::atomic<int> mError;
    int mBus;
    int mPort;
    int mVendorId;
    int mProductId;
    const tagUSB_BACKEND* mContextBackend;  // the table the context came from
    libusb_context* mContext;
    std::atomic<libusb_device_handle*> mHandle;
    int mBlockSize;
    std::unique_ptr<tagTRANSFER_SLOT[]> mSlots;
    int mReadIndex;
    int mReadyIndex;
};
