// A client's send over a slow link: a python proxy on 127.0.0.1 moves the bytes to a server at a
// steady rate, so that one packet takes longer than the send bound (lowered here) although it
// never stops moving; and a link that stops moving is still cut at the bound.
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "SocketTestPeer.h"
#include "common/comm/CTCPSocketClient.h"
#include "common/comm/CTCPSocketServer.h"
#include "common/comm/SocketPacket.h"
#include "common/comm/socket_send_internal.h"
#include "tests/support/PeerRun.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TestPaths.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lowers the public sends' bound for the life of the object.
using SendIdleBound = zolt_test::ScopedSetting<uint32_t, SetSocketSendIdleMs, kSocketSendIdleMs>;

// Long enough that a python proxy on a loaded machine never pauses that long between two reads.
constexpr uint32_t kIdleMs = 2000;

// The most a TCP send buffer grows to by itself (the third field of tcp_wmem).
uint64_t TcpSendBufferMax() {
    std::ifstream in("/proc/sys/net/ipv4/tcp_wmem");
    uint64_t least = 0, initial = 0, most = 0;
    in >> least >> initial >> most;
    return most != 0 ? most : 4u << 20;
}

class Collector : public IServerSocketListener {
public:
    int OnServerReceiveData(uint64_t, tagCLIENTSOCKETINFO*, const void* data, int length) override {
        std::lock_guard<std::mutex> lock(mutex);
        received.append(static_cast<const char*>(data), static_cast<size_t>(length));
        return 1;
    }
    size_t Size() {
        std::lock_guard<std::mutex> lock(mutex);
        return received.size();
    }
    std::mutex mutex;
    std::string received;
};

class Disconnects : public IClientSocketListener {
public:
    void OnClientDisconnectFromServer(uint64_t, uint64_t) override { ++count; }
    std::atomic<int> count{0};
};

struct SlowLinkCase {
    const char* name;
    int raw;
    // The client's send buffer as set on its socket (the kernel doubles it); 0: as the kernel
    // tunes it.
    int sendBuffer;
    uint64_t rate;  // bytes a second
};

void PrintTo(const SlowLinkCase& c, std::ostream* os) { *os << c.name; }

class SlowLink : public testing::TestWithParam<SlowLinkCase> {};

// What the client's send buffer can hold: the largest the kernel grows it to by itself, or what
// it makes of the size set (capped by net.core.wmem_max, then doubled).
uint64_t SendBufferOf(const SlowLinkCase& c) {
    if (c.sendBuffer == 0) return TcpSendBufferMax();
    std::ifstream in("/proc/sys/net/core/wmem_max");
    uint64_t most = 0;
    in >> most;
    return 2 * std::min<uint64_t>(static_cast<uint64_t>(c.sendBuffer), most);
}

// The client's buffer fills at once; after that the send waits on the proxy, which moves the
// first n bytes at the case's rate and the rest at once. The client's buffer and what the proxy
// holds (its receive buffer of 64 KiB, doubled, and one piece of at most 64 KiB: within 1 MiB)
// is the most that can leave early, so with the payload n bytes larger the send takes at least n
// at the rate: 2 s longer than the bound.
TEST_P(SlowLink, APacketThatKeepsMovingIsSentWholeHoweverLongItTakes) {
    const SlowLinkCase& c = GetParam();
    const SendIdleBound bound(kIdleMs);
    const uint64_t sendBuffer = SendBufferOf(c);
    const uint64_t throttled = c.rate * (kIdleMs + 2000) / 1000;
    const uint64_t size = sendBuffer + (1u << 20) + throttled;
    Collector collector;
    CTCPSocketServer server;
    ASSERT_EQ(server.Create(0, c.raw, 1, &collector, 0, "SlowLink"), 1);
    zolt_test::PythonPeer proxy(zolt_test::TestSourceDir() + "/net_throttle_proxy.py",
                                zolt_test::PeerArgs(ListeningPort(server.GetServerFd()), "--up", c.rate, "--free-after",
                                                    throttled, "--buffer", 65536));
    const int proxyPort = std::atoi(proxy.FirstLine().c_str());
    ASSERT_GT(proxyPort, 0);
    Disconnects events;
    CTCPSocketClient client;
    ASSERT_EQ(client.Create("127.0.0.1", static_cast<uint16_t>(proxyPort), c.raw, 1, &events, 0, "Slow"), 1);
    if (c.sendBuffer != 0) {
        const int fd = static_cast<int>(client.GetSocketFd());
        ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &c.sendBuffer, sizeof(c.sendBuffer)), 0);
        int set = 0;
        socklen_t setSize = sizeof(set);
        ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &set, &setSize), 0);
        ASSERT_EQ(static_cast<uint64_t>(set), sendBuffer);
    }
    std::string payload(size, '\0');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 131 + i / 7919);

    const auto start = Clock::now();
    ASSERT_EQ(client.SendData(kSocketDestServer, payload.data(), static_cast<int>(payload.size())), 1);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // The case is only a case when the send outlasted the bound.
    EXPECT_GT(took, kIdleMs);
    ASSERT_TRUE(WaitFor([&] { return collector.Size() >= payload.size(); }, 60000)) << collector.Size();
    {
        std::lock_guard<std::mutex> lock(collector.mutex);
        EXPECT_TRUE(collector.received == payload);
    }
    EXPECT_EQ(events.count.load(), 0);
    EXPECT_EQ(client.IsConnect(), 1);
    client.Close();
    server.Close();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlowLink,
    testing::Values(
        // The send buffer as the kernel grows it.
        SlowLinkCase{"Packet", 0, 0, 4u << 20}, SlowLinkCase{"Raw", 1, 0, 4u << 20},
        // A large send buffer drained slowly: it is writable again only once a third of it has
        // drained (8 MiB / 3 at 512 KiB/s: over 5 s, longer than the whole throttled part), so
        // the peer taking bytes must count as progress by itself.
        SlowLinkCase{"LargeBufferSlowlyDrained", 0, 4 << 20, 512u << 10}),
    [](const testing::TestParamInfo<SlowLinkCase>& info) { return std::string(info.param.name); });

// A link that stops moving: the send gives up once the bound passed without progress, and the
// client shuts its connection down.
TEST(SlowLinkStops, ASendThatStopsMovingIsCutAtTheBound) {
    const SendIdleBound bound(kIdleMs);
    Collector collector;
    CTCPSocketServer server;
    ASSERT_EQ(server.Create(0, 0, 1, &collector, 0, "Stopped"), 1);
    // Moves 1 MiB at 4 MiB/s, then reads nothing more.
    zolt_test::PythonPeer proxy(zolt_test::TestSourceDir() + "/net_throttle_proxy.py",
                                zolt_test::PeerArgs(ListeningPort(server.GetServerFd()), "--up", 4u << 20, "--stop-after",
                                                    1u << 20, "--buffer", 65536));
    const int proxyPort = std::atoi(proxy.FirstLine().c_str());
    ASSERT_GT(proxyPort, 0);
    Disconnects events;
    CTCPSocketClient client;
    ASSERT_EQ(client.Create("127.0.0.1", static_cast<uint16_t>(proxyPort), 0, 1, &events, 0, "Stopped"), 1);
    const std::string payload(TcpSendBufferMax() + (8u << 20), 's');

    const auto start = Clock::now();
    EXPECT_EQ(client.SendData(kSocketDestServer, payload.data(), static_cast<int>(payload.size())), 0);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // Never before the bound; well before the public minute (a hang, not a busy machine).
    EXPECT_GE(took, kIdleMs);
    EXPECT_LT(took, 30000);
    EXPECT_TRUE(WaitFor([&] { return events.count.load() == 1; }, 10000));
    EXPECT_LT(collector.Size(), payload.size());
    client.Close();
    server.Close();
}

}  // namespace
