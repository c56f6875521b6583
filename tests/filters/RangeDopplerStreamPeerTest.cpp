// The range-Doppler, peak-list and VornV chirp generators against an outside writer of the
// same packet tables, in every layout.
#include <gtest/gtest.h>


#include <string>

#include "tests/support/TestPaths.h"
#include "tests/support/PeerRun.h"
#include "tests/support/RadarMapStreamGenerator.h"
#include "tests/support/RadarPeakStreamGenerator.h"
#include "tests/support/RadarVornVStreamGenerator.h"

using namespace zolt_test;

namespace {

const std::string kPeer = std::string(zolt_test::TestSourceDir()) + "/range_doppler_stream_peer.py";

// Has the peer write a stream to a file and returns its bytes. The file is read back before the
// PeerFile goes out of scope.
std::vector<uint8_t> RangeDopplerPeerBytes(const std::string& args) {
    const PeerFile out("range_doppler_peer.bin");
    std::vector<std::string> words = PeerWords(args);
    // The output path goes in front of the words split from args, so the peer gets it as its first
    // argument.
    words.insert(words.begin(), out.Path());
    // EXPECT rather than ASSERT, because ASSERT can only return from a void function. After a
    // failed run the caller still compares whatever was read.
    EXPECT_TRUE(PeerOk(RunPeer({kPeer, words}))) << args;
    const std::string bytes = out.Read();
    // Where char is signed, a byte such as 0xAA is read as -86; the conversion to uint8_t turns it
    // back into 170.
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The word the peer takes after layout=, also used in failure messages. MCUWrapped falls to the
// default, so a further layout needs a case of its own here or it would be sent to the peer as
// mcu.
const char* LayoutName(RadarStreamLayout layout) {
    switch (layout) {
        case RadarStreamLayout::OneStream: return "one";
        case RadarStreamLayout::ByteDealt: return "dealt";
        default: return "mcu";
    }
}

const RadarStreamLayout kLayouts[] = {RadarStreamLayout::OneStream, RadarStreamLayout::ByteDealt,
                                      RadarStreamLayout::MCUWrapped};

// Runs the peer with --check alone: no output path, and no generator to compare with.
TEST(RangeDopplerStreamPeer, DocumentedValues) {
    ASSERT_TRUE(PeerOk(RunPeer({kPeer, {"--check"}})));
}

TEST(RangeDopplerStreamPeer, MapsMatchInEveryLayout) {
    for (RadarMapFormat format : {RadarMapFormat::QuilletOld, RadarMapFormat::QuilletNew, RadarMapFormat::VornV}) {
        for (RadarStreamLayout layout : kLayouts) {
            // Each setting stands twice, here and in the peer's words, and both must be changed
            // together. rx1 to rx3 are given to the peer only, so their value 3 has to match the
            // defaults of RadarMapSettings.
            RadarMapSettings s;
            s.format = format;
            s.chipCount = 2;
            s.rxChannelBit[0] = 2;
            s.windowRows = 3;
            s.windowColumns = 5;
            s.firstFrameCounter = 6;
            s.layout = layout;
            s.mcuChunkBytes = 50;
            const char* name = format == RadarMapFormat::QuilletOld ? "old" : format == RadarMapFormat::QuilletNew ? "new" : "vornv";
            SCOPED_TRACE(std::string(name) + " " + LayoutName(layout));
            const std::string args = std::string("map format=") + name + " chips=2 rx0=2 rx1=3 rx2=3 rx3=3 rows=3 cols=5" +
                                     " frames=2 first=6 layout=" + LayoutName(layout) + " chunk=50";
            // EXPECT lets the remaining formats and layouts run after a mismatch, so one run shows
            // which of them differ.
            EXPECT_EQ(RangeDopplerPeerBytes(args), RadarMapStreamGenerator(s).Bytes(2));
        }
    }
}

TEST(RangeDopplerStreamPeer, PeakListsMatchInEveryLayout) {
    for (int chipType : {0, 1, 3}) {
        for (RadarStreamLayout layout : kLayouts) {
            SCOPED_TRACE(::testing::Message() << chipType << " " << LayoutName(layout));
            // The rx masks are left at the generator's defaults, while the peer is told 3 for each
            // of the four.
            RadarPeakSettings s;
            s.chipType = chipType;
            s.chipCount = 2;
            s.dopplerBins = 9;
            s.columns = 11;
            s.peaksPerPacket = 5;
            s.layout = layout;
            s.mcuChunkBytes = 17;
            const std::string args = "peak chiptype=" + std::to_string(chipType) +
                                     " chips=2 rx0=3 rx1=3 rx2=3 rx3=3 doppler=9 cols=11 peaks=5 frames=3 layout=" +
                                     LayoutName(layout) + " chunk=17";
            EXPECT_EQ(RangeDopplerPeerBytes(args), RadarPeakStreamGenerator(s).Bytes(3));
        }
    }
}

TEST(RangeDopplerStreamPeer, VornVChirpsMatchInEveryLayout) {
    for (int dataType : {0, 1}) {
        for (RadarStreamLayout layout : kLayouts) {
            SCOPED_TRACE(::testing::Message() << dataType << " " << LayoutName(layout));
            // One chip and rx1=3 are defaults on this side and spelled out for the peer. A changed
            // default in RadarVornVSettings would show up here as a mismatch of the bytes.
            RadarVornVSettings s;
            s.dataType = dataType;
            s.txChannelBit1 = 5;
            s.chirps = 8;
            s.bins = 6;
            s.dsRate = 2;
            s.firstFrameCounter = 15;
            s.layout = layout;
            s.mcuChunkBytes = 40;
            const std::string args = "chirps datatype=" + std::to_string(dataType) +
                                     " chips=1 tx1=5 rx1=3 chirps=8 dsrate=2 bins=6 frames=2 first=15 layout=" +
                                     LayoutName(layout) + " chunk=40";
            EXPECT_EQ(RangeDopplerPeerBytes(args), RadarVornVStreamGenerator(s).Bytes(2));
        }
    }
}

}  // namespace
