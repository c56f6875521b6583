// The Quillet lists against an outside derivation: a python script computes them from the
// chips' register formulas for the defaults and for seeded configurations.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/PeerRun.h"
#include "tests/support/TestPaths.h"
#include "dataprocess/registers/RadarRegisterUpdate.h"
#include "tests/registers/RegisterListTestUtil.h"

namespace {

using Setter = std::function<void(tagRADARPARAMETER&, int, const std::string&)>;

// The member's own name becomes the map key, so the reference script has to spell fields exactly
// as the struct does. The section is not part of the key, so a name can serve only one of the two
// sections. std::stoll throws on text that does not begin with a number, which fails the test; the
// cast then converts to the field's type.
#define INT_FIELD(section, name)                                                             \
    {#name, [](tagRADARPARAMETER& p, int i, const std::string& v) {                         \
         (void)i;                                                                             \
         p.section.name = static_cast<decltype(p.section.name)>(std::stoll(v));              \
     }}
// Subscripting yields a reference type, which static_cast would take as a cast to an lvalue, so
// the reference is stripped first. The index is used unchecked and has to lie inside the array.
#define INT_ARRAY(section, name)                                                             \
    {#name, [](tagRADARPARAMETER& p, int i, const std::string& v) {                         \
         p.section.name[i] = static_cast<std::remove_reference_t<decltype(p.section.name[0])>>( \
             std::stoll(v));                                                                  \
     }}
// std::strtod does not throw: text that is no number becomes 0.0, unlike in the integer setters.
#define DOUBLE_FIELD(section, name)                                                                        \
    {#name, [](tagRADARPARAMETER& p, int, const std::string& v) { p.section.name = std::strtod(v.c_str(), nullptr); }}
#define DOUBLE_ARRAY(section, name)                                                                        \
    {#name, [](tagRADARPARAMETER& p, int i, const std::string& v) { p.section.name[i] = std::strtod(v.c_str(), nullptr); }}

// Maps a field name from the script's output to the code that stores its value. A new field in the
// script needs an entry here, or the lookup in the test stops with that field's name.
const std::map<std::string, Setter>& Setters() {
    static const std::map<std::string, Setter> setters = {
        INT_FIELD(chipConfigInfo, chipType), INT_FIELD(chipConfigInfo, chipCount),
        INT_ARRAY(chipConfigInfo, chipAddr), INT_FIELD(chipConfigInfo, registerAutoBootupEnable),
        INT_FIELD(chipConfigInfo, sourceType), INT_FIELD(chipConfigInfo, waveType),
        INT_FIELD(chipConfigInfo, dataType), INT_FIELD(chipConfigInfo, dspOutputType),
        INT_FIELD(chipConfigInfo, TxUseTDM), INT_FIELD(chipConfigInfo, newDataFormat),
        INT_FIELD(chipConfigInfo, bistData), INT_FIELD(chipConfigInfo, enableLowPower),
        INT_FIELD(chipConfigInfo, SPIMerged), INT_FIELD(chipConfigInfo, SPIClockDiv),
        INT_FIELD(chipConfigInfo, UARTBaudrate), DOUBLE_FIELD(chipConfigInfo, idleFreq),
        DOUBLE_FIELD(chipConfigInfo, topFreq), INT_ARRAY(chipConfigInfo, TxChannelBit),
        INT_ARRAY(chipConfigInfo, RxChannelBit), DOUBLE_ARRAY(chipConfigInfo, TxPOutdBm),
        DOUBLE_ARRAY(chipConfigInfo, RxGaindB), INT_FIELD(chipConfigInfo, chirpsPerFrame),
        DOUBLE_FIELD(chipConfigInfo, chirpStartTimeUS), DOUBLE_FIELD(chipConfigInfo, chirpUpTimeUS),
        DOUBLE_FIELD(chipConfigInfo, chirpDownTimeUS), DOUBLE_FIELD(chipConfigInfo, chirpStopTimeUS),
        DOUBLE_FIELD(chipConfigInfo, framePreTimeUS), DOUBLE_FIELD(chipConfigInfo, frameNOPTimeUS),
        DOUBLE_FIELD(chipConfigInfo, frame2PDTimeUS), INT_FIELD(chipConfigInfo, rawSampleOffset),
        INT_FIELD(chipConfigInfo, rawSampleRate), INT_FIELD(chipConfigInfo, rawSampleSize),
        INT_FIELD(chipConfigInfo, _1DFFTWindowType), INT_FIELD(chipConfigInfo, _1DFFTCalcSize),
        INT_FIELD(chipConfigInfo, _1DFFTOutputStartCol), INT_FIELD(chipConfigInfo, _1DFFTOutputCols),
        INT_FIELD(chipConfigInfo, _1DFFTOutputStartRow), INT_FIELD(chipConfigInfo, _1DFFTOutputRows),
        INT_FIELD(chipConfigInfo, _2DFFTWindowType), INT_FIELD(chipConfigInfo, _2DFFTCalcSize),
        INT_FIELD(chipConfigInfo, _2DFFTOutputStartCol), INT_FIELD(chipConfigInfo, _2DFFTOutputCols),
        INT_FIELD(chipConfigInfo, _2DFFTOutputStartRow), INT_FIELD(chipConfigInfo, _2DFFTOutputRows),
        INT_FIELD(chipConfigInfo, _2DFFTPeakDetectGateMin), INT_FIELD(chipConfigInfo, _2DFFTPeakDetectGateMax),
        INT_FIELD(chipConfigInfo, _2DFFTPeakDetectVelocityMin),
        INT_FIELD(chipConfigInfo, _2DFFTPeakDetectVelocityMax),
        INT_FIELD(chipConfigInfo, _2DFFTPeakActiveFrameCount),
        INT_FIELD(chipConfigInfo, _2DFFTPeakInactiveFrameCount),
        INT_ARRAY(chipConfigInfo, _2DFFTPeakThreshold), INT_FIELD(chipConfigInfo, IIREnable),
        INT_FIELD(chipConfigInfo, IIRCoef), INT_FIELD(chipConfigInfo, AdcOvfDetectEnable),
        INT_FIELD(chipConfigInfo, AdcOvfDetectThreshold), INT_FIELD(chipConfigInfo, _1DFFTWinCoefEnable),
        INT_FIELD(chipConfigInfo, _1DFFTWinCoefStart), INT_FIELD(chipConfigInfo, _1DFFTWinCoefSize),
        INT_FIELD(chipConfigInfo, CFarCoef1Index), INT_FIELD(chipConfigInfo, CFarCoef2Index),
        INT_FIELD(chipConfigInfo, CFarCoef1Value), INT_FIELD(chipConfigInfo, CFarCoef2Value),
        INT_FIELD(chipConfigInfo, CFarCoef3Value), INT_FIELD(calibrationInfo, IsIVCMCalibration),
        INT_ARRAY(calibrationInfo, IVCMOffset),
    };
    return setters;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed run the
// empty string parses to zero cases, and the count check in the test then stops it.
std::string RunReference() {
    const zolt_test::PeerResult result =
        zolt_test::RunPeer({zolt_test::TestSourceDir() + "/programs/quillet_register_reference.py", {}});
    EXPECT_TRUE(zolt_test::PeerOk(result));
    return result.Ok() ? result.out : std::string();
}

// One configuration with its expected results. The strings stay unsplit here; the test takes them
// apart when it applies or compares them.
struct ReferenceCase {
    std::string name;
    std::vector<std::string> sets;   // "field index value"
    std::vector<std::string> lists;  // "kind chip items"
    std::string freq;                // "start stop"
};

// Splits each line at its first blank into a keyword and the rest. A "case" line opens a new entry
// and the lines after it go to that entry, so "list 2 0 44=0305" adds "2 0 44=0305" to the latest
// case. Unknown keywords are ignored, and a repeated "freq" replaces the earlier one.
std::vector<ReferenceCase> ParseCases(const std::string& text) {
    std::vector<ReferenceCase> cases;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t blank = line.find(' ');
        const std::string word = line.substr(0, blank);
        // Without this check npos + 1 would wrap to 0 and a line of one word would return itself
        // as the rest.
        const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (word == "case") cases.push_back({rest, {}, {}, {}});
        // Lines before the first "case" have no entry to go to, and back() on an empty vector is
        // undefined.
        if (cases.empty()) continue;
        if (word == "set") cases.back().sets.push_back(rest);
        if (word == "list") cases.back().lists.push_back(rest);
        if (word == "freq") cases.back().freq = rest;
    }
    return cases;
}

TEST(QuilletRegisterReference, ListsEqualTheOutsideDerivation) {
    const std::vector<ReferenceCase> cases = ParseCases(RunReference());
    // Without a fixed count an empty or cut-off script output would pass, because the loop below
    // would have little or nothing to compare.
    ASSERT_EQ(cases.size(), 64u) << "the reference script did not run";
    for (const ReferenceCase& c : cases) {
        // A fresh record for each case keeps the settings of one case out of the next.
        RecordWithDefaults r;
        for (const std::string& set : c.sets) {
            std::istringstream words(set);
            std::string field, value;
            int index = -1;
            // Scalar fields need an index in the text as well, since the three words are read by
            // position; their setters ignore it.
            words >> field >> index >> value;
            const auto setter = Setters().find(field);
            // Stops here because the setter is called through this iterator, which must not be
            // end().
            ASSERT_NE(setter, Setters().end()) << field;
            setter->second(r.record, index, value);
        }
        double start = 0.0;
        double stop = 0.0;
        // Runs once after all settings are in place, and the lists below are read from that single
        // update.
        ZOLT_Interface_RadarParameter_UpdateRegister(&r.record, &start, &stop);
        for (const std::string& list : c.lists) {
            std::istringstream words(list);
            int kind = 0, chip = 0;
            std::string expected;
            words >> kind >> chip;
            // The items contain blanks themselves, so the remainder of the line is taken whole,
            // after dropping the blank behind the chip number. If nothing follows, getline fails
            // and expected stays empty, which demands an empty list.
            std::getline(words >> std::ws, expected);
            EXPECT_EQ(r.Text(kind, chip), expected) << c.name << " kind " << kind << " chip " << chip;
            // The calibration list has to be empty for each chip the case names, whatever the
            // configuration.
            EXPECT_EQ(r.Text(RADAR_REGISTER_LIST_MODCALIBRATION, chip), "") << c.name;
        }
        std::istringstream freq(c.freq);
        std::string s1, s2;
        freq >> s1 >> s2;
        // Compares for exact equality, so the script has to print enough digits for strtod to
        // return the very same double.
        EXPECT_EQ(start, std::strtod(s1.c_str(), nullptr)) << c.name;
        EXPECT_EQ(stop, std::strtod(s2.c_str(), nullptr)) << c.name;
    }
}

}  // namespace
