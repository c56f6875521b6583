// The Quillet peak-list decoder: planes equal the generator's for a table of set-ups on one,
// byte-dealt and MCU-wrapped streams, and its edge cases and faults.
#include <gtest/gtest.h>

#include <string>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/CRadarDataFilter_Quillet_2DFFTPeak.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarPeakStreamGenerator.h"

using namespace zolt_test;

namespace {

// One row of the table. The settings drive both the decoder's parameters and the generated stream,
// so the two cannot drift apart. The name becomes part of the gtest test name and must be unique,
// made of letters, digits and underscores.
struct PeakCase {
    std::string name;
    RadarPeakSettings settings;
    int frames;
    size_t blockSize;
};

// Each case copies the default settings s and changes its own copy, so s must stay untouched for
// the cases further down.
std::vector<PeakCase> Cases() {
    std::vector<PeakCase> cases;
    RadarPeakSettings s;
    cases.push_back({"ChipType1OneStream", s, 3, 0});
    {
        // Blocks of 7 bytes are shorter than the 8 bytes that header and tail take in
        // OneRecordPaintsAllFourPlanesOfItsChip, so a list has to be put together over several
        // pushes.
        PeakCase c{"ChipType0OneStream", s, 3, 7};
        c.settings.chipType = 0;
        cases.push_back(c);
    }
    {
        PeakCase c{"ChipType3TwoChips", s, 3, 0};
        c.settings.chipType = 3;
        c.settings.chipCount = 2;
        cases.push_back(c);
    }
    {
        PeakCase c{"ChipType0TwoChips", s, 3, 50};
        c.settings.chipType = 0;
        c.settings.chipCount = 2;
        cases.push_back(c);
    }
    {
        PeakCase c{"TwoChipsFourByteDealt", s, 3, 33};
        c.settings.chipCount = 2;
        c.settings.layout = RadarStreamLayout::ByteDealt;
        cases.push_back(c);
    }
    {
        PeakCase c{"TwoChipsMCUChipType0", s, 3, 40};
        c.settings.chipType = 0;
        c.settings.chipCount = 2;
        c.settings.layout = RadarStreamLayout::MCUWrapped;
        c.settings.mcuChunkBytes = 20;
        cases.push_back(c);
    }
    {
        // Ten columns from 250 reach 259. A range index of one byte wraps there, 256 to 259
        // becoming 0 to 3.
        PeakCase c{"StartColumn250WrapsRangeIndexes", s, 2, 0};
        c.settings.startColumn = 250;
        c.settings.columns = 10;
        cases.push_back(c);
    }
    {
        // A peak outside the plane has to be dropped on its own, with the other peaks of the same
        // list still painted.
        PeakCase c{"CellsOutsideThePlaneSkipped", s, 3, 0};
        c.settings.chipType = 0;
        c.settings.dopplerBins = 5;
        c.settings.columns = 6;
        c.settings.peaksPerPacket = 12;
        cases.push_back(c);
    }
    {
        PeakCase c{"RemapSwapsTheReceiveChannels", s, 2, 0};
        c.settings.chipType = 0;
        c.settings.chipCount = 2;
        c.settings.remap = true;
        c.settings.remapRxIndex[0] = 1;
        c.settings.remapRxIndex[1] = 0;
        cases.push_back(c);
    }
    {
        // A chip has receive channels 0 and 1, so both entries are out of range. The 2 is the
        // first value outside and must not be read as channel 0 of the next chip.
        PeakCase c{"RemapEntryOutsideTheChipKeepsTheChannel", s, 2, 0};
        c.settings.chipCount = 2;
        c.settings.chipType = 0;
        c.settings.remap = true;
        c.settings.remapRxIndex[0] = 5;
        c.settings.remapRxIndex[1] = 2;
        cases.push_back(c);
    }
    {
        // Channel 0 of each chip is never painted: its planes must stay zero across frames
        // while channel 1 is rewritten by every list.
        PeakCase c{"RemapBothEntriesToOneChannel", s, 4, 0};
        c.settings.chipCount = 2;
        c.settings.peaksPerPacket = 6;
        c.settings.remap = true;
        c.settings.remapRxIndex[0] = 1;
        c.settings.remapRxIndex[1] = 1;
        cases.push_back(c);
    }
    return cases;
}

// gtest finds this by argument-dependent lookup, so it must stay in PeakCase's namespace. Without
// it a failing case is printed as raw bytes.
void PrintTo(const PeakCase& c, std::ostream* os) { *os << c.name; }

class PeakTable : public ::testing::TestWithParam<PeakCase> {};

TEST_P(PeakTable, PlanesEqualTheGenerators) {
    const PeakCase& c = GetParam();
    // One generator serves both sides: ApplyTo sets the decoder's parameters, and the stream and
    // the planes it is checked against come from the same object.
    RadarPeakStreamGenerator gen(c.settings);
    gen.ApplyTo(&gRadarParameter);
    CRadarDataFilter_Quillet_2DFFTPeak decoder;
    DecoderTestRun run(decoder);
    ExpectGeneratorsFrames(run, gen, c.frames, c.blockSize, gen.ItemsPerFrame(), 4 * static_cast<size_t>(gen.ChipCount()));
}

// The lambda names the instances after the cases; by default gtest would number them.
INSTANTIATE_TEST_SUITE_P(Setups, PeakTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<PeakCase>& info) { return info.param.name; });

// gtest builds a new fixture for each test, so no cached bytes or traces pass from one test to the
// next.
class PeakEdge : public ::testing::Test {
protected:
    // Writes the settings to the global parameters and hands back the generator that matches them.
    // Call it before making the DecoderTestRun. The decoder member already exists by then, so the
    // settings reach it after its construction.
    RadarPeakStreamGenerator Use(const RadarPeakSettings& s) {
        RadarPeakStreamGenerator gen(s);
        gen.ApplyTo(&gRadarParameter);
        return gen;
    }
    CRadarDataFilter_Quillet_2DFFTPeak decoder;
    TraceRecorder traces;
};

TEST_F(PeakEdge, OneRecordPaintsAllFourPlanesOfItsChip) {
    RadarPeakSettings s;
    s.peaksPerPacket = 0;
    const RadarPeakStreamGenerator gen = Use(s);
    // The generated packet serves as a shell: its records are replaced below by four equal ones
    // with known numbers.
    RadarPeakPacket p = gen.MakeFramePackets(1)[0];
    RadarPeakRecord r;
    r.doppler[0] = 3;
    r.range[0] = 5;
    r.energy[0] = 800;
    p.records = {r, r, r, r};
    const std::vector<uint8_t> bytes = gen.EncodePacket(p);
    // Four bytes of header, four records of 8 bytes and four bytes of checksum and tail: 40 in
    // all.
    ASSERT_EQ(bytes.size(), 8u + 4 * 8);
    // The count field is twice the number of records plus one: 2 * 4 + 1 = 9.
    EXPECT_EQ(bytes[3], 9);                                         // count field of four records
    // Each record adds 3 + 5 + 800 = 808, or 0x328. Four of them make 0x0CA0, sent high byte first
    // right after the records.
    EXPECT_EQ((bytes[36] << 8 | bytes[37]), (4 * 0x0328) & 0xFFFF);  // 3 + 5 + 0 + 800 each
    DecoderTestRun run(decoder);
    run.Push(bytes);
    const std::vector<DecodedFrame> frames = run.Frames(1, 4);
    ASSERT_EQ(frames.size(), 1u);
    for (const std::vector<int16_t>& plane : frames[0].planes) {
        ASSERT_EQ(plane.size(), 16u * 32u);
        // Planes are stored row by row with 32 range cells to a Doppler row, so row 3, range 5 is
        // cell 101. Energy 800 gives 20 there, the root of 800 / 2, and the other cells must stay
        // 0.
        for (size_t cell = 0; cell < plane.size(); ++cell) EXPECT_EQ(plane[cell], cell == 3 * 32 + 5 ? 20 : 0);
    }
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "CRC INVALID"), 0);
}

// The value is the whole part of the root of half the energy: 801 gives 20.01 and so 20, 799 gives
// 19.99 and so 19. INT32_MAX gives 32767, which still fits an int16_t cell.
TEST_F(PeakEdge, EnergyToValueTruncatesAndZeroesNonPositive) {
    EXPECT_EQ(CRadarDataFilter_Quillet_2DFFTPeak::EnergyToValue(800), 20);
    EXPECT_EQ(CRadarDataFilter_Quillet_2DFFTPeak::EnergyToValue(801), 20);
    EXPECT_EQ(CRadarDataFilter_Quillet_2DFFTPeak::EnergyToValue(799), 19);
    EXPECT_EQ(CRadarDataFilter_Quillet_2DFFTPeak::EnergyToValue(0), 0);
    EXPECT_EQ(CRadarDataFilter_Quillet_2DFFTPeak::EnergyToValue(-5), 0);
    EXPECT_EQ(CRadarDataFilter_Quillet_2DFFTPeak::EnergyToValue(INT32_MIN), 0);
    EXPECT_EQ(CRadarDataFilter_Quillet_2DFFTPeak::EnergyToValue(INT32_MAX), 32767);
    // Every step of the result: energy 2m^2 is the first to give m, one less still gives m - 1.
    int wrong = 0;
    // 32767 is the last step that fits: 2 * 32767 * 32767 is 2147352578, while 32768 would give
    // 2^31, one more than an int32_t holds. Misses are counted so that a broken root fails once
    // and not thousands of times.
    for (int64_t m = 1; m <= 32767; ++m) {
        const int64_t e = 2 * m * m;
        if (CRadarDataFilter_Quillet_2DFFTPeak::EnergyToValue(static_cast<int32_t>(e)) != m) ++wrong;
        if (CRadarDataFilter_Quillet_2DFFTPeak::EnergyToValue(static_cast<int32_t>(e - 1)) != m - 1) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PeakEdge, ZeroCountFieldsBetweenPacketsAreSkipped) {
    for (int chipType : {0, 1}) {
        SCOPED_TRACE(chipType);
        RadarPeakSettings s;
        s.chipType = chipType;
        const RadarPeakStreamGenerator gen = Use(s);
        std::vector<RadarPeakPacket> packets = gen.MakePackets(1, 4);
        // Two header tags, each with a count of zero. A real list has a count of at least 1, even
        // with no records, so zero marks a false header. The first packet is left without garbage.
        for (size_t k = 1; k < packets.size(); ++k) packets[k].garbageBefore = {0xAA, 0x00, 0x00, 0x00, 0xAA, 0, 0, 0};
        // The recorder lives as long as the fixture, so it is emptied for each chip type; the
        // limits below apply to one pass.
        traces.Clear();
        DecoderTestRun run(decoder);
        run.Push(gen.Encode(packets), 9);
        const std::vector<DecodedFrame> frames = run.Frames(4, gen.ItemsPerFrame());
        const std::vector<RadarExpectedFrame> expected = gen.ExpectedFrames(4);
        ASSERT_EQ(frames.size(), 4u);
        for (int f = 0; f < 4; ++f) EXPECT_EQ(frames[f].planes, expected[f].planes);
        EXPECT_EQ(traces.Messages("Size too large").size(), 0u);
        // Three gaps with two false headers each make six. At least one must be traced, and three
        // at most shows that repeats are held back.
        EXPECT_GE(traces.Count(DBG_LEVEL_INFO, "invalid DATA HEADER"), 1);
        EXPECT_LE(traces.Count(DBG_LEVEL_INFO, "invalid DATA HEADER"), 3);  // throttled
    }
}

// A false header whose claimed length happens to end on a 0x55 is taken for a list (the
// checksum is only traced): the format cannot tell. The runs here are placed where no such
// byte falls.
TEST_F(PeakEdge, GarbageAndFalseHeadersChangeNoPlane) {
    RadarPeakSettings s;
    s.chipType = 0;
    const RadarPeakStreamGenerator gen = Use(s);
    std::vector<RadarPeakPacket> packets = gen.MakePackets(1, 6);
    packets[1].garbageBefore = PatternBytes(77, 4);
    packets[5].garbageBefore = std::vector<uint8_t>(30, 0xAA);
    RadarPeakPacket bad = packets[3];
    bad.badTail = true;
    // Inserted after the garbage is set, because it moves the later packets up one index. The
    // broken copy stands in front of the intact packet it was made from, so that frame is still
    // expected once.
    packets.insert(packets.begin() + 3, bad);
    DecoderTestRun run(decoder);
    std::vector<uint8_t> bytes = gen.Encode(packets);
    // Enough good packets behind the garbage for every false length to be seen through.
    const std::vector<uint8_t> tail = gen.Encode(gen.MakePackets(7, 6));
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    run.Push(bytes, 100);
    const std::vector<DecodedFrame> frames = run.Frames(12, gen.ItemsPerFrame());
    const std::vector<RadarExpectedFrame> expected = gen.ExpectedFrames(12);
    ASSERT_EQ(frames.size(), 12u);
    for (int f = 0; f < 12; ++f) EXPECT_EQ(frames[f].planes, expected[f].planes) << f;
}

// In a run of tags every position reads the header 0xAAAAAAAA and so one length: the first of
// them whose last byte is 0x55 is taken for a list, exactly there, however far into the run.
TEST_F(PeakEdge, RunOfTagsIsTakenWhereItsFalseLengthEndsOnATailer) {
    const RadarPeakStreamGenerator gen = Use(RadarPeakSettings());
    // 0x2AA is 682, and (682 - 1) / 2 truncates to 340 records, so the false list is 8 + 340 * 8 =
    // 2728 bytes long.
    const size_t falseLength = 8 + (0x2AA - 1) / 2 * 8;  // count field 0x2AA of 8-byte records
    const size_t falseStart = 60;
    // The run is 60 + 2728 = 2788 bytes, and its first 100 are tags. A false list starting at byte
    // p ends at p + 2727, so the starts 0 to 59 end on a zero byte and 60 is the first to end on
    // the 0x55 at byte 2787.
    std::vector<uint8_t> run(falseStart + falseLength, 0x00);
    std::fill(run.begin(), run.begin() + 100, 0xAA);
    run.back() = 0x55;
    std::vector<uint8_t> bytes = gen.Encode(gen.MakePackets(1, 1));
    bytes.insert(bytes.end(), run.begin(), run.end());
    const std::vector<uint8_t> later = gen.Encode(gen.MakePackets(2, 2));
    bytes.insert(bytes.end(), later.begin(), later.end());
    // Taken from a real frame for the number and size of the planes, then zeroed.
    std::vector<std::vector<int16_t>> zeroPlanes = gen.ExpectedFrame(1).planes;
    for (std::vector<int16_t>& plane : zeroPlanes) std::fill(plane.begin(), plane.end(), 0);
    // How the bytes are cut into blocks must not change which false list is taken, so each size
    // expects the same four frames.
    for (size_t blockSize : {size_t(0), size_t(4096), size_t(2900)}) {
        SCOPED_TRACE(blockSize);
        gen.ApplyTo(&gRadarParameter);  // each run restores the defaults when it ends
        // A new decoder for each block size, so that nothing painted or cached in one pass reaches
        // the next.
        CRadarDataFilter_Quillet_2DFFTPeak fresh;
        DecoderTestRun runner(fresh);
        runner.Push(bytes, blockSize);
        const std::vector<DecodedFrame> frames = runner.Frames(4, gen.ItemsPerFrame());
        ASSERT_EQ(frames.size(), 4u);
        EXPECT_EQ(frames[0].planes, gen.ExpectedFrame(1).planes);
        EXPECT_EQ(frames[1].planes, zeroPlanes);  // its cells lie past the 16 Doppler rows or are 0
        EXPECT_EQ(frames[2].planes, gen.ExpectedFrame(2).planes);
        EXPECT_EQ(frames[3].planes, gen.ExpectedFrame(3).planes);
    }
}

TEST_F(PeakEdge, ChecksumMismatchIsTracedAndTheCellsKept) {
    const RadarPeakStreamGenerator gen = Use(RadarPeakSettings());
    std::vector<RadarPeakPacket> packets = gen.MakePackets(1, 2);
    // One list of the two is given a wrong sum, so a single warning also shows that the intact
    // list raised none.
    packets[0].checksumDelta = 5;
    DecoderTestRun run(decoder);
    run.Push(gen.Encode(packets));
    const std::vector<DecodedFrame> frames = run.Frames(2, gen.ItemsPerFrame());
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].planes, gen.ExpectedFrame(1).planes);
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "CRC INVALID"), 1);
}

TEST_F(PeakEdge, TwoChipsEmitSixteenItemsPerFrame) {
    RadarPeakSettings s;
    s.chipCount = 2;
    const RadarPeakStreamGenerator gen = Use(s);
    DecoderTestRun run(decoder);
    std::vector<RadarPeakPacket> packets = gen.MakePackets(1, 2);
    // Chip 0 twice before chip 1: the later list overwrites, one frame.
    packets.insert(packets.begin(), gen.MakeFramePackets(9)[0]);
    run.Push(gen.Encode(packets));
    const std::vector<DecodedFrame> frames = run.Frames(2, 16);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].planes.size(), 16u);
    // Frame 9's cells must be gone and not mixed with frame 1's. Exactly two frames also shows
    // that a second list from chip 0 does not complete a frame without chip 1.
    EXPECT_EQ(frames[0].planes, gen.ExpectedFrame(1).planes);
    EXPECT_EQ(frames[1].planes, gen.ExpectedFrame(2).planes);
}

}  // namespace
