/*
 * Stands in for libusb in tests: a table of static functions that act on the one bus alive, found
 * through an atomic global. Opaque libusb device and handle pointers are the bus's own records,
 * cast back on entry. Submitting only queues a transfer; event handling later picks what is
 * finished under the bus mutex, takes it off the queue, then runs callbacks with the mutex
 * released. Test threads script completions, push bytes or unplug devices under the same mutex and
 * wake a waiting event handler. The bus must outlive any call still running in its table.
 */
#include "FakeUsbBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "dataprocess/acquisition/devices/UsbBackend_internal.h"

namespace zolt_test {

// One generation of a plugged device. Unplugging marks it gone but keeps it allocated until the
// bus is destroyed, so old handles can still be asked about it; plugging in again makes another
// record with the same id.
struct FakeUsbBus::Device {
    int id;
    DeviceSpec spec;
    bool gone = false;
};

// What an opened device pointer really points at. A handle holds one claimed interface number, -1
// for none, and a later claim replaces it.
struct FakeUsbBus::Handle {
    Device* device;
    int claimed = -1;
};

// The bus's record of a queued transfer, separate from the libusb_transfer it points to: it is
// deleted on completion, while the libusb_transfer stays with the caller.
struct FakeUsbBus::Transfer {
    struct libusb_transfer* transfer;
    int submission;
    Handle* handle;
    bool cancelled = false;
};

namespace {
// How soon a source that returned no bytes is asked again. Nothing signals the bus when a source
// has data, so it has to be polled.
constexpr auto kPollSlice = std::chrono::milliseconds(2);
// How long after the last completion a paced transfer may finish with fewer bytes than it has room
// for.
constexpr auto kPacedShortAfter = std::chrono::milliseconds(5);
// A paced pipe completes at most this often, all that is due at once, as host controllers batch
// their completion interrupts.
constexpr auto kPacedBatch = std::chrono::milliseconds(1);

// Set by the constructor and cleared by the destructor. It is atomic because table functions read
// it before they can lock a mutex that belongs to the bus.
std::atomic<FakeUsbBus*> gBus{nullptr};

// Gives each context an address of its own to hand out and delete; it carries no state.
struct FakeContext {
    int unused = 0;
};

// Configuration descriptors handed out, with the arrays they point into.
struct ConfigHolder {
    struct libusb_config_descriptor config {};
    std::vector<struct libusb_interface> interfaces;
    std::vector<std::vector<struct libusb_interface_descriptor>> settings;
    std::vector<std::vector<std::vector<struct libusb_endpoint_descriptor>>> endpoints;
    std::vector<std::unique_ptr<unsigned char[]>> extras;  // companion descriptors
};
// Separate from the bus mutex, so a descriptor can be freed after the bus has gone.
std::mutex gConfigMutex;
// Keyed by the address given to the caller, which is all that comes back when the descriptor is
// freed.
std::map<const struct libusb_config_descriptor*, std::unique_ptr<ConfigHolder>> gConfigs;

// Builds the descriptor tree in two passes: first the arrays are filled and the total length
// summed, then the pointers between them are set. For the board's configuration the total is 9 + 2
// * 9 + 3 * 7 = 48 bytes.
std::unique_ptr<ConfigHolder> BuildConfig(const FakeUsbBus::Configuration& c) {
    auto holder = std::make_unique<ConfigHolder>();
    const size_t count = c.interfaces.size();
    holder->settings.resize(count);
    holder->endpoints.resize(count);
    int total = LIBUSB_DT_CONFIG_SIZE;
    for (size_t i = 0; i < count; ++i) {
        const auto& alternates = c.interfaces[i];
        holder->endpoints[i].resize(alternates.size());
        for (size_t a = 0; a < alternates.size(); ++a) {
            const FakeUsbBus::InterfaceSetting& s = alternates[a];
            for (const FakeUsbBus::Endpoint& e : s.endpoints) {
                struct libusb_endpoint_descriptor ep {};
                ep.bLength = LIBUSB_DT_ENDPOINT_SIZE;
                ep.bDescriptorType = LIBUSB_DT_ENDPOINT;
                ep.bEndpointAddress = e.address;
                ep.bmAttributes = e.attributes;
                ep.wMaxPacketSize = e.maxPacketSize;
                ep.bInterval = e.interval;
                if (e.companion) {
                    // As libusb leaves it: the companion's bytes in the endpoint's extra.
                    auto extra = std::make_unique<unsigned char[]>(LIBUSB_DT_SS_ENDPOINT_COMPANION_SIZE);
                    extra[0] = LIBUSB_DT_SS_ENDPOINT_COMPANION_SIZE;
                    extra[1] = LIBUSB_DT_SS_ENDPOINT_COMPANION;
                    extra[2] = e.maxBurst;
                    extra[3] = e.companionAttributes;
                    // The 16-bit value goes low byte first, as USB descriptors store it: 0x1234
                    // becomes 0x34, 0x12.
                    extra[4] = static_cast<unsigned char>(e.bytesPerInterval);
                    extra[5] = static_cast<unsigned char>(e.bytesPerInterval >> 8);
                    // The bytes have a heap block of their own, so this pointer stays valid when
                    // the extras vector grows or the endpoint is copied.
                    ep.extra = extra.get();
                    ep.extra_length = LIBUSB_DT_SS_ENDPOINT_COMPANION_SIZE;
                    holder->extras.push_back(std::move(extra));
                    total += LIBUSB_DT_SS_ENDPOINT_COMPANION_SIZE;
                }
                holder->endpoints[i][a].push_back(ep);
                total += LIBUSB_DT_ENDPOINT_SIZE;
            }
            struct libusb_interface_descriptor d {};
            d.bLength = LIBUSB_DT_INTERFACE_SIZE;
            d.bDescriptorType = LIBUSB_DT_INTERFACE;
            d.bInterfaceNumber = s.number;
            d.bAlternateSetting = s.alternate;
            d.bNumEndpoints = static_cast<uint8_t>(s.endpoints.size());
            d.bInterfaceClass = s.interfaceClass;
            d.bInterfaceSubClass = s.subClass;
            d.bInterfaceProtocol = s.protocol;
            holder->settings[i].push_back(d);
            total += LIBUSB_DT_INTERFACE_SIZE;
        }
    }
    // Pointers are taken only now, because push_back in the first pass may move an array. After
    // this loop neither settings nor endpoints may grow.
    for (size_t i = 0; i < count; ++i) {
        for (size_t a = 0; a < holder->settings[i].size(); ++a)
            holder->settings[i][a].endpoint = holder->endpoints[i][a].empty() ? nullptr : holder->endpoints[i][a].data();
        struct libusb_interface in {};
        in.altsetting = holder->settings[i].data();
        in.num_altsetting = static_cast<int>(holder->settings[i].size());
        holder->interfaces.push_back(in);
    }
    struct libusb_config_descriptor& config = holder->config;
    config.bLength = LIBUSB_DT_CONFIG_SIZE;
    config.bDescriptorType = LIBUSB_DT_CONFIG;
    config.wTotalLength = static_cast<uint16_t>(total);
    config.bNumInterfaces = static_cast<uint8_t>(count);
    config.bConfigurationValue = c.value;
    config.bmAttributes = c.attributes;
    config.MaxPower = c.maxPower;
    // Taken after the last push_back for the same reason: a growing interfaces vector would leave
    // this pointer dangling.
    config.interface = holder->interfaces.empty() ? nullptr : holder->interfaces.data();
    return holder;
}
}  // namespace

// The table's functions: they reach the bus alive now, and work without one where libusb's would
// (ending a context, freeing a transfer, closing a handle).
struct FakeUsbBusTable {
    // Each table function loads the pointer once and works on that copy, so a null check holds for
    // the rest of the call.
    static FakeUsbBus* Bus() { return gBus.load(); }

    static int Init(libusb_context** ctx) {
        // libusb takes a null pointer here to mean its default context; the fake has none and
        // refuses it.
        if (ctx == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
        *ctx = reinterpret_cast<libusb_context*>(new FakeContext());
        return LIBUSB_SUCCESS;
    }
    static void Exit(libusb_context* ctx) { delete reinterpret_cast<FakeContext*>(ctx); }
    static int SetOption(libusb_context*, enum libusb_option, ...) { return LIBUSB_SUCCESS; }

    static ssize_t GetDeviceList(libusb_context*, libusb_device*** list) {
        // Filled under the lock and copied to the caller's array afterwards. Without a bus it
        // stays empty and the caller gets a valid list of length 0.
        std::vector<FakeUsbBus::Device*> listed;
        if (FakeUsbBus* bus = Bus()) {
            std::lock_guard<std::mutex> guard(bus->mMutex);
            ++bus->mDeviceListCalls;
            // Unplugged ids keep a null entry in the map and are skipped. The map's order makes
            // the list run by ascending id.
            for (const auto& [id, device] : bus->mCurrent)
                if (device != nullptr) listed.push_back(device);
        }
        // One slot more than there are devices, for the terminating null that libusb's lists also
        // have.
        auto** out = new libusb_device*[listed.size() + 1];
        for (size_t i = 0; i < listed.size(); ++i) out[i] = reinterpret_cast<libusb_device*>(listed[i]);
        out[listed.size()] = nullptr;
        *list = out;
        return static_cast<ssize_t>(listed.size());
    }
    // The unreference flag is ignored: devices belong to the bus and are not counted, so only the
    // array goes.
    static void FreeDeviceList(libusb_device** list, int) { delete[] list; }

    static int GetDeviceDescriptor(libusb_device* dev, struct libusb_device_descriptor* desc) {
        // Read without the lock: the spec is not changed once the device is made, and the record
        // lives as long as the bus.
        const auto* device = reinterpret_cast<FakeUsbBus::Device*>(dev);
        if (device->spec.descriptorFails) return LIBUSB_ERROR_IO;
        std::memset(desc, 0, sizeof *desc);
        desc->bLength = LIBUSB_DT_DEVICE_SIZE;
        desc->bDescriptorType = LIBUSB_DT_DEVICE;
        desc->bcdUSB = device->spec.bcdUSB;
        desc->bDeviceClass = device->spec.deviceClass;
        desc->bMaxPacketSize0 = device->spec.maxPacketSize0;
        desc->idVendor = device->spec.vendorId;
        desc->idProduct = device->spec.productId;
        desc->bcdDevice = 0x0100;
        // An empty list counts as 1 because GetConfigDescriptor then serves the board's
        // configuration at index 0. The two must agree.
        desc->bNumConfigurations = static_cast<uint8_t>(
            device->spec.configurations.empty() ? 1 : device->spec.configurations.size());
        return LIBUSB_SUCCESS;
    }
    static int GetConfigDescriptor(libusb_device* dev, uint8_t index, struct libusb_config_descriptor** config) {
        const auto* device = reinterpret_cast<FakeUsbBus::Device*>(dev);
        // Kept in a local so that the reference below has something to bind to when the spec lists
        // no configurations.
        const std::vector<FakeUsbBus::Configuration> board = {FakeUsbBus::BoardConfiguration()};
        const auto& configs = device->spec.configurations.empty() ? board : device->spec.configurations;
        if (index >= configs.size()) return LIBUSB_ERROR_NOT_FOUND;
        if (configs[index].unreadable) return LIBUSB_ERROR_IO;
        std::unique_ptr<ConfigHolder> holder = BuildConfig(configs[index]);
        *config = &holder->config;
        std::lock_guard<std::mutex> guard(gConfigMutex);
        // Moving the holder moves only its owner, not the object, so the address already given to
        // the caller stays valid until FreeConfigDescriptor erases this entry.
        gConfigs[*config] = std::move(holder);
        return LIBUSB_SUCCESS;
    }
    static void FreeConfigDescriptor(struct libusb_config_descriptor* config) {
        std::lock_guard<std::mutex> guard(gConfigMutex);
        gConfigs.erase(config);
    }
    static uint8_t GetBusNumber(libusb_device* dev) {
        return static_cast<uint8_t>(reinterpret_cast<FakeUsbBus::Device*>(dev)->spec.bus);
    }
    static uint8_t GetPortNumber(libusb_device* dev) {
        return static_cast<uint8_t>(reinterpret_cast<FakeUsbBus::Device*>(dev)->spec.port);
    }

    static int Open(libusb_device* dev, libusb_device_handle** handle) {
        FakeUsbBus* bus = Bus();
        auto* device = reinterpret_cast<FakeUsbBus::Device*>(dev);
        if (bus == nullptr) return LIBUSB_ERROR_NO_DEVICE;
        std::lock_guard<std::mutex> guard(bus->mMutex);
        // Being unplugged wins over a scripted open result. A device pointer from an older list
        // stays gone even after the id is plugged in again.
        if (device->gone) return LIBUSB_ERROR_NO_DEVICE;
        if (device->spec.openResult != LIBUSB_SUCCESS) return device->spec.openResult;
        auto* h = new FakeUsbBus::Handle{device};
        // Membership in this set is what makes a handle usable; HandleAlive looks it up before the
        // other calls touch the handle.
        bus->mHandles.insert(h);
        ++bus->mHandlesOpened;
        *handle = reinterpret_cast<libusb_device_handle*>(h);
        return LIBUSB_SUCCESS;
    }
    static void Close(libusb_device_handle* handle) {
        auto* h = reinterpret_cast<FakeUsbBus::Handle*>(handle);
        // The handle is deleted with or without a bus; the set is only updated when there is one.
        if (FakeUsbBus* bus = Bus()) {
            std::lock_guard<std::mutex> guard(bus->mMutex);
            bus->mHandles.erase(h);
        }
        delete h;
    }
    static int SetAutoDetach(libusb_device_handle*, int) { return LIBUSB_SUCCESS; }
    static int ClaimInterface(libusb_device_handle* handle, int number) {
        auto* h = reinterpret_cast<FakeUsbBus::Handle*>(handle);
        FakeUsbBus* bus = Bus();
        if (bus == nullptr) return LIBUSB_ERROR_NO_DEVICE;
        std::lock_guard<std::mutex> guard(bus->mMutex);
        if (!bus->HandleAlive(h)) return LIBUSB_ERROR_NO_DEVICE;
        if (h->device->spec.claimResult != LIBUSB_SUCCESS) return h->device->spec.claimResult;
        h->claimed = number;
        return LIBUSB_SUCCESS;
    }
    static int ReleaseInterface(libusb_device_handle* handle, int number) {
        auto* h = reinterpret_cast<FakeUsbBus::Handle*>(handle);
        FakeUsbBus* bus = Bus();
        if (bus == nullptr) return LIBUSB_ERROR_NO_DEVICE;
        std::lock_guard<std::mutex> guard(bus->mMutex);
        if (!bus->HandleAlive(h)) return LIBUSB_ERROR_NO_DEVICE;
        // Only the number currently claimed can be released, so releasing twice gives NOT_FOUND
        // the second time.
        if (h->claimed != number) return LIBUSB_ERROR_NOT_FOUND;
        h->claimed = -1;
        return LIBUSB_SUCCESS;
    }

    static struct libusb_transfer* AllocTransfer(int isoPackets) {
        // The packet descriptors follow the struct in the same block, as libusb lays them out. A
        // negative count is treated as 0.
        const size_t size = sizeof(struct libusb_transfer) +
                            sizeof(struct libusb_iso_packet_descriptor) * static_cast<size_t>(std::max(isoPackets, 0));
        // Zeroed memory leaves the callback null and the lengths 0 until the caller fills them in.
        // It comes from calloc, so it must go back through std::free, as FreeTransfer and the bus
        // destructor do.
        return static_cast<struct libusb_transfer*>(std::calloc(1, size));
    }
    static int SubmitTransfer(struct libusb_transfer* transfer) {
        FakeUsbBus* bus = Bus();
        if (bus == nullptr) return LIBUSB_ERROR_NO_DEVICE;
        std::lock_guard<std::mutex> guard(bus->mMutex);
        // The number is used up before any check, so a refused submission counts too: with
        // FailSubmission(2) the third call fails and the next one is number 3.
        const int submission = bus->mSubmissions++;
        const auto failing = bus->mFailSubmission.find(submission);
        if (failing != bus->mFailSubmission.end()) return failing->second;
        auto* h = reinterpret_cast<FakeUsbBus::Handle*>(transfer->dev_handle);
        if (!bus->HandleAlive(h)) return LIBUSB_ERROR_NO_DEVICE;
        // A transfer may be queued once at a time. Completion removes its record before the
        // callback runs, so resubmitting from the callback does not end up here.
        for (const FakeUsbBus::Transfer* t : bus->mInFlight)
            if (t->transfer == transfer) return LIBUSB_ERROR_BUSY;
        bus->mInFlight.push_back(new FakeUsbBus::Transfer{transfer, submission, h});
        // Wakes a thread waiting in HandleEvents, since a script entry or stream bytes may already
        // be waiting for this transfer.
        bus->mWake.notify_all();
        return LIBUSB_SUCCESS;
    }
    // Only marks the transfer. The CANCELLED completion and its callback come from a later
    // HandleEvents pass, so the transfer must stay allocated until then. A second cancel gets
    // NOT_FOUND.
    static int CancelTransfer(struct libusb_transfer* transfer) {
        FakeUsbBus* bus = Bus();
        if (bus == nullptr) return LIBUSB_ERROR_NOT_FOUND;
        std::lock_guard<std::mutex> guard(bus->mMutex);
        for (FakeUsbBus::Transfer* t : bus->mInFlight) {
            if (t->transfer != transfer) continue;
            if (t->cancelled) return LIBUSB_ERROR_NOT_FOUND;
            t->cancelled = true;
            bus->mWake.notify_all();
            return LIBUSB_SUCCESS;
        }
        return LIBUSB_ERROR_NOT_FOUND;
    }
    static void FreeTransfer(struct libusb_transfer* transfer) {
        if (transfer == nullptr) return;
        if (FakeUsbBus* bus = Bus()) {
            std::lock_guard<std::mutex> guard(bus->mMutex);
            for (const FakeUsbBus::Transfer* t : bus->mInFlight) {
                if (t->transfer != transfer) continue;
                ADD_FAILURE() << "transfer of submission " << t->submission << " freed in flight";
                return;  // the bus frees it when it goes
            }
        }
        std::free(transfer);
    }
    static int HandleEvents(libusb_context*, struct timeval* tv, int* completed) {
        FakeUsbBus* bus = Bus();
        // Returns at once instead of sleeping for the timeout.
        if (bus == nullptr) return LIBUSB_SUCCESS;
        return bus->HandleEvents(tv, completed);
    }
    static int BulkTransfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length,
                            int* transferred, unsigned int) {
        // Cleared first, so that the failing paths below report 0 bytes.
        if (transferred != nullptr) *transferred = 0;
        FakeUsbBus* bus = Bus();
        if (bus == nullptr) return LIBUSB_ERROR_NO_DEVICE;
        // A synchronous transfer runs event handling, so ring completions may come here too.
        bus->HandleEvents(nullptr, nullptr);
        if (endpoint & LIBUSB_ENDPOINT_IN) return LIBUSB_ERROR_NOT_SUPPORTED;
        auto* h = reinterpret_cast<FakeUsbBus::Handle*>(handle);
        FakeUsbBus::OutSink sink;
        {
            std::lock_guard<std::mutex> guard(bus->mMutex);
            if (!bus->HandleAlive(h)) return LIBUSB_ERROR_NO_DEVICE;
            FakeUsbBus::Pipe& pipe = bus->mPipes[h->device->id];
            // A scripted failure is returned before the data is recorded, so OutTransfers lists
            // only transfers that succeeded.
            if (pipe.outResult != 0) return pipe.outResult;
            pipe.outTransfers.emplace_back(data, data + std::max(length, 0));
            // The sink is copied here and called after the lock is released, so it may call PushIn
            // and other bus methods without deadlocking.
            sink = pipe.sink;
        }
        if (sink && length > 0) sink(data, static_cast<size_t>(length));
        if (transferred != nullptr) *transferred = std::max(length, 0);
        return LIBUSB_SUCCESS;
    }

    static int ControlTransfer(libusb_device_handle* handle, uint8_t requestType, uint8_t request, uint16_t value,
                               uint16_t index, unsigned char* data, uint16_t length, unsigned int) {
        FakeUsbBus* bus = Bus();
        if (bus == nullptr) return LIBUSB_ERROR_NO_DEVICE;
        auto* h = reinterpret_cast<FakeUsbBus::Handle*>(handle);
        FakeUsbBus::ControlHandler control;
        {
            std::lock_guard<std::mutex> guard(bus->mMutex);
            if (!bus->HandleAlive(h)) return LIBUSB_ERROR_NO_DEVICE;
            // Copied and called outside the lock for the same reason as the bulk-out sink;
            // whatever the handler returns goes to the caller unchanged.
            control = bus->mPipes[h->device->id].control;
        }
        if (!control) return LIBUSB_ERROR_PIPE;
        return control(FakeUsbBus::ControlSetup{requestType, request, value, index, length}, data);
    }
    static int GetDeviceSpeed(libusb_device* dev) { return reinterpret_cast<FakeUsbBus::Device*>(dev)->spec.speed; }
    static libusb_device* GetDevice(libusb_device_handle* handle) {
        // Works after an unplug as well, since the bus keeps gone devices allocated.
        return reinterpret_cast<libusb_device*>(reinterpret_cast<FakeUsbBus::Handle*>(handle)->device);
    }

    static const tagUSB_BACKEND kTable;
};

// Initialised by position: the entries must stand in the order of the members of tagUSB_BACKEND.
const tagUSB_BACKEND FakeUsbBusTable::kTable = {
    &FakeUsbBusTable::Init,
    &FakeUsbBusTable::Exit,
    &FakeUsbBusTable::SetOption,
    &FakeUsbBusTable::GetDeviceList,
    &FakeUsbBusTable::FreeDeviceList,
    &FakeUsbBusTable::GetDeviceDescriptor,
    &FakeUsbBusTable::GetConfigDescriptor,
    &FakeUsbBusTable::FreeConfigDescriptor,
    &FakeUsbBusTable::GetBusNumber,
    &FakeUsbBusTable::GetPortNumber,
    &FakeUsbBusTable::Open,
    &FakeUsbBusTable::Close,
    &FakeUsbBusTable::SetAutoDetach,
    &FakeUsbBusTable::ClaimInterface,
    &FakeUsbBusTable::ReleaseInterface,
    &FakeUsbBusTable::AllocTransfer,
    &FakeUsbBusTable::SubmitTransfer,
    &FakeUsbBusTable::CancelTransfer,
    &FakeUsbBusTable::FreeTransfer,
    &FakeUsbBusTable::HandleEvents,
    &FakeUsbBusTable::BulkTransfer,
    &libusb_error_name,  // a table of names only; the same for the fake
    &FakeUsbBusTable::ControlTransfer,
    &FakeUsbBusTable::GetDeviceSpeed,
    &FakeUsbBusTable::GetDevice,
};

FakeUsbBus::Configuration FakeUsbBus::BoardConfiguration() {
    Configuration config;
    InterfaceSetting control;
    control.number = 0;
    control.interfaceClass = LIBUSB_CLASS_COMM;
    control.subClass = 2;
    control.protocol = 1;
    control.endpoints = {Endpoint{0x82, LIBUSB_TRANSFER_TYPE_INTERRUPT, 8, 16}};
    InterfaceSetting data;
    data.number = 1;
    data.interfaceClass = LIBUSB_CLASS_DATA;
    data.endpoints = {Endpoint{0x81, LIBUSB_TRANSFER_TYPE_BULK, 512, 0},
                      Endpoint{0x01, LIBUSB_TRANSFER_TYPE_BULK, 512, 0}};
    // The outer list is one entry per interface, the inner one its alternate settings; here each
    // interface has just one.
    config.interfaces = {{control}, {data}};
    return config;
}

int FakeUsbBus::TransferStatusOf(Status status) {
    switch (status) {
        case Status::Completed:
        // libusb has no status for a short transfer: it reports COMPLETED and the caller compares
        // actual_length with length.
        case Status::Short: return LIBUSB_TRANSFER_COMPLETED;
        case Status::Error: return LIBUSB_TRANSFER_ERROR;
        case Status::Stall: return LIBUSB_TRANSFER_STALL;
        case Status::TimedOut: return LIBUSB_TRANSFER_TIMED_OUT;
        case Status::Overflow: return LIBUSB_TRANSFER_OVERFLOW;
        case Status::Cancelled: return LIBUSB_TRANSFER_CANCELLED;
        case Status::NoDevice: return LIBUSB_TRANSFER_NO_DEVICE;
    }
    // Reached only by a value outside the enumeration.
    return LIBUSB_TRANSFER_ERROR;
}

FakeUsbBus::FakeUsbBus() {
    FakeUsbBus* expected = nullptr;
    if (!gBus.compare_exchange_strong(expected, this)) ADD_FAILURE() << "a second FakeUsbBus while one lives";
    mPrevious = UsbBackend_Set(&FakeUsbBusTable::kTable);
}

FakeUsbBus::~FakeUsbBus() {
    // The earlier table goes back before the bus pointer is cleared, so new calls through the
    // installed table no longer arrive here. Calls through a table pointer kept from before then
    // find no bus.
    UsbBackend_Set(mPrevious);
    FakeUsbBus* self = this;
    // Clears the pointer only if it is this bus's, so a second bus that failed to register does
    // not unhook the first.
    gBus.compare_exchange_strong(self, nullptr);
    std::lock_guard<std::mutex> guard(mMutex);
    if (!mHandles.empty()) {
        ADD_FAILURE() << mHandles.size() << " USB handle(s) left open";
        return;  // their transfers may still be used: nothing is freed
    }
    // Transfers whose owner gave up on them (a cancel that never came back).
    for (Transfer* t : mInFlight) {
        std::free(t->transfer);
        delete t;
    }
    mInFlight.clear();
}

const tagUSB_BACKEND* FakeUsbBus::Table() const { return &FakeUsbBusTable::kTable; }

int FakeUsbBus::AddDevice(const DeviceSpec& spec) {
    std::lock_guard<std::mutex> guard(mMutex);
    // Ids count up from 0 because each device adds one entry to mPipes. Other methods create a
    // missing entry through mPipes[id], so pass them only ids returned from here; a stray one
    // would shift later ids.
    const int id = static_cast<int>(mPipes.size());
    mDevices.push_back(std::make_unique<Device>(Device{id, spec}));
    mCurrent[id] = mDevices.back().get();
    // Creates the pipe entry; the next id is counted from it.
    mPipes[id];
    return id;
}

void FakeUsbBus::Unplug(int id) {
    std::lock_guard<std::mutex> guard(mMutex);
    // A reference to the map's slot, so the assignment below empties the entry but leaves the id
    // known for Replug.
    Device*& device = mCurrent[id];
    if (device != nullptr) device->gone = true;
    device = nullptr;
    // Lets a waiting HandleEvents end the device's transfers with NO_DEVICE now rather than at its
    // timeout.
    mWake.notify_all();
}

void FakeUsbBus::Replug(int id) {
    std::lock_guard<std::mutex> guard(mMutex);
    // Already plugged in: nothing changes, and the pace is not restarted either.
    if (mCurrent[id] != nullptr) return;
    for (const auto& device : mDevices) {
        if (device->id != id) continue;
        // Generations of an id share one spec, so the first match will do. The push_back may
        // invalidate the loop's iterators, which makes the break below necessary.
        mDevices.push_back(std::make_unique<Device>(Device{id, device->spec}));
        mCurrent[id] = mDevices.back().get();
        break;
    }
    // A board without a host produced nothing to catch up on: its pace starts again.
    Pipe& pipe = mPipes[id];
    if (pipe.pace != 0) {
        pipe.paceStart = Clock::now();
        pipe.lastCompletion = pipe.paceStart;
        pipe.paced = 0;
    }
    mWake.notify_all();
}

void FakeUsbBus::Complete(int submission, Status status, std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> guard(mMutex);
    // The submission may lie in the future; the entry then waits at its place in the script until
    // that transfer is queued.
    mScript.push_back(Script{submission, status, std::move(bytes)});
    mWake.notify_all();
}

void FakeUsbBus::PushIn(int id, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> guard(mMutex);
    // Pushed bytes are not held to the pace and do not count against it.
    mPipes[id].pushed.insert(mPipes[id].pushed.end(), bytes.begin(), bytes.end());
    mWake.notify_all();
}

// The source is called with the bus mutex held, unlike the sink and the control handler. It must
// not call the bus's methods, which would deadlock, and must not write or return more than the
// maximum it is given.
void FakeUsbBus::SetInSource(int id, InSource source) {
    std::lock_guard<std::mutex> guard(mMutex);
    mPipes[id].source = std::move(source);
    mWake.notify_all();
}

void FakeUsbBus::SetPace(int id, uint64_t bytesPerSecond) {
    std::lock_guard<std::mutex> guard(mMutex);
    Pipe& pipe = mPipes[id];
    // 0 turns pacing off. Otherwise counting starts now, so nothing is owed for the time before
    // this call.
    pipe.pace = bytesPerSecond;
    pipe.paceStart = Clock::now();
    pipe.lastCompletion = pipe.paceStart;
    pipe.paced = 0;
    mWake.notify_all();
}

void FakeUsbBus::SetOutSink(int id, OutSink sink) {
    std::lock_guard<std::mutex> guard(mMutex);
    mPipes[id].sink = std::move(sink);
}

void FakeUsbBus::SetOutResult(int id, int code) {
    std::lock_guard<std::mutex> guard(mMutex);
    mPipes[id].outResult = code;
}

void FakeUsbBus::SetControlHandler(int id, ControlHandler handler) {
    std::lock_guard<std::mutex> guard(mMutex);
    mPipes[id].control = std::move(handler);
}

void FakeUsbBus::FailSubmission(int submission, int code) {
    std::lock_guard<std::mutex> guard(mMutex);
    // Takes effect only if that number has not been submitted yet.
    mFailSubmission[submission] = code;
}

void FakeUsbBus::SetCancelNeverReturns(bool never) {
    std::lock_guard<std::mutex> guard(mMutex);
    mCancelNeverReturns = never;
}

int FakeUsbBus::OpenHandles() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return static_cast<int>(mHandles.size());
}

int FakeUsbBus::InFlight() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return static_cast<int>(mInFlight.size());
}

int FakeUsbBus::Submissions() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mSubmissions;
}

int FakeUsbBus::HandlesOpened() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mHandlesOpened;
}

int FakeUsbBus::DeviceListCalls() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mDeviceListCalls;
}

int FakeUsbBus::ClaimedInterface(int id) const {
    std::lock_guard<std::mutex> guard(mMutex);
    for (const Handle* h : mHandles)
        if (h->device->id == id && h->claimed >= 0) return h->claimed;
    return -1;
}

int FakeUsbBus::MinQueuedAfterStream() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mMinQueuedAfterStream;
}

uint64_t FakeUsbBus::StreamedBytes(int id) const {
    std::lock_guard<std::mutex> guard(mMutex);
    // Looks the pipe up without creating it, because an extra entry would change the ids AddDevice
    // gives out.
    const auto it = mPipes.find(id);
    return it == mPipes.end() ? 0 : it->second.streamed;
}

std::vector<std::vector<uint8_t>> FakeUsbBus::OutTransfers(int id) const {
    std::lock_guard<std::mutex> guard(mMutex);
    const auto it = mPipes.find(id);
    return it == mPipes.end() ? std::vector<std::vector<uint8_t>>() : it->second.outTransfers;
}

bool FakeUsbBus::HandleAlive(const Handle* handle) const {
    // The set lookup comes before the dereference, so a pointer to a closed handle is rejected
    // without being read. The caller must hold mMutex.
    return handle != nullptr && mHandles.count(const_cast<Handle*>(handle)) != 0 && !handle->device->gone;
}

// Tries to fill one transfer from its device's stream and returns true if it completed. Otherwise
// it may move nextWake earlier, never later, to when another try is worthwhile. Pushed bytes go
// first and are not mixed with source bytes in one transfer: 700 pushed bytes fill a 512-byte
// transfer and leave the next one short with 188.
bool FakeUsbBus::StreamInto(Transfer* t, Pipe& pipe, Clock::time_point now, Clock::time_point* nextWake) {
    struct libusb_transfer* transfer = t->transfer;
    const size_t length = static_cast<size_t>(std::max(transfer->length, 0));
    size_t n = std::min(length, pipe.pushed.size());
    std::copy(pipe.pushed.begin(), pipe.pushed.begin() + static_cast<std::ptrdiff_t>(n), transfer->buffer);
    pipe.pushed.erase(pipe.pushed.begin(), pipe.pushed.begin() + static_cast<std::ptrdiff_t>(n));
    if (n == 0 && pipe.source) {
        size_t budget = length;
        if (pipe.pace != 0) {
            const double elapsed = std::chrono::duration<double>(now - pipe.paceStart).count();
            const uint64_t due = static_cast<uint64_t>(elapsed * static_cast<double>(pipe.pace));
            // Bytes the pace allows by now less those already granted. The comparison keeps the
            // unsigned subtraction from wrapping.
            const uint64_t owed = due > pipe.paced ? due - pipe.paced : 0;
            // One pass completes all that is due (its completions share one time).
            const bool batchDue = now - pipe.lastCompletion >= kPacedBatch || pipe.lastCompletion == now;
            // Waits if the last batch is under 1 ms old, or if a full transfer is not yet owed and
            // either nothing is or 5 ms have not passed. At 50,000 bytes per second a 512-byte
            // transfer would need 10.24 ms to fill, so it goes out after 5 ms with about 250
            // bytes.
            if (!batchDue || (owed < length && (owed == 0 || now - pipe.lastCompletion < kPacedShortAfter))) {
                // The time at which the pace has allowed that many bytes in total since paceStart.
                auto timeOf = [&](uint64_t bytes) {
                    return pipe.paceStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                                static_cast<double>(bytes) / static_cast<double>(pipe.pace)));
                };
                // Full at this time, or short once 5 ms passed and a byte is due.
                *nextWake = std::min({*nextWake, std::max(timeOf(pipe.paced + length), pipe.lastCompletion + kPacedBatch),
                                      std::max(pipe.lastCompletion + kPacedShortAfter, timeOf(pipe.paced + 1))});
                return false;
            }
            // Capped by both the bytes owed and the buffer. At 1,000,000 bytes per second, 1 ms
            // owes 1000 bytes: the first 512-byte transfer is filled, and the second, owed only
            // 488, has to wait.
            budget = static_cast<size_t>(std::min<uint64_t>(owed, length));
        }
        n = pipe.source(transfer->buffer, budget);
        if (pipe.pace != 0) pipe.paced += budget;  // time the source let pass is not made up later
        if (n == 0) *nextWake = std::min(*nextWake, now + kPollSlice);
    }
    if (n == 0) return false;
    transfer->actual_length = static_cast<int>(n);
    transfer->status = LIBUSB_TRANSFER_COMPLETED;
    pipe.streamed += n;
    // All transfers of a pass get the same time, which is how the batch check above recognises
    // later ones of the same batch.
    pipe.lastCompletion = now;
    return true;
}

// Gathers what completes now in four steps: script, cancels, unplugged devices, streams. The order
// decides which status a transfer gets when several apply; a scripted one wins over a cancel.
std::vector<struct libusb_transfer*> FakeUsbBus::CollectLocked(Clock::time_point* nextWake) {
    std::vector<struct libusb_transfer*> done;
    done.reserve(mInFlight.size());
    // Removes the record before any callback runs, so a callback may free or resubmit its
    // transfer. Returns the next position, because erasing invalidates the old iterator.
    auto take = [&](std::vector<Transfer*>::iterator it) {
        done.push_back((*it)->transfer);
        delete *it;
        return mInFlight.erase(it);
    };
    while (!mScript.empty()) {
        const Script& script = mScript.front();
        auto it = std::find_if(mInFlight.begin(), mInFlight.end(),
                               [&](const Transfer* t) { return t->submission == script.submission; });
        // The head of the script waits for its submission and holds back the entries behind it:
        // with 3 scripted before 1, transfer 1 stays queued until 3 has been submitted and
        // completed.
        if (it == mInFlight.end()) break;
        struct libusb_transfer* transfer = (*it)->transfer;
        // Scripted bytes beyond the transfer's length are dropped, which protects the caller's
        // buffer.
        const size_t n = std::min(script.bytes.size(), static_cast<size_t>(std::max(transfer->length, 0)));
        std::copy(script.bytes.begin(), script.bytes.begin() + static_cast<std::ptrdiff_t>(n), transfer->buffer);
        transfer->actual_length = static_cast<int>(n);
        transfer->status = static_cast<enum libusb_transfer_status>(TransferStatusOf(script.status));
        // The script entry is popped only after its last use, since script refers into the queue.
        take(it);
        mScript.pop_front();
    }
    for (auto it = mInFlight.begin(); it != mInFlight.end();) {
        Transfer* t = *it;
        if (t->cancelled && !mCancelNeverReturns) {
            t->transfer->status = LIBUSB_TRANSFER_CANCELLED;
            it = take(it);
        } else if (!t->cancelled && t->handle->device->gone) {
            t->transfer->status = LIBUSB_TRANSFER_NO_DEVICE;
            it = take(it);
        } else {
            ++it;
        }
    }
    // While script entries remain, no stream data flows on any device, so a test's scripted order
    // cannot be overtaken.
    if (!mScript.empty()) return done;
    const Clock::time_point now = Clock::now();
    // Devices whose stream has nothing due (a bus holds a handful: a list is cheaper than a set).
    std::vector<int> blocked;
    auto isBlocked = [&](int id) { return std::find(blocked.begin(), blocked.end(), id) != blocked.end(); };
    bool streamed = false;
    for (auto it = mInFlight.begin(); it != mInFlight.end();) {
        Transfer* t = *it;
        const int id = t->handle->device->id;
        // Once a device's oldest transfer gets nothing, its later ones are skipped in this pass,
        // so stream bytes cannot land in a newer transfer ahead of an older one. A cancelled
        // transfer that is being held back blocks its device in the same way.
        if (t->cancelled || isBlocked(id) || !StreamInto(t, mPipes[id], now, nextWake)) {
            if (!isBlocked(id)) blocked.push_back(id);
            ++it;
            continue;
        }
        streamed = true;
        it = take(it);
    }
    if (streamed) {
        // Counts what is still queued over the whole bus, before callbacks can resubmit: with four
        // queued and three filled in one pass, this is 1.
        const int queued = static_cast<int>(mInFlight.size());
        if (mMinQueuedAfterStream < 0 || queued < mMinQueuedAfterStream) mMinQueuedAfterStream = queued;
    }
    return done;
}

// Must be called without mMutex, because callbacks submit, cancel and free through the table,
// which locks it. A transfer is not touched after its callback, which may have freed it.
void FakeUsbBus::RunCallbacks(const std::vector<struct libusb_transfer*>& done) {
    for (struct libusb_transfer* transfer : done)
        if (transfer->callback != nullptr) transfer->callback(transfer);
}

// Waits until something completes, the timeout passes or the completed flag is set, and runs the
// callbacks on the calling thread. It returns after one batch instead of using up the timeout.
int FakeUsbBus::HandleEvents(const struct timeval* tv, int* completed) {
    const Clock::time_point deadline =
        Clock::now() + (tv == nullptr ? Clock::duration::zero()
                                      : std::chrono::seconds(tv->tv_sec) + std::chrono::microseconds(tv->tv_usec));
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        // Checked on each turn and before collecting, so a caller whose flag is already set takes
        // no further completions.
        if (completed != nullptr && *completed != 0) return LIBUSB_SUCCESS;
        Clock::time_point wake = deadline;
        // Collecting comes before the deadline check, so a zero timeout still makes one full pass.
        std::vector<struct libusb_transfer*> done = CollectLocked(&wake);
        if (!done.empty()) {
            lock.unlock();
            RunCallbacks(done);
            return LIBUSB_SUCCESS;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return LIBUSB_SUCCESS;
        // Sleeps until a stream is due, the deadline, or a notify from another thread. An early or
        // spurious wake does no harm, as the loop collects again and recomputes the time.
        mWake.wait_until(lock, std::min(wake, deadline));
    }
}

}  // namespace zolt_test
