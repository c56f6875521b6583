/*
 * Collects what an HTTP answer's headers say about its body, then judges whether that body can
 * stand for the bytes a read asked for. NoteHttpAnswerHeader fills the caller's tagHTTPANSWER one
 * line at a time, and CheckHttpAnswer compares the record with the request, so it needs the
 * headers of the final answer noted first. A number that cannot be read becomes -1, unknown; the
 * check then either refuses the answer or leaves that comparison out.
 */
#include <cctype>
#include <cstring>
#include <string>

#include "common/comm/http_answer_internal.h"

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// A run of decimal digits at pos (advanced past it); -1 when none or too large.
int64_t ReadNumber(const std::string& text, size_t* pos) {
    const size_t begin = *pos;
    int64_t value = 0;
    while (*pos < text.size() && std::isdigit(static_cast<unsigned char>(text[*pos])) != 0) {
        const int digit = text[*pos] - '0';
        // Tested before multiplying, so value * 10 + digit cannot pass INT64_MAX. On a number too
        // large, pos stays at the digit that did not fit.
        if (value > (INT64_MAX - digit) / 10) return -1;
        value = value * 10 + digit;
        ++*pos;
    }
    return *pos > begin ? value : -1;
}

void SkipSpaces(const std::string& text, size_t* pos) {
    while (*pos < text.size() && (text[*pos] == ' ' || text[*pos] == '\t')) ++*pos;
}

// "bytes a-b/t", "bytes a-b/*" or "bytes */t"; what cannot be read stays unknown (-1).
void ReadContentRange(tagHTTPANSWER* answer, const std::string& value) {
    answer->hasRange = 1;
    answer->rangeStart = answer->rangeEnd = answer->rangeTotal = -1;
    if (!StartsWithNoCase(value, "bytes")) return;
    size_t pos = 5;
    SkipSpaces(value, &pos);
    if (pos < value.size() && value[pos] == '*') {
        ++pos;
    } else {
        const int64_t start = ReadNumber(value, &pos);
        if (pos >= value.size() || value[pos] != '-') return;
        ++pos;
        const int64_t end = ReadNumber(value, &pos);
        // Both ends are stored or neither: "bytes 5-/10" leaves rangeStart at -1, which makes
        // CheckHttpAnswer refuse a 206.
        if (start < 0 || end < 0) return;
        answer->rangeStart = start;
        answer->rangeEnd = end;
    }
    if (pos >= value.size() || value[pos] != '/') return;
    ++pos;
    answer->rangeTotal = ReadNumber(value, &pos);
}

}  // namespace

void NoteHttpAnswerHeader(tagHTTPANSWER* answer, const char* line, size_t length) {
    std::string text(line, length);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    if (StartsWithNoCase(text, "HTTP/")) {
        *answer = tagHTTPANSWER{};
        return;
    }
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return;
    const std::string name = text.substr(0, colon);
    size_t pos = colon + 1;
    SkipSpaces(text, &pos);
    const std::string value = text.substr(pos);
    const auto is = [&name](const char* header) {
        return name.size() == std::strlen(header) && StartsWithNoCase(name, header);
    };
    if (is("Content-Length")) {
        size_t at = 0;
        const int64_t n = ReadNumber(value, &at);
        // The digits must fill the whole value: "12, 12" counts as no length rather than as 12.
        answer->contentLength = at == value.size() ? n : -1;
    } else if (is("Transfer-Encoding")) {
        std::string lower = value;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.find("chunked") != std::string::npos) answer->chunked = 1;
    } else if (is("Content-Range")) {
        ReadContentRange(answer, value);
    }
}

const char* CheckHttpAnswer(long status, const tagHTTPANSWER& answer, const tagHTTPASKED& asked,
                            int64_t* bodyLimit) {
    *bodyLimit = -1;
    // A chunked body's length is where its last chunk ends, whatever Content-Length says.
    const int64_t length = answer.chunked != 0 ? -1 : answer.contentLength;
    const int64_t size = asked.knownSize;
    if (status == 206) {
        if (asked.ranged == 0) return "a partial answer to a request for no range";
        if (answer.hasRange == 0 || answer.rangeStart < 0) return "a partial answer that names no first byte";
        // rangeStart is known to be 0 or more here, so the cast keeps its value.
        if (static_cast<uint64_t>(answer.rangeStart) != asked.offset)
            return "a partial answer from another byte";
        // Both ends are inclusive: "bytes 100-199/1000" for offset 100 gives a count of 100, which
        // becomes the body limit.
        const int64_t count = answer.rangeEnd - answer.rangeStart + 1;
        // With a known size of 1000 the last byte is 999, so an end of 1000 is refused, as is a
        // stated total other than 1000; a total of "*" passes.
        const bool sizeDiffers =
            size >= 0 && (answer.rangeEnd >= size || (answer.rangeTotal >= 0 && answer.rangeTotal != size));
        if (count <= 0 || (answer.rangeTotal >= 0 && answer.rangeEnd >= answer.rangeTotal) || sizeDiffers ||
            (length >= 0 && length != count))
            return "a partial answer of another length";
        *bodyLimit = count;
        return nullptr;
    }
    // The whole body: its first bytes are the asked ones only for a read from 0.
    if (asked.offset > 0) return "the whole body for a range past its start";
    // Lengths are compared only when both are known. A known size of 500 without a Content-Length
    // still limits the body to 500; with neither known the limit stays -1.
    if (size >= 0 && length >= 0 && length != size) return "a body of another length than announced";
    *bodyLimit = size >= 0 ? size : length;
    return nullptr;
}
