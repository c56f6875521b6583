/*
 * Resolves a host name and offers its IPv4 addresses to a callback. True means that the name
 * resolved, even if no address was offered or accepted.
 */
#include "common/platform/host_resolve.h"

#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

bool PlatformResolveHostV4(const char* host, bool (*accept)(const unsigned char address[4], void* context),
                           void* context) {
    addrinfo* results = nullptr;
    if (::getaddrinfo(host, nullptr, nullptr, &results) != 0) return false;
    for (const addrinfo* r = results; r != nullptr; r = r->ai_next) {
        if (r->ai_family != AF_INET || r->ai_addrlen != sizeof(sockaddr_in)) continue;
        // Without hints the resolver can list one address once per socket type; this drops the UDP
        // entries.
        if (r->ai_protocol != 0 && r->ai_protocol != IPPROTO_TCP) continue;
        unsigned char address[4];
        std::memcpy(address, &reinterpret_cast<const sockaddr_in*>(r->ai_addr)->sin_addr.s_addr, 4);
        if (accept(address, context)) break;
    }
    ::freeaddrinfo(results);
    return true;
}
