/*
 * Streams data from a USB board through a ring of asynchronous bulk transfers and lends the same
 * pipe to the command protocol. Open finds the device, claims its interface and submits every
 * slot. Completions then mark slots ready in ring order, and ReadData copies them out and submits
 * each emptied slot again. A non-null mHandle is what marks the device as open, and reads and
 * writes give 0 without it. mLock guards the ring; nested calls such as Open to Close take it
 * again, so it has to be re-entrant.
 */
#include "dataprocess/acquisition/devices/CRadarDevice_LibUSB.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/devices/RadarDeviceSlots_internal.h"
#include "dataprocess/acquisition/devices/UsbBackend_internal.h"
#include "dataprocess/acquisition/devices/UsbDescriptorDump_internal.h"

static_assert(sizeof(void*) == 8, "a device item carries port << 32 | bus in a pointer slot");

namespace {
// Bit 7 of a USB endpoint address gives the direction, so these two are the in and out sides of
// endpoint number 1.
constexpr unsigned char kBulkIn = 0x81;
constexpr unsigned char kBulkOut = 0x01;
constexpr int kInterface = 1;
// Half of the 64 slots. Above it ReadData traces its indexes; the flow of data does not change.
constexpr int kBusyReadyCount = 32;
// Close handles events in slices this long, so it checks its deadline about every 10 ms instead of
// blocking for the whole wait.
constexpr uint32_t kCloseEventMs = 10;
// A cancelled transfer that has not come back by then never will; freeing it in flight would be
// undefined, so it is left to libusb.
constexpr uint32_t kCloseWaitMs = 2000;
constexpr uint32_t kReConnectVersion = 2;
constexpr uint32_t kReConnectTimeoutMs = 150;

// Visits, in list order, each device with these ids after dumping its descriptors; a device whose
// descriptor cannot be read ends the walk. False when there is no list.
bool WalkMatchingDevices(const tagUSB_BACKEND* usb, libusb_context* context, int vendorId, int productId,
                         const std::function<void(libusb_device* device, int bus, int port)>& visit) {
    libusb_device** list = nullptr;
    const ssize_t count = usb->get_device_list(context, &list);
    // A negative count is an error code and no list was allocated, so there is nothing to free on
    // this path.
    if (count < 0) return false;
    for (ssize_t i = 0; i < count; ++i) {
        struct libusb_device_descriptor desc;
        if (usb->get_device_descriptor(list[i], &desc) != LIBUSB_SUCCESS) {
            DbgOutputA(DBG_LEVEL_WARNING, "failed to get device descriptor\n");
            // Leaving the loop instead of returning lets the list be freed on this path too.
            break;
        }
        if (desc.idVendor != vendorId || desc.idProduct != productId) continue;
        const int bus = usb->get_bus_number(list[i]);
        const int port = usb->get_port_number(list[i]);
        DumpUsbDeviceDescriptor(list[i], bus, port, &desc);
        visit(list[i], bus, port);
    }
    // The 1 also drops the list's reference on each device, so a visitor must not keep the bare
    // pointer. An opened handle holds a reference of its own.
    usb->free_device_list(list, 1);
    return true;
}
}  // namespace

// One place in the ring: a transfer, the buffer it fills and how far the reader has got in it.
// Unread bytes run from offset up to length, so length 8192 with offset 1808 leaves 6384. The
// slot's address is the transfer's user data, so slots must not move while a transfer is in
// flight.
struct CRadarDevice_LibUSB::tagTRANSFER_SLOT {
    int index = 0;
    // Also tells whose the buffer is: libusb may write to it while the slot is submitted or
    // cancelling.
    int state = SLOT_IDLE;
    int length = 0;
    int offset = 0;
    uint8_t buffer[kTransferSize];
    struct libusb_transfer* transfer = nullptr;
    CRadarDevice_LibUSB* device = nullptr;
};

// Touches no USB: EnsureContext makes the context on the first Open or GetDeviceCount. The 64
// buffers of 8192 bytes, 512 KiB together, stay allocated for the life of the object.
CRadarDevice_LibUSB::CRadarDevice_LibUSB()
    : CRadarProtocolDevice(this),
      mCancel(0),
      mError(0),
      mBus(-1),
      mPort(-1),
      mVendorId(kDefaultVendorId),
      mProductId(kDefaultProductId),
      mContextBackend(nullptr),
      mContext(nullptr),
      mHandle(nullptr),
      mBlockSize(kBlockSize),
      mSlots(new tagTRANSFER_SLOT[kTransferCount]),
      mReadIndex(0),
      mReadyIndex(0) {
    for (int i = 0; i < kTransferCount; ++i) {
        mSlots[i].index = i;
        mSlots[i].device = this;
    }
}

// Close comes first because the handle and its transfers depend on the context that exit destroys.
// A non-null mContext implies a valid mContextBackend, since EnsureContext stores the table before
// it calls init.
CRadarDevice_LibUSB::~CRadarDevice_LibUSB() {
    Close();
    CAutoBaseLock guard(&mLock);
    if (mContext != nullptr) mContextBackend->exit(mContext);
    mContext = nullptr;
}

// The context belongs to the table that made it: after a swap of tables it is ended through its
// own table and made again through the active one.
bool CRadarDevice_LibUSB::EnsureContext() {
    const tagUSB_BACKEND* usb = UsbBackend_Get();
    if (mContext != nullptr && mContextBackend == usb) return true;
    if (mContext != nullptr) {
        // A handle of the old table must not outlive its context.
        Close();
        mContextBackend->exit(mContext);
    }
    mContext = nullptr;
    mContextBackend = usb;
    const int result = usb->init(&mContext);
    if (result != LIBUSB_SUCCESS) {
        DbgOutputA(DBG_LEVEL_WARNING, "libusb_init failed: %s\r\n", usb->error_name(result));
        // With the pointer null, the next call tries init again.
        mContext = nullptr;
        return false;
    }
    usb->set_option(mContext, LIBUSB_OPTION_LOG_LEVEL, LIBUSB_LOG_LEVEL_NONE);
    return true;
}

// Gives an open handle that the caller owns and must close, or null. The context must exist
// already, so Open calls EnsureContext first.
libusb_device_handle* CRadarDevice_LibUSB::OpenMatchingDevice(int bus, int port, int vendorId, int productId) {
    const tagUSB_BACKEND* usb = mContextBackend;
    libusb_device_handle* handle = nullptr;
    WalkMatchingDevices(usb, mContext, vendorId, productId, [&](libusb_device* device, int deviceBus, int devicePort) {
        if (bus >= 0 && port >= 0 && (deviceBus != bus || devicePort != port)) return;
        // The last match is kept: an earlier one is closed first, or its handle would leak.
        if (handle != nullptr) usb->close(handle);
        handle = nullptr;
        if (usb->open(device, &handle) != LIBUSB_SUCCESS) handle = nullptr;
    });
    return handle;
}

// Works in stages and undoes the earlier ones on failure: until mHandle is set the local handle is
// closed here, afterwards Close does it. A device that was open is closed first, even if the new
// open then fails. Holding mLock throughout keeps readers out until the ring and command mode are
// settled.
int CRadarDevice_LibUSB::Open(int bus, int port, int vendorId, int productId, uint32_t version, int needsCmd,
                              int updateHWInfo, uint32_t timeoutMs) {
    CAutoBaseLock guard(&mLock);
    Close();
    if (!EnsureContext()) return 0;
    const tagUSB_BACKEND* usb = mContextBackend;
    mBlockSize = kBlockSize;
    // Stored before the device is looked for, so that ReConnect can try the same target again when
    // none was found.
    mBus = bus;
    mPort = port;
    mVendorId = vendorId;
    mProductId = productId;

    libusb_device_handle* handle = OpenMatchingDevice(bus, port, vendorId, productId);
    if (handle == nullptr) return 0;
    // A kernel driver (cdc_acm, say) may hold the interface; the claim would fail busy.
    usb->set_auto_detach_kernel_driver(handle, 1);
    const int claimed = usb->claim_interface(handle, kInterface);
    if (claimed != LIBUSB_SUCCESS) {
        DbgOutputA(DBG_LEVEL_WARNING, "cannot claim interface, err:%s\n", usb->error_name(claimed));
        usb->close(handle);
        return 0;
    }
    // Set before the ring is filled: SubmitSlot reads mHandle, and Close returns early while it is
    // null, which would leave a partly filled ring behind.
    mHandle = handle;
    // A ring with a hole would stall the stream at that slot for good.
    if (!FillRing()) {
        Close();
        return 0;
    }
    mError = 0;
    if (!needsCmd && !updateHWInfo) return 1;
    // Opened for updateHWInfo alone as well, and in that case closed again below once version and
    // serial number are in.
    if (!StartCmdMode(version, timeoutMs)) {
        Close();
        return 0;
    }
    mError = 0;
    if (!updateHWInfo) return 1;
    if (UpdateVersion() && UpdateSerialNumber()) {
        if (!needsCmd) StopCmdMode();
        mError = 0;
        return 1;
    }
    Close();
    return 0;
}

// Resets both indexes to slot 0 and submits from 0 upwards, so ring order is the order in which
// the transfers are filled. It stops at the first failure and leaves the submitted slots to the
// caller's Close. No slot may still hold a transfer on entry, because the pointer is overwritten.
bool CRadarDevice_LibUSB::FillRing() {
    const tagUSB_BACKEND* usb = mContextBackend;
    mReadIndex = 0;
    mReadyIndex = 0;
    for (int i = 0; i < kTransferCount; ++i) {
        tagTRANSFER_SLOT& slot = mSlots[i];
        slot.state = SLOT_IDLE;
        slot.length = 0;
        slot.offset = 0;
        // The 0 is the number of isochronous packets; a bulk transfer has none.
        slot.transfer = usb->alloc_transfer(0);
        if (slot.transfer == nullptr || !SubmitSlot(&slot)) return false;
    }
    return true;
}

// Hands the whole buffer to libusb, on the first fill and again each time the reader has emptied
// it. The final 0 of the fill call means no time-out: the transfer stays out until data comes, it
// fails or it is cancelled. The caller must be done with the buffer, as libusb may write to it
// from here on.
bool CRadarDevice_LibUSB::SubmitSlot(tagTRANSFER_SLOT* slot) {
    libusb_fill_bulk_transfer(slot->transfer, mHandle.load(), kBulkIn, slot->buffer, kTransferSize,
                              &CRadarDevice_LibUSB::TransferComplete, slot, 0);
    slot->transfer->actual_length = 0;
    if (mContextBackend->submit_transfer(slot->transfer) == LIBUSB_SUCCESS) {
        slot->state = SLOT_SUBMITTED;
        return true;
    }
    slot->state = SLOT_IDLE;
    DbgOutputA(DBG_LEVEL_WARNING, "Submit transfer failed\r\n");
    // The ready index would wait at this slot for good: the source has to reconnect.
    mError = 1;
    return false;
}

// libusb takes a plain function pointer, so the slot in user_data leads back to the object.
void CRadarDevice_LibUSB::TransferComplete(struct libusb_transfer* transfer) {
    auto* slot = static_cast<tagTRANSFER_SLOT*>(transfer->user_data);
    slot->device->OnTransferDone(slot, transfer);
}

// Decides what a returned transfer becomes; submitting it again is left to CopyReadySlots, once
// its bytes are read. Slots turn ready in ring order. With mReadyIndex at 5, a completion of slot
// 6 is parked as pending; when slot 5 completes it turns ready, the loop promotes 6 as well, and
// mReadyIndex ends at 7.
void CRadarDevice_LibUSB::OnTransferDone(tagTRANSFER_SLOT* slot, struct libusb_transfer* transfer) {
    if (slot->transfer != transfer) {
        // One that Close gave up on came back after all: it is no slot's any more.
        mContextBackend->free_transfer(transfer);
        return;
    }
    if (transfer->status != LIBUSB_TRANSFER_COMPLETED) {
        if (transfer->status == LIBUSB_TRANSFER_CANCELLED) {
            // Only Close cancels. One nobody asked for (a reset of the device, say) leaves a hole
            // the ready index would wait at for good while the device still looked connected.
            if (slot->state != SLOT_CANCELLING) {
                DbgOutputA(DBG_LEVEL_WARNING, "transfer[%d] cancelled while streaming\r\n", slot->index);
                mError = 1;
            }
        } else {
            DbgOutputA(DBG_LEVEL_WARNING, "transfer[%d] return invalid status: %d\r\n", slot->index,
                       static_cast<int>(transfer->status));
            DbgOutputA(DBG_LEVEL_WARNING, "Transfer Buffer[%d] Error.\r\n", slot->index);
            mError = 1;
        }
        slot->state = SLOT_IDLE;
        return;
    }
    // The clamp keeps later copies inside the slot's buffer. A length of 0 is fine: CopyReadySlots
    // submits such a slot again and moves on.
    slot->length = std::clamp(transfer->actual_length, 0, kTransferSize);
    slot->offset = 0;
    if (slot->index != mReadyIndex) {
        DbgOutputA(DBG_LEVEL_INFO, "Buffer[%d] Pending, Ready ID=[%d].\r\n", slot->index, mReadyIndex);
        slot->state = SLOT_PENDING;
        return;
    }
    slot->state = SLOT_READY;
    mReadyIndex = (mReadyIndex + 1) % kTransferCount;
    for (int i = 0; i < kTransferCount && mSlots[mReadyIndex].state == SLOT_PENDING; ++i) {
        mSlots[mReadyIndex].state = SLOT_READY;
        mReadyIndex = (mReadyIndex + 1) % kTransferCount;
    }
}

// Feeds the trace lines of ReadData. A partly read slot still counts as ready.
int CRadarDevice_LibUSB::CountReadySlots() const {
    int count = 0;
    for (int i = 0; i < kTransferCount; ++i)
        if (mSlots[i].state == SLOT_READY) ++count;
    return count;
}

// Close loops on this. A slot leaves the cancelling state in OnTransferDone, whether the cancel
// took effect or the data got there first.
bool CRadarDevice_LibUSB::AnySlotCancelling() const {
    for (int i = 0; i < kTransferCount; ++i)
        if (mSlots[i].state == SLOT_CANCELLING) return true;
    return false;
}

// A used-up slot goes back to the bus before the next one is copied, so the board never waits.
int CRadarDevice_LibUSB::CopyReadySlots(uint8_t* out, int want) {
    int copied = 0;
    for (int pass = 0; pass < kTransferCount && copied < want; ++pass) {
        tagTRANSFER_SLOT& slot = mSlots[mReadIndex];
        // Later slots may have completed, but skipping this one would hand out bytes in the wrong
        // order.
        if (slot.state != SLOT_READY) break;
        // With want 10000 and two full slots, the first pass copies 8192 and recycles its slot.
        // The second copies 1808 and stops with offset at 1808, where the next call goes on.
        const int n = std::min(slot.length - slot.offset, want - copied);
        if (n > 0) {
            std::memcpy(out + copied, slot.buffer + slot.offset, static_cast<size_t>(n));
            slot.offset += n;
            copied += n;
        }
        if (slot.offset < slot.length) break;
        slot.length = 0;
        slot.offset = 0;
        SubmitSlot(&slot);
        // Moves on even if the submit failed. The slot is then idle, so reading stops there when
        // the index comes round, and mError has already been set.
        mReadIndex = (mReadIndex + 1) % kTransferCount;
    }
    return copied;
}

// Runs completion callbacks on this thread, waiting up to waitMs for one; 0 polls without
// blocking. For example, 1500 ms becomes 1 s and 500000 us. Hold mLock when calling, since the
// callbacks change the slots.
void CRadarDevice_LibUSB::HandleEvents(uint32_t waitMs) {
    struct timeval tv;
    tv.tv_sec = static_cast<time_t>(waitMs / 1000);
    tv.tv_usec = static_cast<suseconds_t>((waitMs % 1000) * 1000);
    int completed = 0;
    mContextBackend->handle_events_timeout_completed(mContext, &tv, &completed);
}

// Alternates between copying ready slots and handling events, because completions are booked while
// events are handled. Without waitFull it returns once it has some bytes, with waitFull once len
// is reached; a time-out or CancelRead ends either early with what was collected, possibly 0.
// mLock is held during the wait, so a write from another thread waits for the read to end.
int CRadarDevice_LibUSB::ReadData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) {
    CAutoBaseLock guard(&mLock);
    if (mHandle.load() == nullptr) return 0;
    const int startReady = CountReadySlots();
    if (startReady > kBusyReadyCount)
        DbgOutputA(DBG_LEVEL_INFO, "Start Read [Read Idx=%d, Ready Idx=%d]: nReadyBufferCount = %d\r\n", mReadIndex,
                   mReadyIndex, startReady);
    // A cancel that came before this point is forgotten.
    mCancel = 0;
    const uint32_t start = MS_GetTime();
    int collected = 0;
    if (len >= 1 && buf != nullptr) {
        for (;;) {
            collected += CopyReadySlots(buf + collected, len - collected);
            // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0
            // to 0x10 gives 32.
            const uint32_t elapsed = MS_GetTime() - start;
            uint32_t wait = 0;
            if (elapsed < timeoutMs && (collected == 0 || (waitFull && collected < len))) wait = timeoutMs - elapsed;
            // Called even when wait is 0, so each pass books finished transfers. What completes in
            // the final poll stays in the ring for the next call.
            HandleEvents(wait);
            if (wait == 0 || collected >= len || mCancel) break;
        }
    }
    const int endReady = CountReadySlots();
    if (endReady > kBusyReadyCount)
        DbgOutputA(DBG_LEVEL_INFO,
                   "End Read [Read Idx=%d, Ready Idx=%d]: nStartReadyBufferCount = %d, nEndReadyBufferCount = %d\r\n",
                   mReadIndex, mReadyIndex, startReady, endReady);
    return collected;
}

// Memory of a transfer may be freed only after it has come back, so this cancels, handles events
// until no slot is cancelling, then frees and resets the slots. On a closed device it does
// nothing. The context is kept for the next Open.
void CRadarDevice_LibUSB::Close() {
    CAutoBaseLock guard(&mLock);
    libusb_device_handle* handle = mHandle.load();
    if (handle == nullptr) return;
    const tagUSB_BACKEND* usb = mContextBackend;
    DbgOutputA(DBG_LEVEL_INFO, "CRadarDevice_LibUSB::Close...\r\n");
    for (int i = 0; i < kTransferCount; ++i) {
        tagTRANSFER_SLOT& slot = mSlots[i];
        if (slot.state != SLOT_SUBMITTED) continue;
        // Set before the cancel, so that OnTransferDone can tell a wanted cancellation from one
        // that counts as an error.
        slot.state = SLOT_CANCELLING;
        usb->cancel_transfer(slot.transfer);
    }
    const uint32_t start = MS_GetTime();
    while (AnySlotCancelling()) {
        if (MS_GetTime() - start >= kCloseWaitMs) {
            int stuck = 0;
            for (int i = 0; i < kTransferCount; ++i)
                if (mSlots[i].state == SLOT_CANCELLING) ++stuck;
            DbgOutputA(DBG_LEVEL_WARNING, "CRadarDevice_LibUSB::Close: %d transfers not back after %u ms, left unfreed\r\n",
                       stuck, kCloseWaitMs);
            break;
        }
        HandleEvents(kCloseEventMs);
    }
    for (int i = 0; i < kTransferCount; ++i) {
        tagTRANSFER_SLOT& slot = mSlots[i];
        if (slot.transfer != nullptr && slot.state != SLOT_CANCELLING) usb->free_transfer(slot.transfer);
        // Cleared even for a transfer still in flight. If that one returns later it no longer
        // matches the slot, and OnTransferDone frees it without touching the slot's state.
        slot.transfer = nullptr;
        slot.state = SLOT_IDLE;
        slot.length = 0;
        slot.offset = 0;
    }
    usb->release_interface(handle, kInterface);
    usb->close(handle);
    mHandle = nullptr;
}

// A null out is allowed and gives just the count. It takes mLock, so it waits for a running read.
int CRadarDevice_LibUSB::GetDeviceCount(int vendorId, int productId, CPtrCtrl* out) {
    CAutoBaseLock guard(&mLock);
    if (out != nullptr) out->DeleteAll();
    if (!EnsureContext()) return 0;
    int found = 0;
    WalkMatchingDevices(mContextBackend, mContext, vendorId, productId, [&](libusb_device*, int bus, int port) {
        // Bus 1 with port 3 gives 0x300000001. The casts to uint8_t keep a sign bit from spreading
        // over the other bits.
        const uint64_t item = uint64_t{static_cast<uint8_t>(port)} << 32 | static_cast<uint8_t>(bus);
        if (out != nullptr) out->AddData(reinterpret_cast<void*>(static_cast<uintptr_t>(item)), -1);
        ++found;
    });
    return found;
}

// Reads two atomics without mLock, so it answers even while a read is waiting. After a transfer
// error it stays 0 until Open clears mError.
int CRadarDevice_LibUSB::IsConnected() { return mHandle.load() != nullptr && mError.load() == 0 ? 1 : 0; }

// Both command flags are 0, so a reopened device goes straight to streaming and command mode is
// not opened again.
int CRadarDevice_LibUSB::ReConnect() {
    return Open(mBus, mPort, mVendorId, mProductId, kReConnectVersion, 0, 0, kReConnectTimeoutMs);
}

// The ring runs from Open to Close, so streaming does not depend on Start or Stop.
void CRadarDevice_LibUSB::Start() { RadarDeviceSlot_Nothing(); }

void CRadarDevice_LibUSB::Stop() { RadarDeviceSlot_Nothing(); }

int CRadarDevice_LibUSB::StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs) {
    CAutoBaseLock guard(&mLock);
    if (mHandle.load() == nullptr) return 0;
    // The first open stops the stream; what the board sent before its reply is drained, then the
    // open is asked again on a quiet pipe.
    const int version = static_cast<int>(protocolVersion);
    OpenCmdMode(0, version);
    ResetCmdInputBuffer(timeoutMs);
    // This second answer alone decides the result; that of the first open is ignored.
    return OpenCmdMode(1, version);
}

int CRadarDevice_LibUSB::StopCmdMode() {
    CAutoBaseLock guard(&mLock);
    if (mHandle.load() == nullptr) return 0;
    return CloseCmdMode();
}

void CRadarDevice_LibUSB::CleanCmdBuffer(uint32_t ms) { ResetCmdInputBuffer(ms); }

// One block is 32.5 transfers of 8192 bytes, so filling it takes at least 33 of the 64 slots.
int CRadarDevice_LibUSB::GetReadBlockBufferSize() { return mBlockSize; }

// Takes no lock, because the read to be ended is holding mLock. ReadData looks at the flag after
// its current event wait returns.
void CRadarDevice_LibUSB::CancelRead() { mCancel = 1; }

// The base class must be named in this call and in the register calls below: an unqualified call
// would find this override and recurse without end.
int CRadarDevice_LibUSB::GetRegisterItemReadMaxCount(int registerBitType, int hasChipAddr) {
    return CRadarProtocolDevice::GetRegisterItemReadMaxCount(registerBitType, hasChipAddr);
}

int CRadarDevice_LibUSB::GetRegisterItemWriteMaxCount(int registerBitType, int hasChipAddr) {
    return CRadarProtocolDevice::GetRegisterItemWriteMaxCount(registerBitType, hasChipAddr);
}

int CRadarDevice_LibUSB::ReadRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                                          uint32_t* value) {
    return CRadarProtocolDevice::ReadRegisterItem(registerBitType, hasChipAddr, chipAddr, addr, value);
}

int CRadarDevice_LibUSB::WriteRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                                           uint32_t value) {
    return CRadarProtocolDevice::WriteRegisterItem(registerBitType, hasChipAddr, chipAddr, addr, value);
}

int CRadarDevice_LibUSB::WriteRegisterItem_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                                      uint32_t addr, uint32_t value) {
    return CRadarProtocolDevice::WriteRegisterItem_NoCheckAck(registerBitType, hasChipAddr, chipAddr, addr, value);
}

int CRadarDevice_LibUSB::ReadRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                              const uint32_t* addr, uint32_t* value, int n) {
    return CRadarProtocolDevice::ReadRegisterItemList(registerBitType, hasChipAddr, chipAddr, addr, value, n);
}

int CRadarDevice_LibUSB::WriteRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                               const uint32_t* addr, const uint32_t* value, int n) {
    return CRadarProtocolDevice::WriteRegisterItemList(registerBitType, hasChipAddr, chipAddr, addr, value, n);
}

int CRadarDevice_LibUSB::WriteRegisterItemList_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                                          const uint32_t* addr, const uint32_t* value, int n) {
    return CRadarProtocolDevice::WriteRegisterItemList_NoCheckAck(registerBitType, hasChipAddr, chipAddr, addr,
                                                                  value, n);
}

int CRadarDevice_LibUSB::ReadFPGARegisterItem(int, uint16_t, uint32_t, uint32_t*) { return RadarDeviceSlot_Zero(); }

int CRadarDevice_LibUSB::ReadFPGARegisterItemList(int, uint16_t, const uint32_t*, uint32_t*, int) {
    return RadarDeviceSlot_Zero();
}

int CRadarDevice_LibUSB::WriteFPGARegisterItem(int, uint16_t, uint32_t, uint32_t) { return RadarDeviceSlot_Zero(); }

int CRadarDevice_LibUSB::WriteFPGARegisterItemList(int, uint16_t, const uint32_t*, const uint32_t*, int) {
    return RadarDeviceSlot_Zero();
}

void CRadarDevice_LibUSB::GetVersion(CBaseStringA* out) { GetVersionText(out); }

void CRadarDevice_LibUSB::GetSerialNumber(CBaseStringA* out) { GetSerialNumberText(out); }

// Shares the ring and read position with ReadData, so bytes taken by one are gone for the other.
int CRadarDevice_LibUSB::ReadCmdData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) {
    return ReadData(buf, len, timeoutMs, waitFull);
}

// Sends synchronously and gives the number of bytes transferred, which the caller should compare
// with len; an error gives 0. Ring completions can run while libusb waits here, so mLock must be
// held. To libusb a timeoutMs of 0 means no limit.
int CRadarDevice_LibUSB::WriteCmdData(const uint8_t* data, int len, uint32_t timeoutMs) {
    CAutoBaseLock guard(&mLock);
    libusb_device_handle* handle = mHandle.load();
    if (handle == nullptr || data == nullptr || len <= 0) return 0;
    int transferred = 0;
    // libusb only reads an OUT transfer's bytes.
    const int result = mContextBackend->bulk_transfer(handle, kBulkOut, const_cast<uint8_t*>(data), len,
                                                      &transferred, timeoutMs);
    if (result != LIBUSB_SUCCESS) {
        DbgOutputA(DBG_LEVEL_WARNING, "WriteCmdData failed with %d\r\n", result);
        return 0;
    }
    return transferred;
}

// Reads into a scratch buffer until ms has passed, and at least once. Each read has its own
// time-out of ms, so with 150 a read begun at 140 may last until 290.
void CRadarDevice_LibUSB::ResetCmdInputBuffer(uint32_t ms) {
    CAutoBaseLock guard(&mLock);
    DbgOutputA(DBG_LEVEL_INFO, "ResetCmdInputBuffer +++\r\n");
    std::vector<uint8_t> scratch(kTransferSize);
    const uint32_t start = MS_GetTime();
    do {
        ReadData(scratch.data(), kTransferSize, ms, 0);
    } while (mHandle.load() != nullptr && MS_GetTime() - start < ms);
    DbgOutputA(DBG_LEVEL_INFO, "ResetCmdInputBuffer ---\r\n");
}
