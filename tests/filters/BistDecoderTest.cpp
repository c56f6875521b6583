// The self-test decoder: frame cutting, sample words, several channels and the settings that
// cannot make a frame.
#include <gtest/gtest.h>

#include <random>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/CRadarDataFilter_Bist.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarRawStreamGenerator.h"

using namespace zolt_test;

namespace {

// Fixture whose generator both writes the settings into the global gRadarParameter and supplies
// the bytes and planes to compare with. Each test calls Use before it builds its DecoderTestRun.
// The decoder is a member, so it outlives the runs and listeners local to a test.
class BistDecoder : public ::testing::Test {
protected:
    void Use(const BistStreamSettings& s) {
        gen = RadarBistStreamGenerator(s);
        gen.ApplyTo(&gRadarParameter);
    }
    // Planes the host gets per frame: two for each Rx of the chip, counting disabled channels as
    // well, since their planes are sent as zeros.
    size_t Items() const { return 2 * static_cast<size_t>(gen.RxPerChip()); }

    RadarBistStreamGenerator gen{BistStreamSettings()};
    CRadarDataFilter_Bist decoder;
    TraceRecorder traces;
};

TEST_F(BistDecoder, AFrameNeedsOneSampleMoreThanItHolds) {
    struct Case {
        const char* name;
        int dspOutputType;
        size_t bytes;
        uint64_t frames;
    };
    // E = 2 chirps x 4 samples = 8 samples of one channel.
    const Case cases[] = {
        {"complex, 32 bytes", 1, 32, 0},
        {"complex, 36 bytes", 1, 36, 1},
        {"real, 16 bytes", 0, 16, 0},
        {"real, 20 bytes", 0, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BistStreamSettings s;
        s.dspOutputType = c.dspOutputType;
        Use(s);
        DecoderTestRun run(decoder);
        std::vector<uint8_t> bytes = gen.Bytes(1);
        // Cuts or zero-fills the stream to the exact length under test, on either side of the
        // point where a frame is taken.
        bytes.resize(c.bytes, 0);
        run.Push(bytes);
        EXPECT_EQ(decoder.GetFrameCounter(), c.frames);
        // A frame not yet taken stays whole in the cache (32 - 0 = 32 bytes); once taken, only the
        // surplus is left (36 - 32 = 4, and for real samples 20 - 16 = 4).
        EXPECT_EQ(decoder.GetCacheLength(), c.bytes - c.frames * gen.FrameBytes());
    }
}

TEST_F(BistDecoder, TwelveBitWords) {
    BistStreamSettings s;
    s.chirps = 1;
    s.sampleSize = 4;
    Use(s);
    DecoderTestRun run(decoder);
    // I, Q pairs: 0x0800 -> -2048, 0x1000 kept, 0x0FFF -> -1, 0x07FF kept.
    const std::vector<uint8_t> bytes = {0x00, 0x08, 0x00, 0x10, 0xFF, 0x0F, 0xFF, 0x07,
                                        0x34, 0x12, 0x00, 0xF8, 0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    // One chirp of 4 complex samples takes 16 bytes; the four zero bytes at the end are the
    // further sample without which the frame would not be taken.
    run.Push(bytes);
    const std::vector<DecodedFrame> frames = run.Frames(1, Items());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].planes[0], (std::vector<int16_t>{-2048, -1, 0x1234, 1}));
    EXPECT_EQ(frames[0].planes[1], (std::vector<int16_t>{0x1000, 0x07FF, static_cast<int16_t>(0xF800), 0}));
    // Channel 1 is disabled: its planes are zero but still sent.
    EXPECT_EQ(frames[0].planes[2], std::vector<int16_t>(4, 0));
    EXPECT_EQ(frames[0].subIndexes, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(frames[0].channels, std::vector<int>(4, 0));
}

TEST_F(BistDecoder, FramesEqualTheGeneratorsInAnyCut) {
    struct Case {
        const char* name;
        BistStreamSettings s;
    };
    std::vector<Case> cases;
    cases.push_back({"Vorn V, complex, one channel", BistStreamSettings()});
    BistStreamSettings real;
    real.chipType = RADAR_CHIP_SENSOR_VORNIV;
    real.dspOutputType = 0;
    // Binary 101, which leaves a gap between the enabled channels, so a decoder that merely
    // counted them would put the second one's samples in the wrong planes.
    real.rxChannelBit = 5;
    cases.push_back({"Vorn IV, real, channels 0 and 2", real});
    BistStreamSettings board;
    board.chipType = 1;
    board.sourceType = RADAR_SOURCE_DEVKX2;
    board.rxChannelBit = 1;
    cases.push_back({"Quillet on the USB board: two channels", board});
    // Without a parse-result listener frames are decoded where they lie (one cut between the
    // kept bytes and the block in two pieces, a sample even in two halves); with one every
    // block goes through the cache.
    ParseResultListenerFake listener;
    for (const Case& c : cases) {
        for (bool listening : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (listening ? ", through the cache" : ", in place"));
            if (listening) decoder.Add_RadarDataParseResultListener(&listener, 0);
            Use(c.s);
            const std::vector<uint8_t> bytes = gen.Bytes(5);
            const auto want = gen.ExpectedFrames(5);
            // Seed 0 leaves the cut list empty and pushes the stream whole; the others cut it into
            // pieces of 1 to 50 bytes, odd lengths included, so a cut can fall inside a 16-bit
            // word.
            for (unsigned seed : {0u, 1u, 2u}) {
                std::vector<size_t> cuts;
                std::mt19937 random(seed);
                std::uniform_int_distribution<size_t> size(1, 50);
                if (seed > 0)
                    for (size_t pos = size(random); pos < bytes.size(); pos += size(random)) cuts.push_back(pos);
                gen.ApplyTo(&gRadarParameter);
                DecoderTestRun run(decoder);
                run.PushCut(bytes, cuts);
                const std::vector<DecodedFrame> frames = run.Frames(5, Items());
                ASSERT_EQ(frames.size(), 5u);
                for (size_t f = 0; f < 5; ++f) {
                    // The decoder object is reused for every seed, mode and case, yet numbering
                    // must begin at 1 again in each run.
                    EXPECT_EQ(frames[f].frameIndex, f + 1);
                    EXPECT_EQ(frames[f].planes, want[f]);
                }
                // Only the padding stays behind.
                EXPECT_EQ(decoder.GetCacheLength(), gen.PaddingBytes());
            }
            // The same decoder serves the next case, whose first pass must run without a listener
            // to decode in place.
            decoder.DelAll_RadarDataParseResultListener();
        }
    }
}

TEST_F(BistDecoder, TwoChannelsKeepUpWithTheStream) {
    BistStreamSettings s;
    s.rxChannelBit = 3;  // R = 2: a frame takes 2 x E samples
    Use(s);
    ParseResultListenerFake listener;
    decoder.Add_RadarDataParseResultListener(&listener, 0);
    {
        DecoderTestRun run(decoder);
        const std::vector<uint8_t> bytes = gen.Bytes(6);
        run.Push(bytes);
        EXPECT_EQ(decoder.GetFrameCounter(), 6u);
        // Six frames of 2 x 8 samples at 4 bytes are 384 bytes; what remains is one 4-byte sample
        // for each of the two channels.
        EXPECT_EQ(decoder.GetCacheLength(), 8u);
        // The reported bytes are the frames taken, never more than the cache held.
        EXPECT_EQ(listener.Consumed(), (std::vector<int>{static_cast<int>(6 * gen.FrameBytes())}));
        EXPECT_EQ(listener.FramesReported(), (std::vector<int>{6}));
    }
    // The listener is a local and the decoder is not, so it is taken out before it goes out of
    // scope, and after the run has ended.
    decoder.DelAll_RadarDataParseResultListener();
}

// The bytes a listener is handed are the stream's own, in one piece, also when the bytes kept
// from before it came were held in the last block rather than cached.
TEST_F(BistDecoder, AListenerAddedMidStreamIsHandedTheStreamsBytes) {
    class ByteListener : public IRadarDataParseResultListener {
    public:
        // Copies the bytes during the call, so the later comparison does not depend on how long
        // the decoder keeps its buffer.
        void OnRadarRawDataParseResult(const unsigned char* data, int consumed, int, uint64_t) override {
            calls.emplace_back(data, data + consumed);
        }
        std::vector<std::vector<uint8_t>> calls;
    };
    Use(BistStreamSettings());  // 32-byte frames
    const std::vector<uint8_t> bytes = gen.Bytes(5);
    ByteListener listener;
    {
        DecoderTestRun run(decoder);
        // The cut at 50 falls inside the second frame: bytes 0 to 31 are decoded and 50 - 32 = 18
        // are kept while no listener is there.
        run.Push(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 50));
        EXPECT_EQ(decoder.GetFrameCounter(), 1u);
        EXPECT_EQ(decoder.GetCacheLength(), 18u);
        decoder.Add_RadarDataParseResultListener(&listener, 0);
        run.Push(std::vector<uint8_t>(bytes.begin() + 50, bytes.end()));
        const std::vector<DecodedFrame> frames = run.Frames(5, Items());
        const auto want = gen.ExpectedFrames(5);
        ASSERT_EQ(frames.size(), 5u);
        for (size_t f = 0; f < 5; ++f) EXPECT_EQ(frames[f].planes, want[f]);
        ASSERT_EQ(listener.calls.size(), 1u);
        // The one call must start at byte 32, where the kept bytes begin, and not at byte 50,
        // where the second push begins. It covers frames 2 to 5, 4 x 32 = 128 bytes.
        EXPECT_EQ(listener.calls[0], std::vector<uint8_t>(bytes.begin() + 32, bytes.begin() + 32 + 4 * 32));
        EXPECT_EQ(decoder.GetCacheLength(), gen.PaddingBytes());
    }
    decoder.DelAll_RadarDataParseResultListener();
}

// Each case sets one factor of the frame size to zero. Such settings must neither produce frames
// nor let the cache grow with incoming data.
TEST_F(BistDecoder, SettingsWithoutAFrameKeepNothing) {
    struct Case {
        const char* name;
        int rxBits, chirps, size;
    };
    const Case cases[] = {
        {"no channel", 0, 2, 4},
        {"no chirps", 1, 0, 4},
        {"no samples", 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BistStreamSettings s;
        s.rxChannelBit = c.rxBits;
        s.chirps = c.chirps;
        s.sampleSize = c.size;
        Use(s);
        // The recorder is shared by the cases, so without this the second case would also count
        // the first one's warning.
        traces.Clear();
        DecoderTestRun run(decoder);
        run.Push(std::vector<uint8_t>(256, 0x11));
        EXPECT_EQ(decoder.GetFrameCounter(), 0u);
        EXPECT_EQ(decoder.GetCacheLength(), 0u);
        // Exactly one warning is expected for the whole run.
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "RadarDataFilter_Bist: invalid self-test frame"), 1);
    }
}

}  // namespace
