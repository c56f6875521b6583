// Decoding gives exactly the generator's planes for a table of set-ups.
#include <gtest/gtest.h>

#include <string>

#include "dataprocess/filters/CRadarDataFilter_Quillet_1DFFT.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {

// Runs one decoding check over a table of set-ups. Cases() builds the rows, GoogleTest hands them
// one at a time to the test body, and there the settings drive both the generator and, through
// ApplyTo, the decoder's global parameters. Since both sides work from the same settings, the
// generator's planes serve as the expected result.
struct DecodeCase {
    std::string name;
    RadarStreamSettings settings;
    int frames;
    size_t blockSize;
};

RadarStreamSettings Base() { return RadarStreamSettings(); }

// Every row starts from Base() and changes only the fields it is about. The name becomes part of
// the GoogleTest name, so it must be unique and hold only letters, digits or underscores.
std::vector<DecodeCase> Cases() {
    std::vector<DecodeCase> cases;
    {
        DecodeCase c{"OldFormatChip0Tx1Rx2", Base(), 3, 0};
        cases.push_back(c);
    }
    {
        DecodeCase c{"NewFormatChip2TwoChipsTDM", Base(), 3, 4096};
        c.settings.newFormat = 1;
        c.settings.chipType = 2;
        c.settings.chipCount = 2;
        c.settings.txUseTDM = 1;
        // Covers a stream whose first frame carries counter value 0; all three frames must still
        // come out.
        c.settings.firstFrameCounter = 0;
        cases.push_back(c);
    }
    {
        DecodeCase c{"Chip1With1024Chirps", Base(), 2, 65536};
        c.settings.chipType = 1;
        // Chirp indexes run up to 1023 here, and the few bins per chirp keep the stream short.
        c.settings.chirps = 1024;
        c.settings.bins = 8;
        c.settings.rxChannelBit[0] = 1;
        cases.push_back(c);
    }
    {
        DecodeCase c{"NewFormatChip1With1024Chirps", Base(), 2, 65536};
        c.settings.newFormat = 1;
        c.settings.chipType = 1;
        c.settings.chirps = 1024;
        c.settings.bins = 4;
        cases.push_back(c);
    }
    {
        DecodeCase c{"FourByteDealtStreams", Base(), 3, 1000};
        c.settings.chipCount = 2;
        c.settings.layout = RadarStreamLayout::ByteDealt;
        cases.push_back(c);
    }
    {
        // Four streams are dealt byte by byte, and 777 = 4 x 194 + 1, so blocks end inside a
        // dealing round and the decoder must carry its place over to the next block.
        DecodeCase c{"FourByteDealtStreamsChip2", Base(), 3, 777};
        c.settings.chipType = 2;
        c.settings.chipCount = 2;
        c.settings.txUseTDM = 1;
        c.settings.layout = RadarStreamLayout::ByteDealt;
        cases.push_back(c);
    }
    {
        DecodeCase c{"MCUWrappedStreams", Base(), 3, 500};
        c.settings.chipCount = 2;
        c.settings.layout = RadarStreamLayout::MCUWrapped;
        c.settings.mcuChunkBytes = 200;
        cases.push_back(c);
    }
    {
        DecodeCase c{"AveragingOn", Base(), 4, 3000};
        c.settings.averaging = true;
        // With a count of 4 and an average of 0, a sample of 100 gives a' = 100 / 4 = 25 and goes
        // out as 75.
        c.settings.averageCount = 4;
        cases.push_back(c);
    }
    {
        DecodeCase c{"RemapOn", Base(), 2, 0};
        c.settings.chipCount = 2;
        c.settings.remap = true;
        // The four entries swap 0 with 3 and 1 with 2. This mapping is its own inverse, so it
        // reads the same from source to target as from target to source.
        c.settings.remapRxIndex[0] = 3;
        c.settings.remapRxIndex[3] = 0;
        c.settings.remapRxIndex[1] = 2;
        c.settings.remapRxIndex[2] = 1;
        cases.push_back(c);
    }
    {
        DecodeCase c{"Window16Of32", Base(), 3, 0};
        c.settings.windowRows = 16;
        c.settings.sendWholeFrame = true;
        cases.push_back(c);
    }
    {
        DecodeCase c{"Window8Plus16Chip3", Base(), 3, 0};
        c.settings.chipType = 3;
        // A start of 8 with 16 rows covers rows 8 to 23, so the window touches neither end of the
        // frame.
        c.settings.windowStart = 8;
        c.settings.windowRows = 16;
        cases.push_back(c);
    }
    {
        DecodeCase c{"DSRate2TDM", Base(), 2, 0};
        c.settings.chipType = 2;
        c.settings.newFormat = 1;
        c.settings.chipCount = 2;
        c.settings.txUseTDM = 1;
        c.settings.dsRate = 2;
        cases.push_back(c);
    }
    {
        DecodeCase c{"OneRxDisabled", Base(), 2, 0};
        c.settings.chipCount = 2;
        c.settings.rxChannelBit[1] = 1;
        cases.push_back(c);
    }
    return cases;
}

// GoogleTest finds this by argument type and prints the name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class QuilletDecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(QuilletDecodeTable, PlanesEqualTheGenerators) {
    const DecodeCase& c = GetParam();
    RadarStreamGenerator gen(c.settings);
    gen.ApplyTo(&gRadarParameter);
    CRadarDataFilter_Quillet_1DFFT decoder;
    DecoderTestRun run(decoder);
    // The number of sink items one frame makes: the base set-up with one Tx and two Rx gives 1 x 2
    // x 2 = 4.
    const size_t items = static_cast<size_t>(gen.TxCount()) * 2 * gen.RxTotal();
    ExpectGeneratorsFrames(run, gen, c.frames, c.blockSize, items, 2 * static_cast<size_t>(gen.RxTotal()));
    // Matching planes would not reveal a surplus frame counted by the decoder, so the count must
    // be exact.
    EXPECT_EQ(decoder.GetFrameCounter(), static_cast<uint64_t>(c.frames));
}

INSTANTIATE_TEST_SUITE_P(Setups, QuilletDecodeTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

}  // namespace
