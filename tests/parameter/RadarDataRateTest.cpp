/*
 * Tests the arithmetic that turns a chip configuration into frame time, rates, data sizes and link
 * transfer time. Most tests start from a default record, change a few fields and compare with
 * numbers worked out by hand, including dividers below one, times far out of range and null
 * pointers. DataSize only reads the record, while UpdateSampleSpeedInfo writes its results back
 * into it, so the order of calls on one record matters. The last test replays cases printed by a
 * Python script and compares all results exactly.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/PeerRun.h"
#include "tests/support/TestPaths.h"
#include "dataprocess/parameter/RadarChannelCount.h"
#include "dataprocess/parameter/RadarDataRate.h"

namespace {

// A record at its defaults, on the heap: it is large.
std::unique_ptr<tagRADARPARAMETER> DefaultRecord() {
    auto p = std::make_unique<tagRADARPARAMETER>();
    ZOLT_Interface_RadarParameter_Init(p.get());
    return p;
}

// The odd start value shows whether a call wrote an output at all; NullArguments relies on it.
struct Size {
    int samples = -12345;
    int bytes = -12345;
};

Size DataSize(const tagRADARPARAMETER* p) {
    Size s;
    RadarParameter_CalcDataSize(p, &s.samples, &s.bytes);
    return s;
}

}  // namespace

TEST(RadarDataRate, DefaultsGiveTheWorkedNumbers) {
    auto p = DefaultRecord();
    tagRADAR_CHIPCONFIG_INFO& c = p->chipConfigInfo;
    // Clears the derived fields first, so the values below must come from the update and not from
    // the defaults.
    c.samplesPerChirp = c.bytesPerFrame = c.chirpsPerSecond = c.samplesPerSecond = 0;
    c.frameTimeUS = 0.0;
    ZOLT_Interface_RadarParameter_UpdateSampleSpeedInfo(p.get());
    // A default chirp takes 997 us, so a frame is 997 x 32 + 76 + 20 = 32000 us, and 32 chirps in
    // that time make 1000 per second.
    EXPECT_EQ(c.frameTimeUS, 32000.0);
    EXPECT_EQ(c.chirpsPerSecond, 1000);
    EXPECT_EQ(c.samplesPerSecond, 2500000);
    EXPECT_EQ(c.samplesPerChirp, 64);
    EXPECT_EQ(c.bytesPerFrame, 16896);

    c.MCUDataWrapper = 1;
    ZOLT_Interface_RadarParameter_UpdateSampleSpeedInfo(p.get());
    EXPECT_EQ(c.bytesPerFrame, 17664);
}

TEST(RadarDataRate, TransferTimeWithTheDefaults) {
    auto p = DefaultRecord();
    p->chipConfigInfo.dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
    double rate = -1, time = -1;
    ZOLT_Interface_RadarParameter_CalcChirpTranferTime(p.get(), &rate, &time);
    // The exact comparison repeats the expected division, so even the last bit has to agree; the
    // EXPECT_NEAR after it shows the plain number.
    EXPECT_EQ(rate, 2112.0 / 997.0);
    EXPECT_NEAR(rate, 2.11836, 1e-5);
    EXPECT_EQ(time, 2112.0 / (50.0 / 3));
    EXPECT_NEAR(time, 126.72, 1e-9);

    // Merged SPI doubles the rate only.
    p->chipConfigInfo.SPIMerged = 1;
    ZOLT_Interface_RadarParameter_CalcChirpTranferTime(p.get(), &rate, &time);
    EXPECT_EQ(rate, 2 * (2112.0 / 997.0));
    EXPECT_NEAR(time, 126.72, 1e-9);

    // Straight from the ADC nothing crosses the link.
    p->chipConfigInfo.dspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
    ZOLT_Interface_RadarParameter_CalcChirpTranferTime(p.get(), &rate, &time);
    // Both variables still hold the SPI results, so the zeros must have been written by this call.
    EXPECT_EQ(rate, 0.0);
    EXPECT_EQ(time, 0.0);
}

TEST(RadarDataRate, DriverTypesThatCarryResults) {
    struct Case {
        int driverType;
        int mttUsbOutput;
        int size;
    };
    const Case cases[] = {{10, 0, 20}, {10, 1, 4206}, {11, 0, 12}, {12, 0, 304}, {13, 0, 12}, {100, 0, 1024}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "driver type " << k.driverType);
        auto p = DefaultRecord();
        tagRADAR_CHIPCONFIG_INFO& c = p->chipConfigInfo;
        c.driverType = k.driverType;
        p->objectDetectInfo.MTT_UsbOutputMode = k.mttUsbOutput;
        // A longer chirp separates the driver types: the frame time becomes 1577 x 32 + 96 = 50560
        // us for types 10 to 13, while type 100 still reports 32000 us and 1000 chirps per second.
        c.chirpUpTimeUS = 1000.0;  // the chirp times say otherwise
        ZOLT_Interface_RadarParameter_UpdateSampleSpeedInfo(p.get());
        EXPECT_EQ(c.samplesPerChirp, k.size);
        EXPECT_EQ(c.bytesPerFrame, k.size);
        if (k.driverType == 100) {
            EXPECT_EQ(c.frameTimeUS, 32000.0);
            EXPECT_EQ(c.chirpsPerSecond, 1000);
        } else {
            EXPECT_EQ(c.frameTimeUS, (1000.0 + 20 + 150 + 407) * 32 + 76 + 20);
        }
    }
}

TEST(RadarDataRate, SizesByDataAndChipType) {
    auto p = DefaultRecord();
    tagRADAR_CHIPCONFIG_INFO& c = p->chipConfigInfo;
    // Differs from the computed 64, so the results show whether a data type has its own rule for
    // samples or falls back to the record.
    c.samplesPerChirp = 77;

    // has_rdm on chip type 0 has no rule: the record's samples, and 4 x rx x 2.5 x T.
    c.dataType = RADAR_DATA_HAS_RDM;
    Size s = DataSize(p.get());
    EXPECT_EQ(s.samples, 77);
    // With two receive channels and the 32000 us frame this is 4 x 2 x 2.5 x 32000.
    EXPECT_EQ(s.bytes, 640000);

    // 2dfft_peak on the Quillet chips counts chips, not channels.
    c.dataType = RADAR_DATA_2DFFT_PEAK;
    c.RxChannelBit[0] = c.RxChannelBit[1] = c.RxChannelBit[2] = 1;
    for (int chips : {1, 2, 3}) {
        c.chipCount = chips;
        EXPECT_EQ(DataSize(p.get()).bytes, 116 * chips);
    }
    c.bistData = 1;
    c.MCUDataWrapper = 1;
    // The chip count is still 3 from the loop, which gives 156 bytes. The samples are 64 again,
    // not 77, because this data type has a rule.
    EXPECT_EQ(DataSize(p.get()).bytes, (12 + 40) * 3);
    EXPECT_EQ(DataSize(p.get()).samples, 64);
}

TEST(RadarDataRate, DividersBelowOneDivideAsOne) {
    auto p = DefaultRecord();
    tagRADAR_CHIPCONFIG_INFO& c = p->chipConfigInfo;
    c.DSRate = 1;
    const Size one = DataSize(p.get());
    // Each of these must give the size for a rate of 1, so neither a zero nor a negative divider
    // reaches the division.
    for (int rate : {0, -3, INT_MIN}) {
        c.DSRate = rate;
        EXPECT_EQ(DataSize(p.get()).bytes, one.bytes) << rate;
    }
    c.DSRate = 2;
    EXPECT_EQ(DataSize(p.get()).bytes, one.bytes / 2);

    // Quillet E raw data straight from the ADC divides the sample rate.
    c.DSRate = 1;
    c.chipType = RADAR_CHIP_SENSOR_GEN21;
    c.dataType = RADAR_DATA_RAW;
    c.dspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
    c.rawSampleRate = 1;
    const Size rateOne = DataSize(p.get());
    // 2500000 / 1e6 x 4 x 2 x (32000 - (76 - 44))
    EXPECT_EQ(rateOne.bytes, 639360);
    for (int rate : {0, -1}) {
        c.rawSampleRate = rate;
        EXPECT_EQ(DataSize(p.get()).bytes, rateOne.bytes) << rate;
    }
    c.rawSampleRate = 4;
    // A quarter of the 639360 bytes at rate 1.
    EXPECT_EQ(DataSize(p.get()).bytes, 159840);
}

TEST(RadarDataRate, FrameTimesOutsideTheModel) {
    auto p = DefaultRecord();
    tagRADAR_CHIPCONFIG_INFO& c = p->chipConfigInfo;
    c.chirpUpTimeUS = c.chirpStartTimeUS = c.chirpDownTimeUS = c.chirpStopTimeUS = 0.0;
    c.framePreTimeUS = c.frameNOPTimeUS = 0.0;
    // With all times zero the frame time is zero too, and the chirp rate has to come out as 0
    // instead of a division by zero.
    ZOLT_Interface_RadarParameter_UpdateSampleSpeedInfo(p.get());
    EXPECT_EQ(c.frameTimeUS, 0.0);
    EXPECT_EQ(c.chirpsPerSecond, 0);

    // Vorn raw data from the ADC multiplies by the chirp rate: no rate, no bytes.
    c.chipType = RADAR_CHIP_SENSOR_VORNV;
    c.dataType = RADAR_DATA_RAW;
    c.dspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
    // Set directly, because DataSize uses the stored frame time and does not recompute it.
    // Converting NaN to int is undefined in C++, so it has to be caught before the conversion.
    c.frameTimeUS = std::nan("");
    EXPECT_EQ(DataSize(p.get()).bytes, 0);
    c.frameTimeUS = -5.0;
    EXPECT_EQ(DataSize(p.get()).bytes, 0);

    struct Case {
        int chipType;
        int dataType;
        int output;
        double chirpTime;
        int bytes;
    };
    // A size beyond the int range must stop at INT_MAX or INT_MIN, since converting such a double
    // is undefined. The 1dfft case keeps its default 16896 bytes even with the huge chirp time.
    const Case cases[] = {
        {0, RADAR_DATA_HAS_RDM, 1, 1e300, INT_MAX},  // the first value
        {0, RADAR_DATA_RAW, 0, 1e300, INT_MAX},      {2, RADAR_DATA_RAW, 0, 1e300, INT_MAX},
        {0, RADAR_DATA_HAS_RDM, 1, -1e300, INT_MIN}, {0, RADAR_DATA_RAW, 0, -1e300, INT_MIN},
        {0, RADAR_DATA_1DFFT, 1, 1e300, 16896},  // sizes that do not use the time
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "chip " << k.chipType << " data " << k.dataType << " at " << k.chirpTime);
        auto q = DefaultRecord();
        tagRADAR_CHIPCONFIG_INFO& d = q->chipConfigInfo;
        d.chipType = k.chipType;
        d.dataType = k.dataType;
        d.dspOutputType = k.output;
        d.chirpUpTimeUS = k.chirpTime;
        ZOLT_Interface_RadarParameter_UpdateSampleSpeedInfo(q.get());
        // At 1e300 us per chirp the rate is far below one and truncates to 0; a negative frame
        // time must give 0 as well.
        EXPECT_EQ(d.chirpsPerSecond, 0);
        EXPECT_EQ(d.bytesPerFrame, k.bytes);
        double rate = 0, time = 0;
        // Its results are not compared here; the call only has to get through these extreme times.
        ZOLT_Interface_RadarParameter_CalcChirpTranferTime(q.get(), &rate, &time);
    }
}

TEST(RadarDataRate, NullArguments) {
    Size s;
    RadarParameter_CalcDataSize(nullptr, &s.samples, &s.bytes);
    EXPECT_EQ(s.samples, -12345);
    EXPECT_EQ(s.bytes, -12345);
    ZOLT_Interface_RadarParameter_UpdateSampleSpeedInfo(nullptr);
    double rate = 7, time = 7;
    ZOLT_Interface_RadarParameter_CalcChirpTranferTime(nullptr, &rate, &time);
    EXPECT_EQ(rate, 7);
    EXPECT_EQ(time, 7);

    auto p = DefaultRecord();
    // Each output pointer may be null on its own, and the other result must still be written.
    RadarParameter_CalcDataSize(p.get(), nullptr, &s.bytes);
    EXPECT_EQ(s.bytes, 16896);
    RadarParameter_CalcDataSize(p.get(), &s.samples, nullptr);
    EXPECT_EQ(s.samples, 64);
    p->chipConfigInfo.dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
    ZOLT_Interface_RadarParameter_CalcChirpTranferTime(p.get(), nullptr, &time);
    EXPECT_NEAR(time, 126.72, 1e-9);
}

// The outside reference computes the same rules from their written form.
TEST(RadarDataRate, MatchesThePythonReference) {
    const zolt_test::PeerResult peer =
        zolt_test::RunPeer({zolt_test::TestSourceDir() + "/radar_data_rate_reference.py", {}});
    ASSERT_TRUE(zolt_test::PeerOk(peer));
    const std::string& text = peer.out;

    // NaN never equals itself, so two NaN results need their own rule to count as a match;
    // everything else must be exactly equal.
    auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    std::istringstream lines(text);
    std::string line;
    int cases = 0, mismatches = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        auto p = DefaultRecord();
        tagRADAR_CHIPCONFIG_INFO& c = p->chipConfigInfo;
        in >> c.chipType >> c.dataType >> c.dspOutputType >> c.MCUDataWrapper >> c.chipCount >>
            c.sourceType >> c.driverType >> p->objectDetectInfo.MTT_UsbOutputMode >> c.bistData >>
            c.enableLowPower >> c.SPIMerged >> c.SPIClockDiv >> c.UARTBaudrate >> c.DSRate >>
            c.rawSampleRate >> c.rawSampleSize >> c._1DFFTOutputCols >> c._2DFFTOutputRows >>
            c._2DFFTOutputCols >> c.chirpsPerFrame >> c.samplesPerChirp;
        for (int& bits : c.RxChannelBit) in >> bits;
        // Floating values are read as words and passed to strtod, because stream extraction into a
        // double does not accept nan or inf.
        std::string word;
        double* times[] = {&c.chirpStartTimeUS, &c.chirpUpTimeUS,  &c.chirpDownTimeUS, &c.chirpStopTimeUS,
                           &c.framePreTimeUS,   &c.frameNOPTimeUS, &c.frame2PDTimeUS,  &c.frameTimeUS};
        for (double* t : times) {
            in >> word;
            *t = std::strtod(word.c_str(), nullptr);
        }
        Size size;
        int updatedSps = 0, updatedCps = 0, updatedSamples = 0, updatedBytes = 0;
        double updatedFrameTime = 0, rate = 0, time = 0;
        in >> size.samples >> size.bytes >> word;
        updatedFrameTime = std::strtod(word.c_str(), nullptr);
        in >> updatedSps >> updatedCps >> updatedSamples >> updatedBytes >> word;
        rate = std::strtod(word.c_str(), nullptr);
        in >> word;
        time = std::strtod(word.c_str(), nullptr);
        // A failed read leaves the stream in the failed state, so one check here covers the whole
        // line and stops before half-read values are compared.
        ASSERT_FALSE(in.fail()) << line;

        // Sizes come first because they depend on the samples and frame time given in the case,
        // which the update then overwrites. The transfer time is taken from the updated record.
        const Size got = DataSize(p.get());
        ZOLT_Interface_RadarParameter_UpdateSampleSpeedInfo(p.get());
        const bool updateMatches = same(c.frameTimeUS, updatedFrameTime) &&
                                   c.samplesPerSecond == updatedSps && c.chirpsPerSecond == updatedCps &&
                                   c.samplesPerChirp == updatedSamples && c.bytesPerFrame == updatedBytes;
        double gotRate = 0, gotTime = 0;
        ZOLT_Interface_RadarParameter_CalcChirpTranferTime(p.get(), &gotRate, &gotTime);
        const bool ok = got.samples == size.samples && got.bytes == size.bytes && updateMatches &&
                        same(gotRate, rate) && same(gotTime, time);
        // The increment runs for each mismatch, but only the first ten are printed in full.
        if (!ok && ++mismatches <= 10) {
            ADD_FAILURE() << "case " << line << "\n got size " << got.samples << " " << got.bytes
                          << ", updated " << c.frameTimeUS << " " << c.samplesPerSecond << " "
                          << c.chirpsPerSecond << " " << c.samplesPerChirp << " " << c.bytesPerFrame
                          << ", rate " << gotRate << " time " << gotTime;
        }
        ++cases;
    }
    EXPECT_EQ(mismatches, 0);
    // Without this, a script that printed nothing would pass.
    EXPECT_GT(cases, 0);
}
