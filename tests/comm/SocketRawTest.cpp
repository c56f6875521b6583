/*
 * Exercises the unframed send and receive functions on real sockets: a local pair, loopback TCP,
 * loopback UDP and a broadcast. A receive returns 1 with null data when there is nothing to hand
 * over, so a result of 1 alone does not prove that bytes came. When there are bytes, the caller
 * gets an array it must free, which Take does while copying it into a string. The broadcast body
 * is a disabled test that another test starts by name inside a private network.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "SocketTestPeer.h"
#include "common/comm/SocketPacket.h"
#include "common/comm/SocketRaw.h"

namespace {

// Takes ownership: data must be a non-null array from a receive call and must not be used
// afterwards.
std::string Take(unsigned char* data, int length) {
    std::string text(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    delete[] data;
    return text;
}

TEST(SocketRawTest, StreamRoundTripAndEmptyReads) {
    LocalSocketPair pair;
    const uint64_t mine = static_cast<uint64_t>(pair.fd[0]);
    // Deliberately wrong starting values, so the checks below prove that the call itself sets both
    // outputs when nothing is waiting.
    unsigned char* data = reinterpret_cast<unsigned char*>(1);
    int length = -1;
    EXPECT_EQ(RecvTCPRaw(mine, &data, &length), 1);  // nothing there, peer alive
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(RecvTCPRaw(mine, nullptr, &length), 0);

    ASSERT_EQ(SendTCPRaw(static_cast<uint64_t>(pair.fd[1]), "raw bytes", 9), 1);
    // Without this wait an early receive could return 1 with null data, and Take would then copy
    // from null.
    ASSERT_TRUE(WaitFor([&] {
        pollfd p{pair.fd[0], POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }));
    ASSERT_EQ(RecvTCPRaw(mine, &data, &length), 1);
    EXPECT_EQ(Take(data, length), "raw bytes");

    // The socket is still connected here, so the 0 results come from the arguments and not from
    // the stream.
    for (int bad : {0, -1, -9}) EXPECT_EQ(SendTCPRaw(mine, "x", bad), 0) << bad;
    EXPECT_EQ(SendTCPRaw(mine, nullptr, 3), 0);

    ::shutdown(pair.fd[1], SHUT_WR);
    SocketTraceCapture trace;
    EXPECT_EQ(RecvTCPRaw(mine, &data, &length), 0);
    EXPECT_TRUE(trace.Has("RecvTCPRaw socket closed, nSocketFD = " + std::to_string(pair.fd[0]) + "\r\n"));
}

TEST(SocketRawTest, SendToClosedPeerFailsAndProcessLives) {
    LocalSocketPair pair;
    ::close(pair.fd[1]);
    pair.fd[1] = -1;
    SocketTraceCapture trace;
    // Reaching this check also shows that SIGPIPE, raised by default for such a write, did not end
    // the process.
    EXPECT_EQ(SendTCPRaw(static_cast<uint64_t>(pair.fd[0]), "abc", 3), 0);
    EXPECT_TRUE(trace.Has("send failed, error(32):Broken pipe ----\r\n")) << trace.All();
}

TEST(SocketRawTest, SlowReaderGetsEverything) {
    LoopbackListener listener;
    const int client = ConnectLoopback(listener.Port());
    const int server = listener.Accept();
    ASSERT_GE(server, 0);
    std::string payload(16 << 20, '\0');
    // 251 does not divide any power of two, so a lost or repeated block of such a size shifts the
    // pattern: the byte at 4096 is 80, not 0.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i % 251);
    std::vector<uint8_t> got;
    std::thread reader([&] {
        while (got.size() < payload.size()) {
            // The request is capped at what is still missing, so the last read does not wait for
            // bytes that will never be sent.
            std::vector<uint8_t> part =
                ReadExactly(server, std::min<size_t>(1 << 20, payload.size() - got.size()));
            // Leaves the loop when nothing more comes, so a broken transfer fails the size check
            // instead of hanging the join.
            if (part.empty()) break;
            got.insert(got.end(), part.begin(), part.end());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    EXPECT_EQ(SendTCPRaw(static_cast<uint64_t>(client), payload.data(), static_cast<int>(payload.size())), 1);
    reader.join();
    ASSERT_EQ(got.size(), payload.size());
    EXPECT_TRUE(std::memcmp(got.data(), payload.data(), got.size()) == 0);
    ::close(client);
    ::close(server);
}

struct UdpSocket {
    UdpSocket() : fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), address{} {
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port was left at 0, so bind picks a free one and getsockname writes it back into
        // address, where it serves as destination and as the expected sender.
        socklen_t size = sizeof(address);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    }
    ~UdpSocket() { ::close(fd); }
    const sockaddr* to() const { return reinterpret_cast<const sockaddr*>(&address); }
    int fd;
    sockaddr_in address;
};

TEST(SocketRawTest, EmptyDatagramDoesNotHoldBackTheNext) {
    UdpSocket receiver;
    UdpSocket sender;
    // An empty datagram is valid and reads as length 0, which on a stream would mean that the peer
    // has closed.
    ASSERT_EQ(::sendto(sender.fd, "", 0, 0, receiver.to(), sizeof(sockaddr_in)), 0);
    ASSERT_EQ(SendUDPRaw(static_cast<uint64_t>(sender.fd), receiver.to(), sizeof(sockaddr_in), "abc", 3), 1);
    std::string received;
    sockaddr_in from{};
    ASSERT_TRUE(WaitFor([&] {
        unsigned char* data = nullptr;
        int length = 0;
        if (RecvUDPRaw(static_cast<uint64_t>(receiver.fd), reinterpret_cast<sockaddr*>(&from), sizeof(from),
                       &data, &length) != 1) {
            // A failed receive ends the wait at once; received is still empty, so the comparison
            // below reports it.
            return true;
        }
        if (data != nullptr) received = Take(data, length);
        return !received.empty();
    }));
    EXPECT_EQ(received, "abc");
    // Both ports are in network byte order, so they compare without conversion.
    EXPECT_EQ(from.sin_port, sender.address.sin_port);
}

TEST(SocketRawTest, DatagramSendChecksArguments) {
    UdpSocket receiver;
    EXPECT_EQ(SendUDPRaw(static_cast<uint64_t>(receiver.fd), receiver.to(), sizeof(sockaddr_in), "abc", 0),
              0);
    EXPECT_EQ(SendUDPRaw(static_cast<uint64_t>(receiver.fd), nullptr, 0, "abc", 3), 0);
    unsigned char* data = nullptr;
    int length = 0;
    // The refused sends above were aimed at this same socket, so finding nothing also shows that
    // none of them sent a datagram.
    EXPECT_EQ(RecvUDPRaw(static_cast<uint64_t>(receiver.fd), nullptr, 0, &data, &length), 1);
    EXPECT_EQ(data, nullptr);
}

// Runs only inside the private network namespace made by BroadcastReachesLocalListener.
TEST(SocketRawTest, DISABLED_BroadcastInsideNamespace) {
    const int receiver = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(47001);
    ASSERT_EQ(::bind(receiver, reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
    std::string data(10000, 'b');
    // Marks the first byte after an 8192-byte piece: 10000 bytes are expected as datagrams of 8192
    // and 1808, the second starting with 'c'.
    data[8192] = 'c';
    BoradcastRaw(kInvalidSocket, 47001, data.data(), static_cast<int>(data.size()), 1000);
    std::vector<uint8_t> first = ReadExactly(receiver, 8192, 2000);  // one datagram per read
    std::vector<uint8_t> second = ReadExactly(receiver, 10000 - 8192, 2000);
    EXPECT_EQ(first.size(), 8192u);
    ASSERT_EQ(second.size(), 10000u - 8192u);
    EXPECT_EQ(second[0], 'c');
    ::close(receiver);
}

TEST(SocketRawTest, BroadcastReachesLocalListener) {
    const int status = RunInPrivateNetwork("SocketRawTest.DISABLED_BroadcastInsideNamespace");
    // A negative status means the private network could not be set up, which is a skip and not a
    // failure.
    if (status < 0) GTEST_SKIP() << "no user network namespaces";
    EXPECT_EQ(status, 0);
}

}  // namespace
