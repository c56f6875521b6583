#pragma once
// Plain TCP sockets on 127.0.0.1 for the benchmarks' raw baselines.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

// A port nothing listens on right now (bound once, then released).
inline uint16_t UnusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Both ends of one connection; the caller closes them.
struct LoopbackPair {
    int sender = -1;
    int receiver = -1;
};

inline LoopbackPair OpenLoopbackPair() {
    LoopbackPair pair;
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::listen(listener, 1) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        pair.sender = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(pair.sender, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            pair.receiver = ::accept(listener, nullptr, nullptr);
        }
    }
    ::close(listener);
    return pair;
}
