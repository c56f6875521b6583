/*
 * Checks connecting with a time bound and reading the peer's address, against real loopback
 * sockets. One kind of test uses a listener that accepts, another a port held closed, and a third
 * a listener with a full queue, where a connect neither succeeds nor fails and the time-out or the
 * cancel flag must end it. Several cases also check that the socket is back in blocking mode,
 * whether the connect worked or not.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SocketTestPeer.h"
#include "common/comm/SocketConnect.h"
#include "common/comm/socket_address_internal.h"

namespace {

// A fresh TCP socket that closes itself.
struct TcpSocket {
    TcpSocket() : fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~TcpSocket() { ::close(fd); }
    uint64_t value() const { return static_cast<uint64_t>(fd); }
    bool NonBlocking() const { return (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }
    int fd;
};

// A listener whose accept queue is full: a further connect stays pending.
struct FullBacklog {
    // Members are built in the order they are declared, so the listener already has its port when
    // first connects to it. That connection is left unaccepted and keeps the queue full.
    FullBacklog() : listener(0), first(ConnectLoopback(listener.Port())) {}
    ~FullBacklog() {
        if (first >= 0) ::close(first);
    }
    LoopbackListener listener;
    int first;
};

using Clock = std::chrono::steady_clock;
long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(SocketConnectTest, ConnectsToListenerAndLeavesBlockingMode) {
    LoopbackListener listener;
    TcpSocket s;
    ASSERT_EQ(AsyncConnect(s.value(), "127.0.0.1", listener.Port(), 1000, nullptr), 1);
    EXPECT_FALSE(s.NonBlocking());
    EXPECT_GE(listener.Accept(), 0);
}

TEST(SocketConnectTest, ConnectsByHostName) {
    LoopbackListener listener;
    TcpSocket s;
    EXPECT_EQ(AsyncConnect(s.value(), "localhost", listener.Port(), 1000, nullptr), 1);
}

TEST(SocketConnectTest, ClosedPortFails) {
    TcpSocket s;
    const HeldClosedPort closed;
    EXPECT_EQ(AsyncConnect(s.value(), "127.0.0.1", closed.Port(), 5000, nullptr), 0);
    EXPECT_FALSE(s.NonBlocking());
}

TEST(SocketConnectTest, ShortTimeOutStillWaitsOneSlice) {
    FullBacklog full;
    ASSERT_GE(full.first, 0);
    TcpSocket s;
    const auto start = Clock::now();
    EXPECT_EQ(AsyncConnect(s.value(), "127.0.0.1", full.listener.Port(), 50, nullptr), 0);
    // The time-out is 50 ms, yet the call must last about 100 ms, one whole slice; 95 leaves a
    // little room for timer rounding.
    EXPECT_GE(MsSince(start), 95);
    EXPECT_FALSE(s.NonBlocking());
}

TEST(SocketConnectTest, PresetCancelGivesUp) {
    FullBacklog full;
    ASSERT_GE(full.first, 0);
    TcpSocket s;
    // The flag is set before the call, so the connect must end through it and not through the 5000
    // ms time-out; the trace line tells the two apart.
    int cancel = 1;
    SocketTraceCapture trace;
    EXPECT_EQ(AsyncConnect(s.value(), "127.0.0.1", full.listener.Port(), 5000, &cancel), 0);
    EXPECT_TRUE(trace.Has("AsyncConnect: cancel connect\r\n")) << trace.All();
    EXPECT_FALSE(s.NonBlocking());
}

TEST(SocketConnectTest, AddressWithEmptyPartIsNotConnected) {
    LoopbackListener listener;
    TcpSocket s;
    EXPECT_EQ(AsyncConnect(s.value(), "127..0.1", listener.Port(), 500, nullptr), 0);
    // The listener sees no connection within 50 ms, so the address was refused and not read with a
    // zero in the gap.
    EXPECT_EQ(listener.Accept(50), -1);
}

TEST(SocketConnectTest, AddressPartsAreDecimal) {
    unsigned char parts[4];
    bool empty = true;
    // Read as octal, 010 would be 8 and 09 would be invalid; the parts must come out as 10 and 9.
    ASSERT_TRUE(ParseSocketAddrV4("010.1.0.09", parts, &empty));
    EXPECT_FALSE(empty);
    EXPECT_EQ(parts[0], 10);
    EXPECT_EQ(parts[1], 1);
    EXPECT_EQ(parts[2], 0);
    EXPECT_EQ(parts[3], 9);
    // An empty part still parses; it is only reported through the flag, and the caller decides
    // whether to accept it.
    ASSERT_TRUE(ParseSocketAddrV4("1..2.3", parts, &empty));
    EXPECT_TRUE(empty);
}

TEST(SocketConnectTest, ClosedTestAndPeerAddress) {
    LoopbackListener listener;
    const int client = ConnectLoopback(listener.Port());
    const int server = listener.Accept();
    ASSERT_GE(server, 0);
    EXPECT_EQ(IsSocketClosed(static_cast<uint64_t>(server)), 0);

    char ip[32] = "x";
    sockaddr_in local{};
    socklen_t size = sizeof(local);
    ::getsockname(client, reinterpret_cast<sockaddr*>(&local), &size);
    EXPECT_EQ(GetPeerAddrPort(static_cast<uint64_t>(server), ip, sizeof(ip)), ntohs(local.sin_port));
    EXPECT_STREQ(ip, "127.0.0.1");
    // Four bytes hold three characters and the terminator, so the address is cut to "127" and
    // stays terminated.
    char small[4] = "";
    GetPeerAddrPort(static_cast<uint64_t>(server), small, sizeof(small));
    EXPECT_STREQ(small, "127");

    ::close(client);
    EXPECT_TRUE(WaitFor([&] { return IsSocketClosed(static_cast<uint64_t>(server)) == 1; }));
    ::close(server);
}

TEST(SocketConnectTest, PeerAddressOfUnconnectedSocketFails) {
    TcpSocket s;
    char ip[32] = "";
    SocketTraceCapture trace;
    EXPECT_EQ(GetPeerAddrPort(s.value(), ip, sizeof(ip)), 0);
    // Error 107 is ENOTCONN on Linux.
    EXPECT_TRUE(trace.Has("getpeername of socket " + std::to_string(s.fd) + " error:107\r\n")) << trace.All();
}

}  // namespace
