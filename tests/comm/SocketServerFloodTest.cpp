// Floods against a file server in a child process whose descriptor limit is low: the server runs
// out of descriptors, and must still serve a new client once the flood is gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "NetFileTestKit.h"
#include "SocketTestPeer.h"
#include "common/comm/CSocketFileServer.h"

namespace {

constexpr rlim_t kChildDescriptorLimit = 64;
constexpr size_t kPath = 260;

// This test program again, running only the served side below; it ends when its standard input
// closes, and is killed by its pid when it does not.
class ChildServer {
public:
    ChildServer(uint16_t port, const std::string& root) {
        char self[4096] = {};
        if (::readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) return;
        // Everything the child needs is made before the fork: it only calls the system after it.
        std::vector<std::string> env = {"ZOLT_FLOOD_CHILD_PORT=" + std::to_string(port),
                                        "ZOLT_FLOOD_CHILD_ROOT=" + root};
        for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char filter[] = "--gtest_filter=FloodedChild.DISABLED_Serve";
        char disabled[] = "--gtest_also_run_disabled_tests";
        char* argv[] = {self, disabled, filter, nullptr};
        int input[2];
        if (::pipe2(input, O_CLOEXEC) != 0) return;
        mPid = ::fork();
        if (mPid == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(input[0], 0);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            // The parent's descriptors would count against the child's low limit.
            ::close_range(3, ~0u, 0);
            ::execve(self, argv, envp.data());
            ::_exit(127);
        }
        ::close(input[0]);
        if (mPid < 0) {
            ::close(input[1]);
            return;
        }
        mInput = input[1];
    }
    ~ChildServer() {
        if (mInput >= 0) ::close(mInput);
        if (mPid <= 0) return;
        for (int i = 0; i < 1000; ++i) {
            if (::waitpid(mPid, &mStatus, WNOHANG) == mPid) return;
            ::usleep(10000);
        }
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, &mStatus, 0);
    }
    bool Started() const { return mPid > 0; }

private:
    pid_t mPid = -1;
    int mInput = -1;
    int mStatus = 0;
};

// Connected once the child listens; false after the time.
bool WaitListening(uint16_t port) {
    return WaitFor(
        [&] {
            const int fd = ConnectLoopback(port);
            if (fd < 0) return false;
            ::close(fd);
            return true;
        },
        20000);
}

// A connection started without waiting for the server to take it.
int StartConnect(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    return fd;
}

std::string Open(uint32_t sequence, const std::string& path) {
    return NetMessage(sequence, 3, 0).Text(path, kPath).Text("rb", 16).Get();
}

// A client that asks for the folder list of the served folder and gets it.
bool NewClientIsServed(uint16_t port, int timeoutMs) {
    RawFilePeer late(port);
    const NetReply reply = late.Ask(NetMessage(900, 19, 0).Text(".", kPath).Get(), timeoutMs);
    return reply.arrived && reply.Type() == 20u && reply.bytes.substr(28) == "subf";
}

class FloodTest : public testing::Test {
protected:
    void SetUp() override {
        root = dir / "near/root";
        std::filesystem::create_directories(root + "/sub");
        WriteTextFile(root + "/f", "f");
        port = ClosedLoopbackPort();
        child = std::make_unique<ChildServer>(port, root);
        ASSERT_TRUE(child->Started());
        ASSERT_TRUE(WaitListening(port));
    }
    void TearDown() override { child.reset(); }

    ScratchFolder dir;
    std::string root;
    uint16_t port = 0;
    std::unique_ptr<ChildServer> child;
};

// More connections than the child has descriptors, held and then dropped. Each connection is
// waited for, so the flood goes on until the server no longer takes connections off its backlog.
TEST_F(FloodTest, ConnectionFloodBeyondTheDescriptorLimitLeavesTheServerAccepting) {
    std::vector<int> flood;
    rlim_t connected = 0;
    int missed = 0;  // in a row: the backlog is full, the server stopped taking connections
    for (rlim_t i = 0; i < 2 * kChildDescriptorLimit && missed < 3; ++i) {
        flood.push_back(StartConnect(port));
        pollfd p{flood.back(), POLLOUT, 0};
        const bool made = ::poll(&p, 1, 300) > 0;
        connected += made ? 1 : 0;
        missed = made ? 0 : missed + 1;
    }
    EXPECT_GT(connected, kChildDescriptorLimit);
    for (int fd : flood) ::close(fd);
    EXPECT_TRUE(NewClientIsServed(port, 10000));
}

// One client opens far more files than the child has descriptors: the per-client cap stops it
// early, so a new client is served while it still holds its files.
TEST_F(FloodTest, OpenFloodFromOneClientLeavesRoomForANewClient) {
    RawFilePeer flooder(port);
    int opened = 0;
    for (uint32_t i = 0; i < 2 * kChildDescriptorLimit; ++i) opened += flooder.Ask(Open(i, "f")).U64At(20) != 0;
    EXPECT_EQ(opened, kMaxSocketFileServerOpenFiles);
    EXPECT_TRUE(NewClientIsServed(port, 10000));
}

// Two clients holding their full share of files exhaust the child's descriptors: new clients
// wait, and are served as soon as one of the two leaves.
TEST_F(FloodTest, ClientsWaitingBehindAnOpenFloodAreServedOnceTheFloodLeaves) {
    auto first = std::make_unique<RawFilePeer>(port);
    RawFilePeer second(port);
    int failed = 0;
    for (uint32_t i = 0; i < kChildDescriptorLimit; ++i) {
        failed += first->Ask(Open(i, "f")).U64At(20) == 0;
        failed += second.Ask(Open(i, "f")).U64At(20) == 0;
    }
    ASSERT_GT(failed, static_cast<int>(kChildDescriptorLimit));
    // Two, since one descriptor may still come free from the connection that found the server.
    RawFilePeer late1(port);
    RawFilePeer late2(port);
    first.reset();
    for (RawFilePeer* late : {&late1, &late2}) {
        // A request served before the leaving client's files are closed finds no descriptor for
        // the listing: it is asked again until then. A client never accepted gets no reply.
        bool arrived = false;
        std::string names;
        WaitFor(
            [&] {
                const NetReply reply = late->Ask(NetMessage(900, 19, 0).Text(".", kPath).Get(), 10000);
                arrived = reply.arrived;
                names = arrived ? reply.bytes.substr(28) : std::string();
                return !arrived || names == "subf";
            },
            10000);
        EXPECT_TRUE(arrived);
        EXPECT_EQ(names, "subf");
    }
}

// The served side, run only by ChildServer.
TEST(FloodedChild, DISABLED_Serve) {
    const char* port = std::getenv("ZOLT_FLOOD_CHILD_PORT");
    const char* root = std::getenv("ZOLT_FLOOD_CHILD_ROOT");
    if (port == nullptr || root == nullptr) GTEST_SKIP() << "run by the flood tests";
    const rlimit limit{kChildDescriptorLimit, kChildDescriptorLimit};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    CSocketFileServer server;
    ASSERT_EQ(server.SetServedRoot(root), 1);
    ASSERT_EQ(server.Create(static_cast<uint16_t>(std::atoi(port)), "Flooded"), 1);
    char byte;
    while (::read(0, &byte, 1) > 0) {
    }
    server.Close();
}

}  // namespace
