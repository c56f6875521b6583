// The Vorn, Sarvo and raw ADC stream generators against an outside writer of the same record
// layouts, and the Vorn map's Doppler half-swap against numpy.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TestPaths.h"
#include "dataprocess/filters/CRadarDataFilter_Vorn.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/PeerRun.h"
#include "tests/support/RadarRawStreamGenerator.h"
#include "tests/support/RadarSarvoStreamGenerator.h"
#include "tests/support/RadarVornStreamGenerator.h"

using namespace zolt_test;

namespace {

// Script run by each test here; its first argument picks the mode (--check, vorn, sarvo, raw or
// vornmap), and the record modes take an output path straight after it.
const std::string kPeer = std::string(zolt_test::TestSourceDir()) + "/decoder_stream_peer.py";

// Goes through istreambuf_iterator so that no byte is skipped as white space. A file that cannot
// be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits args into words and puts the output file's path second, so "vorn 5 4 8 ..." is sent as
// vorn, path, 5, 4, 8 and so on. args needs at least the mode word, since the insert is at begin()
// + 1.
std::vector<uint8_t> PeerBytes(const std::string& args) {
    const PeerFile out("decoder_peer.bin");
    std::vector<std::string> words = PeerWords(args);
    words.insert(words.begin() + 1, out.Path());
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot stand
    // in a function that returns one. After a failed run the function still returns what the file
    // holds.
    EXPECT_TRUE(PeerOk(RunPeer({kPeer, words})));
    const std::string bytes = out.Read();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(DecoderStreamPeer, DocumentedValues) {
    ASSERT_TRUE(PeerOk(RunPeer({kPeer, {"--check"}})));
    EXPECT_EQ(RadarSarvoStreamGenerator::HeaderWord(2, 1, 5, 7), 0xFF900507u);
    RawStreamSettings s;
    s.sampleSize = 256;
    EXPECT_EQ(RadarRawStreamGenerator(s).RecordBytes(), 2088u);
}

TEST(DecoderStreamPeer, VornRecords) {
    struct Case {
        int dataType, chirps, bins, frames, rangeStart, dopplerStart;
    };
    // The second case has an odd chirp count and a range start alone; the third moves both starts
    // off zero.
    for (const Case& c : {Case{5, 4, 8, 2, 0, 0}, Case{7, 5, 6, 2, 3, 0}, Case{6, 4, 4, 3, 2, 1}}) {
        SCOPED_TRACE(c.dataType);
        VornStreamSettings s;
        s.dataType = c.dataType;
        s.chirps = c.chirps;
        s.bins = c.bins;
        s.rangeStart = c.rangeStart;
        s.dopplerStart = c.dopplerStart;
        // The words follow the order of Case's fields. The frame count is no generator setting: it
        // goes to the script here and to Bytes() below, and the two must agree.
        const std::string args = "vorn " + std::to_string(c.dataType) + " " + std::to_string(c.chirps) + " " +
                                 std::to_string(c.bins) + " " + std::to_string(c.frames) + " " +
                                 std::to_string(c.rangeStart) + " " + std::to_string(c.dopplerStart);
        EXPECT_TRUE(PeerBytes(args) == RadarVornStreamGenerator(s).Bytes(c.frames));
    }
}

TEST(DecoderStreamPeer, SarvoPackets) {
    struct Case {
        int dataType, dsp, chips, chirps, bins, frames;
    };
    for (const Case& c : {Case{7, 0, 1, 4, 4, 2}, Case{7, 1, 2, 3, 5, 2}, Case{0, 0, 1, 4, 3, 1}, Case{5, 1, 2, 2, 3, 1}}) {
        // Two cases share data type 7, so the trace needs the other two values to tell them apart.
        SCOPED_TRACE(::testing::Message() << c.dataType << " " << c.dsp << " " << c.chips);
        SarvoStreamSettings s;
        s.dataType = c.dataType;
        s.dspOutputType = c.dsp;
        s.chipCount = c.chips;
        s.chirps = c.chirps;
        s.bins = c.bins;
        const std::string args = "sarvo " + std::to_string(c.dataType) + " " + std::to_string(c.dsp) + " " +
                                 std::to_string(c.chips) + " " + std::to_string(c.chirps) + " " +
                                 std::to_string(c.bins) + " " + std::to_string(c.frames);
        // Compared as one bool, so a mismatch reports false and the traced case, without the
        // bytes.
        EXPECT_TRUE(PeerBytes(args) == RadarSarvoStreamGenerator(s).Bytes(c.frames));
    }
}

TEST(DecoderStreamPeer, RawRecords) {
    struct Case {
        int chipType, rxBits, chirps, size, rate, offset, frames;
    };
    // The channel bits 5 are binary 101, which leaves a gap between the two channels in use.
    for (const Case& c : {Case{0, 3, 2, 256, 1, 0, 1}, Case{2, 3, 3, 8, 2, 9, 2}, Case{0, 1, 2, 6, 3, 2, 1},
                          Case{5, 5, 2, 8, 1, 0, 1}}) {
        SCOPED_TRACE(c.chipType);
        RawStreamSettings s;
        s.chipType = c.chipType;
        s.rxChannelBit[0] = c.rxBits;
        s.chirps = c.chirps;
        s.sampleSize = c.size;
        s.sampleRate = c.rate;
        s.sampleOffset = c.offset;
        const std::string args = "raw " + std::to_string(c.chipType) + " " + std::to_string(c.rxBits) + " " +
                                 std::to_string(c.chirps) + " " + std::to_string(c.size) + " " +
                                 std::to_string(c.rate) + " " + std::to_string(c.offset) + " " +
                                 std::to_string(c.frames);
        EXPECT_TRUE(PeerBytes(args) == RadarRawStreamGenerator(s).Bytes(c.frames));
    }
}

TEST(DecoderStreamPeer, VornMapIsHalfSwappedLikeNumpy) {
    // An even and an odd count, because only the odd one shows the direction of the swap. Four
    // rows become 2,3,0,1 either way; five become 3,4,0,1,2 when rotated by 2 but 2,3,4,0,1 when
    // rotated by 3.
    for (int chirps : {4, 5}) {
        SCOPED_TRACE(chirps);
        const PeerFile stream("vorn_map_peer.bin");
        const PeerFile planes("vorn_map_peer.planes");
        ASSERT_TRUE(PeerOk(RunPeer({kPeer, PeerArgs("vornmap", stream.Path(), planes.Path(), chirps, 6, 2)})));
        const std::vector<uint8_t> bytes = ReadAll(stream.Path());
        const std::vector<uint8_t> want = ReadAll(planes.Path());
        VornStreamSettings s;
        s.dataType = RADAR_DATA_HAS_RDM;
        s.chirps = chirps;
        s.bins = 6;
        // The generator only sets the parameters here; the bytes pushed are the script's. This is
        // repeated for each chirp count, before the decoder is built.
        RadarVornStreamGenerator(s).ApplyTo(&gRadarParameter);
        CRadarDataFilter_Vorn decoder;
        DecoderTestRun run(decoder);
        run.Push(bytes);
        std::vector<uint8_t> got;
        for (const DecodedFrame& frame : run.Frames(2, 6))
            for (const std::vector<int16_t>& plane : frame.planes)
                for (int16_t v : plane) {
                    // Low byte first whatever the host's byte order, to match the planes file. The
                    // cast to uint16_t comes before the shift so that a negative value keeps its
                    // bit pattern: -2 is 0xFFFE and gives FE, FF.
                    got.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v)));
                    got.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
                }
        EXPECT_TRUE(got == want);
    }
}

}  // namespace
