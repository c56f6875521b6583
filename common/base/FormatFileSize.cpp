/*
 * Writes a byte count as a short text in steps of 1024; the narrow and wide versions share one
 * formatter and differ only in the string class they fill.
 */
#include "common/base/FormatFileSize.h"

#include <cstdio>

#include "common/base/CBaseStringA.h"
#include "common/base/CBaseStringW.h"

namespace {
// The unit is chosen from the exact count, before rounding, so 1048575 gives "1024.00 K" and
// 1048576 gives "1.00 M". Beyond T the number just grows.
void FormatNarrow(uint64_t bytes, char* text, size_t room) {
    const double count = static_cast<double>(bytes);
    if (bytes < 1024ull)
        std::snprintf(text, room, "%.0f ", count);
    else if (bytes < 1048576ull)
        std::snprintf(text, room, "%.2f K", count / 1024.0);
    else if (bytes < 1073741824ull)
        std::snprintf(text, room, "%.2f M", count / 1048576.0);
    else if (bytes < 1099511627776ull)
        std::snprintf(text, room, "%.2f G", count / 1073741824.0);
    else
        std::snprintf(text, room, "%.2f T", count / 1099511627776.0);
}
}  // namespace

void FormatFileSizeA(uint64_t bytes, CBaseStringA* out) {
    if (out == nullptr) return;
    char text[64];
    FormatNarrow(bytes, text, sizeof text);
    out->Set(text);
}

void FormatFileSizeW(uint64_t bytes, CBaseStringW* out) {
    if (out == nullptr) return;
    char text[64];
    FormatNarrow(bytes, text, sizeof text);
    out->Set(text);
}
