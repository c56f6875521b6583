// ParseDigitalArrayValue: counting first, then parsing into an array of exactly that size.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/base/DigitalValue.h"

// Three header bytes choose the type, the flags and one separator; the rest is the text. Shorter
// inputs are skipped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int type = data[0] % 11;
    const int skipEmpty = data[1] & 1;
    // With data[1] = 11, bit 0 sets skipEmpty and 11 >> 1 gives a maxCount of 5.
    const int maxCount = (data[1] >> 1) % 8;
    const char separators[3] = {static_cast<char>(data[2]), ',', ';'};
    const char* text = reinterpret_cast<const char*>(data + 3);
    const int length = static_cast<int>(size - 3);
    const int count = ParseDigitalArrayValue(text, length, separators, 3, skipEmpty, type, nullptr, maxCount);
    // The extra byte keeps dest.data() non-null when count is 0, since a null destination selects
    // counting.
    std::vector<unsigned char> dest(static_cast<size_t>(count) * static_cast<size_t>(gDigitalTypeSize[type]) + 1);
    if (ParseDigitalArrayValue(text, length, separators, 3, skipEmpty, type, dest.data(), maxCount) != count) std::abort();
    return 0;
}
