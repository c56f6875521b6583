#pragma once
// The endpoints of a Cypress USB controller opened by CCyDriverDevice: the control endpoint
// (vendor requests as libusb control transfers) and the data endpoints, whose overlapped
// transfers are asynchronous libusb transfers. A transfer completes only inside event handling on
// the caller's thread (WaitForTransfer, AbortPipe); its completion sets the flag of its
// overlapped record. Windows' last-error numbers are kept where the link reads them: a begun
// transfer reports 997 (pending).
#include <cstdint>
#include <vector>

struct libusb_endpoint_descriptor;
struct libusb_transfer;
class CCyDriverDevice;

// The overlapped record of one transfer: done once it ended (well or not).
struct tagCY_OVERLAPPED {
    int done = 0;
};

// One begun transfer; FinishTransfer releases it.
struct tagCY_TRANSFER;

class CCyUSBEndPoint {
public:
    static constexpr uint32_t kErrorGenFailure = 31;
    static constexpr uint32_t kErrorIoIncomplete = 996;
    static constexpr uint32_t kErrorIoPending = 997;
    static constexpr uint32_t kErrorDeviceNotConnected = 1167;
    static constexpr uint32_t kDefaultTimeOutMs = 10000;

    // wMaxPacketSize's size times its additional transactions per microframe.
    static int MaxPacketSizeOf(uint16_t wMaxPacketSize);

    // superSpeedFold: fold a SuperSpeed companion descriptor found after the endpoint's.
    CCyUSBEndPoint(CCyDriverDevice* device, const struct libusb_endpoint_descriptor* desc, bool superSpeedFold);
    virtual ~CCyUSBEndPoint();
    CCyUSBEndPoint(const CCyUSBEndPoint&) = delete;
    CCyUSBEndPoint& operator=(const CCyUSBEndPoint&) = delete;

    // Starts an overlapped transfer of len bytes into (or from) buf; null when nothing could be
    // allocated. A refused submission ends the record at once with the endpoint's statuses set.
    virtual tagCY_TRANSFER* BeginTransfer(uint8_t* buf, int len, tagCY_OVERLAPPED* ov);
    // Handles events until the record is done or timeoutMs passed; true when done.
    bool WaitForTransfer(tagCY_OVERLAPPED* ov, uint32_t timeoutMs);
    // Collects a begun transfer: len gets the bytes moved; true on a completed transfer. A
    // transfer still in flight is left to free itself when it comes back (false).
    virtual bool FinishTransfer(uint8_t* buf, int& len, tagCY_OVERLAPPED* ov, tagCY_TRANSFER* context);
    // Begin, wait the time-out (then abort), finish.
    virtual bool TransferData(uint8_t* buf, int& len);
    // Cancels every transfer in flight and waits (at most 2 s) until all came back.
    bool AbortPipe();
    // Rounded up to whole packets; libusb needs no driver setting, the size is only kept.
    bool SetTransferSize(int size);
    int GetTransferSize() const { return mTransferSize; }
    int InFlight() const { return static_cast<int>(mInFlight.size()); }
    // The libusb result of the last request (a transfer status mapped to its error code).
    int LastLibusbResult() const { return mLibusbResult; }
    // The last request failed because the board is gone or its pipe broke.
    bool DeviceLost() const;

    uint8_t DscLen;
    uint8_t DscType;
    uint8_t Address;
    uint8_t Attributes;
    int MaxPktSize;
    uint8_t Interval;
    uint8_t ssMaxBurst;
    uint8_t ssAttributes;
    uint16_t ssBytesPerInterval;
    uint32_t TimeOut;
    int bIn;
    uint32_t NtStatus;
    uint32_t UsbdStatus;
    uint32_t LastError;
    int BytesTransferred;

protected:
    friend struct tagCY_TRANSFER;
    void SetResult(int libusbResult);
    void Completed(tagCY_TRANSFER* context);

    CCyDriverDevice* mDevice;
    std::vector<tagCY_TRANSFER*> mInFlight;
    int mTransferSize;
    int mLibusbResult;
};

class CCyControlEndPoint : public CCyUSBEndPoint {
public:
    // Target 0 device; request type 2 vendor; direction 0 to the device, 1 from it.
    CCyControlEndPoint(CCyDriverDevice* device, int maxPacketSize);

    // The setup fields of the request type byte: 0x40 out, 0xC0 in for a vendor request.
    uint8_t RequestTypeByte() const;
    // A control transfer of the setup fields now (begin completes at once).
    tagCY_TRANSFER* BeginTransfer(uint8_t* buf, int len, tagCY_OVERLAPPED* ov) override;
    bool FinishTransfer(uint8_t* buf, int& len, tagCY_OVERLAPPED* ov, tagCY_TRANSFER* context) override;
    bool TransferData(uint8_t* buf, int& len) override;
    bool Read(uint8_t* buf, int& len);
    bool Write(uint8_t* buf, int& len);

    uint8_t Target;
    uint8_t ReqType;
    uint8_t Direction;
    uint8_t ReqCode;
    uint16_t Value;
    uint16_t Index;
};

class CCyBulkEndPoint : public CCyUSBEndPoint {
public:
    using CCyUSBEndPoint::CCyUSBEndPoint;
};

class CCyInterruptEndPoint : public CCyUSBEndPoint {
public:
    using CCyUSBEndPoint::CCyUSBEndPoint;
};

class CCyIsocEndPoint : public CCyUSBEndPoint {
public:
    using CCyUSBEndPoint::CCyUSBEndPoint;
};
