/*
 * Gives the serial tests a millisecond clock and a record of trace output. A TraceCapture keeps
 * its callback registered while it lives; OnLine stores the lines, and the query methods read them
 * under the same mutex.
 */
#include "SerialTestPeer.h"

#include <ctime>

#include "common/base/DbgOutput.h"

uint32_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The 32-bit result wraps after about 49 days, so take differences in unsigned arithmetic.
    return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

TraceCapture::TraceCapture() { DbgOutputAddCallback(&TraceCapture::OnLine, this); }

TraceCapture::~TraceCapture() { DbgOutputDelCallback(&TraceCapture::OnLine); }

void TraceCapture::OnLine(void* self, int level, const char* line, int length) {
    auto* capture = static_cast<TraceCapture*>(self);
    // Every line of the serial port is information (level 2); others are left out.
    if (level != DBG_LEVEL_INFO) return;
    std::lock_guard<std::mutex> guard(capture->mMutex);
    capture->mLines.emplace_back(line, static_cast<size_t>(length));
}

static bool EndsWith(const std::string& line, const std::string& tail) {
    // The size check must come first: a longer tail would make the subtraction wrap.
    return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

// Takes no lock itself, because CountLines does and a std::mutex must not be locked twice by one
// thread.
bool TraceCapture::HasLine(const std::string& message) const { return CountLines(message) > 0; }

size_t TraceCapture::CountLines(const std::string& message) const {
    std::lock_guard<std::mutex> guard(mMutex);
    size_t count = 0;
    for (const std::string& line : mLines)
        if (EndsWith(line, message)) ++count;
    return count;
}

void TraceCapture::Clear() {
    std::lock_guard<std::mutex> guard(mMutex);
    mLines.clear();
}

std::vector<std::string> TraceCapture::Lines() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mLines;
}
