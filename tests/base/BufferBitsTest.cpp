/*
 * Checks writing and reading a bit field in a byte buffer, with both end bits included and bit 0
 * the lowest bit of byte 0. Fixed cases pin down the edges: positions outside the buffer are
 * skipped when writing and read as 0. A random round trip then joins the two functions and looks
 * at every bit around the field.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "common/base/BufferBits.h"

TEST(BufferBits, SetWritesOnlyTheFieldWithinTheBuffer) {
    // before may hold more bytes than bufferLength admits, so a write past the stated length shows
    // up as a changed byte in after. In the case for bits 3..9, five ones fill the top of byte 0
    // (0xF8) and the other two the bottom of byte 1 (0x03).
    struct Case {
        int bufferLength, firstBit, lastBit, value;
        std::vector<uint8_t> before, after;
    } cases[] = {
        // 2 into bits 60..61: bit 4 of byte 7 cleared, bit 5 set.
        {20, 60, 61, 2, std::vector<uint8_t>(20, 0x10), [] { std::vector<uint8_t> v(20, 0x10); v[7] = 0x20; return v; }()},
        {4, 16, 31, 0x1234, {0xFF, 0xFF, 0, 0}, {0xFF, 0xFF, 0x34, 0x12}},
        {3, 16, 31, 0x1234, {0, 0, 0, 0xAA}, {0, 0, 0x34, 0xAA}},  // byte 3 lies beyond the length
        {2, 3, 9, 0x7F, {0, 0}, {0xF8, 0x03}},
        {1, -3, 4, 0xFF, {0}, {0x1F}},          // bits below 0 are skipped, bits 0..4 get value bits 3..7
        {8, 0, 63, -1, std::vector<uint8_t>(8, 0), {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},  // value bits from 32 on are 0
        {0, 0, 7, 0xFF, {0x55}, {0x55}},
        {-1, 0, 7, 0xFF, {0x55}, {0x55}},
        {2, 9, 3, 1, {0, 0}, {0, 0}},           // last before first: empty field
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer = c.before;
        SetBufferValueByBit(buffer.data(), c.bufferLength, c.firstBit, c.lastBit, c.value);
        EXPECT_EQ(buffer, c.after) << c.firstBit << ".." << c.lastBit;
    }
    SetBufferValueByBit(nullptr, 4, 0, 7, 1);  // ignored
}

TEST(BufferBits, GetReadsZeroBeyondTheBuffer) {
    uint8_t bytes[20] = {0xE0, 0x03};
    // Bits 5..7 of 0xE0 are all ones and so are bits 8..9 in 0x03, giving 31. With a length of 1
    // the upper two read as 0, leaving 7.
    EXPECT_EQ(GetBufferValueByBit(bytes, 2, 5, 9), 31u);
    EXPECT_EQ(GetBufferValueByBit(bytes, 1, 5, 9), 7u);
    bytes[15] = 0x40;
    // 0x40 is bit 6 of byte 15, so its position is 15 * 8 + 6 = 126.
    EXPECT_EQ(GetBufferValueByBit(bytes, 20, 126, 126), 1u);
    EXPECT_EQ(GetBufferValueByBit(bytes, 20, 125, 125), 0u);
    EXPECT_EQ(GetBufferValueByBit(bytes, 2, -3, 2), 0u);      // bits -3..-1 read 0, then 0xE0 bits 0..2
    // The eight positions below 0 fill the low byte of the result with zeros and push 0xE0 up by
    // eight bits.
    EXPECT_EQ(GetBufferValueByBit(bytes, 2, -8, 7), 0xE000u);
    uint8_t ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(GetBufferValueByBit(ones, 8, 4, 63), 0xFFFFFFFFu);  // the low 32 bits of a wider field
    EXPECT_EQ(GetBufferValueByBit(ones, -4, 0, 7), 0u);
    EXPECT_EQ(GetBufferValueByBit(nullptr, 8, 0, 7), 0u);
}

TEST(BufferBits, SetThenGetRoundTripsAndKeepsOtherBits) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> buffer(16);
        for (uint8_t& b : buffer) b = static_cast<uint8_t>(rng());
        const std::vector<uint8_t> before = buffer;
        const int first = static_cast<int>(rng() % 128);
        const int width = 1 + static_cast<int>(rng() % 32);
        const int last = first + width - 1;
        const uint32_t value = static_cast<uint32_t>(rng());
        SetBufferValueByBit(buffer.data(), 16, first, last, static_cast<int>(value));
        // A field may run past bit 127, and only the part inside survives. First 120 with width 16
        // keeps 8 bits, so the mask is 0xFF.
        const int inside = last < 128 ? width : 128 - first;
        // Shifting a 32-bit value by 32 is undefined, hence the separate full-width case.
        const uint32_t mask = inside == 32 ? 0xFFFFFFFFu : ((1u << inside) - 1);
        ASSERT_EQ(GetBufferValueByBit(buffer.data(), 16, first, last), value & mask);
        for (int bit = 0; bit < 128; ++bit) {
            if (bit >= first && bit <= last) continue;
            ASSERT_EQ((buffer[bit / 8] >> (bit % 8)) & 1, (before[bit / 8] >> (bit % 8)) & 1) << bit;
        }
    }
}
