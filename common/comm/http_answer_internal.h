#pragma once
// Whether an HTTP answer's body is the bytes a body read asked for: a server that ignores or
// shifts a range, or whose length disagrees with what the HEAD announced, must not have its
// body taken for the resource.
#include <cstddef>
#include <cstdint>

// What the headers of the final answer said about its body; a status line (a redirect or an
// interim answer came before) starts it over.
struct tagHTTPANSWER {
    int64_t contentLength = -1;  // -1: none announced, or a chunked body
    int chunked = 0;
    int hasRange = 0;         // a Content-Range header came
    int64_t rangeStart = -1;  // -1: no first byte stated ("bytes */n" or unreadable)
    int64_t rangeEnd = -1;
    int64_t rangeTotal = -1;  // -1: "*" or none
};

// What the read asked for.
struct tagHTTPASKED {
    uint64_t offset;    // first byte wanted
    int ranged;         // a Range header went out (a read from 0 without one asks for no range)
    int64_t knownSize;  // the length the HEAD announced, -1 when it announced none
};

// One header line as libcurl hands it over (not terminated, CRLF included).
void NoteHttpAnswerHeader(tagHTTPANSWER* answer, const char* line, size_t length);

// Null when the body is the asked bytes, with *bodyLimit the most body bytes the answer may
// bring (-1: no limit known); otherwise why it is not, for the trace. Statuses outside 2xx are
// the caller's to refuse first.
const char* CheckHttpAnswer(long status, const tagHTTPANSWER& answer, const tagHTTPASKED& asked,
                            int64_t* bodyLimit);
