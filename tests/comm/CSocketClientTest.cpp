/*
 * Tests the TCP client against a peer on the loopback address that builds and reads the framing by
 * hand. In packet mode a 20-byte header (tag, code, destination, length, little-endian) precedes
 * each payload, and the client opens with a 36-byte handshake; raw mode sends bare bytes. Incoming
 * data and the loss of the connection reach a recording listener on the client's receive thread,
 * so tests poll with WaitFor instead of checking at once. Further tests cover failed, slow and
 * repeated Create calls and closing at awkward moments.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "SocketTestPeer.h"
#include "common/comm/CTCPSocketClient.h"
#include "common/comm/SocketPacket.h"

namespace {

// Keeps what the client reports for the test thread to look at. One mutex covers both sides, as
// the callbacks come from the receive thread, and the getters return copies so the test never
// iterates over a vector that is still growing.
class RecordingListener : public IClientSocketListener {
public:
    int OnClientReceiveData(uint64_t userData, uint64_t socket, const void* data, int length) override {
        std::lock_guard<std::mutex> lock(mutex);
        lastUserData = userData;
        lastSocket = socket;
        // Copies the bytes by length, so payloads with zero bytes stay whole and nothing points
        // into the client's buffer after the callback.
        received.emplace_back(static_cast<const char*>(data), static_cast<size_t>(length));
        // Runs with the mutex held, so a hook must not call Received or Disconnects: std::mutex is
        // not recursive.
        if (onReceive) onReceive();
        return result;
    }
    void OnClientDisconnectFromServer(uint64_t userData, uint64_t) override {
        std::lock_guard<std::mutex> lock(mutex);
        lastUserData = userData;
        ++disconnects;
    }
    std::vector<std::string> Received() {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
    int Disconnects() {
        std::lock_guard<std::mutex> lock(mutex);
        return disconnects;
    }

    std::mutex mutex;
    std::vector<std::string> received;
    int disconnects = 0;
    // The answer given to the client for each packet: 1 keeps the connection, 0 ends it.
    int result = 1;
    uint64_t lastUserData = 0;
    uint64_t lastSocket = 0;
    std::function<void()> onReceive;
};

// A packet-mode client connected to a loopback peer that speaks the framing by hand.
class ConnectedClient : public testing::Test {
protected:
    // Reads the handshake away in packet mode, 20 header bytes plus 16 of body, so that whatever a
    // test reads from peer next is what it caused itself.
    void Connect(int raw = 0, int checkCode = 1) {
        ASSERT_EQ(client.Create("127.0.0.1", listener.Port(), raw, checkCode, &events, 42, "Test"), 1);
        peer = listener.Accept();
        ASSERT_GE(peer, 0);
        if (raw == 0) {
            ASSERT_EQ(ReadExactly(peer, 36).size(), 36u);  // the handshake
        }
    }
    void TearDown() override {
        // Closes the client while the listener object it reports to is still alive. Tests that
        // close peer themselves set it to -1, so a descriptor number that may have been reused is
        // not closed again.
        client.Close();
        if (peer >= 0) ::close(peer);
    }
    void PeerSends(const std::vector<uint8_t>& bytes) { ASSERT_TRUE(WriteAll(peer, bytes.data(), bytes.size())); }

    LoopbackListener listener;
    RecordingListener events;
    // Declared after events and therefore destroyed before it.
    CTCPSocketClient client;
    int peer = -1;
};

TEST(CSocketClientPythonPeer, HandshakeAndFramingAgreeWithAnotherImplementation) {
    // The "<" formats are little-endian without padding, so "<IIqI" is 4 + 4 + 8 + 4 = 20 bytes
    // and "<IIQ" is 16. take loops because recv may return less than asked, and exits with 3 if
    // the client closes early. The flushes matter: output to a pipe is block-buffered, and the
    // test would wait for a line still held in Python.
    const char* script = R"PY(
import socket, struct, sys
srv = socket.socket(); srv.bind(("127.0.0.1", 0)); srv.listen(1)
print(srv.getsockname()[1], flush=True)
conn, _ = srv.accept()
def take(n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk: sys.exit(3)
        data += chunk
    return data
tag, code, dest, length = struct.unpack("<IIqI", take(20))
magic, version, own = struct.unpack("<IIQ", take(length))
print("handshake %08x %d %d %d %08x %d %d" % (tag, code, dest, length, magic, version, own), flush=True)
body = b"from python"
conn.sendall(struct.pack("<IIqI", 0xABCDBBBB, 0, 77, len(body)) + body)
tag, code, dest, length = struct.unpack("<IIqI", take(20))
print("packet %08x %d %s" % (tag, dest, take(length).decode()), flush=True)
conn.close()
)PY";
    const std::string path = testing::TempDir() + "socket_framing_peer.py";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script, f);
    std::fclose(f);
    FILE* pipe = popen(("/usr/bin/python3 '" + path + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    // Blocks until the script prints its port, which it does after listen, so the connect below
    // cannot come too early.
    ASSERT_NE(std::fgets(line, sizeof(line), pipe), nullptr);
    const uint16_t port = static_cast<uint16_t>(std::atoi(line));

    RecordingListener events;
    CTCPSocketClient client;
    ASSERT_EQ(client.Create("127.0.0.1", port, 0, 1, &events, 5, "Py"), 1);
    ASSERT_NE(std::fgets(line, sizeof(line), pipe), nullptr);
    // Destination -4 with length 16 marks the handshake, and its last field carries the client's
    // own socket number.
    EXPECT_EQ(std::string(line), "handshake abcdbbbb 0 -4 16 abcddcba 1 " + std::to_string(client.GetSocketFd()) + "\n");
    ASSERT_TRUE(WaitFor([&] { return !events.Received().empty(); }));
    EXPECT_EQ(events.Received()[0], "from python");
    EXPECT_EQ(events.lastSocket, client.GetSocketFd());
    EXPECT_EQ(events.lastUserData, 5u);
    EXPECT_EQ(client.SendData(kSocketDestServer, "to python", 9), 1);
    ASSERT_NE(std::fgets(line, sizeof(line), pipe), nullptr);
    EXPECT_STREQ(line, "packet abcdbbbb -3 to python\n");
    // The script closes its end after the reply. The callback and the connected flag are awaited
    // separately, so the test assumes no order between them.
    ASSERT_TRUE(WaitFor([&] { return events.Disconnects() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return client.IsConnect() == 0; }));
    // pclose waits for the script and returns its exit status, which is 0 only if the script ran
    // through to its end.
    EXPECT_EQ(pclose(pipe), 0);
    std::remove(path.c_str());
}

TEST_F(ConnectedClient, PacketsArriveWholeAndInOrder) {
    Connect();
    std::vector<uint8_t> burst;
    for (const char* text : {"one", "two", "three"}) {
        const std::vector<uint8_t> p = FramePacket(kSocketPacketTag, 0, 1, text);
        burst.insert(burst.end(), p.begin(), p.end());
    }
    // Split in awkward places: the client reassembles across passes.
    PeerSends(std::vector<uint8_t>(burst.begin(), burst.begin() + 7));
    // The first 7 bytes end inside the 20-byte header. The pause lets the client read them on
    // their own before the rest comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PeerSends(std::vector<uint8_t>(burst.begin() + 7, burst.end()));
    ASSERT_TRUE(WaitFor([&] { return events.Received().size() == 3; }));
    EXPECT_EQ(events.Received(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(events.lastUserData, 42u);
}

// Small packets are cut from one read buffer, large ones received into their own memory: a
// stream mixing both, written in uneven pieces, arrives whole and in order.
TEST_F(ConnectedClient, MixedSizesInOneStreamArriveWholeAndInOrder) {
    Connect();
    // 65536 and 65537 sit on either side of 64 KiB, and the 0 puts an empty packet in the middle
    // of the stream.
    const size_t sizes[] = {1, 3000, 65536, 65537, 17, 300000, 0, 20, 200000, 5};
    std::vector<std::string> expected;
    std::vector<uint8_t> stream;
    for (int round = 0; round < 50; ++round) {
        for (size_t size : sizes) {
            // Round 0 sends all ten sizes; the 49 later rounds send only 1, 17, 0, 20 and 5.
            // Without the empty ones, 9 + 49 * 4 = 205 packets are expected.
            if (round > 0 && size > 1000) continue;  // the large ones once
            std::string payload(size, '\0');
            for (size_t i = 0; i < size; ++i) payload[i] = static_cast<char>(i * 31 + round * 7 + size);
            if (size > 0) expected.push_back(payload);
            const std::vector<uint8_t> p = FramePacket(kSocketPacketTag, 0, 1, payload);
            stream.insert(stream.end(), p.begin(), p.end());
        }
    }
    // Piece sizes run 1, 8, 57, 400, 2801, 1606 and so on, never above 9001, so cuts fall in
    // headers and payloads alike. at moves on by the old piece before the next size is worked out.
    for (size_t at = 0, piece = 1; at < stream.size(); at += piece, piece = piece * 7 % 9001 + 1) {
        PeerSends(std::vector<uint8_t>(stream.begin() + at, stream.begin() + std::min(stream.size(), at + piece)));
    }
    ASSERT_TRUE(WaitFor([&] { return events.Received().size() == expected.size(); })) << events.Received().size();
    EXPECT_TRUE(events.Received() == expected);
    EXPECT_EQ(client.IsConnect(), 1);
}

TEST_F(ConnectedClient, EmptyPacketIsNotReportedAndKeepsTheConnection) {
    Connect();
    PeerSends(FrameHeader(kSocketPacketTag, 0, 1, 0));
    PeerSends(FramePacket(kSocketPacketTag, 0, 1, "after"));
    ASSERT_TRUE(WaitFor([&] { return events.Received().size() == 1; }));
    // Being first in the list shows that the empty packet made no callback and that the next
    // header was still found in the right place.
    EXPECT_EQ(events.Received()[0], "after");
    EXPECT_EQ(client.IsConnect(), 1);
}

TEST_F(ConnectedClient, ListenerReturningZeroGetsOneDisconnect) {
    Connect();
    events.result = 0;
    PeerSends(FramePacket(kSocketPacketTag, 0, 1, "bye"));
    ASSERT_TRUE(WaitFor([&] { return events.Disconnects() == 1 && client.IsConnect() == 0; }));
    // Leaves time for a second disconnect report to turn up; checking at once could miss it.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(events.Disconnects(), 1);
    EXPECT_EQ(events.Received().size(), 1u);
    EXPECT_EQ(client.SendData(1, "x", 1), 0);
}

TEST_F(ConnectedClient, SendToClosedPeerFailsAndProcessLives) {
    Connect();
    ::close(peer);
    peer = -1;
    ASSERT_TRUE(WaitFor([&] { return events.Disconnects() == 1; }));
    // Writing to a socket whose peer is gone raises SIGPIPE by default, which ends the process.
    // The client has to answer with a plain 0 instead.
    std::string big(1 << 20, 'z');
    EXPECT_EQ(client.SendData(1, big.data(), static_cast<int>(big.size())), 0);
}

TEST_F(ConnectedClient, SendWithBadArgumentsIsRefused) {
    Connect();
    SocketTraceCapture trace;
    EXPECT_EQ(client.SendData(1, "abc", 0), 0);
    EXPECT_EQ(client.SendData(1, "abc", -5), 0);
    EXPECT_EQ(client.SendData(1, nullptr, 3), 0);
    EXPECT_EQ(trace.Count("CSocketClient::SendData: parameter invalid!\r\n"), 3);
    // Waits 50 ms to see that no byte was sent, not even a header for the refused payloads.
    EXPECT_TRUE(ReadExactly(peer, 1, 50).empty());
}

TEST_F(ConnectedClient, SlowReaderGetsSixteenMegabytesIntact) {
    Connect();
    std::string payload(16 << 20, '\0');
    // The values repeat every 253 bytes, which has no common factor with power-of-two block sizes,
    // so a lost or doubled block of such a size breaks the comparison.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>((i * 7) % 253);
    std::vector<uint8_t> got;
    // Socket buffers do not hold 16 MiB, so SendData can finish only while someone reads. The
    // pauses between 512 KiB reads let the buffers fill, which makes the client cope with partial
    // sends.
    std::thread reader([&] {
        const size_t total = payload.size() + kSocketPacketHeaderSize;
        while (got.size() < total) {
            std::vector<uint8_t> part = ReadExactly(peer, std::min<size_t>(512 << 10, total - got.size()));
            // An empty result means that nothing more came; leaving the loop lets the size check
            // report it instead of hanging.
            if (part.empty()) break;
            got.insert(got.end(), part.begin(), part.end());
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    EXPECT_EQ(client.SendData(9, payload.data(), static_cast<int>(payload.size())), 1);
    reader.join();
    ASSERT_EQ(got.size(), payload.size() + kSocketPacketHeaderSize);
    // The length field follows tag, code and destination, at 4 + 4 + 8 = 16.
    EXPECT_EQ(LE32(got.data() + 16), payload.size());
    EXPECT_EQ(std::memcmp(got.data() + kSocketPacketHeaderSize, payload.data(), payload.size()), 0);
}

TEST_F(ConnectedClient, RawModePassesBytesBothWays) {
    Connect(1);
    // The destination 123 has no place on the wire in raw mode: the peer reads exactly the five
    // payload bytes.
    EXPECT_EQ(client.SendData(123, "plain", 5), 1);
    const std::vector<uint8_t> got = ReadExactly(peer, 5);
    EXPECT_EQ(std::string(got.begin(), got.end()), "plain");
    PeerSends({'r', 'a', 'w'});
    ASSERT_TRUE(WaitFor([&] { return !events.Received().empty(); }));
    EXPECT_EQ(events.Received()[0], "raw");
    EXPECT_TRUE(ReadExactly(peer, 1, 50).empty());  // no handshake in raw mode
}

TEST_F(ConnectedClient, ForeignMatchCodeEndsTheConnection) {
    // The code is global, not per client, so it is set back to 0 at the end for the other tests,
    // which frame with code 0. 0x55 and 0x66 appear in the trace as 85 and 102.
    SetSocketMatchCode(0x55);
    Connect();
    SocketTraceCapture trace;
    PeerSends(FramePacket(kSocketPacketTag, 0x66, 1, "foreign"));
    EXPECT_TRUE(WaitFor([&] { return events.Disconnects() == 1; }));
    EXPECT_TRUE(events.Received().empty());
    EXPECT_TRUE(trace.Has("RecvOnePackage: code not match, expect:85, actual is 102\r\n")) << trace.All();
    SetSocketMatchCode(0);
}

TEST_F(ConnectedClient, CloseFromOwnCallbackIsRefused) {
    Connect();
    SocketTraceCapture trace;
    // The callback runs on the receive thread, and a Close that waited for that thread to end
    // would wait for itself.
    events.onReceive = [this] { client.Close(); };
    PeerSends(FramePacket(kSocketPacketTag, 0, 1, "x"));
    ASSERT_TRUE(WaitFor([&] { return events.Received().size() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return trace.Has("CSocketClient::Close: refused from its own receive thread\r\n"); }));
    EXPECT_EQ(client.IsConnect(), 1);
    // The hook ran under the listener's mutex, so once Received has returned the packet the
    // callback is over and the hook can be cleared.
    events.onReceive = nullptr;
}

TEST_F(ConnectedClient, CreateAgainClosesTheFirstConnection) {
    Connect();
    ASSERT_EQ(client.Create("127.0.0.1", listener.Port(), 0, 1, &events, 7, "Again"), 1);
    const int second = listener.Accept();
    ASSERT_GE(second, 0);
    EXPECT_TRUE(ReadExactly(peer, 1, 1000).empty());  // the first connection ended
    const std::vector<uint8_t> hello = ReadExactly(second, 36);
    ASSERT_EQ(hello.size(), 36u);
    // Offset 28 is the 20-byte header plus two 4-byte fields, where the socket number starts. It
    // must be the new socket's number.
    EXPECT_EQ(LE64(hello.data() + 28), client.GetSocketFd());
    ::close(second);
}

TEST(CSocketClientTest, CloseEndsASlowConnect) {
    // A full accept queue leaves the connect pending for the whole 5000 ms limit.
    LoopbackListener full(0);
    // Takes the only place in the queue and is never accepted, so the client's attempt gets no
    // answer.
    const int queued = ConnectLoopback(full.Port());
    ASSERT_GE(queued, 0);
    CTCPSocketClient client;
    // Starts at neither result value, so the 0 checked below must have come from Create.
    int created = -1;
    const auto start = std::chrono::steady_clock::now();
    std::thread creator([&] { created = client.Create("127.0.0.1", full.Port(), 0, 1, nullptr, 0, "Slow"); });
    // Gives the other thread time to get into the connect, so that Close interrupts a wait already
    // under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    client.Close();
    creator.join();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(created, 0);
    EXPECT_LT(elapsed, std::chrono::milliseconds(4000));  // short of the 5000 ms connect limit
    EXPECT_EQ(client.IsConnect(), 0);
    ::close(queued);
}

TEST(CSocketClientTest, FailedCreateLeavesNoSocket) {
    CTCPSocketClient client;
    SocketTraceCapture trace;
    // Keeps the port number reserved with nobody listening, so the connect is refused and no other
    // process can take the port meanwhile.
    const HeldClosedPort closed;
    EXPECT_EQ(client.Create("127.0.0.1", closed.Port(), 0, 1, nullptr, 0, "None"), 0);
    EXPECT_EQ(client.Create("", 1, 0, 1, nullptr, 0, "Empty"), 0);
    EXPECT_EQ(client.Create(nullptr, 1, 0, 1, nullptr, 0, "Null"), 0);
    EXPECT_EQ(client.IsConnect(), 0);
    EXPECT_EQ(client.GetSocketFd(), kInvalidSocket);
    EXPECT_TRUE(trace.Has("AsyncConnect 127.0.0.1 failed, errno=")) << trace.All();
    client.Close();
}

TEST(CSocketClientTest, ReceiveThreadThatFailsToStartFailsCreate) {
    class ThreadFailingClient : public CTCPSocketClient {
    public:
        // Overrides the step after the connect, so Create fails with a socket already open and has
        // to undo it.
        int StartReceiveThread(const char*) override { return 0; }
    } client;
    LoopbackListener listener;
    SocketTraceCapture trace;
    EXPECT_EQ(client.Create("127.0.0.1", listener.Port(), 0, 1, nullptr, 0, "Fail"), 0);
    EXPECT_TRUE(trace.Has("CSocketClient::Create: thread TCPRecv_Fail failed to start\r\n")) << trace.All();
    EXPECT_EQ(client.IsConnect(), 0);
    EXPECT_EQ(client.GetSocketFd(), kInvalidSocket);
    // The connection it made is closed again: the peer reads its end.
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    const timeval limit{5, 0};  // a hang shows as -1, not as a stuck test
    ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    char byte = 0;
    // 0 is an orderly end of the stream. As it is the first thing read, it also shows that no
    // handshake was sent.
    EXPECT_EQ(::recv(peer, &byte, 1, 0), 0);
    ::close(peer);
}

}  // namespace
