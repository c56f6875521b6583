/*
 * Converts between sockaddr_in and the plain bytes callers hold, so that the header needs no
 * socket structures.
 */
#include "common/platform/udp_posix.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "common/platform/socket_posix.h"

// The copies below move sizeof(sockaddr_in) bytes in or out of the record; a smaller record would
// be overrun.
static_assert(sizeof(sockaddr_in) == kPlatformIPv4AddressSize, "an IPv4 address fills the record");

bool PlatformUdpBind(uint64_t socket, const uint8_t address[4], uint16_t port) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    // The four bytes are already in network order, so 127, 0, 0, 1 is copied as it stands; only
    // the port is swapped.
    if (address != nullptr)
        std::memcpy(&local.sin_addr.s_addr, address, 4);
    else
        local.sin_addr.s_addr = htonl(INADDR_ANY);
    return ::bind(PlatformSocketFd(socket), reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0;
}

void PlatformBroadcastAddress(PlatformIPv4Address* out, uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    std::memcpy(out->bytes, &to, sizeof(to));
}

bool PlatformSenderAddress(const PlatformIPv4Address& from, uint8_t address[4]) {
    sockaddr_in sender;
    std::memcpy(&sender, from.bytes, sizeof(sender));
    // For another family, address is left unwritten.
    if (sender.sin_family != AF_INET) return false;
    std::memcpy(address, &sender.sin_addr.s_addr, 4);
    return true;
}
