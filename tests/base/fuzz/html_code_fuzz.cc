// HtmlCodeToString on texts of exact length; every decoded character is a Unicode scalar value.
#include <cstdint>
#include <cstdlib>

#include "common/base/CBaseStringW.h"
#include "common/base/HtmlCode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CBaseStringW out;
    HtmlCodeToString(reinterpret_cast<const char*>(data), static_cast<int>(size), &out);
    for (int i = 0; i < out.GetLength(); ++i) {
        const uint32_t c = static_cast<uint32_t>(out.GetString()[i]);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) std::abort();
    }
    return 0;
}
