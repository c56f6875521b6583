/*
 * Checks how a byte stream is dealt round-robin to as many as four channel buffers. Channel -1
 * means deal the block, while a channel number appends the whole block to that one buffer. The
 * dealing position carries over from one SplitData call to the next, so cutting the stream into
 * different blocks must not change the result.
 */
#include <gtest/gtest.h>

#include <random>

#include "dataprocess/acquisition/CParallelDataSeperator.h"
#include "tests/support/PipelineTestKit.h"

namespace {

// Copies a channel's bytes for comparison. The pointer is not checked, so c must be 0 to 3; those
// buffers exist even when fewer channels are in use.
std::vector<uint8_t> Channel(CParallelDataSeperator& s, int c) {
    CBaseBuffer* b = s.GetChannelBuffer(c);
    return std::vector<uint8_t>(b->GetBuffer(), b->GetBuffer() + b->GetAvailSize());
}

TEST(CParallelDataSeperator, DealsOnlyToEnabledChannelsAndKeepsThePhase) {
    CParallelDataSeperator s;
    s.Init(4, 0b0101);
    const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Bytes for disabled channels 1 and 3 are dropped but still advance the position: 10 bytes
    // over 4 channels end at 10 mod 4 = 2.
    s.SplitData(-1, bytes, 10);
    EXPECT_EQ(Channel(s, 0), (std::vector<uint8_t>{0, 4, 8}));
    EXPECT_EQ(Channel(s, 1), std::vector<uint8_t>{});
    EXPECT_EQ(Channel(s, 2), (std::vector<uint8_t>{2, 6}));
    // Phase 2: the next byte goes to channel 2.
    s.SplitData(-1, bytes, 1);
    EXPECT_EQ(Channel(s, 2), (std::vector<uint8_t>{2, 6, 0}));
}

TEST(CParallelDataSeperator, DirectChannelsAndBounds) {
    CParallelDataSeperator s;
    s.Init(9, 0xFF);  // clamped to 4 channels
    EXPECT_EQ(s.GetChannelCount(), 4);
    const uint8_t bytes[3] = {7, 8, 9};
    s.SplitData(1, bytes, 3);
    s.SplitData(4, bytes, 3);  // at the count: nothing
    EXPECT_EQ(Channel(s, 1), (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_EQ(s.GetChannelBuffer(4), nullptr);
    // A count of 0 is raised to 1, and Init also empties the buffers, including channel 1, which
    // is now above the count.
    s.Init(0, 1);
    EXPECT_EQ(s.GetChannelCount(), 1);
    EXPECT_EQ(Channel(s, 1), std::vector<uint8_t>{});
}

// Byte k of the stream belongs to channel k mod count, whatever the block and its phase.
TEST(CParallelDataSeperator, EveryByteReachesItsChannel) {
    for (int count = 1; count <= 4; ++count) {
        const std::vector<uint8_t> stream = zolt_test::PatternBytes(1001, count);
        // A first block of 0 bytes must leave the position alone, while 1 and 3 make the second
        // block start in mid-round.
        for (size_t first : {size_t{0}, size_t{1}, size_t{3}}) {
            CParallelDataSeperator s;
            s.Init(count, 0xF);
            s.SplitData(-1, stream.data(), static_cast<int>(first));
            s.SplitData(-1, stream.data() + first, static_cast<int>(stream.size() - first));
            for (int c = 0; c < count; ++c) {
                std::vector<uint8_t> expected;
                for (size_t k = static_cast<size_t>(c); k < stream.size(); k += static_cast<size_t>(count))
                    expected.push_back(stream[k]);
                EXPECT_EQ(Channel(s, c), expected) << count << " streams, first block " << first;
            }
        }
    }
}

TEST(CParallelDataSeperator, RandomBlocksEqualTheStreamDealtWhole) {
    std::mt19937 random(5);
    for (int count = 1; count <= 4; ++count) {
        // Setting bit 0 keeps channel 0 enabled, so at least one channel receives data.
        const int mask = static_cast<int>(random() % 16) | 1;
        const std::vector<uint8_t> stream = zolt_test::PatternBytes(5000, count);
        CParallelDataSeperator whole, pieces;
        whole.Init(count, mask);
        pieces.Init(count, mask);
        whole.SplitData(-1, stream.data(), static_cast<int>(stream.size()));
        for (size_t at = 0; at < stream.size();) {
            // Pieces are 0 to 96 bytes; an empty piece does not advance the loop and another size
            // is drawn.
            const size_t n = std::min<size_t>(stream.size() - at, random() % 97);
            pieces.SplitData(-1, stream.data() + at, static_cast<int>(n));
            at += n;
        }
        for (int c = 0; c < 4; ++c) EXPECT_EQ(Channel(pieces, c), Channel(whole, c)) << count << " " << c;
    }
}

}  // namespace
