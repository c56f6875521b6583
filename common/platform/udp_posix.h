#pragma once
// IPv4 datagram addresses as the UDP socket uses them: binding to one address or to all, the
// broadcast destination, and the sender of a received datagram.
#include <cstdint>

struct sockaddr;

// Room for an IPv4 socket address.
constexpr int kPlatformIPv4AddressSize = 16;
struct alignas(8) PlatformIPv4Address {
    unsigned char bytes[kPlatformIPv4AddressSize];
};

// Binds the datagram socket to the four address bytes (null: every local address) and the port.
// No SO_REUSEADDR: a port held elsewhere fails (errno EADDRINUSE).
bool PlatformUdpBind(uint64_t socket, const uint8_t address[4], uint16_t port);
// 255.255.255.255 at the port.
void PlatformBroadcastAddress(PlatformIPv4Address* out, uint16_t port);
inline const sockaddr* PlatformAddressOf(const PlatformIPv4Address& address) {
    return reinterpret_cast<const sockaddr*>(address.bytes);
}
inline sockaddr* PlatformAddressOf(PlatformIPv4Address& address) {
    return reinterpret_cast<sockaddr*>(address.bytes);
}
// The four address bytes of an IPv4 sender; false for another family.
bool PlatformSenderAddress(const PlatformIPv4Address& from, uint8_t address[4]);
