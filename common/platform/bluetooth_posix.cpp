/*
 * Runs Bluetooth inquiry, service lookup, connect, listen and accept through a replaceable table
 * of function pointers. The inquiry yields device addresses, the lookup turns an address and a
 * service class into a channel, and connect takes that address and channel. Inquiry and lookup
 * bind libbluetooth on first use, while the socket operations work without it.
 */
#include "common/platform/bluetooth_posix.h"

#include <bluetooth/bluetooth.h>
#include <bluetooth/hci.h>
#include <bluetooth/hci_lib.h>
#include <bluetooth/rfcomm.h>
#include <bluetooth/sdp.h>
#include <bluetooth/sdp_lib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/platform/dynamic_library.h"
#include "common/platform/socket_posix.h"

namespace {
// How long an inquiry runs, in units of 1.28 s, and the longest name request (ms).
constexpr int kInquiryLength = 8;
constexpr int kNameTimeoutMs = 5000;

// The libbluetooth entry points used, bound by name once.
struct Libbluetooth {
    // True only when every pointer below was bound. While it is false some of them may still be
    // set, but they point into a library that has been released.
    bool loaded = false;
    decltype(&hci_get_route) getRoute = nullptr;
    decltype(&hci_open_dev) openDev = nullptr;
    decltype(&hci_close_dev) closeDev = nullptr;
    decltype(&hci_inquiry) inquiry = nullptr;
    decltype(&hci_read_remote_name) readRemoteName = nullptr;
    decltype(&sdp_connect) sdpConnect = nullptr;
    decltype(&sdp_close) sdpClose = nullptr;
    decltype(&sdp_uuid16_create) uuid16 = nullptr;
    decltype(&sdp_list_append) listAppend = nullptr;
    decltype(&sdp_list_free) listFree = nullptr;
    decltype(&sdp_service_search_attr_req) searchAttr = nullptr;
    decltype(&sdp_get_access_protos) accessProtos = nullptr;
    decltype(&sdp_get_proto_port) protoPort = nullptr;
    decltype(&sdp_record_free) recordFree = nullptr;
};

// Concurrent first callers wait until the binding has finished. A failed load is not tried again,
// so loaded then stays false for the life of the process.
const Libbluetooth& Library() {
    static Libbluetooth library;
    static std::once_flag once;
    std::call_once(once, [] {
        void* handle = PlatformLoadLibrary("libbluetooth.so.3");
        if (handle == nullptr) return;
        auto bind = [handle](auto& out, const char* name) {
            // decltype(out) is a reference type here, so the reference is stripped to get the
            // pointer type for the cast.
            out = reinterpret_cast<std::remove_reference_t<decltype(out)>>(
                PlatformGetProcAddress(handle, name));
            return out != nullptr;
        };
        Libbluetooth& l = library;
        // The chain stops at the first name not found, leaving the later pointers null.
        l.loaded = bind(l.getRoute, "hci_get_route") && bind(l.openDev, "hci_open_dev") &&
                   bind(l.closeDev, "hci_close_dev") && bind(l.inquiry, "hci_inquiry") &&
                   bind(l.readRemoteName, "hci_read_remote_name") && bind(l.sdpConnect, "sdp_connect") &&
                   bind(l.sdpClose, "sdp_close") && bind(l.uuid16, "sdp_uuid16_create") &&
                   bind(l.listAppend, "sdp_list_append") && bind(l.listFree, "sdp_list_free") &&
                   bind(l.searchAttr, "sdp_service_search_attr_req") &&
                   bind(l.accessProtos, "sdp_get_access_protos") && bind(l.protoPort, "sdp_get_proto_port") &&
                   bind(l.recordFree, "sdp_record_free");
        // Kept loaded for the life of the process once bound.
        if (!l.loaded) PlatformFreeLibrary(handle);
    });
    return library;
}

// SOCK_CLOEXEC keeps the descriptor from leaking into programs the process starts.
uint64_t RealCreate() {
    return PlatformSocketValue(::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_CLOEXEC, BTPROTO_RFCOMM));
}

int RealInquiry(PlatformBluetoothDevice* devices, int capacity) {
    const Libbluetooth& l = Library();
    if (!l.loaded) {
        errno = ENOSYS;
        return -1;
    }
    // A null address asks for any usable local adapter rather than the one leading to a given
    // device.
    const int route = l.getRoute(nullptr);
    if (route < 0) return -1;
    const int dd = l.openDev(route);
    if (dd < 0) return -1;
    inquiry_info* found = nullptr;
    // Blocks for up to 8 x 1.28 = 10.24 s. Because found is null on entry, the library allocates
    // the result array, which is released with free() below. A negative count skips the loop but
    // still reaches the cleanup.
    const int count = l.inquiry(route, kInquiryLength, capacity, nullptr, &found, IREQ_CACHE_FLUSH);
    int named = 0;
    for (int i = 0; i < count && named < capacity; ++i) {
        PlatformBluetoothDevice& device = devices[named];
        std::memcpy(device.address, &found[i].bdaddr, 6);
        // A device whose name cannot be read is dropped: named does not advance, so the next
        // device overwrites the same slot, address included. Three answers with the second unnamed
        // fill slots 0 and 1 and return 2. Each request may take up to the 5 s limit.
        if (l.readRemoteName(dd, &found[i].bdaddr, sizeof device.name, device.name, kNameTimeoutMs) < 0)
            continue;
        device.name[sizeof device.name - 1] = '\0';
        ++named;
    }
    std::free(found);
    l.closeDev(dd);
    // Keeps a failed inquiry (-1) apart from one that ran and found nothing (0).
    return count < 0 ? -1 : named;
}

// Asks the device's SDP server for records of the class and takes the RFCOMM port from their
// protocol lists. RFCOMM channels start at 1, so 0 can stand for a missing library, a failed
// connection and an unpublished service alike.
int RealFindChannel(const uint8_t address[6], uint16_t serviceClass) {
    const Libbluetooth& l = Library();
    if (!l.loaded) return 0;
    bdaddr_t any{};
    bdaddr_t target;
    std::memcpy(&target, address, 6);
    sdp_session_t* session = l.sdpConnect(&any, &target, SDP_RETRY_IF_BUSY);
    if (session == nullptr) return 0;
    uuid_t service;
    l.uuid16(&service, serviceClass);
    // The list nodes point at the locals service and range, so both must outlive the search, and
    // the lists are later freed without a destructor for their data.
    sdp_list_t* search = l.listAppend(nullptr, &service);
    // The high half is the first attribute id and the low half the last, so 0x0000FFFF requests
    // all of them, 0x0000 to 0xFFFF.
    uint32_t range = 0x0000FFFF;
    sdp_list_t* attributes = l.listAppend(nullptr, &range);
    sdp_list_t* records = nullptr;
    int channel = 0;
    if (l.searchAttr(session, search, SDP_ATTR_REQ_RANGE, attributes, &records) == 0) {
        // Continues after a channel is found because each record must still be freed here; the
        // first positive port wins.
        for (sdp_list_t* r = records; r != nullptr; r = r->next) {
            auto* record = static_cast<sdp_record_t*>(r->data);
            sdp_list_t* protocols = nullptr;
            if (channel == 0 && l.accessProtos(record, &protocols) == 0) {
                const int port = l.protoPort(protocols, RFCOMM_UUID);
                if (port > 0) channel = port;
                // protocols is a list of lists: the inner nodes go first, then the outer ones. The
                // data they refer to belongs to the record, which is freed afterwards.
                for (sdp_list_t* p = protocols; p != nullptr; p = p->next)
                    l.listFree(static_cast<sdp_list_t*>(p->data), nullptr);
                l.listFree(protocols, nullptr);
            }
            l.recordFree(record);
        }
        l.listFree(records, nullptr);
    }
    l.listFree(search, nullptr);
    l.listFree(attributes, nullptr);
    l.sdpClose(session);
    return channel;
}

int RealConnect(uint64_t socket, const uint8_t address[6], int channel) {
    sockaddr_rc to{};
    to.rc_family = AF_BLUETOOTH;
    std::memcpy(&to.rc_bdaddr, address, 6);
    // Only the low byte is kept, so the caller must pass a valid channel number.
    to.rc_channel = static_cast<uint8_t>(channel);
    int rc;
    do {
        rc = ::connect(PlatformSocketFd(socket), reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : -1;
}

// On failure the socket stays open and remains the caller's to close.
int RealBindListen(uint64_t socket, int channel, int backlog) {
    sockaddr_rc local{};
    local.rc_family = AF_BLUETOOTH;  // address all zero: the local radio
    local.rc_channel = static_cast<uint8_t>(channel);
    const int fd = PlatformSocketFd(socket);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) return 2;
    if (::listen(fd, backlog) != 0) return 3;
    return 0;
}

uint64_t RealAccept(uint64_t listener) { return PlatformSocketAccept(listener); }

// Initialised by position, so the entries must follow the member order of PlatformBluetoothOps.
const PlatformBluetoothOps kRealOps = {RealCreate,  RealInquiry,    RealFindChannel,
                                       RealConnect, RealBindListen, RealAccept};
std::atomic<const PlatformBluetoothOps*> gOps{&kRealOps};
}  // namespace

const PlatformBluetoothOps& PlatformBluetooth() { return *gOps.load(); }

// Stores the pointer, not a copy: the table must stay alive while it is installed and while anyone
// still holds the reference PlatformBluetooth returned.
void PlatformSetBluetoothOps(const PlatformBluetoothOps* ops) { gOps = ops != nullptr ? ops : &kRealOps; }
