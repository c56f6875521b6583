/*
 * Runs file and folder copies between a CSocketFileClient and a file server over loopback, and
 * compares both sides on disk. Most tests share a fixture with a real server whose "remote" folder
 * lies beside the "local" one; CopyEvents records the listener calls, and a trace capture shows
 * the reasons for failures and skips. Other tests put a scripted server or a python peer on the
 * other end, to send contradictory sizes, hostile names or folder trees without end. Across these
 * cases a copy must deliver the exact bytes or fail cleanly, leave no temporary file and write
 * nothing beside its destination.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "NetFileTestKit.h"
#include "SocketTestPeer.h"
#include "common/comm/CSocketFileServer.h"
#include "common/comm/SocketFileCopy.h"
#include "common/comm/SocketPacket.h"
#include "common/comm/socket_folder_copy_internal.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TestPaths.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A linear congruential generator fills the data, so the same size and seed give the same bytes on
// each run. The top byte of x is used because the low bits of such a generator repeat after short
// periods. The arithmetic is unsigned and wraps by design.
std::string Pattern(size_t size, unsigned seed) {
    std::string data(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : data) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return data;
}

// Records every listener call in order; may set a speed limit after a given progress call.
class CopyEvents : public INetFolderCopyProgressListener {
public:
    void OnNetFileCopyProgress(uint64_t userData, uint64_t done, uint64_t total, double,
                               uint64_t* limit) override {
        std::lock_guard<std::mutex> lock(mutex);
        // The limit comes in as 0 on each call, so a limit set in an earlier call is not handed
        // back here.
        EXPECT_EQ(*limit, 0u);
        lastUserData = userData;
        progress.push_back({done, total});
        calls.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
        blockTimes.push_back(Clock::now());
        // The call is already counted in progress at this point, so limitFromCall 1 means from the
        // first call on. With speedLimit left at 0 this writes back the 0 that came in.
        if (static_cast<int>(progress.size()) >= limitFromCall) *limit = speedLimit;
    }
    void OnNetFolderCopyFolder(uint64_t, const char* folder) override {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::string("folder ") + folder);
    }
    void OnNetFolderCopyFile(uint64_t, const char* remote, const char* local) override {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::string("file ") + remote + " " + local);
    }

    // Guards the records while a copy reports. The tests read the fields without it, but only
    // after the copy call has returned.
    std::mutex mutex;
    std::vector<std::pair<uint64_t, uint64_t>> progress;
    std::vector<std::string> calls;
    // The time of each progress call, from which the speed limit test measures the gap between two
    // blocks.
    std::vector<Clock::time_point> blockTimes;
    uint64_t lastUserData = 0;
    uint64_t speedLimit = 0;
    int limitFromCall = 1;
};

// Server and client run in one process and both sides of a copy lie in one temporary folder, so a
// test can prepare and compare the "remote" files directly on disk.
class SocketCopyTest : public testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system choose a free port, which is then read back from the listening
        // socket, so parallel runs do not collide.
        ASSERT_EQ(server.Create(0, "CopyServer"), 1);
        port = ListeningPort(server.GetServerFd());
        ASSERT_EQ(client.Create("127.0.0.1", port, "CopyClient"), 1);
        std::filesystem::create_directories(dir / "remote");
        std::filesystem::create_directories(dir / "local");
    }
    void TearDown() override {
        client.Close();
        // Copies write under a name starting with FileCopy_ before the final name exists. The
        // check runs after each test of the fixture, including those whose copy fails.
        EXPECT_TRUE(NamesStartingWith(dir.path(), "FileCopy_").empty());
    }
    // cmp exits with 0 only for identical content, and a missing file also counts as different.
    // The paths stand in single quotes, so they must not contain one.
    bool Same(const std::string& a, const std::string& b) {
        return RunShell("cmp -s '" + a + "' '" + b + "'") == 0;
    }

    // Declared first, so the capture is built before the server and the client and destroyed after
    // them. For the same reason the folder outlives both.
    SocketTraceCapture trace;
    TempFolder dir;
    CSocketFileServer server;
    CSocketFileClient client;
    uint16_t port = 0;
};

struct SizeCase {
    const char* name;
    size_t size;
    // The running byte count expected at each progress call, not the size of each block.
    std::vector<uint64_t> progress;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class SocketCopySizes : public SocketCopyTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(SocketCopySizes, BothWaysMatchByteForByte) {
    const SizeCase& c = GetParam();
    const std::string source = dir / "remote/source.bin";
    WriteText(source, Pattern(c.size, 7));
    CopyEvents down;
    EXPECT_EQ(
        SocketFileCopyFromServer(&client, source.c_str(), (dir / "local/copy.bin").c_str(), 0, &down, 42), 1);
    EXPECT_TRUE(Same(source, dir / "local/copy.bin"));
    std::vector<uint64_t> done;
    for (const auto& p : down.progress) {
        done.push_back(p.first);
        EXPECT_EQ(p.second, c.size);
    }
    // For 1200000 bytes there are two full blocks of 524288 and a rest of 151424, so the counts
    // are 524288, 1048576 and 1200000. An empty file makes no progress call at all, which is why
    // the user data is checked only when calls are expected.
    EXPECT_EQ(done, c.progress);
    if (!c.progress.empty()) {
        EXPECT_EQ(down.lastUserData, 42u);
    }

    // The upload starts from the downloaded copy, so back.bin equals the source only when both
    // directions kept each byte.
    CopyEvents up;
    EXPECT_EQ(SocketFileCopyToServer(&client, (dir / "local/copy.bin").c_str(),
                                     (dir / "remote/back.bin").c_str(), 0, &up, 7),
              1);
    EXPECT_TRUE(Same(source, dir / "remote/back.bin"));
    EXPECT_EQ(up.progress.size(), c.progress.size());
    EXPECT_TRUE(trace.Has("download file " + source + ", used "));
}

// Three mebibytes are exactly six blocks: the last call must report 3145728 and no seventh call
// for an empty block may follow.
INSTANTIATE_TEST_SUITE_P(Files, SocketCopySizes,
                         testing::Values(SizeCase{"Empty", 0, {}}, SizeCase{"OneByte", 1, {1}},
                                         SizeCase{"ThreeBlocks", 1200000, {524288, 1048576, 1200000}},
                                         SizeCase{"ThreeMebibytes",
                                                  3u << 20,
                                                  {524288, 1048576, 1572864, 2097152, 2621440, 3145728}}),
                         [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// A download onto a name that is taken returns 0 and leaves the old content. An upload onto a
// taken remote name also keeps the file but returns 1, as a later test shows.
TEST_F(SocketCopyTest, AnExistingLocalFileIsKeptAndTheCopyFails) {
    WriteText(dir / "remote/f", "new content");
    WriteText(dir / "local/f", "existing");
    EXPECT_EQ(SocketFileCopyFromServer(&client, (dir / "remote/f").c_str(), (dir / "local/f").c_str(), 0,
                                       nullptr, 0),
              0);
    EXPECT_EQ(ReadText(dir / "local/f"), "existing");
}

TEST_F(SocketCopyTest, FailuresLeaveNoTemporaryFile) {
    EXPECT_EQ(SocketFileCopyFromServer(&client, (dir / "remote/missing").c_str(), (dir / "local/m").c_str(),
                                       0, nullptr, 0),
              0);
    EXPECT_TRUE(trace.Has("NetFile(" + (dir / "remote/missing") + ") open failed\r\n"));
    EXPECT_FALSE(PathExists(dir / "local/m"));
    // The remote file is missing here too, yet the trace names the temporary file in the missing
    // local folder. So the local side is opened without waiting for a successful remote open.
    EXPECT_EQ(SocketFileCopyFromServer(&client, (dir / "remote/missing").c_str(),
                                       (dir / "nofolder/m").c_str(), 0, nullptr, 0),
              0);
    EXPECT_TRUE(trace.Has("local file(" + dir.path() + "/nofolder/FileCopy_"));
    EXPECT_EQ(SocketFileCopyToServer(&client, (dir / "local/missing").c_str(), (dir / "remote/m").c_str(), 0,
                                     nullptr, 0),
              0);
    // The local file now exists, so only the missing remote folder can make this upload fail.
    WriteText(dir / "local/f", "data");
    EXPECT_EQ(SocketFileCopyToServer(&client, (dir / "local/f").c_str(), (dir / "nofolder/m").c_str(), 0,
                                     nullptr, 0),
              0);
}

TEST_F(SocketCopyTest, ADestinationWithoutAFolderUsesTheCurrentFolder) {
    WriteText(dir / "remote/f", "here");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir((dir / "local").c_str()), 0);
    // The working folder belongs to the whole process. This check is an EXPECT and not an ASSERT,
    // because leaving the test here would skip the chdir back and strand later tests in a folder
    // that is about to be deleted.
    EXPECT_EQ(SocketFileCopyFromServer(&client, (dir / "remote/f").c_str(), "plain.bin", 0, nullptr, 0), 1);
    EXPECT_EQ(chdir(cwd), 0);
    EXPECT_EQ(ReadText(dir / "local/plain.bin"), "here");
}

TEST_F(SocketCopyTest, ASpeedLimitFromTheListenerSlowsTheFollowingBlocks) {
    WriteText(dir / "remote/two", Pattern(2 * 524288, 3));
    CopyEvents events;
    // The limit is set during the first progress call, so the first block goes at full speed and
    // the second one pays: 524288 bytes at 100000 bytes a second take 5.242 s, hence the 5242 ms
    // below.
    events.speedLimit = 100000;
    const auto start = Clock::now();
    EXPECT_EQ(SocketFileCopyFromServer(&client, (dir / "remote/two").c_str(), (dir / "local/two").c_str(), 0,
                                       &events, 0),
              1);
    ASSERT_EQ(events.blockTimes.size(), 2u);
    EXPECT_GE(
        std::chrono::duration_cast<std::chrono::milliseconds>(events.blockTimes[1] - events.blockTimes[0])
            .count(),
        5242);
    EXPECT_GE(MsSince(start), 5242);
}

// The first block passes at once, the second takes 524288 / 300000, about 1.75 s, and so ends
// after the limit of 1000 ms. The time is checked between blocks, so the second block is still
// reported and the third is never moved: two progress calls, a result of 0 and no file under the
// final name, in both directions.
TEST_F(SocketCopyTest, TheTimeLimitStopsAtTheNextBlockBoundary) {
    WriteText(dir / "remote/three", Pattern(3 * 524288, 4));
    WriteText(dir / "local/three", Pattern(3 * 524288, 4));
    CopyEvents events;
    events.speedLimit = 300000;  // about 1.7 s for each following block
    EXPECT_EQ(SocketFileCopyFromServer(&client, (dir / "remote/three").c_str(), (dir / "local/down").c_str(),
                                       1000, &events, 0),
              0);
    EXPECT_EQ(events.progress.size(), 2u);
    EXPECT_FALSE(PathExists(dir / "local/down"));
    CopyEvents upEvents;
    upEvents.speedLimit = 300000;
    EXPECT_EQ(SocketFileCopyToServer(&client, (dir / "local/three").c_str(), (dir / "remote/up").c_str(),
                                     1000, &upEvents, 0),
              0);
    EXPECT_EQ(upEvents.progress.size(), 2u);
    EXPECT_FALSE(PathExists(dir / "remote/up"));
}

// Each entry stands for one case: a nested folder, a file of two blocks (700000 bytes), a small
// one, an empty file and an empty folder. The download test lists its expected calls from these
// names and sizes, so a change here must be carried over there.
void MakeTree(const std::string& root) {
    std::filesystem::create_directories(root + "/a/deep");
    std::filesystem::create_directories(root + "/b");
    std::filesystem::create_directories(root + "/empty");
    WriteText(root + "/top.txt", "top");
    WriteText(root + "/a/one.bin", Pattern(700000, 1));
    WriteText(root + "/a/deep/two.bin", Pattern(10, 2));
    WriteText(root + "/b/three", "");
}

TEST_F(SocketCopyTest, TreesCopyBothWaysDepthFirstWithFoldersBeforeFiles) {
    MakeTree(dir / "remote/tree");
    std::filesystem::create_directories(dir / "local/tree");
    CopyEvents down;
    EXPECT_EQ(SocketFolderCopyFromServer(&client, (dir / "remote/tree").c_str(), (dir / "local/tree").c_str(), 0,
                                         &down, 0),
              1);
    EXPECT_EQ(RunShell("diff -r '" + (dir / "remote/tree") + "' '" + (dir / "local/tree") + "'"), 0);
    const std::string r = dir / "remote/tree";
    const std::string l = dir / "local/tree";
    // Within a folder the subfolders come first, each finished before the next, then the files. A
    // folder is reported before anything inside it, so a listener can rely on the parent being
    // known. The empty file /b/three has a file call but no progress call, and /empty has only its
    // folder call.
    std::vector<std::string> expected = {
        "folder " + l + "/a",
        "folder " + l + "/a/deep",
        "file " + r + "/a/deep/two.bin " + l + "/a/deep/two.bin",
        "progress 10/10",
        "file " + r + "/a/one.bin " + l + "/a/one.bin",
        "progress 524288/700000",
        "progress 700000/700000",
        "folder " + l + "/b",
        "file " + r + "/b/three " + l + "/b/three",
        "folder " + l + "/empty",
        "file " + r + "/top.txt " + l + "/top.txt",
        "progress 3/3",
    };
    EXPECT_EQ(down.calls, expected);

    std::filesystem::create_directories(dir / "remote/back");
    CopyEvents up;
    SocketFolderCopyToServer(&client, (dir / "local/tree").c_str(), (dir / "remote/back").c_str(), 0, &up, 0);
    EXPECT_EQ(RunShell("diff -r '" + (dir / "local/tree") + "' '" + (dir / "remote/back") + "'"), 0);
    ASSERT_GE(up.calls.size(), 2u);
    EXPECT_EQ(up.calls[0], "folder " + (dir / "remote/back/a"));
    EXPECT_EQ(up.calls[1], "folder " + (dir / "remote/back/a/deep"));
}

// The listener hears only of entries below the source, not of the source itself, so an empty
// folder leads to no call.
TEST_F(SocketCopyTest, AnEmptyRemoteFolderCreatesNothingAndCallsNobody) {
    std::filesystem::create_directories(dir / "remote/empty");
    CopyEvents events;
    SocketFolderCopyFromServer(&client, (dir / "remote/empty").c_str(), (dir / "local").c_str(), 0, &events,
                               0);
    EXPECT_TRUE(events.calls.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir / "local"));
}

TEST_F(SocketCopyTest, UploadsDoNotEnterLinkedFolders) {
    std::filesystem::create_directories(dir / "local/tree/real");
    WriteText(dir / "local/tree/real/f", "f");
    // The link points at the folder that holds it. An upload that followed it would find
    // tree/loop/loop and so on without end.
    std::filesystem::create_directory_symlink(dir / "local/tree", dir / "local/tree/loop");
    std::filesystem::create_directories(dir / "remote/up");
    SocketFolderCopyToServer(&client, (dir / "local/tree").c_str(), (dir / "remote/up").c_str(), 0, nullptr,
                             0);
    EXPECT_EQ(ReadText(dir / "remote/up/real/f"), "f");
    EXPECT_FALSE(PathExists(dir / "remote/up/loop"));
}

// Relative paths of everything below a folder, sorted (links not followed).
std::vector<std::string> TreeBelow(const std::string& folder) {
    std::vector<std::string> names;
    // With an error code a missing folder gives an empty list instead of an exception, so the
    // comparison in the test fails with a readable message.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        // Cuts off the folder and the slash after it, so the folder must be passed without a
        // trailing slash. For "/t/dest" the entry "/t/dest/sub/f" becomes "sub/f".
        names.push_back(entry.path().string().substr(folder.size() + 1));
    }
    // Directory iteration has no defined order, and the tests compare with fixed lists.
    std::sort(names.begin(), names.end());
    return names;
}

// The server keeps a file that exists under the upload's name (its rename never replaces) and
// still answers 1, so the upload reports success as it always did; its temporary file, which
// used to stay beside the kept file with the whole upload in it, is removed.
TEST_F(SocketCopyTest, AnUploadOntoAnExistingRemoteNameLeavesNoTemporaryFile) {
    WriteText(dir / "remote/f", "existing");
    // 600000 bytes need two blocks, so the temporary file has been written in more than one step
    // before the rename finds the name taken.
    WriteText(dir / "local/f", Pattern(600000, 5));
    EXPECT_EQ(SocketFileCopyToServer(&client, (dir / "local/f").c_str(), (dir / "remote/f").c_str(), 0, nullptr,
                                     0),
              1);
    EXPECT_EQ(ReadText(dir / "remote/f"), "existing");
    EXPECT_EQ(NamesStartingWith(dir / "remote", "FileCopy_"), std::vector<std::string>{});
    EXPECT_TRUE(trace.Has("upload file " + (dir / "remote/f") + ": the remote name exists, the remote file was kept\r\n"));
}

// A backslash is a name character here but a separator to the server: a local file named
// sub\..\..\escaped.txt would land two folders above it. A folder upload skips such names,
// files and folders, counts them in one trace line and writes nothing beside its destination.
TEST_F(SocketCopyTest, AFolderUploadSkipsLocalNamesTheServerWouldSplit) {
    const std::string tree = dir / "local/tree";
    WriteText(tree + "/plain.txt", "plain");
    WriteText(tree + "/sub/s.txt", "s");
    WriteText(tree + "/sub\\..\\..\\escaped.txt", "escaped");
    // Here the folder itself has the backslashes in its name. It is skipped as a whole, so
    // inner.txt is never looked at and the trace counts two names: escaped.txt's and this
    // folder's.
    WriteText(tree + "/sub\\..\\..\\made/inner.txt", "inner");
    const std::string dest = dir / "srv/dest";
    std::filesystem::create_directories(dest);
    // The second argument leaves the destination out of the snapshot: it does change during the
    // copy, while the snapshots before and after must be equal.
    const std::string before = zolt_test::FolderSnapshot(dir.path(), dest);
    SocketFolderCopyToServer(&client, tree.c_str(), dest.c_str(), 0, nullptr, 0);
    EXPECT_EQ(TreeBelow(dest), (std::vector<std::string>{"plain.txt", "sub", "sub/s.txt"}));
    EXPECT_EQ(zolt_test::FolderSnapshot(dir.path(), dest), before);
    EXPECT_EQ(trace.Count("SocketFolderCopyToServer(" + tree + "): skipped 2 names holding \"\\\"\r\n"), 1);
}

// A link inside the served folder leads back up ("sub/up" -> ".."). Downloading "sub" enters
// every folder once: the folder the link leads to is copied once, the way back into "sub" from
// there is skipped and counted, and nothing beside the local copy changes.
TEST_F(SocketCopyTest, AFolderDownloadEntersNoFolderTwice) {
    const std::string root = dir / "srv/root";
    std::filesystem::create_directories(root + "/sub/deep");
    WriteText(root + "/top.txt", "top");
    WriteText(root + "/sub/s.txt", "s");
    WriteText(root + "/sub/deep/d.txt", "d");
    // The target is relative to the link's own folder, so sub/up leads to root, which holds
    // top.txt and sub.
    std::filesystem::create_directory_symlink("..", root + "/sub/up");
    // With a served root the client can ask for the plain name "sub" instead of a full path.
    ASSERT_EQ(server.SetServedRoot(root.c_str()), 1);
    const std::string local = dir / "local";
    const std::string before = zolt_test::FolderSnapshot(dir.path(), local);
    CopyEvents events;
    SocketFolderCopyFromServer(&client, "sub", local.c_str(), 0, &events, 0);
    // The copy enters sub, then deep, then root through up. There it takes top.txt and meets sub
    // again, which it has already entered, so up/sub is missing and the trace counts one skipped
    // folder.
    EXPECT_EQ(TreeBelow(local),
              (std::vector<std::string>{"deep", "deep/d.txt", "s.txt", "up", "up/top.txt"}));
    EXPECT_EQ(ReadText(local + "/up/top.txt"), "top");
    EXPECT_EQ(trace.Count("SocketFolderCopyFromServer(sub): skipped 1 folders entered before\r\n"), 1);
    EXPECT_EQ(zolt_test::FolderSnapshot(dir.path(), local), before);
}

// A third client on 127.0.0.1 floods forged open, size and read replies for the first sequence
// numbers to all clients, to all others and to the copying client's socket while copies run.
// The file server relays none of them, counts them in at most one trace line a second, and
// every copy gets the served bytes.
TEST_F(SocketCopyTest, RepliesForgedByAnotherClientNeverReachACopy) {
    const std::string source = dir / "remote/source.bin";
    WriteText(source, Pattern(300000, 9));
    // The client's Create can return before the server has listed the connection, and the next
    // lines need entry 0 to exist.
    ASSERT_TRUE(WaitFor([&] { return server.GetClientCount() == 1; }));
    // The info entry is used only under the client lock; just the socket number is copied out for
    // the forger.
    server.LockClient();
    const uint64_t copier = server.GetClientSocketInfo_Locked(0)->socket;
    server.UnlockClient();
    const std::string output = dir / "forger.out";
    zolt_test::PythonPeer forger(zolt_test::TestSourceDir() + "/net_file_forger.py",
                                 {std::to_string(port), std::to_string(copier)}, output);
    ASSERT_TRUE(forger.Running());
    // The copies start only once the forger reports that it is flooding; otherwise the first ones
    // could finish before any forged reply was sent.
    ASSERT_TRUE(WaitFor([&] { return ReadText(output).find("flooding") != std::string::npos; }, 20000));
    const auto start = Clock::now();
    for (int i = 0; i < 10; ++i) {
        const std::string copy = dir / ("local/copy" + std::to_string(i));
        EXPECT_EQ(SocketFileCopyFromServer(&client, source.c_str(), copy.c_str(), 0, nullptr, 0), 1) << i;
        EXPECT_TRUE(Same(source, copy)) << i;
    }
    ASSERT_TRUE(forger.SendLine("stop"));
    EXPECT_EQ(forger.Wait(20000), 0);
    // Rounds the elapsed time up to whole seconds. After 2.3 s this gives 3, and the check below
    // allows 4 lines, the extra one for the flood that began before the clock started.
    const int64_t seconds = MsSince(start) / 1000 + 1;
    EXPECT_NE(ReadText(output).find("received 0\n"), std::string::npos) << ReadText(output);
    const int lines = trace.Count("packets for other clients dropped, this server relays none");
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, seconds + 1);
}

// Two peers each announce the largest packet, send 1000 bytes of it and go quiet.
void StallTwoPeers(uint16_t port, const char* from, std::vector<int>* fds) {
    // The header announces the full payload, but only 1000 bytes follow, so the server is left
    // with a packet that stays partial.
    const std::vector<uint8_t> header = FrameHeader(kSocketPacketTag, 0, kSocketDestServer, kMaxSocketPacketPayload);
    const std::string start(1000, 's');
    for (int i = 0; i < 2; ++i) {
        const int fd = ConnectLoopbackFrom(port, from);
        ASSERT_GE(fd, 0) << from;
        // Stored before the writes: a failed ASSERT leaves only this function, and the caller
        // still closes each socket in the list.
        fds->push_back(fd);
        ASSERT_TRUE(WriteAll(fd, header.data(), header.size()));
        ASSERT_TRUE(WriteAll(fd, start.data(), start.size()));
    }
}

// True when the connection ended within the time: recv gives 0 after an orderly close and -1 after
// a reset. A quiet connection gives false, and so does one that has data waiting, whose first byte
// is then consumed.
bool EndedByPeer(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

// Stalled peers of another address that announced the largest packet hold only what they sent
// (a first buffer of 256 KiB each), not the length they announced: neither is dropped, and an
// upload (512 KiB packets) goes through while both still stall.
TEST_F(SocketCopyTest, StalledPeersOfAnotherAddressHoldOnlyWhatTheySent) {
    std::vector<int> stalled;
    StallTwoPeers(port, "127.0.0.2", &stalled);
    // Two full blocks and 5 bytes more, so the upload needs full-sized packets as well as a short
    // last one.
    WriteText(dir / "local/up.bin", Pattern(2 * 524288 + 5, 11));
    EXPECT_EQ(SocketFileCopyToServer(&client, (dir / "local/up.bin").c_str(), (dir / "remote/up.bin").c_str(), 0,
                                     nullptr, 0),
              1);
    EXPECT_TRUE(Same(dir / "local/up.bin", dir / "remote/up.bin"));
    // A time of 0 only looks at the present state. It comes after the upload, so both peers were
    // stalled throughout it.
    for (int fd : stalled) EXPECT_FALSE(EndedByPeer(fd, 0));
    EXPECT_FALSE(trace.Has("held for partial packets")) << trace.All();
    for (int fd : stalled) ::close(fd);
}

// Stalled peers of the uploader's own address: once their packets got nothing for the stall
// bound (lowered here) they are dropped, their part is free again and the upload goes through.
TEST_F(SocketCopyTest, StalledPeersAreDroppedAndUploadsGoThroughAgain) {
    // Set before the peers connect, so their partial packets are judged by the 1500 ms bound.
    const PartialStallBound bound(1500);
    std::vector<int> stalled;
    StallTwoPeers(port, "127.0.0.1", &stalled);
    // Waits until both peers are dropped before the upload starts; the upload is meant to show
    // that their share of the memory has been given back.
    for (int fd : stalled) EXPECT_TRUE(EndedByPeer(fd, 20000));
    EXPECT_TRUE(trace.Has("got nothing for"));
    WriteText(dir / "local/up.bin", Pattern(2 * 524288 + 5, 12));
    EXPECT_EQ(SocketFileCopyToServer(&client, (dir / "local/up.bin").c_str(), (dir / "remote/up.bin").c_str(), 0,
                                     nullptr, 0),
              1);
    EXPECT_TRUE(Same(dir / "local/up.bin", dir / "remote/up.bin"));
    for (int fd : stalled) ::close(fd);
}

// A scripted server: each request gets the reply the function builds (none when it is empty).
class ScriptedServer {
public:
    // The function runs on the server's thread while mMutex is held, so it must not call
    // Requests(), which would lock the same mutex again. Anything it shares with the test needs
    // its own protection, such as an atomic.
    explicit ScriptedServer(std::function<std::string(const NetReply&)> respond)
        : mRespond(std::move(respond)) {}
    // The loop looks at the flag at least every 100 ms, when NextRequest times out, so once a
    // client was accepted the join ends soon. The thread must be joined before the members it uses
    // are destroyed.
    ~ScriptedServer() {
        mStop = true;
        if (mThread.joinable()) mThread.join();
    }
    // Call this once: assigning to a std::thread that is still joinable terminates the process.
    void Start() {
        mThread = std::thread([this] {
            if (!fake.Accept()) return;
            while (!mStop) {
                const NetReply request = fake.NextRequest(100);
                if (!request.arrived) continue;
                std::lock_guard<std::mutex> lock(mMutex);
                requests.push_back(request);
                const std::string body = mRespond(request);
                // The reply carries the request's sequence number and cookie and a type one
                // higher, which ties it to the request it answers.
                fake.Reply(NetMessage(request.Sequence(), request.Type() + 1, request.Cookie()).Get() + body);
            }
        });
    }
    std::vector<NetReply> Requests() {
        std::lock_guard<std::mutex> lock(mMutex);
        return requests;
    }
    FakeFileServer fake;

private:
    std::function<std::string(const NetReply&)> mRespond;
    std::atomic<bool> mStop{false};
    std::thread mThread;
    std::mutex mMutex;
    std::vector<NetReply> requests;
};

// Builds a whole message and drops its first 20 bytes, the header, so that only the encoded number
// is left to be put into a reply body.
std::string U32(uint32_t v) { return NetMessage(0, 0, 0).U32(v).Get().substr(20); }
std::string U64(uint64_t v) { return NetMessage(0, 0, 0).U64(v).Get().substr(20); }

TEST(SocketCopyFromLiar, ASizeOfZeroForAFileWithDataFails) {
    TempFolder dir;
    ScriptedServer liar([](const NetReply& request) -> std::string {
        // The answers contradict each other: request 11 gets a size of 0, while request 13 hands
        // out one byte, "x". A client that trusted the size would store an empty file and report
        // success.
        switch (request.Type()) {
            case 3:
                return U64(5);
            case 11:
                return U64(0);
            case 13:
                return U32(1) + "x";
            default:
                return U32(1);
        }
    });
    liar.Start();
    CSocketFileClient client;
    ASSERT_EQ(client.Create("127.0.0.1", liar.fake.Port(), "Liar"), 1);
    EXPECT_EQ(SocketFileCopyFromServer(&client, "/remote", (dir / "local").c_str(), 0, nullptr, 0), 0);
    EXPECT_FALSE(PathExists(dir / "local"));
    EXPECT_TRUE(NamesStartingWith(dir.path(), "FileCopy_").empty());
    client.Close();
}

TEST(SocketCopyFromLiar, ListedDotsAndBackslashesAreSkipped) {
    TempFolder dir;
    // The destination lies one level below the temporary folder, so that a name that climbs out of
    // it would land in a place the test can look at.
    std::filesystem::create_directories(dir / "inner");
    // Counted on the server's thread and read by the test, hence atomic.
    std::atomic<int> lists{0};
    ScriptedServer liar([&](const NetReply& request) -> std::string {
        // Requests other than a listing get a 0, so no file is really opened. The listed file
        // still shows up in the listener's calls, because it is announced before it is opened.
        if (request.Type() != 19) return U32(0);
        // Only the top folder lists anything: a client that followed "." would ask forever.
        if (lists++ > 0) return U32(0) + U32(0);
        // Names are separated by slashes, so this lists ".", "..", "a\b", an empty name and "ok".
        // Only "ok" may be used.
        const std::string folders = "./../a\\b//ok";
        // Split in the same way this is "..", "evil", "." and "x\y", so "evil" is an ordinary name
        // and belongs inside the destination, not one level above it.
        const std::string files = "../evil/./x\\y";
        return U32(static_cast<uint32_t>(folders.size())) + U32(static_cast<uint32_t>(files.size())) +
               folders + files;
    });
    liar.Start();
    CSocketFileClient client;
    ASSERT_EQ(client.Create("127.0.0.1", liar.fake.Port(), "Liar"), 1);
    CopyEvents events;
    SocketFolderCopyFromServer(&client, "/remote", (dir / "inner").c_str(), 0, &events, 0);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"folder " + (dir / "inner/ok"),
                                                      "file /remote/evil " + (dir / "inner/evil")}));
    // One listing for the top folder and one for "ok"; a third would mean that a skipped name was
    // entered.
    EXPECT_EQ(lists.load(), 2);
    EXPECT_FALSE(PathExists(dir / "evil"));
    client.Close();
}

// A python server whose folders never end: links back up (without identities, or with a fresh
// one each time) or an endless tree of fresh folders. A download stops at its bounds, says so
// and gives 0; nothing beside its destination changes.
struct MazeCase {
    const char* name;
    const char* mode;
    int bound;    // the folder bound; below 10000 where reaching that would cost the disk many seconds
    int folders;  // folders the copy creates
    int depth;    // levels the deepest goes below the destination
};

using FolderCopyBound = zolt_test::ScopedSetting<int, SetSocketFolderCopyMaxFolders, kSocketFolderCopyMaxFolders>;

void PrintTo(const MazeCase& c, std::ostream* os) { *os << c.name; }

class SocketFolderCopyMaze : public testing::TestWithParam<MazeCase> {};

// Folders below a folder, and the deepest level among them.
std::pair<int, int> CountFolders(const std::string& folder) {
    int count = 0;
    int deepest = 0;
    std::error_code error;
    // Both the start and the steps use the error code, so a read error does not throw out of the
    // count.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_directory()) continue;
        ++count;
        // depth() is 0 for an entry directly below the folder, which counts as level 1 here.
        deepest = std::max(deepest, it.depth() + 1);
    }
    return {count, deepest};
}

TEST_P(SocketFolderCopyMaze, AFolderDownloadStopsAtItsBounds) {
    const MazeCase& c = GetParam();
    const FolderCopyBound bound(c.bound);
    TempFolder dir;
    // The extra level "box" gives the snapshot surroundings on two levels, so a write above the
    // destination shows up.
    const std::string local = dir / "box/local";
    std::filesystem::create_directories(local);
    const std::string before = zolt_test::FolderSnapshot(dir.path(), local);
    SocketTraceCapture trace;
    zolt_test::PythonPeer maze(zolt_test::TestSourceDir() + "/net_folder_maze_peer.py", {c.mode});
    ASSERT_TRUE(maze.Running());
    // The peer's first line is the port it listens on; the check makes sure there is one before it
    // is converted to a number.
    ASSERT_FALSE(maze.FirstLine().empty());
    CSocketFileClient client;
    ASSERT_EQ(client.Create("127.0.0.1", static_cast<uint16_t>(std::stoi(maze.FirstLine())), "Maze"), 1);
    EXPECT_EQ(SocketFolderCopyFromServer(&client, "/maze", local.c_str(), 0, nullptr, 0), 0);
    client.Close();
    EXPECT_EQ(maze.Wait(60000), 0);
    // The disk must agree with the trace line below, so the copy may neither create folders past
    // its bound nor report a number it did not create.
    EXPECT_EQ(CountFolders(local), std::make_pair(c.folders, c.depth));
    EXPECT_EQ(trace.Count("SocketFolderCopyFromServer(/maze): stopped after " + std::to_string(c.folders) +
                          " folders, at most " + std::to_string(c.bound) + " folders 32 levels deep are copied\r\n"),
              1);
    EXPECT_EQ(zolt_test::FolderSnapshot(dir.path(), local), before);
}

// The two link cases go one level down for each folder, so the depth of 32 stops them after 32
// folders, far from 10000. The wide tree stays at two levels and is stopped by the lowered folder
// bound of 500 instead, so both bounds are tested on their own.
INSTANTIATE_TEST_SUITE_P(Servers, SocketFolderCopyMaze,
                         testing::Values(MazeCase{"LinksBackUpWithoutIdentities", "up", 10000, 32, 32},
                                         MazeCase{"LinksBackUpWithFreshIdentities", "fresh", 10000, 32, 32},
                                         MazeCase{"EndlessFreshFolders", "wide", 500, 500, 2}),
                         [](const testing::TestParamInfo<MazeCase>& info) { return info.param.name; });

}  // namespace
