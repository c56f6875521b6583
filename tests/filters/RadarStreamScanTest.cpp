// The vector scans against a byte-at-a-time model of the same question: headers on random
// streams rich in tags and count bytes, sync patterns among false starts, from every start and
// at every end.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "dataprocess/filters/RadarStreamScan.h"

namespace {

uint64_t ModelFindHeader(const std::vector<uint8_t>& d, uint64_t from, uint64_t last, uint32_t mask, uint32_t value) {
    for (uint64_t p = from; p <= last; ++p) {
        const uint32_t word = uint32_t(d[p]) << 24 | uint32_t(d[p + 1]) << 16 | uint32_t(d[p + 2]) << 8 | d[p + 3];
        if ((word & mask) == value) return p;
    }
    return last + 1;
}

// Bytes mostly from the header patterns, so that partial matches are common.
std::vector<uint8_t> RandomStream(std::mt19937& rng, size_t size) {
    const uint8_t common[] = {0xAA, 0xAA, 0xAA, 0x55, 0x04, 0x01, 0x03, 0xFF, 0x00, 0x24};
    std::vector<uint8_t> d(size);
    for (uint8_t& b : d) b = rng() % 3 == 0 ? static_cast<uint8_t>(rng()) : common[rng() % sizeof(common)];
    return d;
}

TEST(RadarStreamScan, FindHeaderAgreesWithTheByteModel) {
    struct Pattern {
        uint32_t mask;
        uint32_t value;
    };
    const Pattern patterns[] = {
        {0xFF000000u, 0xAA000000u},  // tag only
        {0xFF0007FFu, 0xAA000401u},  // tag and an 11-bit count field
        {0xFF3007FFu, 0xAA2000FFu},  // tag, kind bits and count
        {0xFFFFFFFFu, 0xAAAAAAAAu},  // a run of tags
        {0x00FF00FFu, 0x00550024u},  // no tag: bytes 1 and 3 only
        {0xFF0000FFu, 0xAA000100u},  // asks for a bit its mask drops: nowhere
        {0u, 0u},                    // every position
    };
    std::mt19937 rng(31);
    for (int round = 0; round < 300; ++round) {
        const std::vector<uint8_t> d = RandomStream(rng, 4 + rng() % 160);
        const uint64_t lastReadable = d.size() - 4;
        for (const Pattern& pattern : patterns) {
            const uint64_t from = rng() % (lastReadable + 2);
            for (uint64_t last = from == 0 ? 0 : from - 1; last <= lastReadable; ++last) {
                ASSERT_EQ(RadarStream_FindHeader(d.data(), from, last, pattern.mask, pattern.value),
                          ModelFindHeader(d, from, last, pattern.mask, pattern.value))
                    << "round " << round << " mask " << pattern.mask << " from " << from << " last " << last;
            }
        }
    }
}

TEST(RadarStreamScan, FindOtherByteStopsAtTheFirstDifferentByte) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> d(1 + rng() % 150, 0xAA);
        // A few other bytes, sometimes none.
        for (int k = rng() % 3; k > 0; --k) d[rng() % d.size()] = static_cast<uint8_t>(rng() % 2 ? 0x55 : 0xAB);
        const uint64_t from = rng() % (d.size() + 1);
        for (uint64_t end = from; end <= d.size(); ++end) {
            uint64_t expected = from;
            while (expected < end && d[expected] == 0xAA) ++expected;
            ASSERT_EQ(RadarStream_FindOtherByte(d.data(), from, end, 0xAA), expected) << from << " " << end;
        }
    }
}

// Where the decoders' byte-by-byte scan stopped when every tag it met was refused: a non-tag
// jumps to the next tag (or the end), a refused tag moves on by one.
TEST(RadarStreamScan, LeaveOffIsWhereTheByteScanStopped) {
    std::mt19937 rng(3);
    for (int round = 0; round < 2000; ++round) {
        const std::vector<uint8_t> d = RandomStream(rng, 1 + rng() % 40);
        const uint32_t length = static_cast<uint32_t>(d.size());
        const uint32_t last = static_cast<uint32_t>(rng() % length);
        uint32_t pos = static_cast<uint32_t>(rng() % (last + 1));
        while (pos <= last) {
            if (d[pos] != 0xAA) {
                const void* next = std::memchr(d.data() + pos, 0xAA, length - pos);
                pos = next != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(next) - d.data()) : length;
            } else {
                ++pos;
            }
        }
        ASSERT_EQ(RadarStream_LeaveOff(d.data(), last, length, 0xAA), pos) << round;
    }
}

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
TEST(RadarStreamScan, FindPatternFindsTheFirstWholePatternOnly) {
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

// Syncs of 2 to 16 bytes in streams made of their own bytes (the raw sync's FF 7F pairs stand
// everywhere in full-scale samples), against a plain comparison, from random starts to every
// limit.
TEST(RadarStreamScan, FindPatternAgreesWithTheByteModelForEveryLength) {
    const std::vector<std::vector<unsigned char>> patterns = {
        {0xAA, 0x55},
        {0xAA, 0x55, 0xAA},
        {0xAA, 0x55, 0xBB, 0x66, 0xCC, 0x77},
        {0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0x01, 0x80, 0x01, 0x80, 0x01, 0x80, 0x01, 0x80},
    };
    std::mt19937 rng(17);
    for (int round = 0; round < 200; ++round) {
        for (const std::vector<unsigned char>& pattern : patterns) {
            std::vector<unsigned char> d(pattern.size() + rng() % 200);
            for (unsigned char& b : d) b = rng() % 4 == 0 ? static_cast<unsigned char>(rng()) : pattern[rng() % pattern.size()];
            if (rng() % 2 == 0) {
                const size_t at = rng() % (d.size() - pattern.size() + 1);
                std::memcpy(&d[at], pattern.data(), pattern.size());
            }
            const uint64_t limitReadable = d.size() - pattern.size() + 1;
            const uint64_t from = rng() % (limitReadable + 1);
            for (uint64_t limit = 0; limit <= limitReadable; ++limit) {
                int64_t expected = -1;
                for (uint64_t p = from; p < limit && expected < 0; ++p) {
                    if (std::memcmp(&d[p], pattern.data(), pattern.size()) == 0) expected = static_cast<int64_t>(p);
                }
                ASSERT_EQ(RadarStream_FindPattern(d.data(), from, limit, pattern.data(),
                                                  static_cast<uint32_t>(pattern.size())),
                          expected)
                    << "round " << round << " length " << pattern.size() << " from " << from << " limit " << limit;
            }
        }
    }
}

}  // namespace
