/*
 * Checks the range and velocity resolution computed from a radar record against values worked out
 * by hand and against a python peer. A table case starts from BaseRecord, changes a few fields,
 * and is both evaluated and printed as a text line, so the peer calculates from the same input.
 * The peer runs once after the loop, so its answers are matched to ours purely by order. The
 * remaining tests do without the peer and cover the default record, truncated sample counts, zero
 * divisors and very large fields.
 */
#include "dataprocess/algorithms/RadarResolution.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/PeerRun.h"

namespace {
// Marks a result that has no hand-worked value; it is still compared with the peer.
const double kUnchecked = std::numeric_limits<double>::quiet_NaN();

// The ramp of the worked examples: 2.5 MS/s, 40.3 us up (100 samples), 60 -> 61 GHz, 64 taken
// samples from the ramp's start into a 64-point FFT; chirp period 100 us for the velocity.
void BaseRecord(tagRADARPARAMETER& p) {
    // Comes first so that fields not set below have defined defaults; called later, it would undo
    // the changes.
    ZOLT_Interface_RadarParameter_Init(&p);
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    c.samplesPerSecond = 2500000;
    c.chirpStartTimeUS = 0;
    // 40.3 us at 2.5 MS/s are 100.75 samples, a fraction chosen values can test truncation with.
    c.chirpUpTimeUS = 40.3;
    c.chirpDownTimeUS = 30;
    c.chirpStopTimeUS = 29.7;
    c.rawSampleOffset = 0;
    c.rawSampleRate = 1;
    c.rawSampleSize = 64;
    c._1DFFTCalcSize = 64;
    c._1DFFTWinCoefEnable = 0;
    c._2DFFTCalcSize = 32;
    c.idleFreq = 60e9;
    c.topFreq = 61e9;
    c.chipType = RADAR_CHIP_SENSOR_SARVO;
    c.waveType = RADAR_WAVE_CW;
    c.DSRate = 1;
    c.TxUseTDM = 0;
    c.chipCount = 1;
    p.ostrelConfigInfo.useOstrel = 0;
}

// Exactly 100 us per chirp, so the velocity cases read as round numbers.
void HundredMicrosecondChirps(tagRADAR_CHIPCONFIG_INFO& c) {
    // The base times also add up to 100 us, but 40.3 and 29.7 have no exact binary form; one 100
    // and two zeros leave no rounding.
    c.chirpUpTimeUS = 100;
    c.chirpDownTimeUS = 0;
    c.chirpStopTimeUS = 0;
}

// Writes the record as key=value pairs on one line, with keys that the peer script has to know,
// such as calc1 for _1DFFTCalcSize. A field that a case changes has to be printed here, otherwise
// the peer would calculate from a different record.
std::string PeerLine(const tagRADARPARAMETER& p) {
    const tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    std::ostringstream out;
    // In scientific format this means 17 digits after the point, enough for the peer to read back
    // the identical double.
    out.precision(17);
    out << std::scientific;
    auto real = [&](const char* key, double v) { out << key << '=' << v << ' '; };
    auto whole = [&](const char* key, long long v) { out << key << '=' << v << ' '; };
    whole("samplesPerSecond", c.samplesPerSecond);
    real("chirpStartTimeUS", c.chirpStartTimeUS);
    real("chirpUpTimeUS", c.chirpUpTimeUS);
    real("chirpDownTimeUS", c.chirpDownTimeUS);
    real("chirpStopTimeUS", c.chirpStopTimeUS);
    whole("rawSampleOffset", c.rawSampleOffset);
    whole("rawSampleRate", c.rawSampleRate);
    whole("rawSampleSize", c.rawSampleSize);
    whole("winCoefEnable", c._1DFFTWinCoefEnable);
    whole("winCoefStart", c._1DFFTWinCoefStart);
    whole("winCoefSize", c._1DFFTWinCoefSize);
    whole("calc1", c._1DFFTCalcSize);
    whole("calc2", c._2DFFTCalcSize);
    real("idleFreq", c.idleFreq);
    real("topFreq", c.topFreq);
    whole("chipType", c.chipType);
    whole("waveType", c.waveType);
    whole("DSRate", c.DSRate);
    whole("useOstrel", p.ostrelConfigInfo.useOstrel);
    whole("TxUseTDM", c.TxUseTDM);
    whole("chipCount", c.chipCount);
    return out.str();
}

// Both resolutions of every record from the python peer, in order (range, velocity, ...).
std::vector<double> PeerResolutions(const std::vector<std::string>& lines) {
    std::string input;
    for (const std::string& line : lines) input += line + "\n";
    return zolt_test::PeerNumbers(zolt_test::RunPeerScript("resolution_peer.py", input));
}

struct ResolutionCase {
    const char* name;
    std::function<void(tagRADARPARAMETER&)> change;
    double range;     // expected metres per bin, or kUnchecked
    double velocity;  // expected m/s per bin, or kUnchecked
};

void ExpectSame(double expected, double actual, const char* what, const char* name) {
    // NaN stands for unchecked, and isnan is needed because NaN never equals itself.
    if (std::isnan(expected)) return;
    // The tolerance scales with the expected value, so an expected 0 has to be met exactly.
    EXPECT_NEAR(expected, actual, std::fabs(expected) * 1e-6) << what << " of " << name;
}

// The base range is 3e8 / (2 * 0.64 GHz) = 0.234375, as 64 of 100 samples cover 0.64 of the 1 GHz
// sweep. The base velocity is a 5 mm wavelength over 2 * 32 * 100 us = 0.78125. Without a sweep
// the expected 1.5e8 is what a bandwidth of 1 Hz would give.
const ResolutionCase kCases[] = {
    {"ramp part", [](tagRADARPARAMETER&) {}, 0.234375, kUnchecked},
    {"zero padding", [](tagRADARPARAMETER& p) { p.chipConfigInfo._1DFFTCalcSize = 128; }, 0.1171875, kUnchecked},
    {"full ramp",
     [](tagRADARPARAMETER& p) {
         // 40 us make exactly 100 samples, so the window takes in the whole 1 GHz: 3e8 / 2e9 =
         // 0.15.
         p.chipConfigInfo.chirpUpTimeUS = 40;
         p.chipConfigInfo.rawSampleSize = 100;
         p.chipConfigInfo._1DFFTCalcSize = 100;
     },
     0.15, kUnchecked},
    {"no sweep", [](tagRADARPARAMETER& p) { p.chipConfigInfo.topFreq = p.chipConfigInfo.idleFreq; }, 1.5e8,
     kUnchecked},
    {"Quillet E sub-window past the ramp",
     [](tagRADARPARAMETER& p) {
         p.chipConfigInfo.chipType = RADAR_CHIP_SENSOR_GEN21;
         p.chipConfigInfo._1DFFTWinCoefEnable = 1;
         // Sample 200 lies beyond the ramp's 100, so the sub-window covers no part of the sweep
         // and the result is 0.
         p.chipConfigInfo._1DFFTWinCoefStart = 200;
         p.chipConfigInfo._1DFFTWinCoefSize = 32;
     },
     0.0, kUnchecked},
    {"Sarvo ignores the sub-window",
     [](tagRADARPARAMETER& p) {
         // The same sub-window as in the case before, but with this chip type the result stays at
         // the base value.
         p.chipConfigInfo.chipType = RADAR_CHIP_SENSOR_SARVO;
         p.chipConfigInfo._1DFFTWinCoefEnable = 1;
         p.chipConfigInfo._1DFFTWinCoefStart = 200;
         p.chipConfigInfo._1DFFTWinCoefSize = 32;
     },
     0.234375, kUnchecked},
    {"Quillet E sub-window inside",
     [](tagRADARPARAMETER& p) {
         p.chipConfigInfo.chipType = RADAR_CHIP_SENSOR_GEN2;
         p.chipConfigInfo._1DFFTWinCoefEnable = 1;
         p.chipConfigInfo._1DFFTWinCoefStart = 10;
         p.chipConfigInfo._1DFFTWinCoefSize = 40;
     },
     kUnchecked, kUnchecked},
    {"window starts before the ramp",
     [](tagRADARPARAMETER& p) {
         // 8 us are 20 samples at 2.5 MS/s, so with an offset of 5 the window opens 15 samples
         // ahead of the ramp.
         p.chipConfigInfo.chirpStartTimeUS = 8;
         p.chipConfigInfo.rawSampleOffset = 5;
     },
     kUnchecked, kUnchecked},
    {"decimated window",
     [](tagRADARPARAMETER& p) {
         p.chipConfigInfo.rawSampleRate = 2;
         p.chipConfigInfo.rawSampleSize = 40;
         p.chipConfigInfo._1DFFTCalcSize = 64;
     },
     kUnchecked, kUnchecked},
    {"CW", [](tagRADARPARAMETER& p) { HundredMicrosecondChirps(p.chipConfigInfo); }, kUnchecked, 0.78125},
    {"triangle",
     [](tagRADARPARAMETER& p) {
         HundredMicrosecondChirps(p.chipConfigInfo);
         // The expected factor 60 / 60.5 puts the wavelength at the middle of the 60 to 61 GHz
         // sweep instead of at its start.
         p.chipConfigInfo.waveType = RADAR_WAVE_TRI_CW;
     },
     kUnchecked, 0.78125 * 60 / 60.5},
    {"Vorn V in TDM over 2 chips",
     [](tagRADARPARAMETER& p) {
         HundredMicrosecondChirps(p.chipConfigInfo);
         p.chipConfigInfo.chipType = RADAR_CHIP_SENSOR_VORNV;
         p.chipConfigInfo.TxUseTDM = 1;
         // Two chips, yet the expected divisor is 3, which the last case reaches with three chips
         // and the base chip type.
         p.chipConfigInfo.chipCount = 2;
         p.ostrelConfigInfo.useOstrel = 1;
     },
     kUnchecked, 0.78125 / 3},
    {"Ostrel",
     [](tagRADARPARAMETER& p) {
         HundredMicrosecondChirps(p.chipConfigInfo);
         p.ostrelConfigInfo.useOstrel = 1;
         // The expected value is the base divided by 16: the doubled FFT size accounts for 2,
         // DSRate and useOstrel together for the other 8.
         p.chipConfigInfo.DSRate = 2;
         p.chipConfigInfo._2DFFTCalcSize = 64;
     },
     kUnchecked, 0.048828125},
    {"TDM over 3 chips",
     [](tagRADARPARAMETER& p) {
         HundredMicrosecondChirps(p.chipConfigInfo);
         p.chipConfigInfo.TxUseTDM = 1;
         p.chipConfigInfo.chipCount = 3;
     },
     kUnchecked, 0.78125 / 3},
};

TEST(RadarResolution, WorkedExamplesAndPythonPeerAgree) {
    std::vector<std::string> lines;
    std::vector<double> ours;
    for (const ResolutionCase& row : kCases) {
        auto record = std::make_unique<tagRADARPARAMETER>();
        BaseRecord(*record);
        row.change(*record);
        lines.push_back(PeerLine(*record));
        const double range = GetRangeResolution(record.get());
        const double velocity = GetVelocityResolution(record.get());
        ExpectSame(row.range, range, "range", row.name);
        ExpectSame(row.velocity, velocity, "velocity", row.name);
        // Range before velocity, the order in which the peer answers; below, i / 2 is therefore
        // the case and an odd i its velocity.
        ours.push_back(range);
        ours.push_back(velocity);
    }
    const std::vector<double> peer = PeerResolutions(lines);
    // Stops before the indexing when the peer gave nothing or too few numbers.
    ASSERT_EQ(peer.size(), ours.size()) << "python3 with the peer script must run";
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_DOUBLE_EQ(peer[i], ours[i]) << (i % 2 ? "velocity" : "range") << " of " << kCases[i / 2].name;
}

TEST(RadarResolution, DefaultRecord) {
    auto record = std::make_unique<tagRADARPARAMETER>();
    ZOLT_Interface_RadarParameter_Init(record.get());
    // Both literals follow from the defaults set by the init call, so a changed default that
    // enters the formulas changes them too.
    EXPECT_DOUBLE_EQ(0.0384521484375, GetRangeResolution(record.get()));
    EXPECT_NEAR(0.368753318779869, GetVelocityResolution(record.get()), 1e-14);
}

TEST(RadarResolution, TruncatesSampleCountsBeforeUse) {
    auto record = std::make_unique<tagRADARPARAMETER>();
    BaseRecord(*record);
    // 100.75 samples on the ramp count as 100: the window of 64 covers 0.64 of the sweep.
    EXPECT_DOUBLE_EQ(0.234375, GetRangeResolution(record.get()));
    // Exactly 100 samples now, with the same result. Had 100.75 been used untruncated, the first
    // value would have been about 0.2361.
    record->chipConfigInfo.chirpUpTimeUS = 40.0;
    EXPECT_DOUBLE_EQ(0.234375, GetRangeResolution(record.get()));
}

TEST(RadarResolution, ZeroFieldsGiveNonFiniteValues) {
    // Fields whose zero has to surface as infinity or NaN. That requires floating-point division,
    // since an integer division by zero is undefined.
    const std::function<void(tagRADARPARAMETER&)> zeroed[] = {
        [](tagRADARPARAMETER& p) { p.chipConfigInfo.samplesPerSecond = 0; },
        [](tagRADARPARAMETER& p) { p.chipConfigInfo.rawSampleRate = 0; },
        [](tagRADARPARAMETER& p) { p.chipConfigInfo._1DFFTCalcSize = 0; },
    };
    for (const auto& change : zeroed) {
        auto record = std::make_unique<tagRADARPARAMETER>();
        BaseRecord(*record);
        change(*record);
        EXPECT_FALSE(std::isfinite(GetRangeResolution(record.get())));
    }
    const std::function<void(tagRADARPARAMETER&)> zeroedVelocity[] = {
        [](tagRADARPARAMETER& p) { p.chipConfigInfo.DSRate = 0; },
        [](tagRADARPARAMETER& p) { p.chipConfigInfo._2DFFTCalcSize = 0; },
        [](tagRADARPARAMETER& p) { p.chipConfigInfo.idleFreq = 0; },
        [](tagRADARPARAMETER& p) {
            // The chirp times are cleared together, because any one left over would keep the chirp
            // period above zero.
            p.chipConfigInfo.chirpUpTimeUS = p.chipConfigInfo.chirpStartTimeUS = 0;
            p.chipConfigInfo.chirpDownTimeUS = p.chipConfigInfo.chirpStopTimeUS = 0;
        },
    };
    for (const auto& change : zeroedVelocity) {
        auto record = std::make_unique<tagRADARPARAMETER>();
        BaseRecord(*record);
        change(*record);
        EXPECT_FALSE(std::isfinite(GetVelocityResolution(record.get())));
    }
}

// Products beyond int and a ramp beyond int stay defined (UBSan would stop the test) and give
// finite values.
TEST(RadarResolution, HugeFieldsStayDefined) {
    auto record = std::make_unique<tagRADARPARAMETER>();
    BaseRecord(*record);
    tagRADAR_CHIPCONFIG_INFO& c = record->chipConfigInfo;
    // Fits in a 32-bit int by itself, but a sum or product of two such values does not.
    c.samplesPerSecond = 2000000000;
    // 1e9 us are 1000 s, which at this rate makes 2e12 samples on the ramp.
    c.chirpUpTimeUS = 1e9;
    c.rawSampleRate = 2000000000;
    c.rawSampleSize = 2000000000;
    c._1DFFTCalcSize = 2000000000;
    // A chip type for which the sub-window counts, so that its start plus size, 4e9, is part of
    // the calculation.
    c.chipType = RADAR_CHIP_SENSOR_GEN2;
    c._1DFFTWinCoefEnable = 1;
    c._1DFFTWinCoefStart = 2000000000;
    c._1DFFTWinCoefSize = 2000000000;
    c.DSRate = 2000000000;
    c.TxUseTDM = 1;
    c.chipCount = 2000000000;
    c._2DFFTCalcSize = 2000000000;
    EXPECT_TRUE(std::isfinite(GetRangeResolution(record.get())));
    EXPECT_TRUE(std::isfinite(GetVelocityResolution(record.get())));
}
}  // namespace
