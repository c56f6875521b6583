/*
 * Formats a trace message, puts the prefix before it and hands the line to the selected sink and
 * then to the callbacks. Both output functions ask AnyReceiver first, format the text and pass it
 * to Emit, which does the delivery. The callback list changes only under the channel's lock, while
 * an atomic count beside it lets AnyReceiver look without locking. A thread-local flag keeps a
 * callback's own traces from running the callbacks again.
 */
#include "common/base/DbgOutput.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/base/CBaseLock.h"
#include "common/base/CBaseStringA.h"
#include "common/base/FormatString.h"
#include "common/base/width_convert_internal.h"
#include "common/platform/clock_posix.h"
#include "common/platform/process_ids.h"
#include "common/platform/process_wide/debug_output.h"

namespace {
struct CallbackRecord {
    DbgOutputCallback function;
    void* userData;
};

// Built on first use and never destroyed: other libraries trace from their static destructors.
struct Channel {
    CBaseLock lock;
    std::vector<CallbackRecord*> callbacks;
    // Mirrors callbacks.size(); each change to the list must update it while the lock is held.
    std::atomic<size_t> count{0};
};

Channel& TheChannel() {
    static Channel* channel = new Channel;
    return *channel;
}

std::atomic<int> gTagEnable{1};
char gTag[128] = "ZOLT_LOG";
// 0 sends lines to the debug output, 1 to stdout; with other values only the callbacks get them.
std::atomic<int> gDisplayType{0};
// 0 puts the time of day in the prefix, 1 the date and time, other values neither.
std::atomic<int> gTimeType{0};
std::atomic<int> gIncludeIds{1};

// A callback that traces gets its own line on the sink but not again through the callbacks.
thread_local bool tDelivering = false;

// The line's prefix (tag, time, ids, "=> "); the tag is at most 127 characters.
constexpr size_t kPrefixRoom = 256;

size_t BuildPrefix(char (&out)[kPrefixRoom]) {
    size_t n = 0;
    auto add = [&](int written) {
        // snprintf returns the length it wanted, not what it wrote. Clamping n to the last slot
        // keeps the remaining size at 1 or more and the final terminator inside the array.
        if (written > 0) n = std::min(n + static_cast<size_t>(written), sizeof out - 1);
    };
    bool prefixed = false;
    if (gTagEnable) {
        add(std::snprintf(out + n, sizeof out - n, "%s ", gTag));
        prefixed = true;
    }
    int timeType = gTimeType;
    if (timeType == 0 || timeType == 1) {
        SYSTEMTIME t;
        PlatformGetLocalTime(&t);
        if (timeType == 0)
            add(std::snprintf(out + n, sizeof out - n, "%02d:%02d:%02d.%03d ", t.wHour, t.wMinute, t.wSecond,
                              t.wMilliseconds));
        else
            add(std::snprintf(out + n, sizeof out - n, "%04d/%02d/%02d %02d:%02d:%02d.%03d ", t.wYear, t.wMonth,
                              t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds));
        prefixed = true;
    }
    if (gIncludeIds) {
        add(std::snprintf(out + n, sizeof out - n, "(pid:%d, lwp:%d) ", PlatformProcessId(), PlatformThreadId()));
        prefixed = true;
    }
    // The arrow is left out when tag, time and ids are all off, so the line is then the bare
    // message.
    if (prefixed) add(std::snprintf(out + n, sizeof out - n, "=> "));
    out[n] = '\0';
    return n;
}

// Whether a line traced now reaches the sink or a callback. Formatting is skipped when nothing
// would take the line, so a caller that traces every bad input line stays cheap.
bool AnyReceiver() {
    const int displayType = gDisplayType.load();
    if (displayType == 1 || (displayType == 0 && DebugOutputIsActive())) return true;
    // Matches the early return in Emit: during delivery the callbacks do not count as receivers on
    // this thread.
    return !tDelivering && TheChannel().count.load() > 0;
}

// A line that fits is built on the stack: the lines that say memory ran out must not need any.
constexpr size_t kStackLineRoom = 1024;

void Emit(int level, const char* message) {
    char prefix[kPrefixRoom];
    const size_t prefixLength = BuildPrefix(prefix);
    const size_t messageLength = std::strlen(message);
    char stackLine[kStackLineRoom];
    CBaseStringA heapLine;
    const char* text = stackLine;
    const int length = static_cast<int>(prefixLength + messageLength);
    // Strictly less, to leave room for the terminator: a 24-byte prefix with 999 bytes of message
    // fits, with 1000 it goes to heapLine.
    if (prefixLength + messageLength < sizeof stackLine) {
        std::memcpy(stackLine, prefix, prefixLength);
        std::memcpy(stackLine + prefixLength, message, messageLength + 1);
    } else {
        heapLine.Append(prefix, static_cast<int>(prefixLength));
        heapLine.Append(message, static_cast<int>(messageLength));
        // A shorter result means an append did not take everything; the line is dropped rather
        // than delivered cut.
        if (heapLine.GetLength() != length) return;
        text = heapLine.GetString();
    }
    switch (gDisplayType.load()) {
        case 0:
            OutputDebugStringA(text);
            break;
        case 1:
            // No line break is added here, so the message has to bring its own.
            std::fwrite(text, 1, static_cast<size_t>(length), stdout);
            break;
        default:
            break;
    }
    if (tDelivering) return;
    Channel& channel = TheChannel();
    size_t count = channel.count.load();
    tDelivering = true;
    for (size_t i = 0; i < count; ++i) {
        // The lock is taken anew for each callback, so the list may have shrunk since count was
        // read; hence the index check below. It stays held during the call, which keeps the record
        // from being deleted while its function runs.
        CAutoBaseLock guard(&channel.lock);
        if (i < channel.callbacks.size() && channel.callbacks[i] != nullptr && channel.callbacks[i]->function != nullptr)
            channel.callbacks[i]->function(channel.callbacks[i]->userData, level, text, length);
    }
    tDelivering = false;
}
}  // namespace

void DbgOutputA(int level, const char* format, ...) {
    if (!AnyReceiver()) return;
    if (format == nullptr) format = "";
    va_list args;
    va_start(args, format);
    char stackMessage[kStackLineRoom];
    // vsnprintf uses up the list it is given, so the first try works on a copy and args stays
    // usable for the heap formatting below.
    va_list copy;
    va_copy(copy, args);
    const int written = std::vsnprintf(stackMessage, sizeof stackMessage, format, copy);
    va_end(copy);
    if (written >= 0 && static_cast<size_t>(written) < sizeof stackMessage) {
        va_end(args);
        Emit(level, stackMessage);
        return;
    }
    // A negative result is a formatting error, which drops the line; otherwise the message was
    // merely too long for the stack, 1023 bytes being the most that fits.
    char* message = written < 0 ? nullptr : FormatStringValistA(nullptr, format, args);
    va_end(args);
    if (message == nullptr) return;
    Emit(level, message);
    FreeFormatStringA(message);
}

void DbgOutputW(int level, const wchar_t* format, ...) {
    if (!AnyReceiver()) return;
    va_list args;
    va_start(args, format);
    int length = 0;
    // Unlike the narrow form this goes through FormatStringValistW for short messages too.
    wchar_t* message = FormatStringValistW(&length, format == nullptr ? L"" : format, args);
    va_end(args);
    if (message == nullptr) return;
    std::string narrow = ToNarrowText(message, length);
    FreeFormatStringW(message);
    Emit(level, narrow.c_str());
}

void DbgOutputSetTag(int enable, const char* tag) {
    gTagEnable = enable;
    if (tag == nullptr) {
        gTag[0] = '\0';
        return;
    }
    // Longer tags are cut to 127 bytes. A null tag with enable set still leaves the single space
    // that follows the tag in the prefix.
    size_t n = strnlen(tag, sizeof gTag - 1);
    std::memcpy(gTag, tag, n);
    gTag[n] = '\0';
}

void DbgOutputSetDisplayType(int type) { gDisplayType = type; }
void DbgOutputSetTimeType(int type) { gTimeType = type; }
void DbgOutputSetIncludePIDTID(int include) { gIncludeIds = include; }

void DbgOutputAddCallback(DbgOutputCallback function, void* userData) {
    Channel& channel = TheChannel();
    CAutoBaseLock guard(&channel.lock);
    for (CallbackRecord* record : channel.callbacks) {
        // The function alone identifies a callback: adding it again replaces its userData, so it
        // is called once per line and one removal is enough.
        if (record->function == function) {
            record->userData = userData;
            return;
        }
    }
    channel.callbacks.push_back(new CallbackRecord{function, userData});
    channel.count = channel.callbacks.size();
}

void DbgOutputDelCallback(DbgOutputCallback function) {
    Channel& channel = TheChannel();
    CAutoBaseLock guard(&channel.lock);
    for (size_t i = 0; i < channel.callbacks.size(); ++i) {
        if (channel.callbacks[i]->function == function) {
            delete channel.callbacks[i];
            channel.callbacks.erase(channel.callbacks.begin() + static_cast<long>(i));
            channel.count = channel.callbacks.size();
            return;
        }
    }
}

void DbgOutputDelAllCallback() {
    Channel& channel = TheChannel();
    CAutoBaseLock guard(&channel.lock);
    for (CallbackRecord* record : channel.callbacks) delete record;
    channel.callbacks.clear();
    channel.count = 0;
}
