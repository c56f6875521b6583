/*
 * Tests the HTTP functions and the loading of libcurl beneath them. CurlLoading unloads the
 * library before each case and loads the real one again afterwards. HttpAccessTest gives each case
 * a local server and one info record: OpenHttpFile fills it from a HEAD request, ReadHttpBody then
 * reads ranges through it, and TearDown closes it, so a read needs an open first. Results are
 * judged by return values, by the traced text and by the requests the server logged.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/support/TestPaths.h"
#include "tests/support/HttpTestServer.h"
#include "SocketTestPeer.h"
#include "common/comm/HttpAccess.h"
#include "common/platform/curl_library.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes the length from the buffer, so content with NUL bytes compares whole and no terminator is
// needed.
std::string Text(const CBaseBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.GetBuffer()), buffer.GetAvailSize());
}

// A reference of its own keeps libcurl (and what it loaded: LDAP, SASL and their plug-ins) in
// memory for the life of the program. The cases below unload and load it again; unloading would
// orphan those libraries' one-time allocations, which LeakSanitizer reports at the exit of a
// program that ran more than one of them.
void* const gCurlKeptLoaded = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);

// Each case loads libcurl from scratch and leaves it loaded from the real file.
class CurlLoading : public testing::Test {
protected:
    void SetUp() override { DeInitSysLibCURL(); }
    // The name is set back before the load, because InitSysLibCURL opens whatever name is set at
    // that moment. This runs after a failed case too, so the next one does not inherit a wrong
    // name.
    void TearDown() override {
        PlatformCurlSetLibraryName("libcurl.so.4");
        InitSysLibCURL();
    }
    SocketTraceCapture trace;
};

TEST_F(CurlLoading, WithoutTheLibraryEveryFunctionRefuses) {
    PlatformCurlSetLibraryName("libzolt-no-such-curl.so.4");
    EXPECT_EQ(InitSysLibCURL(), 0);
    // The load fails at the file itself, before any function is looked up, so no function is
    // named.
    EXPECT_FALSE(trace.Has("get function"));
    tagHTTPFILEINFO info{};
    CBaseBuffer response;
    CBaseBuffer request;
    // The 1 is a marker: it is still there at the end only if the refused digest call wrote
    // nothing. The text in buffer serves the same purpose for the read.
    unsigned char digest[16] = {1};
    char buffer[4] = "abc";
    EXPECT_EQ(OpenHttpFile(&info, "http://127.0.0.1:9/", nullptr, 0, nullptr, nullptr, 0, 0, nullptr, nullptr,
                           nullptr),
              0);
    EXPECT_EQ(ReadHttpBody(&info, 0, buffer, 3, 0, nullptr, nullptr), 0u);
    ReadHttpBodyWithCustomCallback(&info, 0, nullptr, 0);
    CloseHttpFile(&info);
    EXPECT_EQ(GetHttpDownloadSpeedBPS(nullptr), 0.0);
    EXPECT_EQ(GetHttpFileMD5("http://127.0.0.1:9/", digest), 0);
    EXPECT_EQ(PerformHttpGetCommand("http://127.0.0.1:9/", nullptr, 0, nullptr, nullptr, 0, 0, nullptr,
                                    nullptr, nullptr, &response),
              0);
    EXPECT_EQ(PerformHttpPostCommand("http://127.0.0.1:9/", nullptr, 0, nullptr, nullptr, 0, 0, nullptr,
                                     nullptr, nullptr, &request, &response),
              0);
    // One trace for each of the eight calls above, including the close and the speed query, which
    // have no result that could tell a refusal.
    EXPECT_EQ(trace.Count("MUST Init LibCURL first!\r\n"), 8);
    EXPECT_EQ(digest[0], 1);
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(CurlLoading, AFunctionMissingFromTheLibraryIsNamed) {
    PlatformCurlSetLibraryName(zolt_test::TestPath("ZOLT_FAKE_CURL"));
    EXPECT_EQ(InitSysLibCURL(), 0);
    // The version is traced although loading fails as a whole: the file was opened and
    // curl_version was found before the lookup reached a function that is not there.
    EXPECT_TRUE(trace.Has("curl_version = (libcurl/0.0-fake)\r\n"));
    EXPECT_TRUE(trace.Has("get function curl_easy_init failed\r\n"));
    // The lookup stops at the first missing function, so a later one is not reported as well.
    EXPECT_FALSE(trace.Has("get function curl_easy_duphandle"));
    CBaseBuffer response;
    // A library that loaded only in part counts as not loaded, so requests are refused just as
    // they are without the file.
    EXPECT_EQ(PerformHttpGetCommand("http://127.0.0.1:9/", nullptr, 0, nullptr, nullptr, 0, 0, nullptr,
                                    nullptr, nullptr, &response),
              0);
    EXPECT_TRUE(trace.Has("MUST Init LibCURL first!\r\n"));
}

TEST_F(CurlLoading, LoadsOnceFromManyThreads) {
    std::atomic<int> ones{0};
    std::vector<std::thread> threads;
    // Each thread adds its own result, so a total of 4 means that every caller got 1, not just the
    // one that did the loading.
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { ones += InitSysLibCURL(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(InitSysLibCURL(), 1);
    EXPECT_EQ(ones.load(), 4);
    // Five calls in all, but the version is traced by the single real load.
    EXPECT_EQ(trace.Count("curl_version = (libcurl/"), 1);
}

class HttpAccessTest : public testing::Test {
protected:
    static void SetUpTestSuite() { PrepareHttpEnvironment(); }
    // A fatal failure in SetUp keeps the test body from running, so no case goes on without its
    // server.
    void SetUp() override { ASSERT_TRUE(server.Running()); }
    // Also runs when the open failed or never happened; info then still has its null handle.
    void TearDown() override { CloseHttpFile(&info); }
    // Opens without proxy, stop flag or time limit; cases that need other arguments call
    // OpenHttpFile themselves.
    int Open(const std::string& path, const char* token = nullptr) {
        return OpenHttpFile(&info, server.Url(path).c_str(), token, 0, nullptr, nullptr, 0, 0, nullptr,
                            nullptr, nullptr);
    }
    int Get(const std::string& url, CBaseBuffer* response) {
        return PerformHttpGetCommand(url.c_str(), nullptr, 0, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                     nullptr, response);
    }

    SocketTraceCapture trace;
    HttpTestServer server;
    tagHTTPFILEINFO info{};
};

TEST_F(HttpAccessTest, OpenSendsOneHeadAndLearnsTheSize) {
    ASSERT_EQ(Open("/file/123456"), 1);
    EXPECT_NE(info.handle, nullptr);
    EXPECT_EQ(info.fileSize, 123456);
    EXPECT_EQ(info.sizeKnown, 1);
    EXPECT_STREQ(info.url.GetString(), server.Url("/file/123456").c_str());
    EXPECT_TRUE(trace.Has("OpenHttpFile: 123456\r\n"));
    EXPECT_EQ(server.CountRequests({"\"method\": \"HEAD\""}), 1);
    // Together with the count above, this rules out a GET: the size comes from the HEAD alone.
    EXPECT_EQ(server.Log().size(), 1u);
}

TEST_F(HttpAccessTest, AMissingResourceLeavesNoHandle) {
    EXPECT_EQ(Open("/missing"), 0);
    EXPECT_EQ(info.handle, nullptr);
    EXPECT_EQ(info.fileSize, 0);
    EXPECT_TRUE(trace.Has("<" + server.Url("/missing") + "> response: 404\r\n"));
    // Here no connection comes about at all, so the trace tells of a failed open instead of a
    // response code.
    EXPECT_EQ(OpenHttpFile(&info, "http://127.0.0.1:1/", nullptr, 0, nullptr, nullptr, 0, 0, nullptr, nullptr,
                           nullptr),
              0);
    EXPECT_TRUE(trace.Has("<http://127.0.0.1:1/> open failed: "));
}

TEST_F(HttpAccessTest, UnknownAndZeroLengthsAreTold) {
    ASSERT_EQ(Open("/nolength/500"), 1);
    EXPECT_EQ(info.fileSize, 0);
    // fileSize is 0 both for an unknown length and for an empty file; sizeKnown is what tells them
    // apart.
    EXPECT_EQ(info.sizeKnown, 0);
    ASSERT_EQ(Open("/file/0"), 1);
    EXPECT_EQ(info.fileSize, 0);
    EXPECT_EQ(info.sizeKnown, 1);
}

TEST_F(HttpAccessTest, TheTokenTravelsOnTheHeadAndOnEveryLaterRead) {
    ASSERT_EQ(Open("/file/4000", "secret-1"), 1);
    char buffer[100];
    // Neither read passes the token: it was given once, to Open, and has to be kept with info. The
    // count of 3 below is one HEAD and two reads.
    EXPECT_EQ(ReadHttpBody(&info, 0, buffer, 100, 0, nullptr, nullptr), 100u);
    EXPECT_EQ(ReadHttpBody(&info, 200, buffer, 100, 0, nullptr, nullptr), 100u);
    // "Expect:" with no value removes the header altogether.
    EXPECT_EQ(server.CountRequests({"\"authorization\": \"Bearer {secret-1}\"", "\"expect\": null"}), 3);
}

TEST_F(HttpAccessTest, HttpsOpensWithoutVerifyingTheSelfSignedPeer) {
    // A second server that speaks TLS; the fixture's own one stays idle in this case.
    HttpTestServer tls(true);
    ASSERT_TRUE(tls.Running());
    ASSERT_EQ(OpenHttpFile(&info, tls.Url("/file/2048").c_str(), nullptr, 0, nullptr, nullptr, 0, 0, nullptr,
                           nullptr, nullptr),
              1);
    EXPECT_EQ(info.fileSize, 2048);
    std::string data(2048, '\0');
    // Reads from offset 1000 to the end, 1000 + 1048 = 2048. The bytes land at the start of the
    // caller's buffer, not at their offset in the file.
    EXPECT_EQ(ReadHttpBody(&info, 1000, &data[0], 1048, 0, nullptr, nullptr), 1048u);
    EXPECT_EQ(data.substr(0, 1048), HttpPattern(1000, 1048));
    CBaseBuffer response;
    EXPECT_EQ(Get(tls.Url("/text/over-tls"), &response), 1);
    EXPECT_EQ(Text(response), "over-tls");
}

TEST_F(HttpAccessTest, RangedReadsAskForTheirRangeAndTakeNoMore) {
    ASSERT_EQ(Open("/file/5000"), 1);
    std::string data(500, '\0');
    EXPECT_EQ(ReadHttpBody(&info, 1000, &data[0], 500, 0, nullptr, nullptr), 500u);
    EXPECT_EQ(data, HttpPattern(1000, 500));
    // Both ends of an HTTP range are included, so 500 bytes from 1000 end at 1000 + 500 - 1 =
    // 1499.
    EXPECT_EQ(server.CountRequests({"\"range\": \"bytes=1000-1499\""}), 1);
    // A server that sends the whole body from 0 for a range at 0: only the asked bytes.
    ASSERT_EQ(Open("/norange/5000"), 1);
    // Usable although the range was ignored, since the body starts at the wanted offset 0. Of the
    // 5000 bytes sent, those after the first 500 must not run past the end of data.
    EXPECT_EQ(ReadHttpBody(&info, 0, &data[0], 500, 0, nullptr, nullptr), 500u);
    EXPECT_EQ(data, HttpPattern(0, 500));
    EXPECT_TRUE(trace.Has("curl_write_cbuffer_func: recv data len "));
}

TEST_F(HttpAccessTest, ARangeAnsweredWithTheWholeBodyPlacesNothing) {
    ASSERT_EQ(Open("/norange/5000"), 1);
    std::string data(500, 'u');
    // The answer starts at 0, not at 1000, so its bytes would be the wrong ones. The 'u' filling
    // shows that none was stored, not even for a moment before the failure was noticed.
    EXPECT_EQ(ReadHttpBody(&info, 1000, &data[0], 500, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(data, std::string(500, 'u'));
    ASSERT_EQ(Open("/file/5000"), 1);
    // Offset 6000 lies beyond the 5000 bytes of the file, so there is nothing to place.
    EXPECT_EQ(ReadHttpBody(&info, 6000, &data[0], 500, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(data, std::string(500, 'u'));
}

// A 206 counts only when its Content-Range starts at the asked offset of the resource the HEAD
// measured; anything else places nothing.
TEST_F(HttpAccessTest, RangedReadsTakeOnlyAnswersThatStartWhereAsked) {
    struct {
        const char* path;
        uint64_t offset;
        uint32_t placed;
    } cases[] = {{"/partial/5000?from=0", 1000, 0},        {"/partial/5000?from=1200", 1000, 0},
                 {"/partial/5000?from=0&star=1", 1000, 0}, {"/headsays/5000?head=4000", 1000, 0},
                 {"/headsays/5000?head=4000", 0, 0},       {"/partial/5000?from=1000", 1000, 500},
                 {"/partial/5000?from=0", 0, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.offset));
        ASSERT_EQ(Open(c.path), 1);
        std::string data(500, 'u');
        EXPECT_EQ(ReadHttpBody(&info, c.offset, &data[0], 500, 0, nullptr, nullptr), c.placed);
        // Compared inside EXPECT_TRUE, so a failure does not print 500 raw bytes; the scoped trace
        // names the case instead.
        EXPECT_TRUE(data == (c.placed != 0 ? HttpPattern(c.offset, 500) : std::string(500, 'u')));
    }
}

TEST_F(HttpAccessTest, AStopFlagEndsTheTransferKeepingWhatArrived) {
    // 200 pieces of 1000 bytes, 20 ms apart, take about 4 s. The stop after 400 ms therefore falls
    // in the middle, and ending within 3 s shows that the flag cut the transfer short.
    ASSERT_EQ(Open("/trickle/200000?chunk=1000&ms=20"), 1);
    std::string data(200000, '\0');
    int stop = 0;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // An atomic store, because the flag is a plain int that the transfer reads on another
        // thread.
        __atomic_store_n(&stop, 1, __ATOMIC_RELEASE);
    });
    const auto start = Clock::now();
    const uint32_t placed = ReadHttpBody(&info, 0, &data[0], 200000, 0, &stop, nullptr);
    stopper.join();
    EXPECT_GT(placed, 0u);
    EXPECT_LT(placed, 200000u);
    // What was placed before the stop is an unbroken piece from the start, as long as the returned
    // count says.
    EXPECT_EQ(data.substr(0, placed), HttpPattern(0, placed));
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count(), 3);
    EXPECT_TRUE(trace.Has("curl_progress_func: stop transfer....\r\n"));
}

TEST_F(HttpAccessTest, ItsOwnTimeOutIsReported) {
    ASSERT_EQ(Open("/stall/10000?after=100&secs=20"), 1);
    std::string data(10000, '\0');
    // Neither 0 nor 1, so the value checked after the read must have been written by it. The
    // second read then has to turn the 1 back into 0.
    int timedOut = 5;
    const auto start = Clock::now();
    // The server stalls after 100 bytes for 20 s, while the limit is 300 ms: the call returns
    // those 100 bytes and reports the time-out.
    const uint32_t placed = ReadHttpBody(&info, 0, &data[0], 10000, 300, nullptr, &timedOut);
    EXPECT_EQ(placed, 100u);
    EXPECT_EQ(timedOut, 1);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count(), 5);
    EXPECT_TRUE(trace.Has("curl_progress_func: transer timeout, startTime is "));
    ASSERT_EQ(Open("/file/100"), 1);
    EXPECT_EQ(ReadHttpBody(&info, 0, &data[0], 100, 300, nullptr, &timedOut), 100u);
    EXPECT_EQ(timedOut, 0);
}

TEST_F(HttpAccessTest, GetAppendsAndNamesItsAgent) {
    CBaseBuffer response;
    // Content from before the call must stay in front: the reply is appended, not put in its
    // place.
    response.SetBuffer("kept:", 5);
    EXPECT_EQ(Get(server.Url("/text/hello"), &response), 1);
    EXPECT_EQ(Text(response), "kept:hello");
    EXPECT_EQ(server.CountRequests({"\"method\": \"GET\"", "\"user_agent\": \"TEST-0001\""}), 1);
    EXPECT_EQ(Get(server.Url("/missing"), &response), 0);
    EXPECT_TRUE(trace.Has("<" + server.Url("/missing") + "> response: 404\r\n"));
    EXPECT_EQ(Get("", &response), 0);
    // Two requests, the text and the missing page: the empty URL failed without reaching the
    // server.
    EXPECT_EQ(server.Log().size(), 2u);
}

TEST_F(HttpAccessTest, PostSendsExactlyItsBytes) {
    CBaseBuffer request;
    // Five bytes with a NUL in the fourth place, so a length taken by strlen would send only
    // "a=1". In the server's log the NUL appears as an escape.
    request.SetBuffer("a=1\0b", 5);
    CBaseBuffer response;
    EXPECT_EQ(PerformHttpPostCommand(server.Url("/post").c_str(), nullptr, 0, nullptr, nullptr, 0, 0, nullptr,
                                     nullptr, nullptr, &request, &response),
              1);
    EXPECT_EQ(Text(response), std::string("a=1\0b", 5));
    EXPECT_EQ(server.CountRequests({"\"method\": \"POST\"", "\"body\": \"a=1\\u0000b\""}), 1);
}

// Given a POST without data, libcurl by default reads the body from standard input. A pipe with
// known bytes takes the place of descriptor 0 here, and they must all still be there after the
// request.
TEST_F(HttpAccessTest, AnEmptyPostLeavesStandardInputAlone) {
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(write(input[1], "stdin bytes", 11), 11);
    // Keeps the real standard input, which is put back before the first check on the result.
    const int saved = dup(0);
    ASSERT_EQ(dup2(input[0], 0), 0);
    CBaseBuffer request;
    CBaseBuffer response;
    const int result = PerformHttpPostCommand(server.Url("/post").c_str(), nullptr, 0, nullptr, nullptr, 0, 0,
                                              nullptr, nullptr, nullptr, &request, &response);
    // The write end is still open, so a read from an emptied pipe would wait without end;
    // non-blocking, it returns -1 and the comparison below fails instead.
    fcntl(0, F_SETFL, O_NONBLOCK);
    char left[32] = {};
    const ssize_t n = read(0, left, sizeof(left));
    dup2(saved, 0);
    close(saved);
    close(input[0]);
    close(input[1]);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::string(left, n > 0 ? static_cast<size_t>(n) : 0), "stdin bytes");
    EXPECT_EQ(server.CountRequests({"\"method\": \"POST\"", "\"body\": \"\""}), 1);
}

TEST_F(HttpAccessTest, ProxyOptionsReachTheProxy) {
    // The proxy is the test server; the target address is never contacted.
    unsetenv("NO_PROXY");
    // libcurl honours these variables when it decides whether to bypass a proxy, so both spellings
    // have to go for the request to take the proxy.
    unsetenv("no_proxy");
    CBaseBuffer response;
    const std::string proxy = "127.0.0.1:" + std::to_string(server.Port());
    const int result =
        PerformHttpGetCommand("http://127.0.0.1:9/text/via-proxy", nullptr, 0, nullptr, nullptr, 1,
                              CURLPROXY_HTTP, proxy.c_str(), "puser", "ppass", &response);
    // Set again before the checks, so that the cases that follow reach their server directly
    // whatever the outcome here.
    setenv("NO_PROXY", "*", 1);
    setenv("no_proxy", "*", 1);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Text(response), "via-proxy");
    // "puser:ppass" in base64.
    EXPECT_EQ(
        server.CountRequests({"\"proxied\": true", "\"proxy_authorization\": \"Basic cHVzZXI6cHBhc3M=\""}),
        1);
}

TEST_F(HttpAccessTest, DigestsMustBeExactlySixteenBytes) {
    // Two hex digits make a byte: 32 digits give the 16 bytes wanted, 30 give 15 and 34 give 17,
    // and both of those are refused.
    struct {
        const char* body;
        int result;
        bool filled;
    } cases[] = {
        {"0123456789abcdef0123456789abcdef", 1, true},
        {"0123456789abcdef0123456789abcd", 0, false},
        {"0123456789abcdef0123456789abcdef01", 0, false},
    };
    for (const auto& c : cases) {
        unsigned char out[16];
        // A known filling, so that a refused digest can be shown to have left the output as it
        // was, without a partial result.
        std::memset(out, 0x5A, sizeof(out));
        EXPECT_EQ(GetHttpFileMD5(server.Url(std::string("/text/") + c.body).c_str(), out), c.result)
            << c.body;
        const unsigned char expected[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                            0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
        unsigned char untouched[16];
        std::memset(untouched, 0x5A, sizeof(untouched));
        EXPECT_EQ(std::memcmp(out, c.filled ? expected : untouched, 16), 0) << c.body;
    }
}

}  // namespace
