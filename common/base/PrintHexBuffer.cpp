/*
 * Cuts the buffer into full lines and a shorter remainder, and sends each line as one trace
 * message built in a string.
 */
#include "common/base/PrintHexBuffer.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/base/DbgOutput.h"

namespace {
// The caller must keep first + lineBytes within the buffer; bytesPerLine only shapes the label.
void TraceLine(const uint8_t* bytes, uint64_t first, uint64_t lineBytes, uint64_t bytesPerLine) {
    static const char kDigits[] = "0123456789abcdef";
    char range[32];
    // Offsets print as 32-bit values, as the format's width says.
    std::snprintf(range, sizeof(range), "%08x-%08x:", static_cast<unsigned>(first),
                  static_cast<unsigned>(first + bytesPerLine - 1));
    std::string line(range);
    line.reserve(line.size() + lineBytes * 3);
    for (uint64_t i = 0; i < lineBytes; ++i) {
        const uint8_t b = bytes[first + i];
        line += kDigits[b >> 4];
        line += kDigits[b & 0x0F];
        line += ' ';
    }
    DbgOutputA(DBG_LEVEL_INFO, "%s\r\n", line.c_str());
}
}  // namespace

void PrintHexBuffer(const void* buffer, unsigned int length, unsigned int bytesPerLine) {
    if (buffer == nullptr || length < 1 || bytesPerLine < 1) return;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    DbgOutputA(DBG_LEVEL_INFO, "PrintHexBuffer: addr=%p\r\n", buffer);
    // 20 bytes at 16 a line give one full line and a rest of 4, labelled 00000010-0000001f
    // although only four bytes follow.
    const uint64_t fullLines = length / bytesPerLine;
    for (uint64_t k = 0; k < fullLines; ++k) TraceLine(bytes, k * bytesPerLine, bytesPerLine, bytesPerLine);
    const uint64_t rest = length % bytesPerLine;
    if (rest > 0) TraceLine(bytes, fullLines * bytesPerLine, rest, bytesPerLine);
}
