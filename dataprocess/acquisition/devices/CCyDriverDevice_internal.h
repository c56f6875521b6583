#pragma once
// CCyDriverDevice: the devices of Cypress USB controllers (vendor 0x04B4) on libusb, counted and
// opened by index in bus-list order. Opening reads the device descriptor and at most two
// configurations, builds their endpoint objects, takes the first interface with a bulk endpoint as
// the current one (claimed, a kernel driver detached) and sets its first endpoints of each kind
// and direction as current. A configuration that cannot be read leaves the device closed with an
// error line. No lock: the link serialises all use of one object.
#include <cstdint>
#include <memory>
#include <vector>

#include "dataprocess/acquisition/devices/CCyUSBEndPoint_internal.h"

struct libusb_context;
struct libusb_device_handle;
struct tagUSB_BACKEND;

struct tagCY_INTERFACE {
    uint8_t number = 0;
    uint8_t alternate = 0;
    uint8_t interfaceClass = 0;
    uint8_t subClass = 0;
    uint8_t protocol = 0;
    uint8_t alternateCount = 0;  // settings that share the number
    std::vector<std::unique_ptr<CCyUSBEndPoint>> endpoints;
};

struct tagCY_CONFIGURATION {
    uint8_t value = 0;
    uint8_t attributes = 0;
    std::vector<tagCY_INTERFACE> interfaces;
};

class CCyDriverDevice {
public:
    static constexpr uint16_t kVendorId = 0x04B4;
    static constexpr int kMaxConfigurations = 2;
    static constexpr int kMaxEndpoints = 32;

    // Endpoint 0's packet size: the field holds bytes up to USB 2.x and an exponent from 3.0 on.
    static int EndPoint0PacketSize(uint16_t bcdUSB, uint8_t bMaxPacketSize0);

    CCyDriverDevice();
    ~CCyDriverDevice();
    CCyDriverDevice(const CCyDriverDevice&) = delete;
    CCyDriverDevice& operator=(const CCyDriverDevice&) = delete;

    // The Cypress devices on the bus now.
    uint8_t DeviceCount();
    bool Open(uint8_t index);
    void Close();
    bool IsOpen() const { return mHandle != nullptr; }
    // The open device is still listed on the bus.
    bool IsOnBus();

    // For the endpoints: the table, handle and event loop of this device.
    const tagUSB_BACKEND* Backend() const { return mBackend; }
    libusb_device_handle* Handle() const { return mHandle; }
    void HandleEvents(uint32_t waitMs, int* completed);

    uint8_t DevCount;
    uint8_t OpenIndex;
    uint32_t LastError;
    uint16_t BcdUSB;
    uint16_t VendorID;
    uint16_t ProductID;
    uint8_t DevClass;
    uint8_t DevSubClass;
    uint8_t DevProtocol;
    int MaxPacketSize0;
    uint8_t ConfigCount;
    bool bHighSpeed;
    bool bSuperSpeed;
    std::vector<tagCY_CONFIGURATION> Configurations;
    int CurrentConfig;
    int CurrentInterface;  // index into the current configuration's interfaces (-1: none)

    std::unique_ptr<CCyControlEndPoint> ControlEndPt;
    CCyBulkEndPoint* BulkInEndPt;
    CCyBulkEndPoint* BulkOutEndPt;
    CCyInterruptEndPoint* InterruptInEndPt;
    CCyInterruptEndPoint* InterruptOutEndPt;
    CCyIsocEndPoint* IsocInEndPt;
    CCyIsocEndPoint* IsocOutEndPt;

private:
    bool EnsureContext();
    bool ReadConfigurations(struct libusb_device* device);
    void SetCurrentEndpoints();
    void ForgetEndpoints();

    const tagUSB_BACKEND* mBackend;  // the table the context came from
    libusb_context* mContext;
    libusb_device_handle* mHandle;
    int mClaimed;
};
