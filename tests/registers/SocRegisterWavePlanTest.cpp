// Wave plans of the system-on-chip generators with extra waves: what fits the descriptor fields,
// what is left out, and input no configuration should hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CSocPatGen_TestSupport.h"
#include "RegisterListTestUtil.h"
#include "dataprocess/registers/RadarRegisterUpdate.h"

namespace {

// One row of the table. keptWaves is a count from the front: waves below it must end with a
// calibration time of 500, later ones with 0. droppedTraces is per generator run, so the test
// multiplies it by the number of runs.
struct WavePlanCase {
    const char* name;
    int chipType;
    int frameAlternate;
    int extraWaveCount;
    int keptWaves;  // waves with a phase-calibration time
    int droppedTraces;
};

// Rebuilds the chirp pattern from one chip's configuration list. Each item carries its address in
// the upper 32 bits; just 0x6000F104 and the range 0x6000F110 to 0x6000F11C go to the decoder, in
// list order, because the order of the writes is part of what is decoded.
tagDECODED_PATTERN GeneratedPattern(tagRADARPARAMETER& record, int chip) {
    std::vector<uint64_t> regs;
    for (uint64_t item : ListItems(*ChipList(record, RADAR_REGISTER_LIST_CHIPCONFIG, chip))) {
        const uint32_t address = uint32_t(item >> 32);
        if (address == 0x6000F104 || (address >= 0x6000F110 && address <= 0x6000F11C)) regs.push_back(item);
    }
    return DecodePattern(regs);
}

TEST(SocRegisterWavePlan, ExtraWavesThatDoNotFitAreLeftOut) {
    // Kept waves and traces add up to the wave count except in the four-wave row: there waves 0 to
    // 2 are kept, wave 3 gets time 0, and no message tells of it.
    const WavePlanCase cases[] = {
        // Four frames of 10 contents each: 40 contents pass V1's 32 but fit V2's 64.
        {"Sarvo, alternate", RADAR_CHIP_SENSOR_SARVO, 1, 3, 2, 1},
        {"Vorn IV, alternate", RADAR_CHIP_SENSOR_VORNIV, 1, 3, 2, 1},
        {"Vorn V, alternate", RADAR_CHIP_SENSOR_VORNV, 1, 3, 3, 0},
        // One frame of four chirps with their transitions: 32 contents in one item.
        {"Sarvo, one frame", RADAR_CHIP_SENSOR_SARVO, 0, 3, 2, 1},
        {"Vorn V, one frame", RADAR_CHIP_SENSOR_VORNV, 0, 3, 2, 1},
        // A fourth extra wave has no place at all: left out without a trace.
        {"Vorn V, four waves", RADAR_CHIP_SENSOR_VORNV, 1, 4, 3, 0},
        {"Sarvo, two waves", RADAR_CHIP_SENSOR_SARVO, 1, 2, 2, 0},
    };
    for (const WavePlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = std::make_unique<RecordWithDefaults>();
        tagRADARPARAMETER& record = holder->record;
        record.chipConfigInfo.chipType = c.chipType;
        record.chipConfigInfo.chipCount = 2;
        tagRADAR_EXTRA_WAVE_INFO& extra = record.extraWaveInfo;
        extra.frameAlternate = c.frameAlternate;
        extra.extraWaveCount = c.extraWaveCount;
        // All four slots are filled whatever the count, each wave 0.1 GHz above the one before.
        // The calibration time starts at -1, which is neither of the expected results, so a 500 or
        // a 0 found later was written by the update.
        for (int k = 0; k < 4; ++k) {
            extra.extraIdleFreq[k] = 23.6e9 + 0.1e9 * k;
            extra.extraTopFreq[k] = 24.0e9 + 0.1e9 * k;
            extra.phaseCalibrationTimeUS[k] = -1;
        }
        // The capture has to exist before the update, or the messages counted below would be
        // missed.
        CSocPatGen_TraceCapture trace;
        ZOLT_Interface_RadarParameter_UpdateRegister(&record, nullptr, nullptr);

        // The version picks the limits for ItemsStayInside and, further down, the number of runs.
        const int version = c.chipType == RADAR_CHIP_SENSOR_VORNV ? 2 : 1;
        // Chip 1 is the one chip for which both families produce a pattern.
        const tagDECODED_PATTERN p = GeneratedPattern(record, 1);
        ASSERT_TRUE(p.wellFormed);
        EXPECT_FALSE(p.items.empty());
        EXPECT_TRUE(ItemsStayInside(p, version));
        for (int k = 0; k < c.extraWaveCount; ++k)
            EXPECT_EQ(extra.phaseCalibrationTimeUS[k], k < c.keptWaves ? 500 : 0) << "wave " << k;
        // Both chips of a V1 family drop the wave; the Vorn V part runs for chip 1 only.
        const int runs = version == 1 ? 2 : 1;
        // Sarvo with alternate frames gives 2 runs times 1 trace, so 2 messages; Vorn V with one
        // frame gives 1; the four-wave row gives 0.
        EXPECT_EQ(trace.Count(DBG_LEVEL_ERROR, "does not fit the chirp pattern, left out"),
                  runs * c.droppedTraces);
        // Waves count from 0, and each row with a trace keeps two waves, so the one left out is
        // always wave 2 and the fixed text fits them all.
        if (c.droppedTraces > 0) {
            EXPECT_EQ(trace.Count(DBG_LEVEL_ERROR,
                                  "SocPatGen: extra wave 2 does not fit the chirp pattern, left out\r\n"),
                      runs);
        }
        // Leaving out one wave must not cancel the rest of the pattern.
        EXPECT_EQ(trace.Count(DBG_LEVEL_ERROR, "nothing written"), 0);
    }
}

TEST(SocRegisterWavePlan, InputNoConfigurationShouldHold) {
    const double huge = 1e300, nan = std::numeric_limits<double>::quiet_NaN();
    for (int chipType : {RADAR_CHIP_SENSOR_SARVO, RADAR_CHIP_SENSOR_VORNIV, RADAR_CHIP_SENSOR_VORNV}) {
        // The variant's lowest bit sets frameAlternate and its upper half picks the set of bad
        // numbers, so both sets run in both frame modes.
        for (int variant = 0; variant < 4; ++variant) {
            SCOPED_TRACE(testing::Message() << "chip type " << chipType << ", variant " << variant);
            auto holder = std::make_unique<RecordWithDefaults>();
            tagRADARPARAMETER& record = holder->record;
            tagRADAR_CHIPCONFIG_INFO& config = record.chipConfigInfo;
            config.chipType = chipType;
            config.chipCount = 9;
            config.chirpUpDownStepWidth = 0;
            config.waveType = 7;
            record.extraWaveInfo.extraWaveCount = 9;
            record.extraWaveInfo.frameAlternate = variant % 2;
            config.chirpsPerFrame = -5;
            config.rawSampleRate = 0;
            // The smallest int has no positive counterpart in int, so negating it or subtracting
            // from it overflows.
            config.rawSampleOffset = std::numeric_limits<int>::min();
            config.rawSampleSize = std::numeric_limits<int>::min();
            config._1DFFTCalcSize = -64;
            config._1DFFTOutputCols = std::numeric_limits<int>::min();
            config._2DFFTCalcSize = std::numeric_limits<int>::min();
            config.SPIClockDiv = 0;
            if (variant < 2) {
                config.idleFreq = -24e9;
                config.topFreq = -23e9;
                config.chirpUpTimeUS = huge;
                config.chirpStopTimeUS = huge;
                config.framePreTimeUS = huge;
                record.extraWaveInfo.extraIdleFreq[1] = -huge;
            } else {
                config.idleFreq = huge;
                // NaN makes every ordered comparison false, so a limit check can miss it, and
                // neither it nor 1e300 has a defined conversion to an integer.
                config.topFreq = nan;
                config.chirpDownTimeUS = nan;
                config.frameNOPTimeUS = -huge;
                record.extraWaveInfo.extraTopFreq[0] = huge;
            }
            CSocPatGen_TraceCapture trace;
            double start = 0.0, stop = 0.0;
            ZOLT_Interface_RadarParameter_UpdateRegister(&record, &start, &stop);
            const char* name = chipType == RADAR_CHIP_SENSOR_SARVO    ? "CSarvoSeriesRegisterGenerator: "
                               : chipType == RADAR_CHIP_SENSOR_VORNIV ? "CVornIVRegisterGenerator: "
                                                                      : "CVornVRegisterGenerator: ";
            // Exactly one warning per update, not one per chip, under the prefix of the generator
            // that the chip type selects.
            EXPECT_EQ(
                trace.Count(DBG_LEVEL_WARNING, std::string(name) + "waveType 7 unknown, using SAW_CW\r\n"),
                1);
            // Chip 0 is passed over for Vorn V. Unlike the test above, nothing here demands that a
            // pattern has items, just that what was written decodes and stays within the limits.
            for (int chip = chipType == RADAR_CHIP_SENSOR_VORNV ? 1 : 0; chip < 4; ++chip) {
                const tagDECODED_PATTERN p = GeneratedPattern(record, chip);
                EXPECT_TRUE(p.wellFormed) << "chip " << chip;
                EXPECT_TRUE(ItemsStayInside(p, chipType == RADAR_CHIP_SENSOR_VORNV ? 2 : 1))
                    << "chip " << chip;
            }
        }
    }
}

}  // namespace
