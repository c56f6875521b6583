// DigtalStringToValue for all eleven types, on texts of exact length and terminated ones.
#include <cstdint>
#include <string>

#include "common/base/DigitalValue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const unsigned type = data[0] % 12;  // 11 is out of range and must do nothing
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int length = static_cast<int>(size - 1);
    unsigned char dest[8];
    DigtalStringToValue(text, length, dest, type);
    const std::string terminated(text, static_cast<size_t>(length));
    DigtalStringToValue(terminated.c_str(), -1, dest, type);
    return 0;
}
