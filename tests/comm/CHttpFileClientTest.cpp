/*
 * Tests the HTTP file client against a local server whose paths choose the size and pace of the
 * response. Streaming reads are expected to share one running GET and advance the file position,
 * while ranged reads send their own request; a seek elsewhere makes the next stream start with a
 * new range. The tests compare the bytes with the server's known pattern and count its logged
 * requests, so both the data and the way it was fetched are checked. Others cover timeouts,
 * closing or cancelling from a second thread, the speed limit and a stalled transfer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/support/HttpTestServer.h"
#include "SocketTestPeer.h"
#include "common/comm/CHttpFileClient.h"
#include "tests/support/TickWrap.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class HttpFileClientTest : public testing::Test {
protected:
    // Runs once before the first test of the suite, so the environment is ready before a fixture
    // starts its server.
    static void SetUpTestSuite() { PrepareHttpEnvironment(); }
    void SetUp() override { ASSERT_TRUE(server.Running()); }
    int Open(const std::string& path) {
        return client.OpenFile(server.Url(path).c_str(), nullptr, 0, nullptr, nullptr, 0, 0, nullptr, nullptr,
                               nullptr);
    }

    // Members are destroyed in reverse order: the client goes first, while the server still runs
    // and the trace still records.
    SocketTraceCapture trace;
    HttpTestServer server;
    CHttpFileClient client;
};

TEST_F(HttpFileClientTest, StreamsAMillionBytesInOneGet) {
    ASSERT_EQ(Open("/file/1000000"), 1);
    EXPECT_TRUE(trace.Has("CHttpFileClient::OpenFile: " + server.Url("/file/1000000") + ", SUCCESS\r\n"));
    std::string data(524288, '\0');
    EXPECT_EQ(client.ReadFile_Continue(&data[0], 524288, 0), 524288u);
    EXPECT_EQ(data, HttpPattern(0, 524288));
    // The same request meets the end of the resource: 1000000 - 524288 = 475712 bytes are left,
    // and the read returns short.
    EXPECT_EQ(client.ReadFile_Continue(&data[0], 524288, 0), 475712u);
    EXPECT_EQ(data.substr(0, 475712), HttpPattern(524288, 475712));
    EXPECT_TRUE(trace.Has("CHttpFileClient::ReadFile_Continue: curpos=524288, readlen=475712\r\n"));
    const auto start = Clock::now();
    // At the end a read without a time limit has to return 0 promptly instead of waiting for more
    // data.
    EXPECT_EQ(client.ReadFile_Continue(&data[0], 524288, 0), 0u);
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_EQ(server.CountRequests({"\"method\": \"GET\""}), 1);
    EXPECT_EQ(client.GetFilePos(), 1000000u);
}

TEST_F(HttpFileClientTest, SeeksStayInsideTheResource) {
    ASSERT_EQ(Open("/file/100"), 1);
    // The rows build on each other. From 30, moving 5 from the current position (origin 1) gives
    // 35, and -50 from there stops at 0. Origin 2 counts from the end, so -1 gives 99. An unknown
    // origin such as 7 gives 0.
    struct {
        int64_t offset;
        int origin;
        int64_t expected;
    } cases[] = {{-10, 0, 0}, {10, 2, 100}, {30, 0, 30}, {5, 1, 35},
                 {-50, 1, 0}, {-1, 2, 99},  {40, 7, 0},  {500, 0, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(client.SeekFile(c.offset, c.origin), c.expected) << c.offset << " from " << c.origin;
        EXPECT_EQ(client.GetFilePos(), static_cast<uint64_t>(c.expected));
    }
}

TEST_F(HttpFileClientTest, ASeekRestartsTheStreamAtTheNewPosition) {
    ASSERT_EQ(Open("/file/1000000"), 1);
    std::string data(1000, '\0');
    EXPECT_EQ(client.ReadFile_Continue(&data[0], 1000, 0), 1000u);
    client.SeekFile(1000, 0);  // the position already: the running transfer goes on
    EXPECT_EQ(client.ReadFile_Continue(&data[0], 1000, 0), 1000u);
    EXPECT_EQ(data, HttpPattern(1000, 1000));
    EXPECT_EQ(server.CountRequests({"\"method\": \"GET\""}), 1);
    client.SeekFile(500000, 0);
    EXPECT_EQ(client.ReadFile_Continue(&data[0], 1000, 0), 1000u);
    EXPECT_EQ(data, HttpPattern(500000, 1000));
    // The new position opens a second request, with an open-ended range starting there.
    EXPECT_EQ(server.CountRequests({"\"range\": \"bytes=500000-\""}), 1);
}

TEST_F(HttpFileClientTest, AStreamAfterARangedReadIsNotCutByItsRange) {
    ASSERT_EQ(Open("/file/100000"), 1);
    std::string data(100, '\0');
    EXPECT_EQ(client.ReadFile_Part(&data[0], 100, 0), 100u);
    EXPECT_EQ(data, HttpPattern(0, 100));
    // HTTP ranges include both ends, so 100 bytes from 0 are "0-99".
    EXPECT_EQ(server.CountRequests({"\"range\": \"bytes=0-99\""}), 1);
    std::string rest(99900, '\0');
    uint32_t got = 0;
    // A read may return less than asked when its time is up, so the loop collects pieces until the
    // rest is complete or a read brings nothing.
    while (got < rest.size()) {
        const uint32_t n =
            client.ReadFile_Continue(&rest[got], static_cast<uint32_t>(rest.size() - got), 5000);
        if (n == 0) break;
        got += n;
    }
    EXPECT_EQ(got, 99900u);
    EXPECT_EQ(rest, HttpPattern(100, 99900));
    EXPECT_EQ(server.CountRequests({"\"range\": \"bytes=100-\""}), 1);
}

TEST_F(HttpFileClientTest, RandomSizedStreamingReadsReassembleTheResource) {
    const uint32_t size = 64u << 20;
    ASSERT_EQ(Open("/file/" + std::to_string(size)), 1);
    std::string data(size, '\0');
    std::mt19937 random(1234);
    uint32_t got = 0;
    while (got < size) {
        // Sizes run from 1 to 3000000 bytes, capped by what is left so that the write stays inside
        // data.
        const uint32_t want = std::min<uint32_t>(size - got, 1 + random() % 3000000);
        const uint32_t n = client.ReadFile_Continue(&data[got], want, 10000);
        // Stops the test here, since a read of 0 bytes would repeat the loop without progress.
        ASSERT_GT(n, 0u) << "at " << got;
        got += n;
    }
    // Compared as a bool, so a mismatch does not print two texts of 64 MiB.
    EXPECT_TRUE(data == HttpPattern(0, size));
    EXPECT_EQ(server.CountRequests({"\"method\": \"GET\""}), 1);
}

TEST_F(HttpFileClientTest, ReadsThatTimeOutLoseAndRepeatNothing) {
    ASSERT_EQ(Open("/trickle/60000?chunk=3000&ms=20"), 1);
    std::string data;
    while (data.size() < 60000) {
        char piece[7000];
        // The 30 ms limit is meant to expire before 7000 bytes are in, so n is often partial or 0,
        // and only n bytes are appended.
        const uint32_t n = client.ReadFile_Continue(piece, sizeof(piece), 30);
        data.append(piece, n);
        ASSERT_LT(data.size(), 60001u);
        // A read of 0 alone may just be a timeout. With the position at the end as well, bytes
        // were lost, and without this exit the loop would not finish.
        if (n == 0 && client.GetFilePos() == 60000) break;
    }
    EXPECT_EQ(data, HttpPattern(0, 60000));
    EXPECT_EQ(server.CountRequests({"\"method\": \"GET\""}), 1);
}

TEST_F(HttpFileClientTest, CloseFromAnotherThreadEndsAReadWithoutLimit) {
    ASSERT_EQ(Open("/stall/100000?after=1000&secs=30"), 1);
    std::string data(100000, '\0');
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        client.CloseFile();
    });
    const auto start = Clock::now();
    // The 1000 bytes that arrived before the stall are still returned when the close ends the
    // read.
    EXPECT_EQ(client.ReadFile_Continue(&data[0], 100000, 0), 1000u);
    closer.join();
    // Well below the 30 seconds the URL asks the server to stall, so the close and not the server
    // ended the read.
    EXPECT_LT(MsSince(start), 10000);
    EXPECT_EQ(client.GetFileSize(), 0u);
    EXPECT_EQ(client.ReadFile_Continue(&data[0], 100, 0), 0u);
}

TEST_F(HttpFileClientTest, ACancelledRangedReadKeepsThePosition) {
    ASSERT_EQ(Open("/trickle/200000?chunk=1000&ms=20"), 1);
    std::string data(200000, '\0');
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        client.CancelRead();
    });
    // Unlike a streaming read, a cancelled ranged read reports 0 even if part of the data came in,
    // and the position stays at 0.
    EXPECT_EQ(client.ReadFile_Part(&data[0], 200000, 0), 0u);
    canceller.join();
    EXPECT_EQ(client.GetFilePos(), 0u);
}

TEST_F(HttpFileClientTest, ASpeedLimitStretchesEveryFullRead) {
    ASSERT_EQ(Open("/file/2097152"), 1);
    // The limit equals the size of one read, so 524288 bytes at 524288 per second must take at
    // least a second. The resource holds four such reads, so both are full.
    client.LimitReadSpeed(524288);
    std::string data(524288, '\0');
    for (int i = 0; i < 2; ++i) {
        const auto start = Clock::now();
        EXPECT_EQ(client.ReadFile_Continue(&data[0], 524288, 0), 524288u);
        EXPECT_GE(MsSince(start), 1000);
    }
}

TEST_F(HttpFileClientTest, ClosedClientsReadNothing) {
    char data[10];
    EXPECT_EQ(client.ReadFile_Continue(data, 10, 0), 0u);
    EXPECT_EQ(client.ReadFile_Part(data, 10, 0), 0u);
    // A failed open must leave the client as closed as before, so the read after it returns 0 too.
    EXPECT_EQ(Open("/missing"), 0);
    EXPECT_TRUE(trace.Has("CHttpFileClient::OpenFile: " + server.Url("/missing") + ", FAILED!\r\n"));
    EXPECT_EQ(client.ReadFile_Continue(data, 10, 0), 0u);
    EXPECT_EQ(client.GetTotalAvgDownloadSpeedKBPS(), 0.0);
}

// The stall limit is thirty seconds of the system tick; the test moves the tick instead of
// waiting, and checks both sides of the limit.
TEST_F(HttpFileClientTest, ATransferSilentForThirtySecondsIsAborted) {
    zolt_test::ScopedTickOffset tick;
    const std::string timeout = "CHttpFileClient::OnHttpDataProgressCallback: transer timeout....\r\n";
    ASSERT_EQ(Open("/stall/100000?after=2000&secs=60"), 1);
    std::string data(100000, '\0');
    // The first 2000 bytes arrive, then the server goes silent.
    EXPECT_EQ(client.ReadFile_Continue(&data[0], 2000, 10000), 2000u);
    tick.Set(20000);  // 20 s of silence: still waiting
    // The limit of 2000 ms lets this read return with nothing while the transfer itself stays
    // alive.
    EXPECT_EQ(client.ReadFile_Continue(&data[0], 100000, 2000), 0u);
    EXPECT_FALSE(trace.Has(timeout));
    tick.Set(31000);  // past 30 s: the next progress tick aborts the transfer
    const auto start = Clock::now();
    EXPECT_EQ(client.ReadFile_Continue(&data[0], 100000, 0), 0u);
    // Less than the 60 seconds asked for in the URL, so the abort ended the wait and not the
    // server.
    EXPECT_LT(MsSince(start), 20000);
    EXPECT_TRUE(trace.Has(timeout));
}

}  // namespace
