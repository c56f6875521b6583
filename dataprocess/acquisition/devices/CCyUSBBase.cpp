/*
 * Runs one USB board: finds it by vendor and product id, streams its bulk input through a ring of
 * queued reads and carries register requests over the control endpoint. StartRead queues a read
 * for each slot, ReadData empties the slots in the order they were queued and queues them again,
 * and StopRead takes them back. The public calls share one lock and call each other while holding
 * it, so it has to be one a thread can take again. Once the board is found lost, reads return
 * nothing until it is opened anew.
 */
#include "dataprocess/acquisition/devices/CCyUSBBase_internal.h"

#include <algorithm>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/devices/UsbBackend_internal.h"

namespace {
const char kClosedSerial[] = "U_01_0000";
const char kOpenSerial[] = "Unknown";
}  // namespace

CCyUSBBase::CCyUSBBase()
    : mMajor(0),
      mMinor(0),
      mPatch(0),
      mControl(nullptr),
      mBulkIn(nullptr),
      mBulkOut(nullptr),
      mClosed(1),
      mReadIndex(0),
      mBlockSize(512),
      mReading(false),
      mSelectedChip(kNoChip) {
    mSerial.Set(kClosedSerial);
}

// The qualified name makes it plain that this class's own Close runs during destruction.
CCyUSBBase::~CCyUSBBase() { CCyUSBBase::Close(); }

int CCyUSBBase::Open(int vendorId, int productId) {
    CAutoBaseLock guard(&mLock);
    Close();
    mDevice = std::make_unique<CCyDriverDevice>();
    const int count = mDevice->DeviceCount();
    for (int i = 0; i < count; ++i) {
        // The ids are known only after opening, so each candidate is opened in turn and closed
        // again if they differ. One that cannot be opened is passed over.
        if (!mDevice->Open(static_cast<uint8_t>(i))) continue;
        if (mDevice->VendorID != vendorId || mDevice->ProductID != productId) {
            mDevice->Close();
            continue;
        }
        mControl = mDevice->ControlEndPt.get();
        mBulkIn = mDevice->BulkInEndPt;
        mBulkOut = mDevice->BulkOutEndPt;
        // The casts to the common base let three endpoint types share one list. A missing bulk
        // endpoint does not fail the open; StartRead returns 0 without the bulk input.
        for (CCyUSBEndPoint* ep : {static_cast<CCyUSBEndPoint*>(mControl), static_cast<CCyUSBEndPoint*>(mBulkIn),
                                   static_cast<CCyUSBEndPoint*>(mBulkOut)})
            if (ep != nullptr) ep->TimeOut = kRequestTimeOutMs;
        UpdateVersion();
        UpdateSerialNumber();
        mClosed = 0;
        return 1;
    }
    return 0;
}

void CCyUSBBase::Close() {
    CAutoBaseLock guard(&mLock);
    // The queued reads point into the slot buffers: they come back before anything goes.
    StopRead();
    // These three point into objects owned by mDevice, so they are cleared before it is destroyed.
    mControl = nullptr;
    mBulkIn = nullptr;
    mBulkOut = nullptr;
    mDevice.reset();
    mClosed = 1;
    // Forgetting the chip makes the first register access after a new open send its select again,
    // even for the same address.
    mSelectedChip = kNoChip;
    mMajor = mMinor = mPatch = 0;
    mSerial.Set(kClosedSerial);
}

int CCyUSBBase::IsOpen(int vendorId, int productId) {
    CAutoBaseLock guard(&mLock);
    if (mClosed || mDevice == nullptr || !mDevice->IsOpen()) return 0;
    if (mDevice->VendorID != vendorId || mDevice->ProductID != productId) return 0;
    if (!mDevice->IsOnBus()) {
        // The loss is remembered in mClosed, so later calls answer 0 without asking the bus again.
        Lost("IsOpen");
        return 0;
    }
    return 1;
}

void CCyUSBBase::GetVersion(CBaseStringA* out) {
    CAutoBaseLock guard(&mLock);
    if (out == nullptr) return;
    // The patch number does not count here: 0.0.5 is also reported as unknown.
    if (mMajor == 0 && mMinor == 0)
        out->Set("Unknown");
    else
        out->Format("V%d.%d.%d", mMajor, mMinor, mPatch);
}

void CCyUSBBase::GetVersion(int* major, int* minor, int* patch) {
    CAutoBaseLock guard(&mLock);
    if (major != nullptr) *major = mMajor;
    if (minor != nullptr) *minor = mMinor;
    if (patch != nullptr) *patch = mPatch;
}

void CCyUSBBase::GetSerialNumber(CBaseStringA* out) {
    CAutoBaseLock guard(&mLock);
    if (out != nullptr) out->Set(&mSerial);
}

int CCyUSBBase::UpdateSerialNumber() {
    CAutoBaseLock guard(&mLock);
    mSerial.Set(kOpenSerial);
    return 1;
}

// Only sets the flag and leaves device, slots and pointers alone, so it can be called in the
// middle of a transfer. The warning comes once per opened board; Close does the freeing.
void CCyUSBBase::Lost(const char* where) {
    if (!mClosed) DbgOutputA(DBG_LEVEL_WARNING, "CCyUSBBase::%s: board lost\r\n", where);
    mClosed = 1;
}

void CCyUSBBase::Submit(tagREAD_SLOT& slot) {
    // Zero length and offset mark the slot as holding no data until its read is collected. The
    // slot must have no read in flight, because its buffer and overlapped record are used again.
    slot.length = 0;
    slot.offset = 0;
    slot.context = mBulkIn->BeginTransfer(slot.buffer.data(), mBlockSize, &slot.overlapped);
}

int CCyUSBBase::StartRead(int blockSize) {
    CAutoBaseLock guard(&mLock);
    if (mBulkIn == nullptr) return 0;
    if (blockSize <= 0) {
        DbgOutputA(DBG_LEVEL_WARNING, "CCyUSBBase::StartRead: block size %d refused\r\n", blockSize);
        return 0;
    }
    // Reads still in flight write into the slot buffers, so they are ended before the buffers are
    // replaced below.
    StopRead();
    mReadIndex = 0;
    mBlockSize = blockSize;
    mBulkIn->SetTransferSize(blockSize);
    // Set before the first read is queued: StopRead does nothing while this is false, and the
    // failure path below needs it to take back the slots already queued.
    mReading = true;
    for (tagREAD_SLOT& slot : mSlots) {
        slot.buffer.assign(static_cast<size_t>(blockSize), kFillByte);
        Submit(slot);
        if (mBulkIn->NtStatus != 0 || mBulkIn->UsbdStatus != 0) {
            if (mBulkIn->DeviceLost()) Lost("StartRead");
            StopRead();
            return 0;
        }
    }
    return 1;
}

void CCyUSBBase::StopRead() {
    CAutoBaseLock guard(&mLock);
    if (mBulkIn == nullptr || !mReading) return;
    mReadIndex = 0;
    mBulkIn->AbortPipe();
    for (tagREAD_SLOT& slot : mSlots) {
        if (slot.context != nullptr) {
            // Sampled before FinishTransfer. A read not yet done at this point keeps its memory:
            // moving the vector into mAbandoned leaves the bytes at the same address, so a late
            // write does not land in freed memory.
            const bool back = slot.overlapped.done != 0;
            int length = 0;
            mBulkIn->FinishTransfer(slot.buffer.data(), length, &slot.overlapped, slot.context);
            slot.context = nullptr;
            if (!back) mAbandoned.push_back(std::move(slot.buffer));
        }
        // Assigning a fresh vector gives the memory back, whereas clear() would keep the capacity.
        slot.buffer = std::vector<uint8_t>();
        slot.length = 0;
        slot.offset = 0;
    }
    mReading = false;
}

int CCyUSBBase::ReadData(void* buf, int len, int timeoutMs) {
    CAutoBaseLock guard(&mLock);
    if (mBulkIn == nullptr || !mReading || mClosed || buf == nullptr || len <= 0) return 0;
    auto* out = static_cast<uint8_t*>(buf);
    const uint32_t timeout = static_cast<uint32_t>(std::max(timeoutMs, 0));
    const uint32_t start = MS_GetTime();
    int copied = 0;
    // Reads that completed already are handed out in one call; only an empty call waits.
    for (int pass = 0; pass < 2 * kReadCount && copied < len; ++pass) {
        // A slot with data takes two passes, one to collect its read and one to copy it, so the
        // bound lets one call go round the ring about once even if the board refills it as fast as
        // it is emptied.
        tagREAD_SLOT& slot = mSlots[mReadIndex];
        if (slot.offset < slot.length) {
            const int n = std::min(slot.length - slot.offset, len - copied);
            std::memcpy(out + copied, slot.buffer.data() + slot.offset, static_cast<size_t>(n));
            slot.offset += n;
            copied += n;
            // The caller's buffer is full and the slot keeps the rest. With blocks of 512 and a
            // request for 700, the first slot gives 512 and the second 188, leaving 324 for the
            // next call.
            if (slot.offset < slot.length) break;
            Submit(slot);
            mReadIndex = (mReadIndex + 1) % kReadCount;
            continue;
        }
        const uint32_t elapsed = MS_GetTime() - start;
        // With a timeout of 100 ms and 30 ms gone, the wait is 70. Once bytes have been copied it
        // is 0, which only checks whether the next read is done.
        const uint32_t wait = copied > 0 || elapsed >= timeout ? 0 : timeout - elapsed;
        if (slot.context == nullptr) Submit(slot);
        // On a timeout the read stays queued and its context is kept, so the next call waits on
        // the same one and no data is skipped.
        if (!mBulkIn->WaitForTransfer(&slot.overlapped, wait)) break;
        int length = mBlockSize;
        const bool ok = mBulkIn->FinishTransfer(slot.buffer.data(), length, &slot.overlapped, slot.context);
        slot.context = nullptr;
        if (!ok && mBulkIn->DeviceLost()) {
            Lost("ReadData");
            break;
        }
        // A failed read with the board still present counts as empty and is queued again below.
        // The clamp keeps later copies inside the slot's buffer.
        slot.length = ok ? std::clamp(length, 0, mBlockSize) : 0;
        slot.offset = 0;
        if (slot.length == 0) {
            Submit(slot);
            mReadIndex = (mReadIndex + 1) % kReadCount;
        }
    }
    return copied;
}

bool CCyUSBBase::VendorRequest(bool in, uint8_t request, uint16_t value, uint16_t index, uint8_t* data, int len) {
    if (mControl == nullptr) return false;
    mControl->Target = 0;
    mControl->ReqType = 2;
    mControl->ReqCode = request;
    mControl->Value = value;
    mControl->Index = index;
    int moved = len;
    const bool ok = in ? mControl->Read(data, moved) : mControl->Write(data, moved);
    // Other errors fail just this request and leave the board open.
    if (!ok && mControl->LastLibusbResult() == LIBUSB_ERROR_NO_DEVICE) Lost("VendorRequest");
    // A read that returns fewer bytes than asked for is a failure, since the caller would use a
    // partly filled buffer.
    return ok && (!in || moved == len);
}

int CCyUSBBase::ReadRegister(int type, uint16_t chipAddr, int regAddr, int* value) {
    CAutoBaseLock guard(&mLock);
    if (type < 0 || type > 2 || value == nullptr) return 0;
    // The select is sent only when the chip changes: accesses to chips 1, 1, 2 send two selects.
    // The new address is stored only after the select succeeded, so a failed one is tried again on
    // the next access.
    if (chipAddr != mSelectedChip) {
        if (!SendSelect(chipAddr)) return 0;
        mSelectedChip = chipAddr;
    }
    return SendRead(type, static_cast<uint32_t>(regAddr), value) ? 1 : 0;
}

int CCyUSBBase::WriteRegister(int type, uint16_t chipAddr, int regAddr, int value) {
    CAutoBaseLock guard(&mLock);
    if (type < 0 || type > 2) return 0;
    // Reads and writes share the remembered chip, so a write following a read of the same chip
    // sends no select.
    if (chipAddr != mSelectedChip) {
        if (!SendSelect(chipAddr)) return 0;
        mSelectedChip = chipAddr;
    }
    return SendWrite(type, static_cast<uint32_t>(regAddr), static_cast<uint32_t>(value)) ? 1 : 0;
}
