/*
 * Runs the transfers of the USB endpoints on libusb. For data endpoints BeginTransfer submits a
 * transfer with its own heap context, and event handling later runs the callback, which stores
 * status and length and sets the overlapped record's flag. WaitForTransfer drives the events until
 * that flag is set, and FinishTransfer then collects the result and frees the context, so each
 * begun transfer has to be finished once. The list of contexts in flight is what AbortPipe cancels
 * and waits on. The control endpoint overrides these steps and does its whole request inside
 * BeginTransfer.
 */
#include "dataprocess/acquisition/devices/CCyUSBEndPoint_internal.h"

#include <algorithm>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/devices/CCyDriverDevice_internal.h"
#include "dataprocess/acquisition/devices/UsbBackend_internal.h"

namespace {
constexpr uint32_t kNtStatusUnsuccessful = 0xC0000001u;
// AbortPipe handles events in slices this short, so that it looks at its own 2000 ms limit between
// them.
constexpr uint32_t kAbortEventMs = 10;
// A cancelled transfer that has not come back by then never will; freeing it in flight would be
// undefined, so it is left to free itself.
constexpr uint32_t kAbortWaitMs = 2000;
constexpr uint32_t kTimeoutAbortExtraMs = 50;

// Brings asynchronous statuses to the same error codes that submissions and control transfers
// return, so DeviceLost has one kind of value to test. A general transfer error falls to the
// default and becomes an I/O error, which counts as a lost board; a stall becomes a pipe error,
// which does not.
int ResultOfStatus(int status) {
    switch (status) {
        case LIBUSB_TRANSFER_COMPLETED: return LIBUSB_SUCCESS;
        case LIBUSB_TRANSFER_TIMED_OUT: return LIBUSB_ERROR_TIMEOUT;
        case LIBUSB_TRANSFER_CANCELLED: return LIBUSB_ERROR_INTERRUPTED;
        case LIBUSB_TRANSFER_STALL: return LIBUSB_ERROR_PIPE;
        case LIBUSB_TRANSFER_NO_DEVICE: return LIBUSB_ERROR_NO_DEVICE;
        case LIBUSB_TRANSFER_OVERFLOW: return LIBUSB_ERROR_OVERFLOW;
        default: return LIBUSB_ERROR_IO;
    }
}
}  // namespace

// Lives on the heap as the user data of its libusb transfer. FinishTransfer deletes it, except
// when it is still in flight: then ownership passes to the callback.
struct tagCY_TRANSFER {
    struct libusb_transfer* transfer = nullptr;
    const tagUSB_BACKEND* backend = nullptr;
    CCyUSBEndPoint* endpoint = nullptr;
    tagCY_OVERLAPPED* overlapped = nullptr;
    bool inFlight = false;
    bool orphaned = false;  // finished while in flight: frees itself when it comes back
    int result = LIBUSB_SUCCESS;
    int length = 0;

    static void Callback(struct libusb_transfer* transfer) {
        auto* context = static_cast<tagCY_TRANSFER*>(transfer->user_data);
        context->inFlight = false;
        context->result = ResultOfStatus(transfer->status);
        context->length = transfer->actual_length;
        // The endpoint and the overlapped record may already be gone for an orphan, so neither is
        // touched; the backend pointer is kept in the context for this release.
        if (context->orphaned) {
            context->backend->free_transfer(transfer);
            delete context;
            return;
        }
        context->endpoint->Completed(context);
    }
};

// Bits 11 and 12 hold the additional transactions, the low 11 bits the size. 0x1400 gives (2 + 1)
// * 1024 = 3072, and 0x0200 gives 1 * 512.
int CCyUSBEndPoint::MaxPacketSizeOf(uint16_t wMaxPacketSize) {
    return (((wMaxPacketSize >> 11) & 3) + 1) * (wMaxPacketSize & 0x7FF);
}

CCyUSBEndPoint::CCyUSBEndPoint(CCyDriverDevice* device, const struct libusb_endpoint_descriptor* desc,
                               bool superSpeedFold)
    : DscLen(0),
      DscType(0),
      Address(0),
      Attributes(0),
      MaxPktSize(0),
      Interval(0),
      ssMaxBurst(0),
      ssAttributes(0),
      ssBytesPerInterval(0),
      TimeOut(kDefaultTimeOutMs),
      bIn(0),
      NtStatus(0),
      UsbdStatus(0),
      LastError(0),
      BytesTransferred(0),
      mDevice(device),
      mTransferSize(0),
      mLibusbResult(LIBUSB_SUCCESS) {
    // The control endpoint comes without a descriptor: its fields stay 0 and its own constructor
    // sets the packet size.
    if (desc == nullptr) return;
    DscLen = desc->bLength;
    DscType = desc->bDescriptorType;
    Address = desc->bEndpointAddress;
    Attributes = desc->bmAttributes;
    MaxPktSize = MaxPacketSizeOf(desc->wMaxPacketSize);
    Interval = desc->bInterval;
    bIn = (Address & LIBUSB_ENDPOINT_IN) != 0 ? 1 : 0;
    if (!superSpeedFold || desc->extra == nullptr) return;
    // The companion follows the endpoint's descriptor; libusb keeps it in the extra bytes.
    for (int at = 0; at + 2 <= desc->extra_length;) {
        const unsigned char* d = desc->extra + at;
        // A descriptor shorter than its two header bytes is malformed, and a length of 0 would
        // keep the walk at the same place forever.
        if (d[0] < 2) break;
        if (d[1] == LIBUSB_DT_SS_ENDPOINT_COMPANION && d[0] >= LIBUSB_DT_SS_ENDPOINT_COMPANION_SIZE &&
            at + LIBUSB_DT_SS_ENDPOINT_COMPANION_SIZE <= desc->extra_length) {
            ssMaxBurst = d[2];
            ssAttributes = d[3];
            ssBytesPerInterval = static_cast<uint16_t>(d[4] | d[5] << 8);
            // The burst field counts the packets after the first: 1024 bytes with a burst of 15
            // become 16384.
            MaxPktSize *= ssMaxBurst + 1;
            if ((Attributes & 3) == LIBUSB_TRANSFER_TYPE_ISOCHRONOUS) MaxPktSize *= (ssAttributes & 3) + 1;
            break;
        }
        at += d[0];
    }
}

CCyUSBEndPoint::~CCyUSBEndPoint() {
    // With transfers in flight this still works through mDevice, so the device has to outlive its
    // endpoints.
    AbortPipe();
    // Whatever did not come back frees itself if it ever does.
    for (tagCY_TRANSFER* context : mInFlight) context->orphaned = true;
}

// Success leaves LastError as it is, because its meaning depends on the caller: BeginTransfer then
// sets 997, FinishTransfer and the control transfer set 0.
void CCyUSBEndPoint::SetResult(int libusbResult) {
    mLibusbResult = libusbResult;
    if (libusbResult == LIBUSB_SUCCESS) {
        NtStatus = 0;
        UsbdStatus = 0;
        return;
    }
    NtStatus = kNtStatusUnsuccessful;
    UsbdStatus = static_cast<uint32_t>(libusbResult);
    LastError = libusbResult == LIBUSB_ERROR_NO_DEVICE ? kErrorDeviceNotConnected : kErrorGenFailure;
}

// Time-outs, cancellations and stalls are left out, so they do not cost the connection.
bool CCyUSBEndPoint::DeviceLost() const {
    return mLibusbResult == LIBUSB_ERROR_NO_DEVICE || mLibusbResult == LIBUSB_ERROR_IO;
}

// Leaving the list is what lets the loop of AbortPipe end.
void CCyUSBEndPoint::Completed(tagCY_TRANSFER* context) {
    mInFlight.erase(std::remove(mInFlight.begin(), mInFlight.end(), context), mInFlight.end());
    if (context->overlapped != nullptr) context->overlapped->done = 1;
}

// The returned context must go to FinishTransfer even after a refused submission, as it carries
// the error. The buffer has to stay valid until the transfer has come back.
tagCY_TRANSFER* CCyUSBEndPoint::BeginTransfer(uint8_t* buf, int len, tagCY_OVERLAPPED* ov) {
    const tagUSB_BACKEND* usb = mDevice->Backend();
    // A record used again would otherwise still look done from its previous transfer.
    if (ov != nullptr) ov->done = 0;
    auto* context = new tagCY_TRANSFER();
    context->endpoint = this;
    context->overlapped = ov;
    const int type = Attributes & 3;
    struct libusb_transfer* transfer = usb != nullptr ? usb->alloc_transfer(0) : nullptr;
    int result = LIBUSB_ERROR_NO_MEM;
    if (transfer != nullptr && mDevice->Handle() != nullptr && type != LIBUSB_TRANSFER_TYPE_ISOCHRONOUS) {
        // The final 0 in both fills means no time limit in libusb; the limit is kept by the
        // waiting side, which aborts the pipe.
        if (type == LIBUSB_TRANSFER_TYPE_INTERRUPT)
            libusb_fill_interrupt_transfer(transfer, mDevice->Handle(), Address, buf, std::max(len, 0),
                                           &tagCY_TRANSFER::Callback, context, 0);
        else
            libusb_fill_bulk_transfer(transfer, mDevice->Handle(), Address, buf, std::max(len, 0),
                                      &tagCY_TRANSFER::Callback, context, 0);
        result = usb->submit_transfer(transfer);
    } else if (mDevice->Handle() == nullptr) {
        result = LIBUSB_ERROR_NO_DEVICE;
    } else if (type == LIBUSB_TRANSFER_TYPE_ISOCHRONOUS) {
        result = LIBUSB_ERROR_NOT_SUPPORTED;
    }
    // The context keeps a null transfer and is not in flight, so FinishTransfer will not free the
    // transfer a second time. Setting the flag makes a wait return at once.
    if (result != LIBUSB_SUCCESS) {
        if (transfer != nullptr) usb->free_transfer(transfer);
        context->result = result;
        SetResult(result);
        if (ov != nullptr) ov->done = 1;
        return context;
    }
    context->transfer = transfer;
    context->backend = usb;
    context->inFlight = true;
    mInFlight.push_back(context);
    SetResult(LIBUSB_SUCCESS);
    LastError = kErrorIoPending;
    return context;
}

// The flag is tested before the time, so a finished transfer counts even with no time left. A
// timeoutMs of 0 looks at the flag without handling events.
bool CCyUSBEndPoint::WaitForTransfer(tagCY_OVERLAPPED* ov, uint32_t timeoutMs) {
    if (ov == nullptr) return false;
    const uint32_t start = MS_GetTime();
    for (;;) {
        if (ov->done) return true;
        const uint32_t elapsed = MS_GetTime() - start;
        if (elapsed >= timeoutMs) return false;
        mDevice->HandleEvents(timeoutMs - elapsed, &ov->done);
    }
}

bool CCyUSBEndPoint::FinishTransfer(uint8_t*, int& len, tagCY_OVERLAPPED*, tagCY_TRANSFER* context) {
    len = 0;
    if (context == nullptr) return false;
    // Once off the list the transfer is no longer cancelled or waited for by AbortPipe. libusb may
    // still write the buffer until it comes back, so the caller has to keep that memory.
    if (context->inFlight) {
        context->orphaned = true;
        mInFlight.erase(std::remove(mInFlight.begin(), mInFlight.end(), context), mInFlight.end());
        LastError = kErrorIoIncomplete;
        return false;
    }
    if (context->transfer != nullptr) mDevice->Backend()->free_transfer(context->transfer);
    const int result = context->result;
    // Bytes that arrived before a time-out or a cancellation are not reported: a failed transfer
    // gives length 0.
    len = result == LIBUSB_SUCCESS ? std::max(context->length, 0) : 0;
    delete context;
    BytesTransferred = len;
    SetResult(result);
    if (result == LIBUSB_SUCCESS) LastError = 0;
    return result == LIBUSB_SUCCESS;
}

bool CCyUSBEndPoint::TransferData(uint8_t* buf, int& len) {
    tagCY_OVERLAPPED ov;
    tagCY_TRANSFER* context = BeginTransfer(buf, len, &ov);
    // The abort cancels everything in flight on this endpoint, not just this transfer. One that
    // completes while being cancelled still counts as a success; otherwise the result is the
    // interrupted code rather than the time-out code.
    if (!WaitForTransfer(&ov, TimeOut)) {
        AbortPipe();
        WaitForTransfer(&ov, kTimeoutAbortExtraMs);
    }
    return FinishTransfer(buf, len, &ov, context);
}

bool CCyUSBEndPoint::AbortPipe() {
    if (mInFlight.empty()) return true;
    const tagUSB_BACKEND* usb = mDevice->Backend();
    // Cancelling is just a request: each context leaves the list when its callback runs in the
    // event handling below.
    for (tagCY_TRANSFER* context : mInFlight) usb->cancel_transfer(context->transfer);
    const uint32_t start = MS_GetTime();
    while (!mInFlight.empty()) {
        if (MS_GetTime() - start >= kAbortWaitMs) {
            DbgOutputA(DBG_LEVEL_WARNING, "CCyUSBEndPoint::AbortPipe(0x%02x): %d transfers not back after %u ms\r\n",
                       Address, static_cast<int>(mInFlight.size()), kAbortWaitMs);
            return false;
        }
        mDevice->HandleEvents(kAbortEventMs, nullptr);
    }
    return true;
}

bool CCyUSBEndPoint::SetTransferSize(int size) {
    if (size <= 0 || MaxPktSize <= 0) return false;
    // 1000 bytes with packets of 512 give (1000 + 511) / 512 = 2 packets, so 1024.
    mTransferSize = (size + MaxPktSize - 1) / MaxPktSize * MaxPktSize;
    return true;
}

CCyControlEndPoint::CCyControlEndPoint(CCyDriverDevice* device, int maxPacketSize)
    : CCyUSBEndPoint(device, nullptr, false), Target(0), ReqType(2), Direction(0), ReqCode(0), Value(0), Index(0) {
    MaxPktSize = maxPacketSize;
}

uint8_t CCyControlEndPoint::RequestTypeByte() const {
    return static_cast<uint8_t>((Direction << 7) + ((ReqType << 5) & 0x60) + (Target & 0x1F));
}

// Blocks until the request has ended, for at most TimeOut. The context never enters the in-flight
// list, so AbortPipe has nothing to cancel here and a wait on the record returns at once.
tagCY_TRANSFER* CCyControlEndPoint::BeginTransfer(uint8_t* buf, int len, tagCY_OVERLAPPED* ov) {
    auto* context = new tagCY_TRANSFER();
    context->endpoint = this;
    context->overlapped = ov;
    context->length = len;
    const bool ok = TransferData(buf, context->length);
    context->result = ok ? LIBUSB_SUCCESS : mLibusbResult;
    if (ov != nullptr) ov->done = 1;
    return context;
}

bool CCyControlEndPoint::FinishTransfer(uint8_t*, int& len, tagCY_OVERLAPPED*, tagCY_TRANSFER* context) {
    len = 0;
    if (context == nullptr) return false;
    const bool ok = context->result == LIBUSB_SUCCESS;
    if (ok) len = context->length;
    delete context;
    return ok;
}

bool CCyControlEndPoint::TransferData(uint8_t* buf, int& len) {
    const tagUSB_BACKEND* usb = mDevice->Backend();
    // The length field of a control request has 16 bits, so a len of 70000 asks for 65535.
    const int want = std::clamp(len, 0, 0xFFFF);
    len = 0;
    if (usb == nullptr || mDevice->Handle() == nullptr) {
        SetResult(LIBUSB_ERROR_NO_DEVICE);
        return false;
    }
    const int result = usb->control_transfer(mDevice->Handle(), RequestTypeByte(), ReqCode, Value, Index, buf,
                                             static_cast<uint16_t>(want), TimeOut);
    if (result < 0) {
        SetResult(result);
        return false;
    }
    SetResult(LIBUSB_SUCCESS);
    LastError = 0;
    // The count can be below the wanted length and is still a success here; a caller needing all
    // bytes has to compare.
    len = result;
    BytesTransferred = result;
    return true;
}

// Direction keeps its value afterwards, so a later plain TransferData or BeginTransfer goes the
// same way.
bool CCyControlEndPoint::Read(uint8_t* buf, int& len) {
    Direction = 1;
    return TransferData(buf, len);
}

bool CCyControlEndPoint::Write(uint8_t* buf, int& len) {
    Direction = 0;
    return TransferData(buf, len);
}
