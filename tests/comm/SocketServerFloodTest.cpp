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

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "NetFileTestKit.h"
#include "SocketTestPeer.h"
#include "common/base/DbgOutput.h"
#include "common/comm/CSocketFileServer.h"

namespace {

constexpr rlim_t kChildDescriptorLimit = 64;
constexpr size_t kPath = 260;

// This test program again, running only the served side below; it ends when its standard input
// closes, and is killed by its pid when it does not. It says on descriptor 3 whether its server
// listens: a port found free by the parent may be taken by then, and a probe by connecting would
// then reach whoever took it.
class ChildServer {
public:
    ChildServer(const std::string& root, const std::string& logPath) {
        char self[4096] = {};
        if (::readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) return;
        // Everything the child needs is made before the fork: it only calls the system after it.
        std::vector<std::string> env = {"ZOLT_FLOOD_CHILD_ROOT=" + root};
        for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char filter[] = "--gtest_filter=FloodedChild.DISABLED_Serve";
        char disabled[] = "--gtest_also_run_disabled_tests";
        char* argv[] = {self, disabled, filter, nullptr};
        int input[2];
        int report[2];
        if (::pipe2(input, O_CLOEXEC) != 0) return;
        if (::pipe2(report, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            return;
        }
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        mPid = ::fork();
        if (mPid == 0) {
            ::dup2(input[0], 0);
            ::dup2(log, 1);
            ::dup2(log, 2);
            ::dup2(report[1], 3);
            // The parent's descriptors would count against the child's low limit.
            ::close_range(4, ~0u, 0);
            ::execve(self, argv, envp.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(report[1]);
        if (log >= 0) ::close(log);
        if (mPid < 0) {
            ::close(input[1]);
            ::close(report[0]);
            return;
        }
        mInput = input[1];
        mReport = report[0];
    }
    ~ChildServer() {
        if (mInput >= 0) ::close(mInput);
        if (mReport >= 0) ::close(mReport);
        if (mPid <= 0) return;
        for (int i = 0; i < 1000; ++i) {
            if (::waitpid(mPid, &mStatus, WNOHANG) == mPid) return;
            ::usleep(10000);
        }
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, &mStatus, 0);
    }
    bool Started() const { return mPid > 0; }

    // The port the child's server listens on (one the system picked), 0 when it said nothing in
    // time (or ended first, or could not listen).
    uint16_t Listening(int timeoutMs) {
        pollfd p{mReport, POLLIN, 0};
        char word[3] = {};
        if (mReport < 0 || ::poll(&p, 1, timeoutMs) <= 0 || ::read(mReport, word, 3) != 3 || word[0] != 'L') return 0;
        return static_cast<uint16_t>(static_cast<unsigned char>(word[1]) | static_cast<unsigned char>(word[2]) << 8);
    }

private:
    pid_t mPid = -1;
    int mInput = -1;
    int mReport = -1;
    int mStatus = 0;
};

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
        WriteText(root + "/f", "f");
        child = std::make_unique<ChildServer>(root, dir / "child.log");
        ASSERT_TRUE(child->Started());
        port = child->Listening(20000);
        ASSERT_NE(port, 0) << ReadText(dir / "child.log");
    }
    void TearDown() override {
        child.reset();
        // What the server traced, to tell a stalled server from a slow one.
        if (HasFailure()) std::cout << "served side's output:\n" << ReadText(dir / "child.log");
    }

    TempFolder dir;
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
    const char* root = std::getenv("ZOLT_FLOOD_CHILD_ROOT");
    if (root == nullptr) GTEST_SKIP() << "run by the flood tests";
    // The server's trace goes to the log the parent shows on a failure, line by line in case the
    // parent has to kill the child.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    DbgOutputSetDisplayType(1);
    CSocketFileServer server;
    ASSERT_EQ(server.SetServedRoot(root), 1);
    // Port 0: the system picks one that nobody can take before the server binds it.
    const bool listening = server.Create(0, "Flooded") == 1;
    const uint16_t served = listening ? ListeningPort(server.GetServerFd()) : 0;
    if (listening) {
        // The sanitizer's dynamic-type check probes memory through a pipe the first time it
        // meets an object's type, and a process out of descriptors cannot make one: it would
        // report a sound object as a fault and end the server. One client served in full
        // before the limit lets it meet every type the floods reach.
        {
            RawFilePeer warm(served);
            EXPECT_TRUE(warm.Ask(NetMessage(1, 19, 0).Text(".", kPath).Get()).arrived);
            EXPECT_TRUE(warm.Ask(Open(2, "f")).arrived);
            EXPECT_TRUE(warm.Ask(Open(3, "missing")).arrived);
        }
        EXPECT_TRUE(WaitFor([&] { return server.GetClientCount() == 0; }, 20000));
        const rlimit limit{kChildDescriptorLimit, kChildDescriptorLimit};
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    const char word[3] = {listening ? 'L' : 'F', static_cast<char>(served & 0xFF), static_cast<char>(served >> 8)};
    ASSERT_EQ(::write(3, word, 3), 3);
    ::close(3);
    ASSERT_TRUE(listening);
    char byte;
    while (::read(0, &byte, 1) > 0) {
    }
    server.Close();
}

}  // namespace
