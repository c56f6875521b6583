// The register update over records that came through the configuration loader from hostile
// text: whatever the loader lets through must still generate without a sanitizer report.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dataprocess/parameter/RadarConfigFile.h"
#include "dataprocess/registers/RadarRegisterUpdate.h"
#include "tests/registers/RegisterListTestUtil.h"

namespace {

// Ends each line with CR LF and puts them into one buffer, as the loader would get it from a text
// with such line ends.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text + "\r\n";  // a blank line closes the section
}

// The first text holds integer limits, a zero sample rate and huge or tiny times, the second NaN,
// infinities and a negative chip count, the third zero ramp times with chip addresses of 0.
const std::vector<std::string> kCraftedTexts = {
    Lines({"[VERSION]", "ver=1.1.4", "", "[CHIPCONFIGINFO]", "chipCount = 99", "rawSampleRate = 0",
           "rawSampleOffset = -2147483648", "rawSampleSize = 2147483647", "chirpsPerFrame = 2147483647",
           "chirpStartTimeUS = 1e300", "chirpUpTimeUS = 0.005", "chirpDownTimeUS = -1e300",
           "chirpStopTimeUS = 1e-300", "idleFreq = -5e9", "topFreq = 1e308", "SPIClockDiv = -7",
           "UARTBaudrate = -1", "1DFFTOutputCols = 2147483647", "2DFFTOutputCols = 2147483647",
           "2DFFTOutputRows = -2147483648", "2DFFTCalcSize = -1", "1DFFTWinCoefEnable = 1",
           "1DFFTWinCoefStart = 2147483647", "1DFFTWinCoefSize = -2147483648", "IIRCoef = -9",
           "AdcOvfDetectThreshold = -1", "CFarCoef1Index = 2147483647", "CFarCoef2Index = -2147483648",
           "frameNOPTimeUS = -1", "frame2PDTimeUS = 1e300", "samplesPerSecond = 2147483647"}),
    Lines({"[CHIPCONFIGINFO]", "chipCount = -3", "chirpUpTimeUS = nan", "idleFreq = inf",
           "topFreq = -inf", "rawSampleRate = -4", "TxChannelBit = 255,255,255,255",
           "RxChannelBit = -1,-1,-1,-1", "TxPOutdBm = 1e300,-1e300,0,0", "RxGaindB = nan,inf,0,0"}),
    Lines({"[CHIPCONFIGINFO]", "chipCount = 3", "waveType = Sine", "chipAddr = 0,0,0,0",
           "chirpUpTimeUS = 0", "chirpDownTimeUS = 0", "1DFFTOutputCols = -5", "rawSampleOffset = 99999"}),
};

// Guards the sweep below: if the loader dropped or limited these values, the sweep would run on
// harmless settings and still pass.
TEST(RadarRegisterUpdateLoaded, HostileValuesReachTheRecord) {
    RecordWithDefaults r;
    ZOLT_Interface_RadarParameter_LoadFromBuffer(kCraftedTexts[0].c_str(), -1, &r.record);
    EXPECT_EQ(r.config().rawSampleRate, 0);
    EXPECT_EQ(r.config().chirpStartTimeUS, 1e300);
    EXPECT_EQ(r.config().rawSampleOffset, INT32_MIN);
}

// Has no expectations on the lists; a combination passes by returning without a crash or a
// sanitizer report.
TEST(RadarRegisterUpdateLoaded, CraftedConfigurationsGenerateForEveryChipType) {
    for (const std::string& text : kCraftedTexts) {
        for (int chipType = 0; chipType <= 8; ++chipType) {
            for (int source : {RADAR_SOURCE_TTY, RADAR_SOURCE_DEVKX2}) {
                // The update changes the record, so each combination loads its text into a new
                // one.
                RecordWithDefaults r;
                ZOLT_Interface_RadarParameter_LoadFromBuffer(text.c_str(), -1, &r.record);
                // Set after loading, so that the text cannot override the combination under test.
                r.config().chipType = chipType;
                r.config().sourceType = source;
                r.config().dspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
                double start = 0.0;
                double stop = 0.0;
                ZOLT_Interface_RadarParameter_UpdateRegister(&r.record, &start, &stop);
                // The second call covers null outputs and also runs over lists that the first call
                // has already processed.
                ZOLT_Interface_RadarParameter_UpdateRegister(&r.record, nullptr, nullptr);
            }
        }
    }
}

}  // namespace
