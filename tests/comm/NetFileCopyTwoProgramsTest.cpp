// Two programs copy two different files into one folder at the same moment, through the
// library as any program does: each destination must hold its own source's bytes, both copies
// must succeed, and no temporary file may stay.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "NetFileTestKit.h"
#include "common/comm/CSocketFileServer.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/PeerRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPaths.h"

namespace {

// The sizes differ, so swapped files show up by length as well as by content.
constexpr size_t kFirstSize = 20 * 1000 * 1000;
constexpr size_t kSecondSize = 30 * 1000 * 1000 + 17;

// The same size and seed always give the same bytes, and unsigned overflow simply wraps. Each file
// gets its own seed, so bytes from the other program's file would be noticed.
std::string TwoProgramBytes(size_t size, uint32_t seed) {
    std::string data(size, '\0');
    uint32_t x = seed * 2654435761u + 7;
    for (char& c : data) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return data;
}

// The port a server bound at port 0 listens on.
uint16_t ListeningPortOf(uint64_t fd) {
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    // The kernel fills in the address actually bound. A return of 0 means failure, which the
    // fixture checks for.
    if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    return ntohs(address.sin_port);
}

bool WaitForPath(const std::string& path, std::future<zolt_test::PeerResult>* program) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        // The wait on the future below doubles as the 2 ms pause between polls.
        if (PathExists(path)) return true;
        // A program that ended before it was ready will never be.
        if (program->wait_for(std::chrono::milliseconds(2)) == std::future_status::ready) return false;
    }
    return false;
}

// Keeps all working files under "box", so everything else in the scratch folder can be compared
// before and after a test.
class TwoProgramCopy : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "box/remote");
        std::filesystem::create_directories(dir / "box/local");
        // Taken after the folders are made, because TearDown expects exactly this state outside
        // "box".
        before = zolt_test::FolderSnapshot(dir.path(), dir / "box");
    }
    void TearDown() override { EXPECT_EQ(zolt_test::FolderSnapshot(dir.path(), dir / "box"), before); }

    // Starts two copy programs with their words, lets both go once both are ready and returns
    // what each printed; the test fails with a program's standard error when it did not succeed.
    void RunTogether(const std::vector<std::string>& first, const std::vector<std::string>& second) {
        const std::string go = dir / "box/go";
        std::future<zolt_test::PeerResult> runs[2];
        const std::vector<std::string>* words[2] = {&first, &second};
        for (int i = 0; i < 2; ++i) {
            zolt_test::PeerRun run(zolt_test::TestPath("ZOLT_NET_COPY"));
            run.interpreter.clear();
            run.timeoutMs = 180000;
            // The mode word comes first, then this program's ready file and the shared go file,
            // then the remaining words. An upload becomes: up, box/ready0, box/go, port, source,
            // destination.
            run.args = {(*words[i])[0], dir / ("box/ready" + std::to_string(i)), go};
            run.args.insert(run.args.end(), words[i]->begin() + 1, words[i]->end());
            // The async policy starts both programs at once. A deferred run would not begin until
            // get(), and the ready files would never appear.
            runs[i] = std::async(std::launch::async, zolt_test::RunPeer, run);
        }
        const bool ready = WaitForPath(dir / "box/ready0", &runs[0]) && WaitForPath(dir / "box/ready1", &runs[1]);
        // Written even when a program did not get ready, so that the other one is not left waiting
        // for the signal and get() below can return.
        WriteText(go, "");
        for (auto& run : runs) {
            const zolt_test::PeerResult result = run.get();
            // Non-fatal checks, so the second program's result is collected and reported even when
            // the first one failed.
            EXPECT_TRUE(zolt_test::PeerOk(result));
            EXPECT_EQ(result.out, "result 1\n") << result.command;
        }
        EXPECT_TRUE(ready);
    }

    // Whole-file comparisons without printing megabytes.
    void ExpectHolds(const std::string& path, const std::string& bytes) {
        const std::string held = ReadText(path);
        EXPECT_EQ(held.size(), bytes.size()) << path;
        EXPECT_TRUE(held == bytes) << path << " holds other bytes";
    }

    void ExpectNoTemporaryFile() {
        // Comparing with an empty list prints the names of any files left behind.
        EXPECT_EQ(NamesStartingWith(dir.path(), "FileCopy_"), std::vector<std::string>{});
    }

    TempFolder dir;
    std::string before;
};

class TwoProgramSocketCopy : public TwoProgramCopy {
protected:
    void SetUp() override {
        TwoProgramCopy::SetUp();
        // Port 0 lets the system pick a free port, which is read back from the socket and handed
        // to the programs as text.
        ASSERT_EQ(server.Create(0, "TwoProgramServer"), 1);
        port = std::to_string(ListeningPortOf(server.GetServerFd()));
        ASSERT_NE(port, "0");
    }
    void TearDown() override {
        // The server stops before the base class takes its closing snapshot, so it can no longer
        // change files during the comparison.
        server.Close();
        TwoProgramCopy::TearDown();
    }

    CSocketFileServer server;
    std::string port;
};

TEST_F(TwoProgramSocketCopy, UploadsIntoOneRemoteFolderKeepTheirOwnBytes) {
    const std::string first = TwoProgramBytes(kFirstSize, 1);
    const std::string second = TwoProgramBytes(kSecondSize, 2);
    WriteText(dir / "box/local/first.bin", first);
    WriteText(dir / "box/local/second.bin", second);
    // The server runs in this process, so the "remote" paths are also in the scratch folder and
    // can be read directly afterwards.
    RunTogether({"up", port, dir / "box/local/first.bin", dir / "box/remote/first.bin"},
                {"up", port, dir / "box/local/second.bin", dir / "box/remote/second.bin"});
    ExpectHolds(dir / "box/remote/first.bin", first);
    ExpectHolds(dir / "box/remote/second.bin", second);
    ExpectNoTemporaryFile();
}

TEST_F(TwoProgramSocketCopy, DownloadsIntoOneLocalFolderKeepTheirOwnBytes) {
    const std::string first = TwoProgramBytes(kFirstSize, 3);
    const std::string second = TwoProgramBytes(kSecondSize, 4);
    WriteText(dir / "box/remote/first.bin", first);
    WriteText(dir / "box/remote/second.bin", second);
    // The source comes first here too, so for a download the remote path precedes the local one.
    RunTogether({"down", port, dir / "box/remote/first.bin", dir / "box/local/first.bin"},
                {"down", port, dir / "box/remote/second.bin", dir / "box/local/second.bin"});
    ExpectHolds(dir / "box/local/first.bin", first);
    ExpectHolds(dir / "box/local/second.bin", second);
    ExpectNoTemporaryFile();
}

TEST_F(TwoProgramCopy, HttpCopiesIntoOneLocalFolderKeepTheirOwnBytes) {
    // This fixture does not prepare HTTP in its set-up, so the test does it before starting the
    // server.
    PrepareHttpEnvironment();
    HttpTestServer http;
    ASSERT_TRUE(http.Running());
    RunTogether({"http", http.Url("/file/" + std::to_string(kFirstSize)), dir / "box/local/first.bin"},
                {"http", http.Url("/file/" + std::to_string(kSecondSize)), dir / "box/local/second.bin"});
    // Both bodies follow one pattern from offset 0, so here the size check is what tells the two
    // files apart.
    ExpectHolds(dir / "box/local/first.bin", HttpPattern(0, kFirstSize));
    ExpectHolds(dir / "box/local/second.bin", HttpPattern(0, kSecondSize));
    ExpectNoTemporaryFile();
}

}  // namespace
