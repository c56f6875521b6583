// Parse rounds over the stream caches, with a parser of 4-byte packets "P" + 3 payload bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/CRadarDecoderStreams.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;

namespace {

class FourBytePackets : public IRadarPacketParser {
public:
    int ParsePacket(int streamIndex, const unsigned char* data, uint32_t length, uint32_t* readPos,
                    int* more) override {
        *more = 0;
        uint32_t pos = *readPos;
        while (pos + 4 <= length) {
            if (data[pos] != 'P') {
                ++pos;
                continue;
            }
            packets.push_back({streamIndex, std::string(data + pos + 1, data + pos + 4)});
            *readPos = pos + 4;
            *more = 1;
            return 1;
        }
        *readPos = pos;
        return 0;
    }
    struct Packet {
        int stream;
        std::string payload;
        bool operator==(const Packet& o) const { return stream == o.stream && payload == o.payload; }
    };
    std::vector<Packet> packets;
};

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(CRadarDecoderStreams, OneStreamParsesAsStreamMinusOneWhereverTheBlocksAreCut) {
    const std::string stream = "xxPabcPdefyPghiPjklzzPmnoPpq";
    for (size_t cut1 = 0; cut1 <= stream.size(); ++cut1) {
        for (size_t cut2 = cut1; cut2 <= stream.size(); ++cut2) {
            for (uint32_t bridge : {0u, 4u}) {
                CRadarDecoderStreams streams;
                streams.Init(1, 1, 1000, "Test", bridge);
                FourBytePackets parser;
                int frames = 0;
                for (auto [begin, end] : {std::pair<size_t, size_t>{0, cut1}, {cut1, cut2}, {cut2, stream.size()}}) {
                    tagDATAFOLLOWBUFFER item = MakeItem(Text(stream.substr(begin, end - begin)), 0);
                    frames += streams.ParseBlock(&item, &parser);
                    streams.TrimCaches();
                }
                ASSERT_EQ(frames, 5) << cut1 << "," << cut2 << " bridge " << bridge;
                ASSERT_EQ(parser.packets.size(), 5u);
                EXPECT_EQ(parser.packets[0], (FourBytePackets::Packet{-1, "abc"}));
                EXPECT_EQ(parser.packets[4], (FourBytePackets::Packet{-1, "mno"}));
                EXPECT_EQ(streams.GetCacheLength(0), 3u);  // "Ppq" waits for its last byte
            }
        }
    }
}

// Records running from one "S" to the next: a record is known once its successor's sync is in.
class SyncRecords : public IRadarPacketParser {
public:
    int ParsePacket(int, const unsigned char* data, uint32_t length, uint32_t* readPos, int* more) override {
        *more = 0;
        const auto* begin = data + *readPos;
        const auto* first = std::find(begin, data + length, 'S');
        if (first == data + length) return 0;
        const auto* next = std::find(first + 1, data + length, 'S');
        *readPos = static_cast<uint32_t>(first - data);
        if (next == data + length) return 0;
        records.emplace_back(first + 1, next);
        *readPos = static_cast<uint32_t>(next - data);
        *more = 1;
        return 1;
    }
    std::vector<std::string> records;
};

// Records longer than the bridge (and a block shorter than it) are gathered in the cache: the
// same records come out wherever the blocks are cut.
TEST(CRadarDecoderStreams, RecordsLongerThanTheBridgeAreGathered) {
    const std::string stream = "xSabSlongrecordhereSdSefghijklmnSq";
    const std::vector<std::string> expected = {"ab", "longrecordhere", "d", "efghijklmn"};
    for (size_t cut1 = 0; cut1 <= stream.size(); ++cut1) {
        for (size_t cut2 = cut1; cut2 <= stream.size(); ++cut2) {
            for (uint32_t bridge : {0u, 4u, 8u}) {
                CRadarDecoderStreams streams;
                streams.Init(1, 1, 1000, "Test", bridge);
                SyncRecords parser;
                int frames = 0;
                for (auto [begin, end] : {std::pair<size_t, size_t>{0, cut1}, {cut1, cut2}, {cut2, stream.size()}}) {
                    tagDATAFOLLOWBUFFER item = MakeItem(Text(stream.substr(begin, end - begin)), 0);
                    frames += streams.ParseBlock(&item, &parser);
                    streams.TrimCaches();
                }
                ASSERT_EQ(parser.records, expected) << cut1 << "," << cut2 << " bridge " << bridge;
                EXPECT_EQ(frames, 4);
                EXPECT_EQ(streams.GetCacheLength(0), 2u);  // "Sq" waits for the next sync
            }
        }
    }
}

// Packets "L", a length digit n (0..5), n payload bytes: 7 bytes at most.
class LengthPackets : public IRadarPacketParser {
public:
    int ParsePacket(int, const unsigned char* data, uint32_t length, uint32_t* readPos, int* more) override {
        *more = 0;
        uint32_t pos = *readPos;
        while (pos + 2 <= length) {
            if (data[pos] != 'L' || data[pos + 1] > '5') {
                ++pos;
                continue;
            }
            const uint32_t size = 2 + static_cast<uint32_t>(data[pos + 1] - '0');
            if (pos + size > length) break;
            payloads.emplace_back(data + pos + 2, data + pos + size);
            views.push_back(length - pos);
            *readPos = pos + size;
            *more = 1;
            return 1;
        }
        *readPos = pos;
        return 0;
    }
    std::vector<std::string> payloads;
    std::vector<uint32_t> views;  // bytes from each packet's start to the end of what was given
};

// Only the bytes that can complete a cut packet are copied to the cache: when the held bytes
// start with a packet, the cache reaches no further than the largest packet from there. Garbage, false headers and packets of every length
// still decode the same wherever the blocks are cut.
TEST(CRadarDecoderStreams, TheBridgeCopiesOnlyTheBytesThatCompleteTheCutPacket) {
    const std::string stream = "L3abcL0L5vwxyzqL9L1kzL2mnLL4wxyzL5abcde";
    const std::vector<std::string> expected = {"abc", "", "vwxyz", "k", "mn", "wxyz", "abcde"};
    for (size_t cut1 = 0; cut1 <= stream.size(); ++cut1) {
        for (size_t cut2 = cut1; cut2 <= stream.size(); ++cut2) {
            CRadarDecoderStreams streams;
            streams.Init(1, 1, 1000, "Test", 7);
            LengthPackets parser;
            for (auto [begin, end] : {std::pair<size_t, size_t>{0, cut1}, {cut1, cut2}, {cut2, stream.size()}}) {
                tagDATAFOLLOWBUFFER item = MakeItem(Text(stream.substr(begin, end - begin)), 0);
                const uint32_t held = streams.GetCacheLength(0);
                const size_t before = parser.payloads.size();
                streams.ParseBlock(&item, &parser);
                const size_t start = begin - held;
                const bool heldStartsAPacket =
                    held >= 2 && stream[start] == 'L' && stream[start + 1] >= '0' && stream[start + 1] <= '5';
                if (heldStartsAPacket && parser.payloads.size() > before) {
                    EXPECT_LE(parser.views[before], 7u) << cut1 << "," << cut2;
                }
                streams.TrimCaches();
            }
            ASSERT_EQ(parser.payloads, expected) << cut1 << "," << cut2;
        }
    }
}

TEST(CRadarDecoderStreams, SeveralStreamsAreDealtAndParsedAsZeroToThree) {
    CRadarDecoderStreams streams;
    streams.Init(4, 0xB, 1000, "Test");  // stream 2 disabled
    FourBytePackets parser;
    // Byte k goes to stream k mod 4: streams 0, 1, 3 each get "Pab?" packets.
    const std::string s0 = "P00aP00b", s1 = "P11aP11b", s2 = "P22aP22b", s3 = "P33aP33b";
    std::string dealt;
    for (size_t k = 0; k < s0.size(); ++k) dealt += std::string{s0[k], s1[k], s2[k], s3[k]};
    tagDATAFOLLOWBUFFER item = MakeItem(Text(dealt), 0);
    EXPECT_EQ(streams.ParseBlock(&item, &parser), 6);
    const std::vector<FourBytePackets::Packet> expected = {{0, "00a"}, {1, "11a"}, {3, "33a"},
                                                           {0, "00b"}, {1, "11b"}, {3, "33b"}};
    EXPECT_EQ(parser.packets, expected);
    streams.TrimCaches();
    // A wrapper payload names its stream.
    tagDATAFOLLOWBUFFER wrapped = MakeItem(Text("P33c"), 0, 0, 3);
    EXPECT_EQ(streams.ParseBlock(&wrapped, &parser), 1);
    EXPECT_EQ(parser.packets.back(), (FourBytePackets::Packet{3, "33c"}));
}

TEST(CRadarDecoderStreams, ACacheAboveItsLimitIsEmptiedWithOneLine) {
    TraceRecorder traces;
    CRadarDecoderStreams streams;
    streams.Init(2, 3, 4, "Limited");
    struct Stopped : IRadarPacketParser {
        int ParsePacket(int, const unsigned char*, uint32_t, uint32_t*, int* more) override {
            *more = 0;
            return -1;
        }
    } stopped;
    tagDATAFOLLOWBUFFER item = MakeItem(Text("0123456789"), 0);
    EXPECT_EQ(streams.ParseBlock(&item, &stopped), 0);
    streams.TrimCaches();
    EXPECT_EQ(streams.GetCacheLength(0), 0u);
    EXPECT_EQ(streams.GetCacheLength(1), 0u);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Limited: Cache Buffer[0] Size too large 5"), 1);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Limited: Cache Buffer[1] Size too large 5"), 1);
}

}  // namespace
