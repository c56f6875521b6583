/*
 * Finds Cypress devices on the bus through a table of libusb calls, opens one by its position
 * among them and builds endpoint objects from its descriptors. Open drives the rest: it makes sure
 * of a context, walks the bus list, reads the configurations, picks the current endpoints and
 * claims their interface. The endpoint pointers are borrowed from the configuration list, so they
 * are cleared before that list goes. Closing drops the handle but keeps the context for the next
 * count or open; the destructor ends the context last.
 */
#include "dataprocess/acquisition/devices/CCyDriverDevice_internal.h"

#include <algorithm>
#include <functional>

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/devices/UsbBackend_internal.h"

namespace {
// LastError holds this value when the walk ends without reaching the index, and the one below when
// libusb refuses to open the device or claim its interface.
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorGenFailure = 31;

// Visits the Cypress devices in list order (index among them, device, its descriptor) until visit
// says stop. False when there is no list.
bool WalkCypressDevices(const tagUSB_BACKEND* usb, libusb_context* context,
                        const std::function<bool(int index, libusb_device* device,
                                                 const struct libusb_device_descriptor& desc)>& visit) {
    libusb_device** list = nullptr;
    const ssize_t count = usb->get_device_list(context, &list);
    // On a negative count libusb has allocated no list, so there is nothing to free.
    if (count < 0) return false;
    int index = 0;
    for (ssize_t i = 0; i < count; ++i) {
        struct libusb_device_descriptor desc;
        // A device whose descriptor cannot be read takes no index, just like one of another
        // vendor. With a foreign device, a Cypress one, a foreign one and a second Cypress one on
        // the bus, the visitor sees indexes 0 and 1.
        if (usb->get_device_descriptor(list[i], &desc) != LIBUSB_SUCCESS) continue;
        if (desc.idVendor != CCyDriverDevice::kVendorId) continue;
        if (!visit(index++, list[i], desc)) break;
    }
    // The 1 also drops the list's reference on each device. A device the visitor opened survives
    // this because its handle holds a reference of its own.
    usb->free_device_list(list, 1);
    return true;
}
}  // namespace

int CCyDriverDevice::EndPoint0PacketSize(uint16_t bcdUSB, uint8_t bMaxPacketSize0) {
    // A 2.x descriptor with 64 gives 64 as it stands, while a 3.x descriptor with 9 gives 1 << 9.
    // An exponent of 16 would be 65536, one more than 16 bits hold, so from there on the result is
    // 0.
    if (bcdUSB < 0x0300) return bMaxPacketSize0;
    // SuperSpeed gives 9 (512 bytes); anything beyond a 16-bit size is not a packet size.
    return bMaxPacketSize0 < 16 ? 1 << bMaxPacketSize0 : 0;
}

// The interface index and the claimed interface number start at -1 because 0 is a valid value for
// both.
CCyDriverDevice::CCyDriverDevice()
    : DevCount(0),
      OpenIndex(0),
      LastError(0),
      BcdUSB(0),
      VendorID(0),
      ProductID(0),
      DevClass(0),
      DevSubClass(0),
      DevProtocol(0),
      MaxPacketSize0(0),
      ConfigCount(0),
      bHighSpeed(false),
      bSuperSpeed(false),
      CurrentConfig(0),
      CurrentInterface(-1),
      BulkInEndPt(nullptr),
      BulkOutEndPt(nullptr),
      InterruptInEndPt(nullptr),
      InterruptOutEndPt(nullptr),
      IsocInEndPt(nullptr),
      IsocOutEndPt(nullptr),
      mBackend(nullptr),
      mContext(nullptr),
      mHandle(nullptr),
      mClaimed(-1) {}

CCyDriverDevice::~CCyDriverDevice() {
    // The handle was opened in this context, so it has to be closed before the context is ended.
    Close();
    if (mContext != nullptr) mBackend->exit(mContext);
}

// The context belongs to the table that made it.
bool CCyDriverDevice::EnsureContext() {
    // The table is fetched anew on each call. If it has changed, the old context is ended through
    // the old table before mBackend is overwritten; callers must therefore hold no open handle
    // here.
    const tagUSB_BACKEND* usb = UsbBackend_Get();
    if (mContext != nullptr && mBackend == usb) return true;
    if (mContext != nullptr) mBackend->exit(mContext);
    mContext = nullptr;
    mBackend = usb;
    const int result = usb->init(&mContext);
    if (result != LIBUSB_SUCCESS) {
        DbgOutputA(DBG_LEVEL_WARNING, "libusb_init failed: %s\r\n", usb->error_name(result));
        // A null context makes the next call try the initialisation again.
        mContext = nullptr;
        return false;
    }
    usb->set_option(mContext, LIBUSB_OPTION_LOG_LEVEL, LIBUSB_LOG_LEVEL_NONE);
    return true;
}

uint8_t CCyDriverDevice::DeviceCount() {
    // While a device is open its context is used as it is: EnsureContext could replace the context
    // under the live handle.
    if (mHandle == nullptr && !EnsureContext()) return 0;
    int count = 0;
    WalkCypressDevices(mBackend, mContext, [&](int, libusb_device*, const struct libusb_device_descriptor&) {
        ++count;
        return true;
    });
    // The cap keeps a large count from wrapping in eight bits: 256 devices would otherwise be
    // reported as 0.
    DevCount = static_cast<uint8_t>(std::min(count, 0xFF));
    return DevCount;
}

bool CCyDriverDevice::Open(uint8_t index) {
    // The earlier handle goes first, since EnsureContext may end the context it lives in.
    Close();
    if (!EnsureContext()) return false;
    const tagUSB_BACKEND* usb = mBackend;
    // Set ahead of the walk, so it stands when no list can be had or the index is past the last
    // device.
    LastError = kErrorFileNotFound;
    libusb_device* device = nullptr;
    WalkCypressDevices(usb, mContext, [&](int i, libusb_device* d, const struct libusb_device_descriptor& desc) {
        if (i != index) return true;
        if (usb->open(d, &mHandle) != LIBUSB_SUCCESS) {
            mHandle = nullptr;
            LastError = kErrorGenFailure;
            return false;
        }
        device = d;
        // These fields are filled before ReadConfigurations runs, because it takes the number of
        // configurations from ConfigCount and decides on companion descriptors from BcdUSB.
        BcdUSB = desc.bcdUSB;
        VendorID = desc.idVendor;
        ProductID = desc.idProduct;
        DevClass = desc.bDeviceClass;
        DevSubClass = desc.bDeviceSubClass;
        DevProtocol = desc.bDeviceProtocol;
        MaxPacketSize0 = EndPoint0PacketSize(desc.bcdUSB, desc.bMaxPacketSize0);
        ConfigCount = desc.bNumConfigurations;
        // A table that cannot be read leaves the device closed.
        if (!ReadConfigurations(d)) Close();
        return false;  // the index is found: the walk ends (the handle keeps the device referenced)
    });
    // Both tests matter: a refused open leaves device null, while an unreadable configuration
    // leaves device set but the handle closed.
    if (mHandle == nullptr || device == nullptr) return false;
    OpenIndex = index;
    const int speed = usb->get_device_speed(device);
    bHighSpeed = speed == LIBUSB_SPEED_HIGH;
    // The comparison also takes in the speeds libusb ranks above SuperSpeed.
    bSuperSpeed = speed >= LIBUSB_SPEED_SUPER;
    // Endpoint 0 is not listed in interface descriptors, so it is built here and not in
    // ReadConfigurations.
    ControlEndPt = std::make_unique<CCyControlEndPoint>(this, MaxPacketSize0);
    CurrentConfig = 0;
    SetCurrentEndpoints();
    if (CurrentInterface >= 0) {
        // CurrentInterface is a position in the list, but libusb claims by interface number. The
        // two differ once there are alternate settings: settings 0 and 1 of interface 0 sit at
        // positions 0 and 1, and both have number 0.
        const int number = Configurations[0].interfaces[static_cast<size_t>(CurrentInterface)].number;
        // A kernel driver bound to the interface would make the claim fail busy.
        usb->set_auto_detach_kernel_driver(mHandle, 1);
        const int claimed = usb->claim_interface(mHandle, number);
        if (claimed != LIBUSB_SUCCESS) {
            DbgOutputA(DBG_LEVEL_WARNING, "CCyDriverDevice: cannot claim interface %d, err:%s\r\n", number,
                       usb->error_name(claimed));
            Close();
            LastError = kErrorGenFailure;
            return false;
        }
        // Recorded only after the claim succeeded, so Close releases nothing it does not hold.
        mClaimed = number;
    }
    LastError = 0;
    return true;
}

// Appends up to kMaxConfigurations entries to Configurations. On failure the entries read so far
// stay there, and the caller clears them by closing the device.
bool CCyDriverDevice::ReadConfigurations(libusb_device* device) {
    const tagUSB_BACKEND* usb = mBackend;
    const int count = std::min<int>(ConfigCount, kMaxConfigurations);
    // Companion descriptors exist from USB 3.0 on; a 2.x table has none to fold.
    const bool fold = (BcdUSB & 0xFF00) != 0x0200;
    for (int c = 0; c < count; ++c) {
        struct libusb_config_descriptor* raw = nullptr;
        if (usb->get_config_descriptor(device, static_cast<uint8_t>(c), &raw) != LIBUSB_SUCCESS || raw == nullptr) {
            DbgOutputA(DBG_LEVEL_ERROR, "Wrong Device Configuration: Please correct firmware descriptor table\r\n");
            return false;
        }
        tagCY_CONFIGURATION config;
        config.value = raw->bConfigurationValue;
        config.attributes = raw->bmAttributes;
        for (int i = 0; i < raw->bNumInterfaces && config.interfaces.size() < 255; ++i) {
            const struct libusb_interface& in = raw->interface[i];
            // Each alternate setting becomes an entry of its own in the flat interface list, so an
            // interface with three settings adds three entries with the same number.
            for (int a = 0; a < in.num_altsetting; ++a) {
                const struct libusb_interface_descriptor& d = in.altsetting[a];
                tagCY_INTERFACE cy;
                cy.number = d.bInterfaceNumber;
                cy.alternate = d.bAlternateSetting;
                cy.interfaceClass = d.bInterfaceClass;
                cy.subClass = d.bInterfaceSubClass;
                cy.protocol = d.bInterfaceProtocol;
                for (int e = 0; e < d.bNumEndpoints && e < kMaxEndpoints; ++e) {
                    const struct libusb_endpoint_descriptor* ep = &d.endpoint[e];
                    // The low two bits of the attributes are the transfer type; the higher ones
                    // carry other details. Attributes of 0x05 give 1, an isochronous endpoint.
                    switch (ep->bmAttributes & 3) {
                        case LIBUSB_TRANSFER_TYPE_ISOCHRONOUS:
                            cy.endpoints.push_back(std::make_unique<CCyIsocEndPoint>(this, ep, fold));
                            break;
                        case LIBUSB_TRANSFER_TYPE_BULK:
                            cy.endpoints.push_back(std::make_unique<CCyBulkEndPoint>(this, ep, fold));
                            break;
                        case LIBUSB_TRANSFER_TYPE_INTERRUPT:
                            cy.endpoints.push_back(std::make_unique<CCyInterruptEndPoint>(this, ep, fold));
                            break;
                        default:
                            cy.endpoints.push_back(std::make_unique<CCyUSBEndPoint>(this, ep, fold));
                            break;
                    }
                }
                config.interfaces.push_back(std::move(cy));
            }
        }
        usb->free_config_descriptor(raw);
        // Counted once the list is complete, since a setting may share its number with later
        // entries. Numbers 0, 0, 1 give counts 2, 2, 1.
        for (tagCY_INTERFACE& in : config.interfaces)
            in.alternateCount = static_cast<uint8_t>(std::count_if(
                config.interfaces.begin(), config.interfaces.end(),
                [&](const tagCY_INTERFACE& other) { return other.number == in.number; }));
        Configurations.push_back(std::move(config));
    }
    return true;
}

// The interface whose bulk endpoints carry the stream: the first setting holding one.
void CCyDriverDevice::SetCurrentEndpoints() {
    ForgetEndpoints();
    CurrentInterface = -1;
    if (Configurations.empty()) return;
    std::vector<tagCY_INTERFACE>& interfaces = Configurations[0].interfaces;
    // The outer loop stops after the first entry with a bulk endpoint. The inner one runs on after
    // a match, but can only store the same index again.
    for (size_t i = 0; i < interfaces.size() && CurrentInterface < 0; ++i)
        for (const auto& ep : interfaces[i].endpoints)
            if ((ep->Attributes & 3) == LIBUSB_TRANSFER_TYPE_BULK) CurrentInterface = static_cast<int>(i);
    // Without a bulk endpoint the first entry is used, so its interrupt or isochronous endpoints
    // can still become current.
    if (CurrentInterface < 0 && !interfaces.empty()) CurrentInterface = 0;
    if (CurrentInterface < 0) return;
    for (const auto& ep : interfaces[static_cast<size_t>(CurrentInterface)].endpoints) {
        const bool in = ep->bIn != 0;
        switch (ep->Attributes & 3) {
            case LIBUSB_TRANSFER_TYPE_BULK: {
                CCyBulkEndPoint*& slot = in ? BulkInEndPt : BulkOutEndPt;
                // The first endpoint of a kind and direction wins and later ones are ignored. The
                // cast relies on ReadConfigurations having chosen the class by the same two type
                // bits.
                if (slot == nullptr) slot = static_cast<CCyBulkEndPoint*>(ep.get());
                break;
            }
            case LIBUSB_TRANSFER_TYPE_INTERRUPT: {
                CCyInterruptEndPoint*& slot = in ? InterruptInEndPt : InterruptOutEndPt;
                if (slot == nullptr) slot = static_cast<CCyInterruptEndPoint*>(ep.get());
                break;
            }
            case LIBUSB_TRANSFER_TYPE_ISOCHRONOUS: {
                CCyIsocEndPoint*& slot = in ? IsocInEndPt : IsocOutEndPt;
                if (slot == nullptr) slot = static_cast<CCyIsocEndPoint*>(ep.get());
                break;
            }
            default: break;
        }
    }
}

void CCyDriverDevice::ForgetEndpoints() {
    BulkInEndPt = nullptr;
    BulkOutEndPt = nullptr;
    InterruptInEndPt = nullptr;
    InterruptOutEndPt = nullptr;
    IsocInEndPt = nullptr;
    IsocOutEndPt = nullptr;
}

// May be called with nothing open. LastError, DevCount and OpenIndex keep their values.
void CCyDriverDevice::Close() {
    ForgetEndpoints();
    // Endpoints abort what they have in flight while the handle still exists.
    Configurations.clear();
    ControlEndPt.reset();
    CurrentInterface = -1;
    if (mHandle != nullptr) {
        // The release needs the live handle, so it comes before the close.
        if (mClaimed >= 0) mBackend->release_interface(mHandle, mClaimed);
        mBackend->close(mHandle);
    }
    mHandle = nullptr;
    mClaimed = -1;
    BcdUSB = VendorID = ProductID = 0;
    DevClass = DevSubClass = DevProtocol = 0;
    MaxPacketSize0 = 0;
    ConfigCount = 0;
    bHighSpeed = bSuperSpeed = false;
}

bool CCyDriverDevice::IsOnBus() {
    if (mHandle == nullptr) return false;
    // The comparison is by pointer: within a context libusb keeps one device object for an
    // attached device, and the open handle keeps that object alive. A board plugged in again
    // appears as another object, so the old handle counts as gone.
    libusb_device* mine = mBackend->get_device(mHandle);
    bool listed = false;
    libusb_device** list = nullptr;
    const ssize_t count = mBackend->get_device_list(mContext, &list);
    if (count < 0) return true;  // no list says nothing about the board
    for (ssize_t i = 0; i < count && !listed; ++i) listed = list[i] == mine;
    mBackend->free_device_list(list, 1);
    return listed;
}

void CCyDriverDevice::HandleEvents(uint32_t waitMs, int* completed) {
    if (mContext == nullptr) return;
    struct timeval tv;
    // A wait of 1500 ms becomes 1 s and 500000 us; a wait of 0 handles what is ready and returns.
    // With a non-null completed flag, libusb stops waiting once the flag is set.
    tv.tv_sec = static_cast<time_t>(waitMs / 1000);
    tv.tv_usec = static_cast<suseconds_t>((waitMs % 1000) * 1000);
    mBackend->handle_events_timeout_completed(mContext, &tv, completed);
}
