/*
 * Compares the saved configuration with what separate Python scripts make of it. One test matches
 * the bytes of a default record against a script's expected text. The fixture saves a record to a
 * temporary folder, has a script parse the file, and reads the result back as a map of sections
 * and keys. ExpectSeesRecord then walks the key table and the register lists and compares each
 * parsed value with the field in memory, allowing floats only the rounding of their format. The
 * fixture tests repeat this for many profiles and hand-filled records.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/PeerRun.h"
#include "tests/support/TestPaths.h"
#include "dataprocess/parameter/RadarConfigKeys_internal.h"
#include "dataprocess/parameter/RadarDefaultProfile.h"
#include "radar_config_test_util.h"
#include "tests/support/RadarProfileCases.h"

namespace {

// The check is EXPECT because ASSERT cannot be used in a function that returns a value. After a
// failed run the caller still gets whatever the script printed, so further failures may follow the
// first.
std::string RunConfigPeer(const char* script, const std::vector<std::string>& args) {
    const zolt_test::PeerResult result = zolt_test::RunPeer({zolt_test::TestSourceDir() + "/" + script, args});
    EXPECT_TRUE(zolt_test::PeerOk(result));
    return result.out;
}

TEST(RadarConfigPython, DefaultsMatchTheWriterFormats) {
    auto p = NewRecord();
    const std::string expected =
        RunConfigPeer("radar_config_expected.py", {p->dataSaveInfo.dataPath, p->netDataInfo.ServerAddr});
    const std::string saved = Save(*p);
    EXPECT_EQ(saved, expected);
    int lines = 0;
    for (size_t at = 0; (at = saved.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 240);
}

class RadarConfigIni : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "zolt_ini_XXXXXX";
        // mkdtemp replaces the X characters in the string itself, so it needs the writable buffer,
        // and the folder name is valid only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // The error_code overload reports a failed removal without throwing, so cleanup cannot
        // fail a test.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    using Sections = std::map<std::string, std::map<std::string, std::string>>;

    Sections ReadWithConfigParser(tagRADARPARAMETER& p) {
        const std::string path = folder + "/config.ini";
        ZOLT_Interface_RadarParameter_SaveToFile(path.c_str(), &p);
        std::istringstream lines(RunConfigPeer("radar_config_ini_check.py", {path}));
        Sections sections;
        for (std::string line; std::getline(lines, line);) {
            // Each output line is section, key and value, split at the first two bars only, so a
            // value may contain bars itself. Lines with fewer than two are skipped.
            const size_t a = line.find('|');
            const size_t b = line.find('|', a + 1);
            if (a == std::string::npos || b == std::string::npos) continue;
            sections[line.substr(0, a)][line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
        }
        return sections;
    }

    // Precision of a float format: "%.3f" allows half a thousandth, "%.4e" half a unit of the
    // fourth decimal of the mantissa.
    static double Tolerance(const char* format, double value) {
        // Takes the digit count from the third character, so formats must look like "%.3f", with a
        // single digit and no width. The factor just above one half leaves room for binary
        // rounding at an exact tie.
        const int digits = format[2] - '0';
        const double step = std::pow(10.0, -digits) * 0.5000001;
        // Scales the step by the value's power of ten: 2.4012e10 with "%.4e" has exponent 10 and
        // may be off by about 500000. The added 1e-300 keeps log10 finite for zero.
        if (format[3] == 'e') return step * std::pow(10.0, std::floor(std::log10(std::fabs(value) + 1e-300)));
        return step;
    }

    // Splits at commas and strips leading spaces. An empty element in the middle is kept so that
    // later ones hold their index, but an empty tail is dropped: "1, 2,,3," gives 1, 2, an empty
    // string and 3.
    static std::vector<std::string> Elements(const std::string& value) {
        std::vector<std::string> elements;
        std::string rest = value;
        for (size_t at; (at = rest.find(',')) != std::string::npos; rest = rest.substr(at + 1)) {
            std::string element = rest.substr(0, at);
            element.erase(0, element.find_first_not_of(' '));
            elements.push_back(element);
        }
        rest.erase(0, rest.find_first_not_of(' '));
        if (!rest.empty()) elements.push_back(rest);
        return elements;
    }

    static void ExpectNumber(const char* format, const std::string& text, double value,
                             const std::string& what) {
        const double read = std::strtod(text.c_str(), nullptr);
        const std::string f(format);
        if (f.find('f') != std::string::npos || f.find('e') != std::string::npos) {
            EXPECT_NEAR(read, value, Tolerance(format, value)) << what;
        } else {
            // Base 0 lets strtoll take hexadecimal as well as decimal text, so "0x10" matches a
            // field of 16.
            EXPECT_EQ(std::strtoll(text.c_str(), nullptr, 0), static_cast<long long>(value)) << what;
        }
    }

    void ExpectSeesRecord(tagRADARPARAMETER& p) {
        Sections sections = ReadWithConfigParser(p);
        const int chips = p.chipConfigInfo.chipCount;
        for (int s = 0; s < gRadarConfigSectionCount; ++s) {
            const tagRADAR_CONFIG_SECTION& section = gRadarConfigSections[s];
            const std::string name = std::string(section.header).substr(1, std::strlen(section.header) - 2);
            ASSERT_EQ(sections.count(name), 1u) << name;
            for (int k = 0; k < section.keyCount; ++k) {
                const tagRADAR_CONFIG_KEY& key = section.keys[k];
                if (key.format == nullptr || key.kind == RADAR_CONFIG_CHANNEL_PHASE) continue;
                const std::string what = name + "." + key.key;
                ASSERT_EQ(sections[name].count(key.key), 1u) << what;
                const std::string& value = sections[name][key.key];
                const void* field = key.field(p);
                switch (key.kind) {
                    case RADAR_CONFIG_FLOAT:
                        ExpectNumber(key.format, value, *static_cast<const double*>(field), what);
                        break;
                    case RADAR_CONFIG_WORD:
                        EXPECT_EQ(value, RadarEnum_ValueToWord(*key.words, *static_cast<const int*>(field)))
                            << what;
                        break;
                    case RADAR_CONFIG_TEXT:
                        EXPECT_EQ(value, static_cast<const char*>(field)) << what;
                        break;
                    case RADAR_CONFIG_ARRAY: {
                        const std::vector<std::string> elements = Elements(value);
                        if (key.writeCount == RADAR_CONFIG_WRITE_CHIPS) {
                            EXPECT_EQ(elements.size(), size_t(chips)) << what;
                        }
                        for (size_t i = 0; i < elements.size(); ++i) {
                            double element = 0;
                            // The field arrives as an untyped pointer, so digitalType has to
                            // select the element type; a wrong one would also step through the
                            // array at the wrong width.
                            if (key.digitalType == 10)
                                element = static_cast<const double*>(field)[i];
                            else if (key.digitalType == 4)
                                element = static_cast<const uint16_t*>(field)[i];
                            else
                                element = static_cast<const int*>(field)[i];
                            ExpectNumber(key.format, elements[i], element, what);
                        }
                        break;
                    }
                    default:
                        ExpectNumber(key.format, value, *static_cast<const int*>(field), what);
                        break;
                }
            }
        }
        // Register sections: one key per item, the address; its value the item's value.
        for (int chip = 0; chip < chips; ++chip) {
            // The order must follow that of the register lists, which come in groups of four, one
            // list per chip: kind 2 on chip 1 is list 9, section CHIPCONFIGREGISTER1.
            const char* kinds[] = {"MODCALIBRATIONREGISTER", "CHIPSTOPREGISTER", "CHIPCONFIGREGISTER",
                                   "CHIPSTARTREGISTER"};
            for (int kind = 0; kind < 4; ++kind) {
                const std::string name = kinds[kind] + std::to_string(chip);
                CPtrListCtrl& list = *p.registerInfo.GetList(kind * 4 + chip);
                // Indexing creates a missing section as empty, so an empty list passes whether or
                // not the file has its section.
                EXPECT_EQ(sections[name].size(), size_t(list.GetCount())) << name;
                for (uint64_t item : ListItems(list)) {
                    char address[16], value[16];
                    // Item 0x60000021FFFFFF01 must appear as key 0x60000021 with value 0xFFFFFF01;
                    // the cast to unsigned drops the address half.
                    std::snprintf(address, sizeof address, "0x%08X", unsigned(item >> 32));
                    std::snprintf(value, sizeof value, "0x%08X", unsigned(item));
                    EXPECT_EQ(sections[name][address], value) << name;
                }
            }
        }
        EXPECT_EQ(sections["FPGACONFIGREGISTER"].size(),
                  size_t(p.registerInfo.fpgaConfigRegister.GetCount()));
    }

    std::string folder;
};

TEST_F(RadarConfigIni, EveryProfile) {
    auto p = NewRecord();
    for (const RadarProfileCase& profile : AllProfiles()) {
        SCOPED_TRACE(profile.name);
        profile.apply(p.get());
        ExpectSeesRecord(*p);
    }
}

TEST_F(RadarConfigIni, DefaultsProfilesAndAFourChipFile) {
    auto p = NewRecord();
    ExpectSeesRecord(*p);
    ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_Ostrel(p.get(), 77000, 81000, 2);
    for (int i = 0; i < 8; ++i) p->ostrelConfigInfo.channelPhase.AddData(RadarParameter_PhaseToItem(i * 2.5));
    ExpectSeesRecord(*p);
    ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNV_Test(p.get(), 0, 0);
    ExpectSeesRecord(*p);
    ZOLT_Interface_RadarParameter_SetDefaultProfile_AD_Soc_Uart(p.get(), 24000, 24250);
    ExpectSeesRecord(*p);
    ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNIV_DEVKX_Raw(p.get(), 0, 0);
    ExpectSeesRecord(*p);
    ZOLT_Interface_RadarParameter_SetDefaultProfile_Trevis_DEVKX_Raw(p.get(), 0, 0);
    ExpectSeesRecord(*p);
    ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVQR(p.get(), 0, 0, 0);  // no chip: empty lists
    ExpectSeesRecord(*p);

    ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVKX(p.get(), 0, 0, 4);
    // Every item needs its own address, since the sections are maps and equal keys would collapse
    // and break the count check. The factor 16 keeps the lists apart: list 2 gets 0x60000020 to
    // 0x60000022.
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k)
        for (uint64_t i = 0; i < 3; ++i)
            p->registerInfo.GetList(k)->AddData(reinterpret_cast<const void*>(
                (uint64_t(0x60000000u + k * 16 + i) << 32) | (0xFFFFFF00u + i)));
    ExpectSeesRecord(*p);
}

}  // namespace
