/*
 * Reads numbers from comma-separated text: ParseIntValues scans the text in place, while
 * ParseRectFromString splits a bounded copy, because strtok_r overwrites the separators.
 */
#include "common/base/SmallParsers.h"

#include <cstdint>
#include <cstring>

#include "common/base/text_digits_internal.h"

int ParseIntValues(const char* text, int* values, int count) {
    if (text == nullptr || values == nullptr || count <= 0) return 0;
    int stored = 0;
    const char* start = text;
    for (const char* p = text; *p != 0; ++p) {
        if (*p != ',') continue;
        values[stored++] = AtoiClamped(start);
        // Returning once the array is full guarantees a free slot for the last item after the
        // loop.
        if (stored == count) return stored;
        start = p + 1;
    }
    // A trailing comma adds no item: "1,2," stores two values.
    if (*start != 0) values[stored++] = AtoiClamped(start);
    return stored;
}

int ParseRectFromString(const char* text, RECT* out) {
    if (text == nullptr || out == nullptr) return 0;
    char copy[32];
    std::strncpy(copy, text, sizeof(copy) - 1);
    // strncpy adds no terminator when the text fills the copy.
    copy[sizeof(copy) - 1] = 0;
    int numbers[4];
    int found = 0;
    char* state = nullptr;
    // strtok_r skips empty items, so "1,,2,3,4" still yields four numbers.
    for (char* token = strtok_r(copy, ",", &state); token != nullptr && found < 4; token = strtok_r(nullptr, ",", &state))
        numbers[found++] = AtoiClamped(token);
    if (found < 4) {
        *out = RECT{0, 0, 0, 0};
        return 0;
    }
    // Edges wrap like the 32-bit sums they are, instead of overflowing.
    out->left = numbers[0];
    out->top = numbers[1];
    // "10,20,30,40" gives the edges {10, 20, 40, 60}.
    out->right = static_cast<int32_t>(static_cast<uint32_t>(numbers[0]) + static_cast<uint32_t>(numbers[2]));
    out->bottom = static_cast<int32_t>(static_cast<uint32_t>(numbers[1]) + static_cast<uint32_t>(numbers[3]));
    return 1;
}
