/*
 * Turns a buffer into hex text and sends it with its title in one trace call; null data or a
 * length of zero or less leaves the hex part empty.
 */
#include "common/base/DumpHexBuffer.h"

#include <string>

#include "common/base/DbgOutput.h"

void DumpHexBuffer(const char* title, const void* data, int length) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    if (data != nullptr && length > 0) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        // Three characters per byte: 0x1F becomes "1f" and a blank.
        hex.reserve(static_cast<size_t>(length) * 3);
        for (int i = 0; i < length; ++i) {
            hex += kDigits[bytes[i] >> 4];
            hex += kDigits[bytes[i] & 15];
            hex += ' ';
        }
    }
    DbgOutputA(DBG_LEVEL_INFO, "Buffer Dump: %s\r\n%s\r\n", title == nullptr ? "" : title, hex.c_str());
}
