#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "SocketTestPeer.h"
#include "tests/support/ProcessDescriptors.h"
#include "common/comm/CTCPSocketClient.h"
#include "common/comm/CTCPSocketServer.h"
#include "common/comm/SocketPacket.h"

namespace {

class ServerEvents : public IServerSocketListener {
public:
    int OnServerAcceptClient(uint64_t, tagCLIENTSOCKETINFO* client) override {
        std::lock_guard<std::mutex> lock(mutex);
        client->userData = 1;
        ++accepts[client->socket];
        return refuseNext ? (refuseNext = false, 0) : 1;
    }
    void OnServerCloseClient(uint64_t, tagCLIENTSOCKETINFO* client) override {
        std::lock_guard<std::mutex> lock(mutex);
        ++closes[client->socket];
    }
    int OnServerReceiveData(uint64_t userData, tagCLIENTSOCKETINFO* client, const void* data, int length) override {
        std::lock_guard<std::mutex> lock(mutex);
        lastUserData = userData;
        received.push_back({client->clientId, std::string(static_cast<const char*>(data), static_cast<size_t>(length))});
        if (onReceive) onReceive();
        return receiveResult;
    }
    int CloseCount() {
        std::lock_guard<std::mutex> lock(mutex);
        int total = 0;
        for (const auto& c : closes) total += c.second;
        return total;
    }
    std::string ReceivedText() {
        std::lock_guard<std::mutex> lock(mutex);
        std::string all;
        for (const auto& r : received) all += r.second;
        return all;
    }
    std::vector<std::pair<uint64_t, std::string>> Received() {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }

    std::mutex mutex;
    std::map<uint64_t, int> accepts;
    std::map<uint64_t, int> closes;
    std::vector<std::pair<uint64_t, std::string>> received;
    bool refuseNext = false;
    int receiveResult = 1;
    uint64_t lastUserData = 0;
    std::function<void()> onReceive;
};

// A hand-made packet-mode peer on 127.0.0.1.
struct RawPeer {
    explicit RawPeer(uint16_t port) : fd(ConnectLoopback(port)) {}
    RawPeer(uint16_t port, const char* sourceIp) : fd(ConnectLoopbackFrom(port, sourceIp)) {}
    ~RawPeer() {
        if (fd >= 0) ::close(fd);
    }
    void Handshake(uint64_t id) {
        std::string payload(16, '\0');
        const uint32_t magic = kSocketHandshakeMagic;
        const uint32_t version = 1;
        std::memcpy(&payload[0], &magic, 4);
        std::memcpy(&payload[4], &version, 4);
        std::memcpy(&payload[8], &id, 8);
        Send(kSocketDestHandshake, payload);
    }
    void Send(uint64_t destination, const std::string& payload) {
        const std::vector<uint8_t> packet = FramePacket(kSocketPacketTag, 0, destination, payload);
        ASSERT_TRUE(WriteAll(fd, packet.data(), packet.size()));
    }
    // One packet: its destination and payload; an empty payload when none came in time.
    std::pair<uint64_t, std::string> Next(int timeoutMs = 3000) {
        const std::vector<uint8_t> header = ReadExactly(fd, 20, timeoutMs);
        if (header.size() != 20 || LE32(header.data()) != kSocketPacketTag) return {0, std::string()};
        const std::vector<uint8_t> body = ReadExactly(fd, LE32(header.data() + 16), timeoutMs);
        return {LE64(header.data() + 8), std::string(body.begin(), body.end())};
    }
    int fd;
};

class SocketServerTest : public testing::Test {
protected:
    void Create(int raw = 0) {
        ASSERT_EQ(server.Create(0, raw, 1, &events, 9, "Test"), 1);
        port = ListeningPort(server.GetServerFd());
    }
    // The server-side record of the client with that handshake id, or of the only client.
    uint64_t SocketOfClientId(uint64_t id) {
        server.LockClient();
        uint64_t socket = kInvalidSocket;
        for (int i = 0; i < server.GetClientCount(); ++i) {
            const tagCLIENTSOCKETINFO* c = server.GetClientSocketInfo_Locked(i);
            if (c->clientId == id) socket = c->socket;
        }
        server.UnlockClient();
        return socket;
    }
    bool WaitClients(int count) { return WaitFor([&] { return server.GetClientCount() == count; }); }

    ServerEvents events;
    CTCPSocketServer server;
    uint16_t port = 0;
};

TEST_F(SocketServerTest, RelaysByDestination) {
    Create();
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 4; ++i) {
        peers.push_back(std::make_unique<RawPeer>(port));
        peers.back()->Handshake(100 + i);
    }
    ASSERT_TRUE(WaitClients(4));
    std::vector<uint64_t> sockets;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(WaitFor([&] { return SocketOfClientId(100 + i) != kInvalidSocket; })) << i;
        sockets.push_back(SocketOfClientId(100 + i));
    }

    peers[0]->Send(kSocketDestAll, "all");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(peers[i]->Next(), std::make_pair(sockets[i], std::string("all"))) << i;

    peers[1]->Send(kSocketDestOthers, "others");
    for (int i : {0, 2, 3}) EXPECT_EQ(peers[i]->Next(), std::make_pair(sockets[i], std::string("others"))) << i;

    peers[2]->Send(sockets[3], "direct");
    EXPECT_EQ(peers[3]->Next(), std::make_pair(sockets[3], std::string("direct")));

    peers[3]->Send(0x7777, "lost");
    peers[0]->Send(kSocketDestServer, "to listener");
    ASSERT_TRUE(WaitFor([&] { return events.Received().size() == 1; }));
    EXPECT_EQ(events.Received()[0], std::make_pair(uint64_t{100}, std::string("to listener")));
    EXPECT_EQ(events.lastUserData, 9u);
    // Nothing else reached anyone: not the sender of -2, not the third party, not the unknown.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(ReadExactly(peers[i]->fd, 1, 100).empty()) << i;

    server.LockClient();
    for (int i = 0; i < server.GetClientCount(); ++i) EXPECT_EQ(server.GetClientSocketInfo_Locked(i)->userData, 1u);
    EXPECT_EQ(server.GetClientSocketInfo_Locked(4), nullptr);
    server.UnlockClient();
}

// Many packets in one burst, small ones and one beyond the read buffer, reach the listener
// whole and in order.
TEST_F(SocketServerTest, BurstOfPacketsReachesTheListenerInOrder) {
    Create();
    RawPeer peer(port);
    ASSERT_TRUE(WaitClients(1));
    std::vector<uint8_t> burst;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        std::string payload = std::to_string(i) + std::string(static_cast<size_t>(i % 97), 'x') + ";";
        if (i == 1500) payload = std::string(400000, 'L') + ";";
        expected += payload;
        const std::vector<uint8_t> p = FramePacket(kSocketPacketTag, 0, kSocketDestServer, payload);
        burst.insert(burst.end(), p.begin(), p.end());
    }
    ASSERT_TRUE(WriteAll(peer.fd, burst.data(), burst.size()));
    ASSERT_TRUE(WaitFor([&] { return events.ReceivedText().size() >= expected.size(); }));
    EXPECT_TRUE(events.ReceivedText() == expected);
    EXPECT_EQ(events.Received().size(), 3000u);
}

TEST_F(SocketServerTest, ClientWithoutHandshakeKeepsNoId) {
    Create();
    RawPeer quiet(port);
    RawPeer bad(port);
    bad.Send(kSocketDestHandshake, "too short");
    ASSERT_TRUE(WaitClients(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    server.LockClient();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(server.GetClientSocketInfo_Locked(i)->clientId, kInvalidSocket);
    server.UnlockClient();
}

TEST_F(SocketServerTest, EveryAcceptedClientIsClosedOnce) {
    Create();
    events.refuseNext = true;
    RawPeer refused(port);
    ASSERT_TRUE(WaitFor([&] { return events.CloseCount() == 1; }));
    EXPECT_TRUE(ReadExactly(refused.fd, 1, 1000).empty());  // the server hung up

    auto leaving = std::make_unique<RawPeer>(port);
    RawPeer stays1(port);
    RawPeer stays2(port);
    ASSERT_TRUE(WaitClients(3));
    leaving.reset();
    ASSERT_TRUE(WaitFor([&] { return events.CloseCount() == 2 && server.GetClientCount() == 2; }));

    const auto start = std::chrono::steady_clock::now();
    server.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(server.GetClientCount(), 0);
    EXPECT_EQ(server.IsCreated(), 0);
    std::lock_guard<std::mutex> lock(events.mutex);
    // Numbers are reused once closed: per number, as many closes as accepts.
    int total = 0;
    for (const auto& a : events.accepts) {
        total += a.second;
        EXPECT_EQ(events.closes[a.first], a.second) << a.first;
    }
    EXPECT_EQ(total, 4);
    EXPECT_EQ(events.closes.size(), events.accepts.size());
}

TEST_F(SocketServerTest, RecreateOnSamePortAndHeldPortFails) {
    Create();
    RawPeer peer(port);
    ASSERT_TRUE(WaitClients(1));
    server.Close();
    ASSERT_EQ(server.Create(port, 0, 1, &events, 9, "Again"), 1);

    CTCPSocketServer second;
    SocketTraceCapture trace;
    EXPECT_EQ(second.Create(port, 0, 1, nullptr, 0, "Second"), 0);
    EXPECT_TRUE(trace.Has("Server Bind Port : " + std::to_string(port) + " Failed, error=98\r\n")) << trace.All();
    EXPECT_TRUE(trace.Has("Create MsgServer Socket Failed, error=98!\r\n")) << trace.All();
    EXPECT_EQ(second.IsCreated(), 0);
    EXPECT_EQ(second.GetServerFd(), kInvalidSocket);
}

TEST_F(SocketServerTest, ListenerRefusingDataShutsThatClient) {
    Create();
    RawPeer first(port);
    RawPeer second(port);
    ASSERT_TRUE(WaitClients(2));
    events.receiveResult = 0;
    first.Send(kSocketDestServer, "stop");
    EXPECT_TRUE(ReadExactly(first.fd, 1, 2000).empty());
    ASSERT_TRUE(WaitClients(1));
    // The client leaves the list before its close is reported: wait for the report.
    EXPECT_TRUE(WaitFor([&] { return events.CloseCount() >= 1; }));
    EXPECT_EQ(events.CloseCount(), 1);
    events.receiveResult = 1;
    second.Send(kSocketDestServer, "still here");
    EXPECT_TRUE(WaitFor([&] { return events.Received().size() == 2; }));
}

TEST_F(SocketServerTest, BadPacketOrOversizeDropsOnlyThatClient) {
    Create();
    RawPeer good(port);
    RawPeer foreign(port);
    RawPeer huge(port);
    ASSERT_TRUE(WaitClients(3));
    const std::vector<uint8_t> badTag = FramePacket(0x11111111, 0, kSocketDestServer, "x");
    ASSERT_TRUE(WriteAll(foreign.fd, badTag.data(), badTag.size()));
    const std::vector<uint8_t> bigHeader = FrameHeader(kSocketPacketTag, 0, kSocketDestServer, 0xF0000000u);
    ASSERT_TRUE(WriteAll(huge.fd, bigHeader.data(), bigHeader.size()));
    ASSERT_TRUE(WaitClients(1));
    good.Send(kSocketDestServer, "fine");
    EXPECT_TRUE(WaitFor([&] { return events.ReceivedText() == "fine"; }));
}

// True when the server ended the connection within the time (not merely stayed silent).
bool EndedByServer(int fd, int timeoutMs = 5000) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

TEST_F(SocketServerTest, ConnectionsBeyondTheClientCapAreClosedAndTheNextIsServedOnceOneLeaves) {
    SocketTraceCapture trace;
    Create();
    std::vector<std::unique_ptr<RawPeer>> peers;
    // From as many loopback addresses as it takes: each may hold only its share of the table.
    static_assert(kMaxSocketServerClients / kMaxSocketServerClientsPerAddress == 4, "four hosts fill the table");
    const char* hosts[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"};
    for (int i = 1; i <= kMaxSocketServerClients; ++i) {
        peers.push_back(std::make_unique<RawPeer>(port, hosts[(i - 1) % 4]));
        ASSERT_GE(peers.back()->fd, 0);
        // In steps below the listen backlog: a full backlog costs a connect a second.
        if (i % 8 == 0) {
            ASSERT_TRUE(WaitClients(i));
        }
    }
    ASSERT_TRUE(WaitClients(kMaxSocketServerClients));
    RawPeer extra(port, "127.0.0.5");
    EXPECT_TRUE(EndedByServer(extra.fd));
    EXPECT_TRUE(trace.Has("refused socket"));
    EXPECT_EQ(server.GetClientCount(), kMaxSocketServerClients);

    peers.front().reset();
    ASSERT_TRUE(WaitClients(kMaxSocketServerClients - 1));
    RawPeer next(port);
    next.Send(kSocketDestServer, "served");
    EXPECT_TRUE(WaitFor([&] { return events.ReceivedText() == "served"; }));
}

// Whether every byte a peer wrote has been read by the server: none waits in the peer's send
// queue, nor in the server's receive queue of its socket (this test's own process).
bool ServerTookAll(int peerFd, uint64_t serverSocket) {
    int unsent = 0;
    int unread = 0;
    return ::ioctl(peerFd, SIOCOUTQ, &unsent) == 0 && unsent == 0 &&
           ::ioctl(static_cast<int>(serverSocket), FIONREAD, &unread) == 0 && unread == 0;
}

// Peers that announce the largest payload hold the server's budget (lowered here to 8 MiB, 4 MiB
// for one address) for what they sent, not for what they announced: a payload's buffer starts at
// 256 KiB and doubles as its bytes come, so 3 MiB in hold 4 MiB. A peer whose buffer would pass
// the budget or its address's part is dropped, the others and small packets are still served,
// and a payload that left frees its part. The other addresses are those of the loopback network.
TEST_F(SocketServerTest, LargePayloadsHoldTheServerBudgetForWhatArrived) {
    SocketTraceCapture trace;
    const PartialBudgetBound budget(8u << 20);
    Create();
    RawPeer small(port);
    const std::vector<uint8_t> header = FrameHeader(kSocketPacketTag, 0, kSocketDestServer, kMaxSocketPacketPayload);
    const std::string some(3u << 20, 'p');
    const struct {
        const char* from;
        size_t bytes;
        bool dropped;
    } cases[] = {
        {"127.0.0.1", some.size(), false},  // the address's whole part
        {"127.0.0.1", 5, true},  // its first 256 KiB would pass that part
        {"127.0.0.2", some.size(), false},  // the rest of the budget
        {"127.0.0.3", 5, true},  // nothing left
    };
    ASSERT_TRUE(WaitClients(1));
    std::vector<std::unique_ptr<RawPeer>> stalled;
    int clients = 1;
    int drops = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        stalled.push_back(std::make_unique<RawPeer>(port, c.from));
        ASSERT_GE(stalled.back()->fd, 0);
        ASSERT_TRUE(WaitClients(clients + 1));
        server.LockClient();
        const uint64_t serverSide = server.GetClientSocketInfo_Locked(clients)->socket;
        server.UnlockClient();
        ASSERT_TRUE(WriteAll(stalled.back()->fd, header.data(), header.size()));
        ASSERT_TRUE(WriteAll(stalled.back()->fd, some.data(), c.bytes));
        if (c.dropped) {
            EXPECT_TRUE(EndedByServer(stalled.back()->fd));
            EXPECT_EQ(trace.Count("held for partial packets"), ++drops);
            stalled.pop_back();
            ASSERT_TRUE(WaitClients(clients));
        } else {
            ++clients;
            // The next peer finds this one's bytes taken, whatever order the server reads in.
            ASSERT_TRUE(WaitFor([&] { return ServerTookAll(stalled.back()->fd, serverSide); }, 20000));
        }
    }
    small.Send(kSocketDestServer, "small");
    EXPECT_TRUE(WaitFor([&] { return events.ReceivedText() == "small"; }));

    stalled.front().reset();
    ASSERT_TRUE(WaitClients(--clients));
    RawPeer again(port);
    ASSERT_TRUE(WriteAll(again.fd, header.data(), header.size()));
    ASSERT_TRUE(WriteAll(again.fd, some.data(), some.size()));
    small.Send(kSocketDestServer, "!");
    EXPECT_TRUE(WaitFor([&] { return events.ReceivedText() == "small!"; }));
    EXPECT_FALSE(EndedByServer(again.fd, 200));
    EXPECT_EQ(trace.Count("held for partial packets"), drops);
}

// A packet that holds part of the budget and gets no byte for the stall bound (lowered here)
// drops its client and gives its part back; one that keeps arriving, however slowly, stays.
TEST_F(SocketServerTest, APartialPacketThatStallsDropsItsClient) {
    SocketTraceCapture trace;
    const PartialStallBound bound(1500);
    Create();
    const std::vector<uint8_t> header = FrameHeader(kSocketPacketTag, 0, kSocketDestServer, kMaxSocketPacketPayload);
    RawPeer quiet(port);
    ASSERT_TRUE(WriteAll(quiet.fd, header.data(), header.size()));
    ASSERT_TRUE(WriteAll(quiet.fd, "start", 5));
    EXPECT_TRUE(EndedByServer(quiet.fd, 20000));
    EXPECT_TRUE(trace.Has("got nothing for"));
    ASSERT_TRUE(WaitClients(0));
    // Its part is free again for the peers of the same address.
    // Past the stall bound it keeps coming, faster than the least rate (1 MiB/s): kept.
    RawPeer next(port);
    ASSERT_TRUE(WriteAll(next.fd, header.data(), header.size()));
    const std::string more(256 << 10, 'm');
    for (int i = 0; i < 12; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(WriteAll(next.fd, more.data(), more.size()));
    }
    EXPECT_FALSE(EndedByServer(next.fd, 0)) << "dropped while its packet kept arriving";
    EXPECT_EQ(trace.Count("got nothing for"), 1);
}

TEST_F(SocketServerTest, RawModeHandsChunksToListener) {
    Create(1);
    RawPeer peer(port);
    ASSERT_TRUE(WaitClients(1));
    ASSERT_TRUE(WriteAll(peer.fd, "abc", 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(WriteAll(peer.fd, "defg", 4));
    ASSERT_TRUE(WaitFor([&] { return events.ReceivedText() == "abcdefg"; }));
    server.LockClient();
    const uint64_t socket = server.GetClientSocketInfo_Locked(0)->socket;
    server.UnlockClient();
    EXPECT_EQ(server.SendData(socket, "back", 4), 1);
    const std::vector<uint8_t> got = ReadExactly(peer.fd, 4);
    EXPECT_EQ(std::string(got.begin(), got.end()), "back");
}

TEST_F(SocketServerTest, SendDataChecks) {
    SocketTraceCapture trace;
    EXPECT_EQ(server.SendData(1, "x", 1), 0);
    EXPECT_TRUE(trace.Has("CSocketServer::SendData: mServerSocketFD is closed!!\r\n"));
    Create();
    EXPECT_EQ(server.SendData(1, "x", 0), 0);
    EXPECT_EQ(server.SendData(1, "x", -4), 0);
    EXPECT_EQ(server.SendData(1, nullptr, 1), 0);
    EXPECT_EQ(trace.Count("CSocketServer::SendData: parameter invalid!\r\n"), 3);
    auto peer = std::make_unique<RawPeer>(port);
    ASSERT_TRUE(WaitClients(1));
    server.LockClient();
    const uint64_t socket = server.GetClientSocketInfo_Locked(0)->socket;
    server.UnlockClient();
    peer.reset();
    ASSERT_TRUE(WaitClients(0));
    EXPECT_EQ(server.SendData(socket, "gone", 4), 0);
}

// A connection to the server with a small receive buffer, for a peer that never reads; -1 when
// it cannot be made.
int SmallBufferPeer(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) return fd;
    ::close(fd);
    return -1;
}

TEST_F(SocketServerTest, ClientThatStopsReadingIsDropped) {
    Create();
    const int fd = SmallBufferPeer(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WaitClients(1));
    server.LockClient();
    const uint64_t socket = server.GetClientSocketInfo_Locked(0)->socket;
    server.UnlockClient();
    SocketTraceCapture trace;
    const std::string payload(32 << 20, 's');
    // Bounded: the send gives up after its time limit instead of holding the client lock for a minute.
    EXPECT_EQ(server.SendData(socket, payload.data(), static_cast<int>(payload.size())), 0);
    EXPECT_TRUE(trace.Has("socket " + std::to_string(socket) + " send data failed\r\n")) << trace.All();
    EXPECT_TRUE(WaitClients(0));
    ::close(fd);
}

// Packets relayed to a client that never reads wait for it, but only up to what one client may
// owe: the packet that finds it owing that much drops it instead of waiting. A receiver that
// reads each packet before the next is sent gets every one, in order, without delay.
TEST_F(SocketServerTest, ARelayToAClientThatNeverReadsDropsItOnceItOwesTooMuch) {
    SocketTraceCapture trace;
    Create();
    const int stalled = SmallBufferPeer(port);
    ASSERT_GE(stalled, 0);
    RawPeer sender(port);
    RawPeer receiver(port);
    ASSERT_TRUE(WaitClients(3));
    // The kernel takes some 4 MiB off the server at once; 4 MiB more are owed before the drop.
    const int count = 2 * static_cast<int>((kMaxSocketServerOwedBytesPerClient >> 20) + 4);
    for (int i = 0; i < count; ++i) {
        const std::string payload(1u << 20, static_cast<char>('a' + i));
        sender.Send(kSocketDestOthers, payload);
        // Well within the 5 s that a relay waiting for the stalled client would take.
        EXPECT_TRUE(receiver.Next(20000).second == payload) << i;
    }
    EXPECT_TRUE(WaitClients(2));
    EXPECT_TRUE(trace.Has("send data failed, it owes")) << trace.All();
    ::close(stalled);
}

TEST_F(SocketServerTest, CloseClientRemovesIt) {
    Create();
    RawPeer peer(port);
    ASSERT_TRUE(WaitClients(1));
    server.LockClient();
    const uint64_t socket = server.GetClientSocketInfo_Locked(0)->socket;
    server.UnlockClient();
    server.CloseClient(socket);
    EXPECT_TRUE(ReadExactly(peer.fd, 1, 2000).empty());
    EXPECT_TRUE(WaitClients(0));
    EXPECT_TRUE(WaitFor([&] { return events.CloseCount() >= 1; }));
    EXPECT_EQ(events.CloseCount(), 1);
}

TEST_F(SocketServerTest, CloseFromListenerIsRefused) {
    Create();
    SocketTraceCapture trace;
    events.onReceive = [this] { server.Close(); };
    RawPeer peer(port);
    peer.Send(kSocketDestServer, "close please");
    ASSERT_TRUE(WaitFor([&] { return trace.Has("CSocketServer::Close: refused from its own thread\r\n"); }));
    EXPECT_EQ(server.IsCreated(), 1);
    events.onReceive = nullptr;
}

TEST_F(SocketServerTest, UnknownDestinationCountsInSendRate) {
    Create();
    RawPeer peer(port);
    ASSERT_TRUE(WaitClients(1));
    const std::string payload(50000, 'u');
    peer.Send(0x123456, payload);  // the first update only starts the rate clock
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    peer.Send(0x123456, payload);
    EXPECT_TRUE(WaitFor([&] { return server.GetSendBytesPerSecond() > 0; }));
    EXPECT_LE(server.GetSendBytesPerSecond(), 50000);
    EXPECT_TRUE(ReadExactly(peer.fd, 1, 50).empty());
}

TEST_F(SocketServerTest, TalksWithTheClientClass) {
    Create();
    class ClientEvents : public IClientSocketListener {
    public:
        int OnClientReceiveData(uint64_t, uint64_t socket, const void* data, int length) override {
            std::lock_guard<std::mutex> lock(mutex);
            text += std::string(static_cast<const char*>(data), static_cast<size_t>(length));
            lastSocket = socket;
            return 1;
        }
        std::mutex mutex;
        std::string text;
        uint64_t lastSocket = 0;
    } clientEvents;
    CTCPSocketClient client;
    ASSERT_EQ(client.Create("127.0.0.1", port, 0, 1, &clientEvents, 0, "ToServer"), 1);
    ASSERT_TRUE(WaitFor([&] { return SocketOfClientId(client.GetSocketFd()) != kInvalidSocket; }));
    const uint64_t serverSide = SocketOfClientId(client.GetSocketFd());
    EXPECT_EQ(client.SendData(kSocketDestServer, "hello server", 12), 1);
    ASSERT_TRUE(WaitFor([&] { return events.ReceivedText() == "hello server"; }));
    EXPECT_EQ(server.SendData(serverSide, "hello client", 12), 1);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(clientEvents.mutex);
        return clientEvents.text == "hello client";
    }));
    EXPECT_EQ(client.SendData(kSocketDestAll, "echo", 4), 1);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(clientEvents.mutex);
        return clientEvents.text == "hello clientecho";
    }));
    client.Close();
    EXPECT_TRUE(WaitClients(0));
}

// A server whose thread named by failPrefix cannot start; it remembers the threads that did.
class ThreadFailingServer : public CTCPSocketServer {
public:
    explicit ThreadFailingServer(std::string prefix) : failPrefix(std::move(prefix)) {}
    int StartServerThread(CBaseThread* thread, const char* name) override {
        if (std::string(name).rfind(failPrefix, 0) == 0) return 0;
        const int started = CTCPSocketServer::StartServerThread(thread, name);
        if (started != 0) startedThreads.push_back(thread);
        return started;
    }
    uint64_t SocketCreate(uint16_t port) override {
        listening = CTCPSocketServer::SocketCreate(port);
        return listening;
    }
    std::string failPrefix;
    uint64_t listening = kInvalidSocket;
    std::vector<CBaseThread*> startedThreads;
};

class ServerThreadStartFailure : public testing::TestWithParam<const char*> {};

TEST_P(ServerThreadStartFailure, CreateGivesZeroWithEverythingStopped) {
    ThreadFailingServer server(GetParam());
    SocketTraceCapture trace;
    const int descriptors = zolt_test::ProcessFdCount();
    // Port 0: a port picked earlier could be taken by another process before the bind.
    EXPECT_EQ(server.Create(0, 0, 1, nullptr, 0, "Fail"), 0);
    EXPECT_TRUE(trace.Has(std::string("CSocketServer::Create: thread ") + GetParam() + "Fail failed to start\r\n"))
        << trace.All();
    EXPECT_EQ(server.IsCreated(), 0);
    EXPECT_EQ(server.GetServerFd(), kInvalidSocket);
    for (CBaseThread* thread : server.startedThreads) EXPECT_EQ(thread->IsThreadExit(), 1) << thread->GetThreadName();
    // The listening socket it made is closed again, and nothing else is left open.
    ASSERT_NE(server.listening, kInvalidSocket);
    EXPECT_EQ(::fcntl(static_cast<int>(server.listening), F_GETFD), -1);
    EXPECT_EQ(zolt_test::ProcessFdCount(), descriptors);
    CTCPSocketServer again;
    EXPECT_EQ(again.Create(0, 0, 1, nullptr, 0, "Again"), 1);
}

INSTANTIATE_TEST_SUITE_P(EachThread, ServerThreadStartFailure,
                         testing::Values("TCPAccept_", "TCPRecv_", "TCPDispatch_", "TCPClose_"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name.pop_back();  // the trailing '_'
                             return name;
                         });

}  // namespace
