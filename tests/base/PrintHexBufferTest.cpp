/*
 * Checks the text PrintHexBuffer traces by hooking the debug output for the length of a test. Each
 * traced line reaches the capture object through a callback, is stripped of its prefix and kept in
 * order, and the test compares the list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/PrintHexBuffer.h"

namespace {
// Collects the messages (the text after the line prefix) traced while it lives.
class TraceCapture {
public:
    TraceCapture() { DbgOutputAddCallback(&TraceCapture::OnLine, this); }
    ~TraceCapture() { DbgOutputDelCallback(&TraceCapture::OnLine); }
    std::vector<std::string> messages;

private:
    // Static because the callback is a plain function with a user pointer, which carries the
    // object. A line without the arrow is kept whole.
    static void OnLine(void* user, int, const char* line, int length) {
        std::string text(line, static_cast<size_t>(length));
        size_t arrow = text.find("=> ");
        static_cast<TraceCapture*>(user)->messages.push_back(arrow == std::string::npos ? text : text.substr(arrow + 3));
    }
};
}  // namespace

TEST(PrintHexBuffer, LastLineShowsAFullLineRange) {
    uint8_t bytes[20];
    for (int i = 0; i < 20; ++i) bytes[i] = static_cast<uint8_t>(i);
    TraceCapture capture;
    PrintHexBuffer(bytes, 20, 16);
    // One header line, then 20 bytes at 16 per line make two data lines.
    ASSERT_EQ(capture.messages.size(), 3u);
    EXPECT_EQ(capture.messages[0].rfind("PrintHexBuffer: addr=", 0), 0u);
    EXPECT_EQ(capture.messages[1], "00000000-0000000f:00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f \r\n");
    EXPECT_EQ(capture.messages[2], "00000010-0000001f:10 11 12 13 \r\n");
}

TEST(PrintHexBuffer, NothingForEmptyArguments) {
    uint8_t bytes[4] = {0xAB, 0xCD, 0xEF, 0x01};
    TraceCapture capture;
    PrintHexBuffer(nullptr, 4, 4);
    PrintHexBuffer(bytes, 0, 4);
    PrintHexBuffer(bytes, 4, 0);
    EXPECT_TRUE(capture.messages.empty());
    PrintHexBuffer(bytes, 4, 2);
    // Real arguments after the empty ones show that the capture was working, so the empty list
    // above means something.
    ASSERT_EQ(capture.messages.size(), 3u);
    EXPECT_EQ(capture.messages[2], "00000002-00000003:ef 01 \r\n");
}
