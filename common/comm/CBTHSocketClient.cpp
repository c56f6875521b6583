/*
 * Finds a Bluetooth device by name, looks up its serial-port channel and connects the socket to
 * it, with all radio work going through the PlatformBluetooth function table.
 */
#include "common/comm/CBTHSocketClient.h"

#include <vector>

#include "common/base/text_compare_internal.h"
#include "common/platform/bluetooth_posix.h"
#include "common/platform/socket_posix.h"

namespace {
// The serial-port profile's service class.
constexpr uint16_t kSerialPortClass = 0x1101;
constexpr int kMaxDevices = 255;

// A null name counts as empty, because TextLength gives 0 for it.
bool SameName(const char* a, const char* b) {
    const size_t length = TextLength(a);
    return length == TextLength(b) && RangesMatch(a, b, length, true);
}
}  // namespace

CBTHSocketClient::CBTHSocketClient() = default;
// Stops the receive thread while this object is still whole.
CBTHSocketClient::~CBTHSocketClient() { Close(); }

uint64_t CBTHSocketClient::SocketCreate() { return PlatformBluetooth().create(); }

int CBTHSocketClient::SocketConnect(uint64_t socket, const char* deviceName, uint16_t, int*) {
    const PlatformBluetoothOps& bluetooth = PlatformBluetooth();
    std::vector<PlatformBluetoothDevice> devices(kMaxDevices);
    const int count = bluetooth.inquiry(devices.data(), kMaxDevices);
    const PlatformBluetoothDevice* found = nullptr;
    // The first match wins when names repeat; a negative count skips the loop.
    for (int i = 0; i < count && found == nullptr; ++i)
        if (SameName(devices[i].name, deviceName)) found = &devices[i];
    // A failed inquiry keeps its own socket error, while an absent name reports error 0, so
    // callers can tell them apart.
    if (found == nullptr) {
        PlatformSocketSetError(count < 0 ? PlatformSocketError() : 0);
        return 0;
    }
    const int channel = bluetooth.findChannel(found->address, kSerialPortClass);
    if (channel <= 0) return 0;
    return bluetooth.connect(socket, found->address, channel) == 0 ? 1 : 0;
}
