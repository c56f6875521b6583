/*
 * Claims a name by binding an abstract Unix socket to it; the socket never listens, because the
 * bind alone makes the name taken. Probing and holding share the same bind and differ only in what
 * happens to the descriptor: a probe closes it at once, a hold returns it as the handle to release
 * later.
 */
#include "common/platform/named_mutex.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
uint64_t Fnv1a(const std::string& text, uint64_t basis) {
    uint64_t h = basis;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

socklen_t MakeAddress(const char* name, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::string text = std::string("ZOLT_MUTEX_") + (name == nullptr ? "" : name);
    // One byte goes to the leading NUL. With Linux's 108-byte sun_path, a text of 107 bytes still
    // fits, which leaves 96 for the name after the 11-byte prefix.
    if (text.size() + 1 > sizeof addr.sun_path) {
        char hashed[64];
        std::snprintf(hashed, sizeof hashed, "ZOLT_MUTEX_#%016llx%016llx",
                      static_cast<unsigned long long>(Fnv1a(text, 14695981039346656037ull)),
                      static_cast<unsigned long long>(Fnv1a(text, 0x84222325cbf29ce4ull)));
        text = hashed;
    }
    // Abstract namespace: a leading NUL, and the length says where the name ends.
    std::memcpy(addr.sun_path + 1, text.data(), text.size());
    // In the abstract namespace trailing zero bytes would count as part of the name, so the length
    // must end exactly at the text.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
}

// The bound socket, or -1 with errno set.
int BindName(const char* name) {
    sockaddr_un addr;
    socklen_t length = MakeAddress(name, addr);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
        // close may overwrite errno, and the probe returns bind's reason to its caller.
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}
}  // namespace

int PlatformNamedMutexProbe(const char* name) {
    int fd = BindName(name);
    if (fd >= 0) {
        close(fd);
        return 0;
    }
    return errno;
}

int PlatformHoldNamedMutex(const char* name) { return BindName(name); }

void PlatformReleaseNamedMutex(int handle) {
    if (handle >= 0) close(handle);
}
