// The stream generator against an outside writer of the same packet layout, and its outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TestPaths.h"
#include "dataprocess/parameter/RadarConfigFile.h"
#include "tests/support/PeerRun.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {

const std::string kPeer = std::string(zolt_test::TestSourceDir()) + "/quillet_stream_peer.py";

// A file that cannot be opened reads as an empty vector, so a comparison with a real stream then
// fails.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The process id keeps test processes running at the same time out of each other's folders.
std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))).string();
}

// Pins literal bytes, so that a mistake shared by the generator and a decoder written to match it
// cannot pass unnoticed.
TEST(RadarStreamGenerator, DocumentedHeaderAndChecksumValues) {
    RadarStreamSettings old;
    RadarStreamGenerator oldGen(old);
    RadarPacket p;
    p.chirp = 5;
    p.rx = 0;
    p.iq.assign(128, 0);
    std::vector<uint8_t> bytes = oldGen.EncodePacket(p);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0xAA, 0x30, 0x28, 0x41}));

    RadarStreamSettings fresh;
    fresh.newFormat = 1;
    RadarStreamGenerator newGen(fresh);
    p.chirp = 261;
    p.rx = 1;
    bytes = newGen.EncodePacket(p);
    // The samples are the same as before; with the other format, chirp and Rx, the first and
    // fourth bytes stay and the two between them change.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0xAA, 0xB0, 0x58, 0x41}));

    RadarStreamSettings two;
    two.bins = 2;
    RadarStreamGenerator small(two);
    // The checksum is the 16-bit sum of the sample words: 1000 and -1000 cancel, and 32767 + 32767
    // = 65534 = 0xFFFE, stored high byte first. The header does not enter the sum.
    p.iq = {1000, -1000, 32767, 32767};
    bytes = small.EncodePacket(p);
    // Four header bytes, two (I, Q) pairs of four bytes each and four trailer bytes make 16, which
    // puts the checksum at offset 12.
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[12], 0xFF);
    EXPECT_EQ(bytes[13], 0xFE);
    EXPECT_EQ(bytes[15], 0x55);

    ASSERT_TRUE(zolt_test::PeerOk(zolt_test::RunPeer({kPeer, {"--check"}})));
}

TEST(RadarStreamGenerator, SameBytesAsThePythonWriter) {
    struct Case {
        int newFormat, chipType, chipCount, chirps, bins, frames, firstCounter;
    };
    // The rows cover both formats and chip types 0 to 3. The second starts its counter at 14 and
    // sends three frames, so the four-bit counter wraps: 14, 15, 0. The last has 600 chirps, more
    // than eight bits can number.
    for (const Case& c : {Case{0, 0, 1, 8, 16, 2, 0}, Case{1, 2, 2, 6, 8, 3, 14}, Case{0, 3, 2, 4, 4, 2, 7},
                          Case{1, 1, 1, 600, 2, 1, 3}}) {
        SCOPED_TRACE(::testing::Message() << "format " << c.newFormat << " chip " << c.chipType);
        RadarStreamSettings s;
        s.newFormat = c.newFormat;
        s.chipType = c.chipType;
        s.chipCount = c.chipCount;
        s.chirps = c.chirps;
        s.bins = c.bins;
        s.firstFrameCounter = c.firstCounter;
        RadarStreamGenerator gen(s);
        const zolt_test::PeerFile out("quillet_peer.bin");
        ASSERT_TRUE(zolt_test::PeerOk(zolt_test::RunPeer(
            {kPeer, zolt_test::PeerArgs(out.Path(), c.newFormat, c.chipType, c.chipCount, c.chirps, c.bins, c.frames,
                                        c.firstCounter)})));
        // Compares length as well as content, so a peer file that is cut short or missing fails
        // too.
        EXPECT_TRUE(ReadAll(out.Path()) == gen.Bytes(c.frames));
    }
}

TEST(RadarStreamGenerator, LayoutsCarryTheSameStreams) {
    RadarStreamSettings s;
    s.chipCount = 2;
    s.chirps = 4;
    s.bins = 4;
    s.layout = RadarStreamLayout::ByteDealt;
    RadarStreamGenerator dealt(s);
    const std::vector<uint8_t> bytes = dealt.Bytes(1);
    // Stream 2 is every fourth byte from offset 2: Rx 2's packets, old format code 3 (chip 1
    // comes from the stream index).
    std::vector<uint8_t> stream2;
    // Bytes are dealt in turn to four streams, so byte i belongs to stream i % 4.
    for (size_t i = 2; i < bytes.size(); i += 4) stream2.push_back(bytes[i]);
    // Four chirps of one packet each; a packet is 4 header bytes, 4 bins of 4 bytes and 4 trailer
    // bytes, 24 in all.
    ASSERT_EQ(stream2.size(), 4u * 24u);
    EXPECT_EQ(stream2[0], 0xAA);
    EXPECT_EQ(stream2[1] >> 4, 3);

    s.layout = RadarStreamLayout::MCUWrapped;
    s.mcuChunkBytes = 10;
    RadarStreamGenerator wrapped(s);
    const std::vector<uint8_t> frames = wrapped.Bytes(1);
    EXPECT_EQ(std::string(frames.begin(), frames.begin() + 4), "QZVH");
    // The length byte holds the chunk size set above.
    EXPECT_EQ(frames[4], 10);
    EXPECT_EQ(frames[7], 0);  // subtype: stream 0 first
    // A wrapped frame is 8 header bytes, the 10-byte chunk and 4 closing bytes, so the second one
    // starts at 22 and its subtype is byte 29. It carries stream 1: the streams take turns chunk
    // by chunk.
    EXPECT_EQ(frames[8 + 10 + 4 + 7], 1);
}

TEST(RadarStreamGenerator, RecordConfigTextAndReplayFolder) {
    RadarStreamSettings s;
    s.chipType = 2;
    s.chipCount = 2;
    s.newFormat = 1;
    s.chirps = 8;
    s.bins = 16;
    RadarStreamGenerator gen(s);
    tagRADARPARAMETER* loaded = new tagRADARPARAMETER();
    // The text goes through the real loader, so the settings must survive being written out and
    // parsed again.
    const std::string text = gen.ConfigText();
    ZOLT_Interface_RadarParameter_LoadFromBuffer(text.c_str(), -1, loaded);
    EXPECT_EQ(loaded->chipConfigInfo.chipType, 2);
    EXPECT_EQ(loaded->chipConfigInfo.chipCount, 2);
    EXPECT_EQ(loaded->chipConfigInfo.newDataFormat, 1);
    EXPECT_EQ(loaded->chipConfigInfo.chirpsPerFrame, 8);
    ZOLT_Interface_RadarParameter_Init(loaded);
    delete loaded;

    const std::string folder = TempPath("quillet_replay");
    // Three frames are spread over two files, numbered from 1.
    const std::vector<std::string> files = gen.WriteFolder(folder, 3, 2);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], folder + "/RadarData_1.dat");
    std::vector<uint8_t> joined = ReadAll(files[0]);
    const std::vector<uint8_t> second = ReadAll(files[1]);
    // Joined in file order, the parts must give the unbroken stream, wherever the split between
    // them falls.
    joined.insert(joined.end(), second.begin(), second.end());
    EXPECT_TRUE(joined == gen.Bytes(3));
    EXPECT_TRUE(std::filesystem::exists(folder + "/FILE_Radar_Config.ini"));
    std::filesystem::remove_all(folder);
}

}  // namespace
