#include "dataprocess/filters/RadarStreamSearch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr unsigned char kPattern[6] = {0xAA, 0x55, 0xBB, 0x66, 0xCC, 0x77};

// Every start in [from, limit) that a plain byte comparison finds.
int64_t FirstByComparison(const std::vector<unsigned char>& data, uint64_t from, uint64_t limit) {
    for (uint64_t pos = from; pos < limit; ++pos) {
        if (std::memcmp(data.data() + pos, kPattern, sizeof kPattern) == 0) return static_cast<int64_t>(pos);
    }
    return -1;
}

// A stream of false starts (the first two bytes, or five of six) with one true pattern at
// every offset around the 16-byte steps; searched from every start and up to limits that cut
// the pattern off.
TEST(RadarStreamSearch, FindsTheFirstWholePatternOnly) {
    for (size_t at = 0; at < 70; ++at) {
        std::vector<unsigned char> data(80 + sizeof kPattern, 0x00);
        for (size_t k = 0; k + 6 <= data.size(); k += 7) {
            data[k] = 0xAA;
            data[k + 1] = 0x55;
            if (k % 2 == 0) std::memcpy(&data[k + 2], kPattern + 2, 3);  // all but the last byte
        }
        std::memcpy(&data[at], kPattern, sizeof kPattern);
        for (uint64_t from = 0; from <= 72; from += 3) {
            for (uint64_t limit : {uint64_t(0), uint64_t(at), uint64_t(at + 1), uint64_t(40), uint64_t(80)}) {
                ASSERT_EQ(RadarStream_FindPattern(data.data(), from, limit, kPattern, sizeof kPattern),
                          FirstByComparison(data, from, limit))
                    << at << " " << from << " " << limit;
            }
        }
    }
}

}  // namespace
