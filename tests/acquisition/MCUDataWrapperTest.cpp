/*
 * Checks that UnpackMCUDataWrapper finds the same frames however the byte stream is cut and
 * whatever garbage lies between them. Frame builds wire bytes, Unpack feeds them block by block
 * through one carry and one counter, and the resulting Found records are compared with
 * hand-written ones or with a Python model's output. Blocks must go in stream order, since an
 * unfinished frame is completed by the block after it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "tests/support/PeerRun.h"
#include "tests/support/TestPaths.h"
#include "dataprocess/acquisition/MCUDataWrapper.h"
#include "tests/support/PipelineTestKit.h"

using zolt_test::PatternBytes;

namespace {

// Layout: 4-byte start marker, payload length in two bytes with the low one first, channel, sub
// index, payload, 4-byte end marker. That is 12 bytes around the payload; a length of 300 is
// stored as 0x2C 0x01. The length field limits a payload to 65535 bytes, and end must point to at
// least four characters.
std::vector<uint8_t> Frame(uint8_t channel, uint8_t subType, const std::vector<uint8_t>& payload,
                           const char* end = "QZVT") {
    std::vector<uint8_t> f = {'Q',
                              'Z',
                              'V',
                              'H',
                              static_cast<uint8_t>(payload.size() & 0xFF),
                              static_cast<uint8_t>(payload.size() >> 8),
                              channel,
                              subType};
    f.insert(f.end(), payload.begin(), payload.end());
    f.insert(f.end(), end, end + 4);
    return f;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Found {
    uint64_t frame;
    int channel;
    int subIndex;
    std::vector<uint8_t> payload;
    bool operator==(const Found& o) const {
        return frame == o.frame && channel == o.channel && subIndex == o.subIndex && payload == o.payload;
    }
};

// Feeds the blocks through one carry and collects what comes out.
std::vector<Found> Unpack(const std::vector<std::vector<uint8_t>>& blocks,
                          std::vector<int>* foundPerBlock = nullptr) {
    // Both live across all blocks: the carry keeps the unfinished tail of one block for the next,
    // and the counter lets frame indexes run on instead of starting again at 0.
    tagMCU_DATA_CARRY carry;
    std::atomic<uint64_t> counter{0};
    std::vector<Found> out;
    for (const auto& block : blocks) {
        // A fresh list for each block, so frames already collected are not collected twice. The
        // payload is copied into Found below because the list ends with this pass of the loop.
        CDataFollowBufferList list;
        const int found =
            UnpackMCUDataWrapper(&carry, block.data(), static_cast<int>(block.size()), &counter, &list);
        if (foundPerBlock != nullptr) foundPerBlock->push_back(found);
        for (int i = 0; i < list.GetCount(); ++i) {
            tagDATAFOLLOWBUFFER* item = list.GetAt(i);
            const uint8_t* p = item->data->GetBuffer();
            out.push_back(Found{item->frameIndex, item->channel, item->subIndex,
                                std::vector<uint8_t>(p, p + item->GetLength())});
        }
    }
    return out;
}

struct WrapperCase {
    const char* name;
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<Found> expected;
};

std::vector<WrapperCase> Cases() {
    const std::vector<uint8_t> a = Frame(0, 1, {1, 2, 3});
    const std::vector<uint8_t> b = Frame(0, 2, {4});
    const std::vector<uint8_t> c = Frame(3, 9, {5, 6});
    // A start marker whose end marker is wrong, with a real frame inside its claimed payload.
    std::vector<uint8_t> inner = Frame(0, 0, {7, 7});
    // The length says 14, exactly the inner frame (12 + 2 payload bytes), so the end marker is
    // looked for right where the wrong one stands.
    std::vector<uint8_t> badOuter = {'Q', 'Z', 'V', 'H', static_cast<uint8_t>(inner.size()), 0, 0, 0};
    badOuter.insert(badOuter.end(), inner.begin(), inner.end());
    badOuter.insert(badOuter.end(), {'Q', 'Z', 'V', 'X'});
    // Each expected row is frame index, channel, sub index, payload. The first case cuts after the
    // 8-byte header and one payload byte. The channel 3 frame gets index 2, as the one counter
    // serves all channels.
    return {
        {"SplitOverTwoBlocks",
         {std::vector<uint8_t>(a.begin(), a.begin() + 9), std::vector<uint8_t>(a.begin() + 9, a.end())},
         {{0, 0, 1, {1, 2, 3}}}},
        {"GarbageSkipped",
         {Join({{'x', 'Q', 'Q', 'Z', 0, 'V'}, a, {'Q', 'Z'}, b})},
         {{0, 0, 1, {1, 2, 3}}, {1, 0, 2, {4}}}},
        {"WrongEndMarkerSkipsOneByte", {badOuter}, {{0, 0, 0, {7, 7}}}},
        {"ExtraChannelTakesTheFollowingIndex",
         {Join({a, b, c})},
         {{0, 0, 1, {1, 2, 3}}, {1, 0, 2, {4}}, {2, 3, 9, {5, 6}}}},
        {"EmptyPayload", {Frame(0, 0, {})}, {{0, 0, 0, {}}}},
    };
}

TEST(MCUDataWrapper, Cases) {
    for (const WrapperCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Unpack(c.blocks), c.expected);
    }
}

TEST(MCUDataWrapper, SplitFrameIsReportedWithTheSecondBlock) {
    const std::vector<uint8_t> a = Frame(0, 1, {1, 2, 3});
    std::vector<int> found;
    // The frame is 15 bytes long, so a cut at 13 falls inside the end marker: header and payload
    // are complete, yet the frame may not be reported until its last two bytes arrive.
    Unpack({std::vector<uint8_t>(a.begin(), a.begin() + 13), std::vector<uint8_t>(a.begin() + 13, a.end())},
           &found);
    EXPECT_EQ(found, (std::vector<int>{0, 1}));
}

// A python model written from the frame table decodes the same random stream.
TEST(MCUDataWrapper, RandomFramesAndGarbageAgreeWithAPythonModel) {
    // The fixed seed gives the same stream on each run, so a mismatch can be reproduced.
    std::mt19937 random(21);
    std::vector<uint8_t> stream;
    for (int i = 0; i < 300; ++i) {
        // Two of the four values fall to default, so about half of the 300 pieces are real frames.
        switch (random() % 4) {
            case 0: {
                std::vector<uint8_t> g = PatternBytes(random() % 20, random());
                stream.insert(stream.end(), g.begin(), g.end());
                break;
            }
            // Only six bytes are written, so the pieces that follow stand in for the channel, the
            // sub index and a payload of up to 39 bytes.
            case 1: {
                // A false start marker.
                stream.insert(stream.end(), {'Q', 'Z', 'V', 'H', static_cast<uint8_t>(random() % 40), 0});
                break;
            }
            default: {
                std::vector<uint8_t> f =
                    Frame(static_cast<uint8_t>(random() % 3 == 0 ? random() % 4 : 0),
                          static_cast<uint8_t>(random()), PatternBytes(random() % 300, random()));
                stream.insert(stream.end(), f.begin(), f.end());
            }
        }
    }
    std::vector<std::vector<uint8_t>> blocks;
    for (size_t at = 0; at < stream.size();) {
        // Blocks are 1 to 200 bytes while a frame can reach 299 + 12 = 311, so some frames may
        // span three blocks or more.
        const size_t n = std::min<size_t>(stream.size() - at, 1 + random() % 200);
        blocks.emplace_back(stream.begin() + at, stream.begin() + at + n);
        at += n;
    }
    const std::vector<Found> ours = Unpack(blocks);

    // The model gets the stream in one piece, so agreement also shows that the block cuts make no
    // difference.
    const zolt_test::PeerFile input("mcu_wrapper_stream.bin", std::string(stream.begin(), stream.end()));
    const zolt_test::PeerResult peer =
        zolt_test::RunPeer({zolt_test::TestSourceDir() + "/mcu_wrapper_model.py", {input.Path()}});
    ASSERT_TRUE(zolt_test::PeerOk(peer));
    const std::string& text = peer.out;
    std::vector<Found> model;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        Found f{};
        std::string hex;
        fields >> f.frame >> f.channel >> f.subIndex >> hex;
        // A dash stands for an empty payload, which keeps four fields on the line.
        if (hex == "-") hex.clear();
        // Two hex digits make one byte: "0aff" gives 0x0A, 0xFF.
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            f.payload.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        model.push_back(f);
    }
    // Without this, two empty results would compare equal and the test would pass having checked
    // nothing.
    ASSERT_GT(model.size(), 50u);
    EXPECT_EQ(ours, model);
}

}  // namespace
