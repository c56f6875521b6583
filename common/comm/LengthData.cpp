/*
 * Writes and reads a length-prefixed block. CreateLengthData builds prefix and data in out and
 * empties it again if the total falls short. ParseLengthData looks for the prefix's zero byte
 * first and converts the text only when there is one.
 */
#include "common/comm/LengthData.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/base/CBaseBuffer.h"

void CreateLengthData(CBaseBuffer* out, const void* data, int length) {
    if (out == nullptr) return;
    if (data == nullptr || length < 0) length = 0;
    char text[16];
    const int textLength = std::snprintf(text, sizeof(text), "%d", length);
    // Text, zero byte and data: length 5 gives 1 + 1 + 5 = 7, compared with the buffer's size at
    // the end.
    const uint32_t total = static_cast<uint32_t>(textLength) + 1 + static_cast<uint32_t>(length);
    // Emptied first: a buffer that cannot grow keeps its old bytes, which must not pass for the
    // prefix or the data.
    out->SetAvailSize(0);
    out->SetBuffer(text, static_cast<uint32_t>(textLength) + 1);
    if (length > 0) out->AppendBuffer(data, static_cast<uint32_t>(length));
    if (out->GetAvailSize() != total) out->SetAvailSize(0);
}

void ParseLengthData(const char* buffer, int bufferLength, int* textLength, int* value) {
    if (textLength != nullptr) *textLength = 0;
    if (value != nullptr) *value = 0;
    if (buffer == nullptr || bufferLength <= 0) return;
    const void* zero = std::memchr(buffer, 0, static_cast<size_t>(bufferLength));
    if (zero == nullptr) return;
    if (textLength != nullptr) *textLength = static_cast<int>(static_cast<const char*>(zero) - buffer);
    if (value != nullptr) {
        // The zero byte found above stops strtol inside the buffer; the clamp matters where long
        // is wider than int.
        const long parsed = std::strtol(buffer, nullptr, 10);
        *value = parsed > INT_MAX ? INT_MAX : parsed < INT_MIN ? INT_MIN : static_cast<int>(parsed);
    }
}
