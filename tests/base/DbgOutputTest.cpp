/*
 * Checks how a trace message is formatted and handed to stdout and to the registered callbacks.
 * Tag, time, ids, display type and the callback list are shared by the whole process, so the
 * fixture clears and restores them around each test. Most tests set the prefix switches, register
 * Capture with a local Captured as user data, trace a line and compare what arrived. The final
 * tests cover callbacks that trace themselves and registrations that change during delivery.
 */
#include "common/base/DbgOutput.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Captured {
    std::vector<std::string> lines;
    std::vector<int> levels;
};

void Capture(void* user, int level, const char* line, int length) {
    auto* c = static_cast<Captured*>(user);
    // The length passed must agree with the terminated text, without counting the terminator.
    EXPECT_EQ(static_cast<size_t>(length), std::string(line).size());
    c->lines.emplace_back(line, static_cast<size_t>(length));
    c->levels.push_back(level);
}

class DbgOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        DbgOutputDelAllCallback();
        DbgOutputSetDisplayType(2);
    }
    void TearDown() override {
        // Removing the callbacks matters most: they hold pointers to locals of the test that just
        // ended.
        DbgOutputDelAllCallback();
        DbgOutputSetTag(1, "ZOLT_LOG");
        DbgOutputSetTimeType(0);
        DbgOutputSetIncludePIDTID(1);
        DbgOutputSetDisplayType(0);
    }
};


// The process id is known and matched exactly; the thread id can be any number.
const std::string kIds = "\\(pid:" + std::to_string(getpid()) + ", lwp:\\d+\\) ";

TEST_F(DbgOutputTest, LinePrefixFollowsTheSwitches) {
    const std::string tod = "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ";
    const std::string date = "\\d{4}/\\d\\d/\\d\\d " + tod;
    // The parts come in the order tag, time, ids, and the arrow follows if at least one is
    // switched on. Time type 0 gives the time of day, 1 adds the date, while 2 and the unknown 5
    // give none. An empty or null tag that is switched on still counts as a part, which leaves "
    // => ".
    const struct {
        int tag;
        const char* tagText;
        int timeType;
        int ids;
        std::string pattern;
    } cases[] = {
        {0, "ZOLT_LOG", 2, 0, "msg 7\r\n"},
        {1, "ZOLT_LOG", 2, 0, "ZOLT_LOG => msg 7\r\n"},
        {0, "ZOLT_LOG", 0, 0, tod + "=> msg 7\r\n"},
        {0, "ZOLT_LOG", 1, 0, date + "=> msg 7\r\n"},
        {0, "ZOLT_LOG", 2, 1, kIds + "=> msg 7\r\n"},
        {1, "ZOLT_LOG", 0, 1, "ZOLT_LOG " + tod + kIds + "=> msg 7\r\n"},
        {1, "T", 1, 1, "T " + date + kIds + "=> msg 7\r\n"},
        {1, "", 2, 0, " => msg 7\r\n"},
        {1, nullptr, 2, 0, " => msg 7\r\n"},
        {0, "ZOLT_LOG", 5, 0, "msg 7\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        Captured captured;
        DbgOutputSetTag(c.tag, c.tagText);
        DbgOutputSetTimeType(c.timeType);
        DbgOutputSetIncludePIDTID(c.ids);
        DbgOutputAddCallback(Capture, &captured);
        DbgOutputA(DBG_LEVEL_WARNING, "msg %d\r\n", 7);
        // Each case has its own Captured, so the callback must be gone before that object is.
        DbgOutputDelAllCallback();
        ASSERT_EQ(captured.lines.size(), 1u);
        EXPECT_TRUE(std::regex_match(captured.lines[0], std::regex(c.pattern))) << captured.lines[0];
        EXPECT_EQ(captured.levels[0], 3);
    }
}

TEST_F(DbgOutputTest, PercentSignsArriveUnchangedAtStdoutAndEveryCallback) {
    Captured first, second;
    DbgOutputSetTag(0, nullptr);
    DbgOutputSetTimeType(2);
    DbgOutputSetIncludePIDTID(0);
    DbgOutputSetDisplayType(1);
    DbgOutputAddCallback(Capture, &first);
    // A lambda around Capture has its own address. Capture itself registered again would only
    // replace the first record.
    DbgOutputAddCallback([](void* u, int l, const char* s, int n) { Capture(u, l, s, n); }, &second);
    testing::internal::CaptureStdout();
    // The argument contains format characters. If the finished line were used as a format again on
    // its way out, they would be expanded and the output would differ.
    DbgOutputA(DBG_LEVEL_INFO, "%s\r\n", "100% %d %s %n");
    // Empties the C buffer so that the text reaches the capture before it is read.
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "100% %d %s %n\r\n");
    ASSERT_EQ(first.lines.size(), 1u);
    ASSERT_EQ(second.lines.size(), 1u);
    EXPECT_EQ(first.lines[0], "100% %d %s %n\r\n");
    EXPECT_EQ(second.lines[0], first.lines[0]);
}

TEST_F(DbgOutputTest, RegisteringTwiceKeepsOneRecordWithTheLastUserData) {
    Captured a, b;
    DbgOutputAddCallback(Capture, &a);
    // The function pointer identifies a registration, so the second call only exchanges the user
    // data and the line arrives once, at b.
    DbgOutputAddCallback(Capture, &b);
    DbgOutputA(DBG_LEVEL_INFO, "x");
    EXPECT_TRUE(a.lines.empty());
    EXPECT_EQ(b.lines.size(), 1u);

    // Removing an unknown function leaves the others registered, so b still receives the next
    // line.
    DbgOutputDelCallback([](void*, int, const char*, int) {});  // never registered
    DbgOutputA(DBG_LEVEL_INFO, "y");
    EXPECT_EQ(b.lines.size(), 2u);

    DbgOutputDelCallback(Capture);
    DbgOutputA(DBG_LEVEL_INFO, "z");
    EXPECT_EQ(b.lines.size(), 2u);
}

TEST_F(DbgOutputTest, TagIsCutTo127Characters) {
    Captured captured;
    std::string longTag(200, 't');
    DbgOutputSetTag(1, longTag.c_str());
    DbgOutputSetTimeType(2);
    DbgOutputSetIncludePIDTID(0);
    DbgOutputAddCallback(Capture, &captured);
    DbgOutputA(DBG_LEVEL_INFO, "m");
    ASSERT_EQ(captured.lines.size(), 1u);
    // Of the 200 characters 127 remain, and the rest of the prefix follows uncut.
    EXPECT_EQ(captured.lines[0], std::string(127, 't') + " => m");
}

TEST_F(DbgOutputTest, WideMessageLongerThanTheFirstBufferArrivesWhole) {
    Captured captured;
    DbgOutputSetTag(0, nullptr);
    DbgOutputSetTimeType(2);
    DbgOutputSetIncludePIDTID(0);
    DbgOutputAddCallback(Capture, &captured);
    std::wstring wide(3000, L'w');
    // Two characters beyond ASCII at the end show that the text is converted to UTF-8 in full:
    // they arrive as six bytes, followed by the second argument.
    wide += L"\u4e2d\u6587";
    DbgOutputW(DBG_LEVEL_INFO, L"%ls|%d", wide.c_str(), 5);
    ASSERT_EQ(captured.lines.size(), 1u);
    EXPECT_EQ(captured.lines[0], std::string(3000, 'w') + "\xe4\xb8\xad\xe6\x96\x87|5");
}

TEST_F(DbgOutputTest, NullFormatIsAnEmptyMessage) {
    Captured captured;
    DbgOutputSetTag(0, nullptr);
    DbgOutputSetTimeType(2);
    DbgOutputSetIncludePIDTID(0);
    DbgOutputAddCallback(Capture, &captured);
    // A null format still delivers a line, with no text, in both the narrow and the wide form.
    DbgOutputA(DBG_LEVEL_INFO, nullptr);
    DbgOutputW(DBG_LEVEL_INFO, nullptr);
    ASSERT_EQ(captured.lines.size(), 2u);
    EXPECT_EQ(captured.lines[0], "");
    EXPECT_EQ(captured.lines[1], "");
}

std::atomic<int> gRecursiveCalls{0};
void TracingCallback(void*, int, const char*, int) {
    ++gRecursiveCalls;
    DbgOutputA(DBG_LEVEL_INFO, "from inside the callback\r\n");
}

TEST_F(DbgOutputTest, CallbackThatTracesIsNotCalledAgainForItsOwnLine) {
    gRecursiveCalls = 0;
    DbgOutputAddCallback(TracingCallback, nullptr);
    DbgOutputA(DBG_LEVEL_INFO, "outer\r\n");
    // The inner trace must not enter the callback again; otherwise the two would call each other
    // without end. One call for the outer line is all that's expected.
    EXPECT_EQ(gRecursiveCalls, 1);
}

std::atomic<int> gSlowCalls{0};
void SlowCallback(void*, int, const char*, int) {
    ++gSlowCalls;
    // The pause of 2 ms keeps a delivery under way long enough for the main thread to change the
    // list in the middle of it.
    usleep(2000);
}

TEST_F(DbgOutputTest, RegistrationChangesWhileAnotherThreadDelivers) {
    std::atomic<bool> stop{false};
    // The thread traces without pause and reads stop by reference, so it has to be joined before
    // stop goes out of scope.
    std::thread tracer([&] {
        while (!stop) DbgOutputA(DBG_LEVEL_INFO, "busy %d\r\n", 1);
    });
    Captured captured;
    for (int i = 0; i < 200; ++i) {
        DbgOutputAddCallback(SlowCallback, nullptr);
        DbgOutputAddCallback(Capture, &captured);
        DbgOutputDelCallback(SlowCallback);
        // Every third round clears the whole list; in the others Capture stays registered and is
        // added again.
        if (i % 3 == 0) DbgOutputDelAllCallback();
    }
    stop = true;
    // The tracer appends to captured.lines from its own thread, so the lines may be read only
    // after the join.
    tracer.join();
    DbgOutputDelAllCallback();
    // Searches within the line because a prefix may stand before the message.
    for (const auto& line : captured.lines) EXPECT_NE(line.find("busy 1"), std::string::npos);
}

}  // namespace
