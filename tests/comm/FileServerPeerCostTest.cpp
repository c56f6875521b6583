// What one peer can cost the others of a socket file server, or a client's own caller: python
// peers on 127.0.0.x that close with requests queued, never read, trickle a packet, crowd the
// client table, or a server that never answers; clients behind a slow link (a throttling python
// proxy); and a FIFO in the served folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "NetFileTestKit.h"
#include "SocketTestPeer.h"
#include "common/comm/CSocketFileClient.h"
#include "common/comm/CSocketFileServer.h"
#include "common/comm/SocketFileCopy.h"
#include "common/comm/socket_partial_budget_internal.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/PeerRun.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TestPaths.h"

namespace {

std::string PeerScript() { return zolt_test::TestSourceDir() + "/net_server_peer.py"; }

void WriteBytes(const std::string& path, size_t size, char fill) {
    std::ofstream(path, std::ios::binary) << std::string(size, fill);
}

// Bytes that differ from their neighbours, so that a piece out of place shows.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A slow link in front of the server: a python proxy on 127.0.0.1 that passes each direction at
// a steady rate (bytes a second, 0 for unthrottled). Held, it stops passing the server's bytes
// once 1 MiB went through, until Go.
class SlowLink {
    static constexpr int kHeldAfter = 1 << 20;

public:
    SlowLink(uint16_t target, int upRate, int downRate, bool held = false)
        : mOutput("slow_link"),
          mPeer(zolt_test::TestSourceDir() + "/net_throttle_proxy.py",
                zolt_test::PeerArgs(target, "--up", upRate, "--down", downRate, "--hold-down", held ? kHeldAfter : 0,
                                    "--seconds", 300),
                mOutput.Path()) {
        WaitFor([&] { return mOutput.Read().find('\n') != std::string::npos; }, 20000);
        const std::string output = mOutput.Read();
        mPort = output.empty() ? 0 : static_cast<uint16_t>(std::stoi(output));
    }
    ~SlowLink() { mPeer.Kill(); }
    uint16_t Port() const { return mPort; }
    // Whether the server's bytes were stopped after the first MiB.
    bool Holding() const { return mOutput.Read().find("down ") != std::string::npos; }
    void Go() { mPeer.SendLine("go"); }

private:
    zolt_test::PeerFile mOutput;
    zolt_test::PythonPeer mPeer;
    uint16_t mPort = 0;
};

// Larger than what the kernel takes off the server at once (about 4 MiB on loopback), so that
// the server must wait for the reader.
constexpr uint32_t kSlowReply = 12u << 20;

// A file server confined to a folder two levels below a scratch folder; nothing beside that
// folder may change.
class ServedFolder : public testing::Test {
protected:
    void SetUp() override {
        root = dir / "near/root";
        std::filesystem::create_directories(root);
        WriteBytes(root + "/small.bin", 1000, 's');
        // Sparse: a read of its 64 MiB costs the server time but takes no disk.
        WriteBytes(root + "/huge.bin", 0, 'h');
        std::filesystem::resize_file(root + "/huge.bin", 64u << 20);
        before = zolt_test::FolderSnapshot(dir.path(), root);
        ASSERT_EQ(server.SetServedRoot(root.c_str()), 1);
        ASSERT_EQ(server.Create(0, "PeerCost"), 1);
        port = ListeningPort(server.GetServerFd());
    }
    void TearDown() override {
        server.Close();
        EXPECT_EQ(zolt_test::FolderSnapshot(dir.path(), root), before);
    }
    // A client of 127.0.0.1 that opens a small file and reads it whole: what every other client
    // must still get.
    bool SmallReadWorks() {
        CSocketFileClient client;
        if (client.Create("127.0.0.1", port, "Other") != 1 || client.OpenFile("small.bin", "rb") != 1) return false;
        char buffer[1000];
        return client.ReadFile(0, buffer, sizeof(buffer), 5000) == sizeof(buffer);
    }

    TempFolder dir;
    std::string root;
    std::string before;
    SocketTraceCapture trace;
    CSocketFileServer server;
    uint16_t port = 0;
};

// A client that sent 40 reads of 64 MiB and left: the server answers what it already began, then
// drops the rest, and another client is served meanwhile instead of after all of them.
TEST_F(ServedFolder, AClosedClientsQueuedReadsAreDroppedAndOthersServedMeanwhile) {
    const zolt_test::PeerResult peer = zolt_test::RunPeer({PeerScript(), zolt_test::PeerArgs("queue-close", port, "huge.bin", 40)});
    ASSERT_TRUE(zolt_test::PeerOk(peer));
    ASSERT_EQ(peer.out, "closed True\n");
    EXPECT_TRUE(SmallReadWorks());
    EXPECT_TRUE(WaitFor([&] { return server.GetClientCount() == 0; }, 30000));
    // Each read that was still done had a reply nobody took.
    EXPECT_LE(trace.Count("send data failed"), 2) << trace.All();
}

// A client that asks for ten 64 MiB reads and never reads a byte: once its first reply has made
// no progress for the send stall bound (lowered here), it is dropped with the nine others it
// queued, which were never carried out meanwhile.
TEST_F(ServedFolder, AClientThatNeverReadsIsDroppedWithItsQueueAtTheFirstFailedSend) {
    const SendStallBound bound(2000);
    zolt_test::PythonPeer peer(PeerScript(), zolt_test::PeerArgs("never-read", port, "huge.bin", 10, 20));
    ASSERT_EQ(peer.FirstLine(), "sent True");
    EXPECT_TRUE(WaitFor([&] { return trace.Has("send data failed"); }, 20000));
    EXPECT_TRUE(WaitFor([&] { return server.GetClientCount() == 0; }, 20000));
    EXPECT_TRUE(SmallReadWorks());
    EXPECT_EQ(trace.Count("send data failed"), 1) << trace.All();
    peer.Kill();
}

// A client behind a link that passes 1.2 MB/s asks for 12 MiB in one read. The reply leaves in
// about 7 s (the 4 MiB or so that the kernel takes at once aside): longer than a bound on the
// whole send would give it, but it keeps moving, so it arrives whole.
TEST_F(ServedFolder, AClientThatReadsSlowlyGetsItsWholeReply) {
    const std::string content = Pattern(kSlowReply);
    std::ofstream(root + "/big.bin", std::ios::binary) << content;
    SlowLink link(port, 0, 1200000);
    ASSERT_NE(link.Port(), 0);
    CSocketFileClient client;
    ASSERT_EQ(client.Create("127.0.0.1", link.Port(), "SlowReader"), 1);
    ASSERT_EQ(client.OpenFile("big.bin", "rb"), 1);
    std::string got(kSlowReply, '\0');
    EXPECT_EQ(client.ReadFile(0, &got[0], kSlowReply, 120000), kSlowReply);
    EXPECT_TRUE(got == content);
    EXPECT_FALSE(trace.Has("send data failed")) << trace.All();
}

// The same reply, held by the link after its first MiB (the server's send can make no progress):
// another client is served meanwhile, while the slow one is still connected, and the slow one
// then gets its reply whole.
TEST_F(ServedFolder, AClientThatReadsSlowlyHoldsNoOtherClient) {
    const std::string content = Pattern(kSlowReply);
    std::ofstream(root + "/big.bin", std::ios::binary) << content;
    SlowLink link(port, 0, 4000000, true);
    ASSERT_NE(link.Port(), 0);
    CSocketFileClient slow;
    ASSERT_EQ(slow.Create("127.0.0.1", link.Port(), "SlowReader"), 1);
    ASSERT_EQ(slow.OpenFile("big.bin", "rb"), 1);
    std::string got(kSlowReply, '\0');
    auto download = std::async(std::launch::async, [&] { return slow.ReadFile(0, &got[0], kSlowReply, 120000); });
    ASSERT_TRUE(WaitFor([&] { return link.Holding(); }, 60000));
    EXPECT_TRUE(SmallReadWorks());
    // Served before anything happened to the slow client: it was neither waited for nor dropped.
    EXPECT_FALSE(trace.Has("send data failed")) << trace.All();
    EXPECT_EQ(server.GetClientCount(), 1);
    link.Go();
    EXPECT_EQ(download.get(), kSlowReply);
    EXPECT_TRUE(got == content);
}

// An upload through a link that passes 10 KB/s, in one block (a packet large enough to hold part
// of the server's budget for packets still arriving) that takes longer than the stall bound plus
// a second: with the bound lowered to 2 s, 70 000 bytes (7 s); with the real 30 s, 320 000 bytes
// (32 s, where the uploads were dropped at 30.3 s). It never stopped coming, so it
// arrives whole.
TEST_F(ServedFolder, AnUploadThatKeepsComingSlowlyIsNotDropped) {
    const struct {
        uint32_t stallMs;
        size_t bytes;
    } cases[] = {{2000, 70000}, {kSocketPartialStallMs, 320000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stallMs);
        const PartialStallBound bound(c.stallMs);
        const std::string content = Pattern(c.bytes);
        std::ofstream(root + "/up.bin", std::ios::binary) << content;
        SlowLink link(port, 10000, 0);
        ASSERT_NE(link.Port(), 0);
        CSocketFileClient client;
        ASSERT_EQ(client.Create("127.0.0.1", link.Port(), "SlowUploader"), 1);
        EXPECT_EQ(SocketFileCopyToServer(&client, (root + "/up.bin").c_str(), "copied.bin", 0, nullptr, 0), 1);
        EXPECT_TRUE(ReadBytes(root + "/copied.bin") == content);
        std::filesystem::remove(root + "/copied.bin");
    }
    EXPECT_FALSE(trace.Has("client dropped")) << trace.All();
}

// Two peers of other addresses announce 256 MiB each (once the whole budget for packets still
// arriving) and send a byte a second: they hold only what they sent, so they are kept (the stall
// bound, lowered here, never passes) and uploads from 127.0.0.1 go through at the first try.
TEST_F(ServedFolder, TricklingPeersOfOtherAddressesAreKeptAndUploadsGoThrough) {
    const PartialStallBound bound(3000);
    auto trickle = [&](const char* ip) {
        return std::async(std::launch::async, [this, ip] {
            return zolt_test::RunPeer({PeerScript(), zolt_test::PeerArgs("trickle", port, ip, 8)});
        });
    };
    auto second = trickle("127.0.0.2");
    auto third = trickle("127.0.0.3");
    const std::string local = root + "/up.bin";
    WriteBytes(local, 2 * 524288 + 5, 'u');
    // Both have announced their packets before the upload.
    ASSERT_TRUE(WaitFor([&] { return server.GetClientCount() == 2; }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    CSocketFileClient client;
    ASSERT_EQ(client.Create("127.0.0.1", port, "Uploader"), 1);
    EXPECT_EQ(SocketFileCopyToServer(&client, local.c_str(), "up0.bin", 0, nullptr, 0), 1);
    EXPECT_EQ(std::filesystem::file_size(root + "/up0.bin"), 2u * 524288 + 5);
    for (auto* peer : {&second, &third}) {
        const zolt_test::PeerResult result = peer->get();
        EXPECT_TRUE(zolt_test::PeerOk(result));
        EXPECT_EQ(result.out, "held\n");
    }
    EXPECT_FALSE(trace.Has("client dropped")) << trace.All();
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        const std::string name = entry.path().filename();
        if (name.rfind("FileCopy_", 0) == 0) std::filesystem::remove(entry.path());
    }
}

// 256 idle connections from 127.0.0.2: it gets its share of the client table, and a client of
// 127.0.0.1 is still served.
TEST_F(ServedFolder, OneAddressCannotTakeEveryClientSlot) {
    zolt_test::PythonPeer crowd(PeerScript(), zolt_test::PeerArgs("crowd", port, "127.0.0.2", kMaxSocketServerClients, 30));
    ASSERT_EQ(crowd.FirstLine(), "kept " + std::to_string(kMaxSocketServerClientsPerAddress));
    EXPECT_TRUE(SmallReadWorks());
    EXPECT_TRUE(trace.Has("clients from 127.0.0.2 already")) << trace.All();
    crowd.Kill();
}

// A FIFO in the served folder, asked for by open (to read and to write) and by digest: each gets
// its neutral reply at once, the next client is served, and Close does not wait for a writer.
TEST_F(ServedFolder, AFifoIsNeverOpenedAndHoldsNobody) {
    const std::string fifo = root + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    before = zolt_test::FolderSnapshot(dir.path(), root);
    CSocketFileClient client;
    ASSERT_EQ(client.Create("127.0.0.1", port, "Fifo"), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.OpenFile("fifo", "rb"), 0);
    EXPECT_EQ(client.OpenFile("fifo", "wb"), 0);
    unsigned char md5[16] = {1};
    EXPECT_EQ(client.GetFileMD5("fifo", md5), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(md5), 16), std::string(16, '\0'));
    // Each answer came at once, not at the client's 5 s bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_TRUE(SmallReadWorks());
    // A server that did open it waits for a writer: one comes, so that the test ends either way.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (reader >= 0) ::close(reader);
}

// Close from another thread while a request waits for a reply that never comes: the request
// returns failure at once, whatever its own time bound (none for a read or copy with 0, 60 s
// for a digest).
TEST(FileClientClose, WakesEveryWaitingRequestWithFailure) {
    zolt_test::PythonPeer silent(PeerScript(), zolt_test::PeerArgs("silent-server", 60));
    const uint16_t port = static_cast<uint16_t>(std::stoi(silent.FirstLine()));
    TempFolder dir;
    const std::string local = dir / "near/local";
    std::filesystem::create_directories(local);
    const std::string before = zolt_test::FolderSnapshot(dir.path(), local);
    const struct {
        const char* name;
        std::function<int(CSocketFileClient*)> operation;
    } cases[] = {
        {"read without limit",
         [](CSocketFileClient* c) {
             char buffer[100];
             return c->OpenFile("remote.bin", "rb") == 1 ? static_cast<int>(c->ReadFile(0, buffer, 100, 0)) : -1;
         }},
        {"copy without limit",
         [&](CSocketFileClient* c) {
             return SocketFileCopyFromServer(c, "remote.bin", (local + "/copy.bin").c_str(), 0, nullptr, 0);
         }},
        {"digest", [](CSocketFileClient* c) {
             unsigned char md5[16];
             return c->GetFileMD5("remote.bin", md5);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Left to a detached thread: a request that Close does not release would hold the test.
        auto client = std::make_shared<CSocketFileClient>();
        ASSERT_EQ(client->Create("127.0.0.1", port, "Closed"), 1);
        auto result = std::make_shared<std::promise<int>>();
        std::future<int> done = result->get_future();
        std::thread([client, result, operation = c.operation] { result->set_value(operation(client.get())); }).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "returned before Close";
        client->Close();
        ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "still waiting after Close";
        EXPECT_EQ(done.get(), 0);
    }
    EXPECT_TRUE(std::filesystem::is_empty(local));
    EXPECT_EQ(zolt_test::FolderSnapshot(dir.path(), local), before);
    silent.Kill();
}

}  // namespace
