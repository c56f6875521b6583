/*
 * Drives CSocketFileClient against a scripted server in the same process and checks the bytes it
 * sends, what it stores from replies and when its calls return. A client call blocks until a
 * reply, a disconnect or a timeout, so a test starts it with std::async and meanwhile plays the
 * server on its own thread. A good reply echoes the request's sequence and cookie and bears the
 * request's type plus one. The fixture connects both ends before a test body runs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>

#include "NetFileTestKit.h"
#include "SocketTestPeer.h"
#include "common/base/CBaseStringA.h"
#include "common/comm/CSocketFileClient.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string U32(uint32_t v) { return NetMessage(0, 0, 0).U32(v).Get().substr(20); }
std::string U64(uint64_t v) { return NetMessage(0, 0, 0).U64(v).Get().substr(20); }

class FileClientTest : public testing::Test {
protected:
    // Accept has to be running while Create connects, so it gets its own thread. Should the first
    // assertion fail, the future's destructor still waits for that thread, so it cannot outlive
    // the fixture.
    void SetUp() override {
        std::future<bool> accepted = std::async(std::launch::async, [this] { return fake.Accept(); });
        ASSERT_EQ(client.Create("127.0.0.1", fake.Port(), "FileClient"), 1);
        ASSERT_TRUE(accepted.get());
    }
    void TearDown() override { client.Close(); }
    // Answers the next request with a reply of that type carrying body.
    NetReply AnswerNext(uint32_t type, const std::string& body) {
        // Needs a client call pending on another thread, otherwise there is no request to take. If
        // none arrives there is nothing to echo, so no reply is sent.
        const NetReply request = fake.NextRequest();
        if (request.arrived) fake.Reply(NetMessage(request.Sequence(), type, request.Cookie()).Get() + body);
        return request;
    }
    // Opens a remote file whose handle is 5.
    void OpenRemote() {
        // This uses up the connection's first sequence number, so the next request a test sees
        // carries 1.
        auto open = std::async(std::launch::async, [this] { return client.OpenFile("/remote", "rb"); });
        AnswerNext(4, U64(5));
        ASSERT_EQ(open.get(), 1);
    }

    // Members are destroyed in reverse order: the client first, then the server, and the trace
    // capture last, so it is still there for what the other two log while closing.
    SocketTraceCapture trace;
    FakeFileServer fake;
    CSocketFileClient client;
};

TEST_F(FileClientTest, SequencesStartAtZeroAndOpenClosesTheOpenFileFirst) {
    OpenRemote();
    auto reopen = std::async(std::launch::async, [this] { return client.OpenFile("/other", "wb"); });
    const NetReply close = AnswerNext(6, U32(1));
    EXPECT_EQ(close.Type(), 5u);
    EXPECT_EQ(close.Sequence(), 1u);
    EXPECT_EQ(close.U64At(20), 5u);
    const NetReply open = AnswerNext(4, U64(9));
    EXPECT_EQ(open.Type(), 3u);
    EXPECT_EQ(open.Sequence(), 2u);
    // 20 header bytes, 260 for the path and 16 for the mode make 296, which puts the mode at 20 +
    // 260 = 280.
    EXPECT_EQ(open.bytes.size(), 296u);
    EXPECT_STREQ(open.bytes.c_str() + 20, "/other");
    EXPECT_STREQ(open.bytes.c_str() + 280, "wb");
    EXPECT_EQ(reopen.get(), 1);
    // The handle travels back unchanged.
    auto size = std::async(std::launch::async, [this] { return client.GetFileSize(); });
    EXPECT_EQ(AnswerNext(12, U64(1234)).U64At(20), 9u);
    EXPECT_EQ(size.get(), 1234u);
}

TEST_F(FileClientTest, GetFolderPathGivesUpAfterFiveSecondsLeavingOutAlone) {
    char out[260] = "unchanged";
    const auto start = Clock::now();
    auto call = std::async(std::launch::async, [&] { client.GetFolderPath(3, out); });
    const NetReply request = fake.NextRequest();
    EXPECT_EQ(request.Type(), 1u);
    EXPECT_EQ(request.U32At(20), 3u);
    call.get();
    EXPECT_GE(MsSince(start), 4900);
    EXPECT_LT(MsSince(start), 15000);
    EXPECT_STREQ(out, "unchanged");
    EXPECT_TRUE(trace.Has("CSocketFileClient::GetFolderPath: wait response timeout\r\n"));
    // The late reply finds nobody waiting.
    fake.Reply(NetMessage(request.Sequence(), 2, request.Cookie()).Text("/late", 260).Get());
    // A separate buffer shows which call a reply reaches: the late one must neither fill this
    // buffer nor write through the pointer of the call that gave up.
    char again[260] = "before";
    auto next = std::async(std::launch::async, [&] { client.GetFolderPath(1, again); });
    AnswerNext(2, NetMessage(0, 0, 0).Text("/served", 260).Get().substr(20));
    next.get();
    EXPECT_STREQ(again, "/served");
    EXPECT_STREQ(out, "unchanged");
}

TEST_F(FileClientTest, ADisconnectFreesEveryWaitingCallAtOnce) {
    OpenRemote();
    unsigned char digest[16];
    std::memset(digest, 0xAB, sizeof(digest));
    char out[260] = "kept";
    const auto start = Clock::now();
    auto md5 = std::async(std::launch::async, [&] { return client.GetFileMD5("/remote", digest); });
    // Taking each request before going on proves that both calls have sent theirs when the
    // connection drops; otherwise one might merely fail to send.
    ASSERT_TRUE(fake.NextRequest().arrived);
    CSocketFileClient* c = &client;
    auto path = std::async(std::launch::async, [&] { c->GetFolderPath(0, out); });
    ASSERT_TRUE(fake.NextRequest().arrived);
    fake.Disconnect();
    EXPECT_EQ(md5.get(), 0);  // the request was sent, but no digest came
    path.get();
    // Less than the five seconds GetFolderPath would wait, so the disconnect released it and not
    // its timeout.
    EXPECT_LT(MsSince(start), 4000);
    EXPECT_EQ(digest[0], 0xAB);
    EXPECT_STREQ(out, "kept");
    EXPECT_TRUE(WaitFor([&] { return trace.Has(" Disconnect\r\n"); }));
    // The open file is forgotten.
    EXPECT_EQ(client.GetFileSize(), 0u);
}

TEST_F(FileClientTest, ReadSpeedLimitSleepsTheWholeAllowedTime) {
    OpenRemote();
    client.LimitReadSpeed(1000);
    char buffer[600];
    const auto start = Clock::now();
    auto read = std::async(std::launch::async, [&] { return client.ReadFile(0, buffer, 600, 0); });
    const NetReply request = fake.NextRequest();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // At 1000 bytes per second the 500 bytes received are allowed 500 ms. That is slept in full
    // after the reply, on top of the 100 ms the reply took: 100 + 500 = 600. Deducting the time
    // already spent would end the call at about 500.
    fake.Reply(NetMessage(request.Sequence(), 14, request.Cookie()).U32(500).Get() + std::string(500, 'r'));
    EXPECT_EQ(read.get(), 500u);
    EXPECT_GE(MsSince(start), 600);
}

// Each kind of pending request receives a reply of the wrong type, then a reply too short for
// its own type: nothing is stored, and the call returns at once with its neutral result.
struct WrongReplyCase {
    // Also becomes the last part of the generated test name, so it must be unique and hold only
    // letters, digits or underscores.
    const char* name;
    std::function<uint64_t(CSocketFileClient&)> call;
    uint32_t ownType;
};

// GoogleTest finds this through the argument's type; without it a failure would show the raw bytes
// of the struct.
void PrintTo(const WrongReplyCase& c, std::ostream* os) { *os << c.name; }

class WrongReplies : public FileClientTest, public testing::WithParamInterface<WrongReplyCase> {};

TEST_P(WrongReplies, StoreNothingAndReleaseTheCall) {
    // OpenFile closes an open file first, so with one open the request taken below would be a
    // close of type 5 and not the expected 3.
    if (GetParam().ownType != 4) OpenRemote();
    for (const bool wrongType : {true, false}) {
        const auto start = Clock::now();
        auto call = std::async(std::launch::async, [&] { return GetParam().call(client); });
        const NetReply request = fake.NextRequest();
        ASSERT_EQ(request.Type() + 1, GetParam().ownType);
        if (wrongType) {
            // A read reply with a large count would write far past any small destination.
            const uint32_t other = GetParam().ownType == 14 ? 12 : 14;
            // A waiting read would accept type 14, so it gets 12 instead; for the other kinds 14
            // is the foreign type.
            fake.Reply(NetMessage(request.Sequence(), other, request.Cookie()).U32(4000).Get() +
                       std::string(4000, 'w'));
        } else {
            // Three bytes are fewer than a single 32-bit result, so none of the reply types tested
            // here can be complete.
            fake.Reply(NetMessage(request.Sequence(), GetParam().ownType, request.Cookie()).Get() + "xyz");
        }
        EXPECT_EQ(call.get(), 0u) << (wrongType ? "wrong type" : "too short");
        EXPECT_LT(MsSince(start), 4000);
    }
}

// The lambdas below capture nothing, so their outputs need static storage. The read buffer holds
// exactly the 8 bytes asked for, so any excess would run past its end.
char gPathOut[260];
unsigned char gDigest[16];
char gReadBuffer[8];

INSTANTIATE_TEST_SUITE_P(
    EachKind, WrongReplies,
    testing::Values(
        WrongReplyCase{"FolderPath",
                       [](CSocketFileClient& c) -> uint64_t {
                           std::strcpy(gPathOut, "same");
                           c.GetFolderPath(0, gPathOut);
                           return std::strcmp(gPathOut, "same") != 0;
                       },
                       2},
        WrongReplyCase{"Size", [](CSocketFileClient& c) -> uint64_t { return c.GetFileSize(); }, 12},
        WrongReplyCase{"Read",
                       [](CSocketFileClient& c) -> uint64_t { return c.ReadFile(0, gReadBuffer, 8, 0); }, 14},
        WrongReplyCase{"Write",
                       [](CSocketFileClient& c) -> uint64_t { return c.WriteFile(0, "12345678", 8, 0); }, 16},
        WrongReplyCase{"MD5",
                       [](CSocketFileClient& c) -> uint64_t {
                           std::memset(gDigest, 0x11, 16);
                           return c.GetFileMD5("/f", gDigest) + (gDigest[0] != 0x11);
                       },
                       18},
        WrongReplyCase{"Delete", [](CSocketFileClient& c) -> uint64_t { return c.DeleteFileW("/f"); }, 8},
        WrongReplyCase{"Rename", [](CSocketFileClient& c) -> uint64_t { return c.RenameFile("/f", "/g"); },
                       10},
        WrongReplyCase{"MakeDirectory",
                       [](CSocketFileClient& c) -> uint64_t { return c.MakeDirectory("/d"); }, 22},
        WrongReplyCase{"RemoveDirectory",
                       [](CSocketFileClient& c) -> uint64_t { return c.RemoveDirectoryW("/d"); }, 24},
        WrongReplyCase{"FolderList",
                       [](CSocketFileClient& c) -> uint64_t {
                           CBaseStringA folders;
                           CBaseStringA files;
                           folders.Set("old");
                           c.GetFolderList("/d", &folders, &files);
                           return std::string(folders.GetString()) != "old" || files.GetString()[0] != '\0';
                       },
                       20},
        WrongReplyCase{"Open", [](CSocketFileClient& c) -> uint64_t { return c.OpenFile("/f", "rb"); }, 4}),
    [](const testing::TestParamInfo<WrongReplyCase>& info) { return info.param.name; });

TEST_F(FileClientTest, ReadRepliesGiveAtMostWhatWasAskedAndWhatArrived) {
    OpenRemote();
    struct {
        const char* name;
        uint32_t count;
        std::string data;
        uint32_t expected;
    } cases[] = {
        {"more than asked", 12, "abcdefghijkl", 8},
        {"count beyond the message", 100, "abcd", 0},
        {"exact", 3, "xyz", 3},
        {"four gigabytes announced", 0xFFFFFFFFu, "abcd", 0},
    };
    // 12 bytes offered for a request of 8 are cut to 8, but a count larger than the data present
    // gives 0, not the 4 bytes that did arrive. In 32 bits 0xFFFFFFFF would wrap when added to an
    // offset: 24 + 0xFFFFFFFF is 23, which looks as if it fitted.
    for (const auto& c : cases) {
        // Eight dots and a terminator: the ninth byte stays zero only if nothing is written past
        // the 8 asked for.
        char buffer[9] = "........";
        auto read = std::async(std::launch::async, [&] { return client.ReadFile(0, buffer, 8, 0); });
        const NetReply request = fake.NextRequest();
        EXPECT_EQ(request.U32At(36), 8u);
        fake.Reply(NetMessage(request.Sequence(), 14, request.Cookie()).U32(c.count).Get() + c.data);
        EXPECT_EQ(read.get(), c.expected) << c.name;
        EXPECT_EQ(std::string(buffer, c.expected), c.data.substr(0, c.expected)) << c.name;
        EXPECT_EQ(buffer[8], '\0') << c.name;
    }
}

TEST_F(FileClientTest, FolderListLengthsMustFitTheMessage) {
    struct {
        const char* name;
        int32_t a;
        int32_t b;
        std::string text;
        std::string folders;
        std::string files;
    } cases[] = {
        {"good", 3, 5, "x/ya.txt", "x/y", "a.txt"},
        {"empty lists keep the strings", 0, 0, "", "old", "old"},
        {"negative", -1, 5, "x/ya.txt", "old", "old"},
        {"past the end", 3, 50, "x/ya.txt", "old", "old"},
        {"sum overflows 32 bits", 0x7FFFFFFF, 0x7FFFFFFF, "x/ya.txt", "old", "old"},
    };
    // The first number is the length of the folder text and the second that of the file text
    // behind it, so 3 and 5 split the 8 characters of "x/ya.txt". Twice 0x7FFFFFFF is -2 as a
    // signed 32-bit sum, which would pass a check of the sum alone.
    for (const auto& c : cases) {
        CBaseStringA folders;
        CBaseStringA files;
        folders.Set("old");
        files.Set("old");
        auto list = std::async(std::launch::async, [&] { client.GetFolderList("/d", &folders, &files); });
        const NetReply request = fake.NextRequest();
        fake.Reply(NetMessage(request.Sequence(), 20, request.Cookie()).U32(c.a).U32(c.b).Get() + c.text);
        list.get();
        EXPECT_EQ(std::string(folders.GetString()), c.folders) << c.name;
        EXPECT_EQ(std::string(files.GetString()), c.files) << c.name;
    }
}

TEST_F(FileClientTest, ShortOrForeignRepliesEndTheConnection) {
    fake.Reply("short");
    // Five bytes cannot hold the 20-byte header. The client reacts on receipt, with no call
    // pending, so its state is polled.
    EXPECT_TRUE(WaitFor([&] { return client.IsConnect() == 0; }));
    EXPECT_TRUE(trace.Has("CSocketFileClient::OnClientReceiveData: Net File Version NOT MATCH\r\n"));
}

TEST(FileClientWithoutConnection, GivesNeutralResultsAtOnce) {
    SocketTraceCapture trace;
    // Create is not called, so nothing could ever answer; a call that waited would return only at
    // its timeout.
    CSocketFileClient client;
    char out[260] = "same";
    client.GetFolderPath(0, out);
    EXPECT_STREQ(out, "same");
    EXPECT_EQ(client.OpenFile("/f", "rb"), 0);
    EXPECT_EQ(client.CloseFile(), 0);
    EXPECT_EQ(client.GetFileSize(), 0u);
    char buffer[4];
    EXPECT_EQ(client.ReadFile(0, buffer, 4, 0), 0u);
    EXPECT_EQ(client.WriteFile(0, buffer, 4, 0), 0u);
    EXPECT_TRUE(trace.Has("Net Closed!!\r\n"));
    unsigned char digest[16] = {};
    EXPECT_EQ(client.GetFileMD5("/f", digest), 0);
    EXPECT_TRUE(trace.Has("CSocketFileClient::GetFileMD5: SendData Failed\r\n"));
    EXPECT_EQ(client.GetFileMD5(nullptr, digest), 0);
    EXPECT_EQ(client.DeleteFileW("/f"), 0);
    EXPECT_EQ(client.MakeDirectory("/f"), 0);
}

}  // namespace
