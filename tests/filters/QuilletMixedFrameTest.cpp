// A channel that loses a frame must not pair its old planes with the others' new ones: every
// emitted frame holds the planes of one sent frame, and decoding is back within two frames.
#include <gtest/gtest.h>

#include <string>

#include "dataprocess/filters/CRadarDataFilter_Quillet_1DFFT.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {

// Frame 1 is sent whole, frame 2 is damaged and frame 3 may still be lost while the decoder
// recovers, which leaves frames 4 to 6 to show that decoding is back.
constexpr int kFrames = 6;
constexpr int kFaultFrame = 2;

// The first three faults drop packets of the damaged frame; CounterJump drops none and shifts the
// frame counter instead.
enum class Fault { LostMidFrame, LostLastChirpOfAColumn, ChirpJump, CounterJump };

// One parameter row: name becomes the suffix of the test's name, the next three fields go into the
// generator settings, and fault selects what Damage does to the packets.
struct MixedCase {
    std::string name;
    int chipType;
    int newFormat;
    RadarStreamLayout layout;
    Fault fault;
};

// Works on packets before they are encoded, so each surviving packet is still written whole: the
// decoder meets a gap or a counter step, not broken bytes.
std::vector<RadarPacket> Damage(const RadarStreamGenerator& gen, Fault fault) {
    std::vector<RadarPacket> packets = gen.MakePackets(1, kFrames);
    std::vector<RadarPacket> out;
    for (RadarPacket& p : packets) {
        const bool inFault = p.frame == kFaultFrame;
        // A continue inside this switch goes on to the next packet and so drops this one; a break
        // only leaves the switch, and the packet is kept.
        switch (fault) {
            case Fault::LostMidFrame:
                if (inFault && p.chirp == 10 && p.rx == 1) continue;
                break;
            case Fault::LostLastChirpOfAColumn:
                if (inFault && p.chirp == gen.Settings().chirps - 1 && p.rx == 0) continue;
                break;
            case Fault::ChirpJump:
                // Chirps count from 0 and the test below sends 16, so this drops chirps 10 to 15
                // of each Rx.
                if (inFault && p.chirp >= 10 && p.chirp < 20) continue;
                break;
            case Fault::CounterJump:
                // The shift stays on for the later frames, so there is a single jump, between
                // frames 1 and 2. The mask keeps the counter in four bits: 13 becomes 18 & 15 = 2.
                if (p.frame >= kFaultFrame) p.frameCounter = (p.frameCounter + 5) & 0x0F;
                break;
        }
        out.push_back(std::move(p));
    }
    return out;
}

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// MixedCase; failures then show the case name instead of raw bytes.
void PrintTo(const MixedCase& c, std::ostream* os) { *os << c.name; }

class QuilletMixedFrames : public ::testing::TestWithParam<MixedCase> {};

TEST_P(QuilletMixedFrames, EveryFrameHoldsOneSentFrame) {
    const MixedCase& c = GetParam();
    RadarStreamSettings s;
    s.chipType = c.chipType;
    s.newFormat = c.newFormat;
    s.layout = c.layout;
    s.chipCount = c.layout == RadarStreamLayout::OneStream ? 1 : 2;
    s.chirps = 16;
    s.bins = 16;
    RadarStreamGenerator gen(s);
    gen.ApplyTo(&gRadarParameter);
    CRadarDataFilter_Quillet_1DFFT decoder;
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(Damage(gen, c.fault)), 999);

    const std::vector<RadarExpectedFrame> expected = gen.ExpectedFrames(kFrames);
    const size_t items = static_cast<size_t>(gen.TxCount()) * 2 * gen.RxTotal();
    // Push returned: every frame is counted and queued; wait for the child to have them all.
    run.Sink().WaitForCount(items * decoder.GetFrameCounter());
    std::vector<DecodedFrame> frames = run.Frames();
    std::vector<int> sent;  // which sent frame each emitted one is
    for (size_t i = 0; i < frames.size(); ++i) {
        // frameIndex numbers the emitted frames from 1 without gaps, so a lost frame does not show
        // here; only the planes tell which sent frame this is.
        EXPECT_EQ(frames[i].frameIndex, i + 1);
        int match = 0;
        // match is one-based so that 0 can mean that no sent frame fits: planes equal to
        // expected[2] give 3. The whole set is compared, so a single stale plane leaves 0.
        for (int f = 0; f < kFrames && match == 0; ++f) {
            if (frames[i].planes == expected[f].planes) match = f + 1;
        }
        EXPECT_NE(match, 0) << "emitted frame " << i + 1 << " mixes planes of several frames";
        sent.push_back(match);
    }
    // Frames after the damaged one and the next all come out, in order.
    std::vector<int> tail;
    for (int f : sent) {
        // Frames 2 and 3 are passed over whether they came out or not. The list must then equal
        // {4, 5, 6}, which also catches a missing, repeated or swapped frame.
        if (f > kFaultFrame + 1) tail.push_back(f);
    }
    std::vector<int> wanted;
    for (int f = kFaultFrame + 2; f <= kFrames; ++f) wanted.push_back(f);
    EXPECT_EQ(tail, wanted);
    EXPECT_EQ(sent.front(), 1);
    // No packet was dropped in this case, so the counter jump alone must not cost a frame: all six
    // come out.
    if (c.fault == Fault::CounterJump) {
        EXPECT_EQ(sent.size(), static_cast<size_t>(kFrames));
    }
}

// The lambda turns each name into part of a test name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, QuilletMixedFrames,
    ::testing::Values(
        MixedCase{"Chip0OneStreamLostMidFrame", 0, 0, RadarStreamLayout::OneStream, Fault::LostMidFrame},
        MixedCase{"Chip0OneStreamLostLastChirp", 0, 0, RadarStreamLayout::OneStream, Fault::LostLastChirpOfAColumn},
        MixedCase{"Chip0OneStreamChirpJump", 0, 0, RadarStreamLayout::OneStream, Fault::ChirpJump},
        MixedCase{"Chip2OneStreamLostMidFrame", 2, 1, RadarStreamLayout::OneStream, Fault::LostMidFrame},
        MixedCase{"Chip2OneStreamLostLastChirp", 2, 1, RadarStreamLayout::OneStream, Fault::LostLastChirpOfAColumn},
        MixedCase{"Chip2OneStreamChirpJump", 2, 0, RadarStreamLayout::OneStream, Fault::ChirpJump},
        MixedCase{"Chip2OneStreamCounterJump", 2, 1, RadarStreamLayout::OneStream, Fault::CounterJump},
        MixedCase{"Chip2StreamsLostMidFrame", 2, 1, RadarStreamLayout::ByteDealt, Fault::LostMidFrame},
        MixedCase{"Chip2StreamsLostLastChirp", 2, 0, RadarStreamLayout::ByteDealt, Fault::LostLastChirpOfAColumn},
        MixedCase{"Chip2StreamsChirpJump", 2, 1, RadarStreamLayout::ByteDealt, Fault::ChirpJump},
        MixedCase{"Chip2StreamsCounterJump", 2, 1, RadarStreamLayout::ByteDealt, Fault::CounterJump}),
    [](const ::testing::TestParamInfo<MixedCase>& info) { return info.param.name; });

}  // namespace
