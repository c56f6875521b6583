/*
 * Exercises HTTP downloads against a local test server, both the streamed copy of a whole resource
 * and the block download that writes one byte range into an existing file. The fixture gives each
 * test its own server, scratch folder, client and trace capture, and a Progress listener records
 * what the download reports. With 1 as its first argument DownloadFile returns after one attempt,
 * so results can be checked at once; with 0 a worker carries on in the background, so tests poll
 * with WaitFor. Bytes on disk are then compared with HttpPattern at the same offset.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "tests/support/FolderSnapshot.h"
#include "tests/support/HttpTestServer.h"
#include "NetFileTestKit.h"
#include "SocketTestPeer.h"
#include "common/comm/CMultiThreadDownload.h"
#include "common/comm/HttpFileCopy.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Records both kinds of callback for the test to inspect. Callbacks arrive on a download's worker
// thread while the test thread polls, so the vectors are guarded by the mutex and the test reads
// copies through Dones() and Ends().
class Progress : public INetFileCopyProgressListener, public IMultiThreadDownloadFailedListener {
public:
    void OnNetFileCopyProgress(uint64_t, uint64_t done, uint64_t total, double, uint64_t*) override {
        std::lock_guard<std::mutex> lock(mutex);
        dones.push_back(done);
        totals.push_back(total);
        // The hook runs with the mutex held. It has to read dones directly, because calling
        // Dones() or Ends() from it would lock a non-recursive mutex twice on one thread.
        if (onProgress) onProgress();
    }
    void OnMultiThreadDownloadEnd(uint64_t userData, int completed) override {
        std::lock_guard<std::mutex> lock(mutex);
        // The time is stored beside the result so that a test can measure the pause between two
        // attempts.
        ends.push_back({completed, Clock::now()});
        // Written in the same locked section as the new end, so a test that has seen the end
        // through Ends() also sees its user data.
        lastUserData = userData;
    }
    std::vector<uint64_t> Dones() {
        std::lock_guard<std::mutex> lock(mutex);
        return dones;
    }
    std::vector<std::pair<int, Clock::time_point>> Ends() {
        std::lock_guard<std::mutex> lock(mutex);
        return ends;
    }
    std::mutex mutex;
    std::vector<uint64_t> dones;
    std::vector<uint64_t> totals;
    std::vector<std::pair<int, Clock::time_point>> ends;
    uint64_t lastUserData = 0;
    std::function<void()> onProgress;
};

class HttpDownloadTest : public testing::Test {
protected:
    static void SetUpTestSuite() { PrepareHttpEnvironment(); }
    // A fatal failure here makes the framework skip the test body, so no test runs against a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(server.Running()); }
    // Runs after every test, failed copies included: no temporary file of a copy may outlive it.
    void TearDown() override { EXPECT_TRUE(NamesStartingWith(dir.path(), "FileCopy_").empty()); }
    // Gives the result of the copy, which the tests expect to be 1 for success and 0 for failure.
    // The local path must not exist yet, since a copy onto an existing file fails.
    int Copy(const std::string& path, const std::string& local,
             INetFileCopyProgressListener* listener = nullptr) {
        return HttpFileCopyFromServer(&client, server.Url(path).c_str(), nullptr, 0, nullptr, nullptr, 0, 0,
                                      nullptr, nullptr, nullptr, local.c_str(), 0, listener, 3);
    }
    // The range is half open: 1048576 to 2097152 means 1048576 bytes. copiedSize is left alone, so
    // a test that needs a partly or wholly copied block sets it after this call.
    void Describe(tagMTDOWNLOAD_BLOCK* block, const std::string& path, const std::string& local,
                  int64_t start, int64_t end) {
        block->url.Set(server.Url(path).c_str());
        block->localPath.Set(local.c_str());
        block->startPos = start;
        block->endPos = end;
    }

    // Members are destroyed in reverse order, so the trace capture is built before the server and
    // the client and outlives both.
    SocketTraceCapture trace;
    HttpTestServer server;
    TempFolder dir;
    CHttpFileClient client;
};

struct SizeCase {
    const char* name;
    size_t size;
    // Running totals expected from the progress callback, one for each piece written, not the
    // piece sizes.
    std::vector<uint64_t> progress;
};

// The framework finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class HttpCopySizes : public HttpDownloadTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(HttpCopySizes, WholeResourcesArriveIntact) {
    const SizeCase& c = GetParam();
    Progress progress;
    ASSERT_EQ(Copy("/file/" + std::to_string(c.size), dir / "copy.bin", &progress), 1);
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of content.
    EXPECT_TRUE(ReadText(dir / "copy.bin") == HttpPattern(0, c.size));
    EXPECT_EQ(progress.Dones(), c.progress);
}

// Pieces are 524288 bytes here, so 1048576 bytes give two calls and 5242880 give ten, the last
// total being the full size. An empty resource succeeds without any progress call. The names
// returned by the lambda must be unique and free of spaces, as the framework requires.
INSTANTIATE_TEST_SUITE_P(Files, HttpCopySizes,
                         testing::Values(SizeCase{"Empty", 0, {}}, SizeCase{"OneByte", 1, {1}},
                                         SizeCase{"TwoReads", 1048576, {524288, 1048576}},
                                         SizeCase{"FiveMebibytes",
                                                  5u << 20,
                                                  {524288, 1048576, 1572864, 2097152, 2621440, 3145728,
                                                   3670016, 4194304, 4718592, 5242880}}),
                         [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST_F(HttpDownloadTest, FailuresLeaveNoFile) {
    EXPECT_EQ(Copy("/missing", dir / "a"), 0);
    EXPECT_TRUE(trace.Has("NetFile(" + server.Url("/missing") + ") open failed\r\n"));
    EXPECT_EQ(Copy("/nolength/1000", dir / "b"), 0);
    // Other tests fetch the same kind of resource without trouble, so it is the destination that
    // fails here: the copy does not create the folder it is told to write into.
    EXPECT_EQ(Copy("/file/10", dir / "nofolder/c"), 0);
    EXPECT_FALSE(PathExists(dir / "a"));
    EXPECT_FALSE(PathExists(dir / "b"));
}

// An error page is not the resource: nothing of it lands anywhere, the copy fails, and once the
// server recovers a new attempt gives the exact file.
TEST_F(HttpDownloadTest, AnErrorAnswerToTheStreamFailsTheCopyAndLeavesNoFile) {
    const std::string flaky = "/failfirst/200000?status=503";
    EXPECT_EQ(Copy(flaky, dir / "flaky"), 0);
    EXPECT_FALSE(PathExists(dir / "flaky"));
    EXPECT_TRUE(trace.Has("<" + server.Url(flaky) + "> response: 503\r\n"));
    // The same URL as before, since the server refuses only the first request for the stream. The
    // path has to be free again for this to succeed, which is why the failed copy may not leave
    // even an empty file.
    ASSERT_EQ(Copy(flaky, dir / "flaky"), 1);
    EXPECT_TRUE(ReadText(dir / "flaky") == HttpPattern(0, 200000));

    // Unlike the flaky resource, this one is refused on the second attempt too, and neither
    // attempt may leave a file.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(Copy("/fail/200000", dir / "broken"), 0);
        EXPECT_FALSE(PathExists(dir / "broken"));
    }
    EXPECT_TRUE(trace.Has("<" + server.Url("/fail/200000") + "> response: 500\r\n"));
}

TEST_F(HttpDownloadTest, AnErrorAnswerToABlockWritesNothingAndTheRetryStartsCleanly) {
    // The file is 100000 bytes longer than the 200000-byte block, so the tail shows whether a
    // write ran past the end of the block.
    const std::string untouched(300000, 'z');
    WriteText(dir / "target", untouched);
    Progress progress;
    CMultiThreadDownload download;
    // One attempt in wait mode; an error answer leaves the block and the file as they were.
    auto refused = [&](tagMTDOWNLOAD_BLOCK* block) {
        // The listener is shared by all attempts in this test, so the new end is counted relative
        // to those already recorded.
        const size_t before = progress.Ends().size();
        download.DownloadFile(1, block, 0, &progress, &progress, 0);
        // A failed ASSERT returns from this lambda only; the test body goes on after the call.
        ASSERT_EQ(progress.Ends().size(), before + 1);
        EXPECT_EQ(progress.Ends().back().first, 0);
        // A count still at 0 means that the retry with the same block asks for it from its start.
        EXPECT_EQ(block->copiedSize.load(), 0);
        EXPECT_TRUE(ReadText(dir / "target") == untouched);
    };

    // From the start: a resumed request past 0 is refused by the range check anyway.
    tagMTDOWNLOAD_BLOCK broken;
    Describe(&broken, "/fail/300000", dir / "target", 0, 200000);
    refused(&broken);
    tagMTDOWNLOAD_BLOCK flaky;
    Describe(&flaky, "/failfirst/300000?status=503", dir / "target", 0, 200000);
    refused(&flaky);
    // The same block object is used again without a reset. This is the third recorded end, after
    // the two refusals, and the only one with result 1.
    download.DownloadFile(1, &flaky, 0, &progress, &progress, 0);
    ASSERT_EQ(progress.Ends().size(), 3u);
    EXPECT_EQ(progress.Ends()[2].first, 1);
    EXPECT_EQ(flaky.copiedSize.load(), 200000);
    const std::string content = ReadText(dir / "target");
    EXPECT_TRUE(content.substr(0, 200000) == HttpPattern(0, 200000));
    // The resource has 300000 bytes but the block stops at 200000, so the rest of the file must
    // still be the old content.
    EXPECT_EQ(content.substr(200000), untouched.substr(200000));
}

// Answers that are not the asked bytes of the resource the HEAD measured, through both doors:
// the streamed copy of a whole resource and one block-download attempt. A refused answer gives
// nothing: no progress, no file (copy), no byte written and nothing counted (block). The honest
// rows beside them must keep working.
enum class Door { kCopy, kBlock };

// For a copy, blockStart is not read, and blockEnd serves as the expected size only when the
// answer is taken.
struct AnswerCase {
    const char* name;
    Door door;
    const char* path;
    int64_t blockStart;  // the block [blockStart, blockEnd), or the whole resource for a copy
    int64_t blockEnd;
    bool taken;  // the answer is the resource's bytes
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class HttpAnswerChecks : public HttpDownloadTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(HttpAnswerChecks, OnlyTheAskedBytesOfTheMeasuredResourceAreTaken) {
    const AnswerCase& c = GetParam();
    // Files only in a private folder two levels below the scratch folder; nothing else changes.
    const std::string own = dir / "scratch/own";
    std::filesystem::create_directories(own);
    WriteText(dir / "scratch/neighbour", "neighbour");
    // Taken once the private folder and its neighbour exist, because the last check compares
    // against it and would otherwise see them as changes.
    const std::string outside = zolt_test::FolderSnapshot(dir.path(), own);
    const std::string target = own + "/target";
    Progress progress;
    // The two doors need opposite starting points: a copy wants a target that does not exist,
    // while a block is written into a file that must already be there.
    if (c.door == Door::kCopy) {
        EXPECT_EQ(Copy(c.path, target, &progress), c.taken ? 1 : 0);
        if (c.taken) {
            EXPECT_TRUE(ReadText(target) == HttpPattern(0, static_cast<size_t>(c.blockEnd)));
        } else {
            EXPECT_FALSE(PathExists(target));
            EXPECT_TRUE(progress.Dones().empty());
        }
    } else {
        // Longer than any block end in the table, so a refused answer that wrote anything, even
        // beyond the block, changes the comparison with the old content.
        const std::string before(120000, 'z');
        WriteText(target, before);
        tagMTDOWNLOAD_BLOCK block;
        Describe(&block, c.path, target, c.blockStart, c.blockEnd);
        CMultiThreadDownload download;
        download.DownloadFile(1, &block, 0, &progress, &progress, 0);
        ASSERT_EQ(progress.Ends().size(), 1u);
        const size_t length = static_cast<size_t>(c.blockEnd - c.blockStart);
        const std::string content = ReadText(target);
        if (c.taken) {
            EXPECT_EQ(progress.Ends()[0].first, 1);
            EXPECT_EQ(block.copiedSize.load(), c.blockEnd - c.blockStart);
            // A block lands at the same offset in the file as in the resource. For 50000 to
            // 100000, the 50000 bytes from position 50000 must match the pattern from offset
            // 50000.
            EXPECT_TRUE(content.substr(static_cast<size_t>(c.blockStart), length) ==
                        HttpPattern(static_cast<uint64_t>(c.blockStart), length));
        } else {
            EXPECT_EQ(progress.Ends()[0].first, 0);
            EXPECT_EQ(block.copiedSize.load(), 0);
            EXPECT_TRUE(progress.Dones().empty());
            EXPECT_TRUE(content == before);
        }
    }
    EXPECT_TRUE(NamesStartingWith(own, "FileCopy_").empty());
    EXPECT_EQ(zolt_test::FolderSnapshot(dir.path(), own), outside);
}

// A block starting at 0 goes out as a plain GET and one starting later as a ranged GET, so one
// server behaviour can be right in one row and wrong in another. "/norange/100000" is taken for a
// copy from 0 but refused for a block from 50000, as its body would land at the wrong place.
INSTANTIATE_TEST_SUITE_P(
    Answers, HttpAnswerChecks,
    testing::Values(
        // 206 to a GET that asked for no range: the second half in place of the file.
        AnswerCase{"CopyOfAPlainGetAnsweredWithTheSecondHalf", Door::kCopy, "/partial/100000?from=50000", 0,
                   100000, false},
        AnswerCase{"BlockOfAPlainGetAnsweredWithTheSecondHalf", Door::kBlock, "/partial/100000?from=50000", 0,
                   100000, false},
        // 206 to a ranged GET whose bytes start elsewhere, or at a start it does not say.
        AnswerCase{"BlockAnsweredFromTheStart", Door::kBlock, "/partial/100000?from=0", 50000, 100000, false},
        AnswerCase{"BlockAnsweredFromLater", Door::kBlock, "/partial/100000?from=75000", 50000, 100000,
                   false},
        AnswerCase{"BlockAnsweredWithNoStart", Door::kBlock, "/partial/100000?from=0&star=1", 50000, 100000,
                   false},
        // 200 to a ranged GET past 0: the whole body is not the block.
        AnswerCase{"BlockAnsweredWithTheWholeBody", Door::kBlock, "/norange/100000", 50000, 100000, false},
        // HEAD and GET disagree on the length, announced or chunked.
        AnswerCase{"CopyWhereHeadSaysFewer", Door::kCopy, "/headsays/100000?head=10", 0, 10, false},
        AnswerCase{"BlockWhereHeadSaysFewer", Door::kBlock, "/headsays/100000?head=10", 0, 10, false},
        AnswerCase{"CopyWhereHeadSaysFewerThanAChunkedBody", Door::kCopy,
                   "/headsays/100000?head=10&chunked=1", 0, 10, false},
        AnswerCase{"BlockWhereHeadSaysFewerThanAChunkedBody", Door::kBlock,
                   "/headsays/100000?head=10&chunked=1", 0, 10, false},
        AnswerCase{"CopyWhereHeadSaysMore", Door::kCopy, "/headsays/50000?head=100000", 0, 100000, false},
        AnswerCase{"BlockWhereHeadSaysMore", Door::kBlock, "/headsays/50000?head=100000", 0, 100000, false},
        AnswerCase{"RangedBlockWhereHeadSaysMore", Door::kBlock, "/headsays/50000?head=100000", 20000, 100000,
                   false},
        // Honest servers: ranges answered where asked, whole bodies to plain GETs, chunked bodies
        // of the announced length.
        AnswerCase{"CopyOfAnHonestResource", Door::kCopy, "/file/100000", 0, 100000, true},
        AnswerCase{"ResumedBlockOfAnHonestResource", Door::kBlock, "/file/100000", 50000, 100000, true},
        AnswerCase{"CopyOfAWholeBodyServer", Door::kCopy, "/norange/100000", 0, 100000, true},
        AnswerCase{"CopyOfAChunkedBodyOfTheAnnouncedLength", Door::kCopy,
                   "/headsays/100000?head=100000&chunked=1", 0, 100000, true},
        AnswerCase{"BlockOfAChunkedBodyOfTheAnnouncedLength", Door::kBlock,
                   "/headsays/100000?head=100000&chunked=1", 0, 100000, true},
        AnswerCase{"BlockOfAChunkedResourceOfNoLength", Door::kBlock, "/chunked/100000", 0, 100000, true}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST_F(HttpDownloadTest, AnExistingFileIsKeptAndTheCopyFails) {
    WriteText(dir / "there", "existing");
    EXPECT_EQ(Copy("/file/1000", dir / "there"), 0);
    EXPECT_EQ(ReadText(dir / "there"), "existing");
}

TEST_F(HttpDownloadTest, ABlockLandsAtItsPlaceInPieces) {
    // Three mebibytes of filler with the block covering the middle one, so a stray write on either
    // side shows up.
    WriteText(dir / "target", std::string(3 << 20, 'z'));
    tagMTDOWNLOAD_BLOCK block;
    Describe(&block, "/file/3145728", dir / "target", 1048576, 2097152);
    Progress progress;
    CMultiThreadDownload download;
    download.DownloadFile(0, &block, 0, &progress, &progress, 77);
    // DownloadFile was started with 0 and may return before the block is done, so the end has to
    // be awaited before anything is read.
    ASSERT_TRUE(WaitFor([&] { return !progress.Ends().empty(); }, 20000));
    EXPECT_EQ(progress.Ends()[0].first, 1);
    EXPECT_EQ(progress.lastUserData, 77u);
    // Progress counts from the start of the block, not of the file: the first piece reports 524288
    // rather than 1572864.
    EXPECT_EQ(progress.Dones(), (std::vector<uint64_t>{524288, 1048576}));
    EXPECT_EQ(block.copiedSize.load(), 1048576);
    const std::string content = ReadText(dir / "target");
    EXPECT_EQ(content.substr(0, 1048576), std::string(1048576, 'z'));
    EXPECT_TRUE(content.substr(1048576, 1048576) == HttpPattern(1048576, 1048576));
    EXPECT_EQ(content.substr(2097152), std::string(1048576, 'z'));
    EXPECT_TRUE(trace.Has("StartPos = 1048576, Copied Size = 0, total need=1048576!!\r\n"));
    // The range names only a start, so the server may send everything to the end of the resource
    // and the client itself has to stop at endPos.
    EXPECT_EQ(server.CountRequests({"\"range\": \"bytes=1048576-\""}), 1);
    download.CancelDownload();
    // Cancelling after the block has completed must not report a second end.
    EXPECT_EQ(progress.Ends().size(), 1u);
}

// Positions 2 to 6 are 4 bytes and copiedSize is already 4, so nothing is left to fetch. There is
// no request, no progress and no end callback, so a caller must not wait for one here.
TEST_F(HttpDownloadTest, ACompleteBlockEndsWithoutACall) {
    WriteText(dir / "target", "0123456789");
    tagMTDOWNLOAD_BLOCK block;
    Describe(&block, "/file/10", dir / "target", 2, 6);
    block.copiedSize = 4;
    Progress progress;
    CMultiThreadDownload download;
    download.DownloadFile(1, &block, 0, &progress, &progress, 0);
    EXPECT_TRUE(progress.Ends().empty());
    EXPECT_TRUE(progress.Dones().empty());
    EXPECT_EQ(server.Log().size(), 0u);
}

TEST_F(HttpDownloadTest, InvalidBlocksAreRefused) {
    WriteText(dir / "target", "0123456789");
    struct {
        int64_t start, end, copied;
    } cases[] = {{-1, 5, 0}, {6, 2, 0}, {0, 5, -1}, {0, 5, 6}};
    for (const auto& c : cases) {
        tagMTDOWNLOAD_BLOCK block;
        Describe(&block, "/file/10", dir / "target", c.start, c.end);
        block.copiedSize = c.copied;
        Progress progress;
        CMultiThreadDownload download;
        download.DownloadFile(0, &block, 0, &progress, &progress, 0);
        EXPECT_EQ(download.IsDownloadingStart(), 0);
        EXPECT_TRUE(progress.Ends().empty());
    }
    // The trace capture spans the whole loop, so it holds one line for each of the four cases.
    EXPECT_EQ(trace.Count("DownloadFile: invalid block\r\n"), 4);
    EXPECT_EQ(server.Log().size(), 0u);
}

TEST_F(HttpDownloadTest, PauseHaltsAfterThePieceAndResumeGoesOn) {
    WriteText(dir / "target", std::string(100000, 'z'));
    tagMTDOWNLOAD_BLOCK block;
    Describe(&block, "/file/100000", dir / "target", 0, 100000);
    Progress progress;
    CMultiThreadDownload download;
    progress.onProgress = [&] {
        // Only the first piece pauses; otherwise the download would stop again after every resume.
        // dones is read directly because the hook runs under the listener's mutex.
        if (progress.dones.size() == 1) download.PauseDownload();
    };
    // Pieces of 10000 bytes split the 100000-byte block into ten progress calls.
    download.DownloadFile(0, &block, 10000, &progress, &progress, 0);
    ASSERT_TRUE(WaitFor([&] { return progress.Dones().size() == 1; }));
    // Leaves time for a second piece to arrive if the pause had not taken hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(progress.Dones().size(), 1u);
    EXPECT_EQ(block.copiedSize.load(), 10000);
    download.ResumeDownload();
    ASSERT_TRUE(WaitFor([&] { return !progress.Ends().empty(); }, 20000));
    EXPECT_EQ(progress.Dones().size(), 10u);
    EXPECT_TRUE(ReadText(dir / "target") == HttpPattern(0, 100000));
    download.CancelDownload();
}

// Started with 0, a failed attempt is not final: the worker reports an end with 0, waits and tries
// again until it is cancelled.
TEST_F(HttpDownloadTest, AMissingLocalFileFailsEveryFiveSecondsUntilCancelled) {
    tagMTDOWNLOAD_BLOCK block;
    Describe(&block, "/file/1000", dir / "absent", 0, 1000);
    Progress progress;
    CMultiThreadDownload download;
    download.DownloadFile(0, &block, 0, &progress, &progress, 0);
    ASSERT_TRUE(WaitFor([&] { return progress.Ends().size() == 2; }, 15000));
    download.CancelDownload();
    const auto ends = progress.Ends();
    // Checked after the cancel: stopping during the wait before the third attempt adds no further
    // end.
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].first, 0);
    EXPECT_EQ(ends[1].first, 0);
    const auto gap =
        std::chrono::duration_cast<std::chrono::milliseconds>(ends[1].second - ends[0].second).count();
    // A little under five seconds to allow for timer slack; the upper bound only rules out a
    // skipped or doubled wait.
    EXPECT_GE(gap, 4900);
    EXPECT_LT(gap, 10000);
    EXPECT_TRUE(trace.Has("local file(" + (dir / "absent") + ") open failed, err is:"));
    EXPECT_EQ(download.IsDownloadingStart(), 0);
}

TEST_F(HttpDownloadTest, WaitModeReturnsAfterOneAttempt) {
    WriteText(dir / "target", std::string(5000, 'z'));
    tagMTDOWNLOAD_BLOCK good;
    Describe(&good, "/file/5000", dir / "target", 0, 5000);
    Progress progress;
    CMultiThreadDownload download;
    download.DownloadFile(1, &good, 0, &progress, &progress, 0);
    ASSERT_EQ(progress.Ends().size(), 1u);
    EXPECT_EQ(progress.Ends()[0].first, 1);
    EXPECT_TRUE(ReadText(dir / "target") == HttpPattern(0, 5000));
    EXPECT_EQ(download.IsDownloadingStart(), 0);

    tagMTDOWNLOAD_BLOCK failing;
    Describe(&failing, "/missing", dir / "target", 0, 5000);
    // A fresh listener, so that its count starts at zero although the downloader is reused.
    Progress failed;
    const auto start = Clock::now();
    download.DownloadFile(1, &failing, 0, &failed, &failed, 0);
    // Below the five-second pause between attempts, so passing shows that wait mode does not sit
    // through a retry delay after a failure.
    EXPECT_LT(MsSince(start), 4000);
    ASSERT_EQ(failed.Ends().size(), 1u);
    EXPECT_EQ(failed.Ends()[0].first, 0);
}

TEST_F(HttpDownloadTest, AListenerCannotCancelFromTheWorker) {
    WriteText(dir / "target", std::string(5000, 'z'));
    tagMTDOWNLOAD_BLOCK block;
    Describe(&block, "/file/5000", dir / "target", 0, 5000);
    Progress progress;
    CMultiThreadDownload download;
    // The hook runs on the worker in wait mode as well, so each of the five 1000-byte pieces tries
    // to cancel. The refusal is traced and the block still completes.
    progress.onProgress = [&] { download.CancelDownload(); };
    download.DownloadFile(1, &block, 1000, &progress, &progress, 0);
    EXPECT_TRUE(trace.Has("CancelDownload refused on its own worker thread\r\n"));
    EXPECT_EQ(block.copiedSize.load(), 5000);
}

}  // namespace
