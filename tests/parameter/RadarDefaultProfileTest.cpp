/*
 * Checks the functions that fill a radar parameter record with a ready-made profile. The two
 * parameterized tests run over whatever AllProfiles() returns: one dirties a record and expects
 * the setter to clear it, the other sends the profile through Save and Load and compares both
 * records. The remaining tests call named setters and pin values that depend on arguments, chip
 * slots or derived timing. Several of them apply setters one after another to a single record, so
 * they rely on the clearing that the first test establishes: leftovers of an earlier call would
 * surface as wrong values in a later check.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "dataprocess/parameter/RadarDefaultProfile.h"
#include "dataprocess/parameter/RadarGainTable.h"
#include "radar_config_test_util.h"
#include "tests/support/RadarProfileCases.h"

namespace {

class RadarDefaultProfileEach : public ::testing::TestWithParam<RadarProfileCase> {};

TEST_P(RadarDefaultProfileEach, StartsFromAnEmptiedRecord) {
    auto p = NewRecord();
    // The list entries are the integers 1 and 2 cast to pointers. They point at no object and
    // exist only to be counted, so nothing may dereference them.
    p->registerInfo.GetList(3)->AddData(reinterpret_cast<const void*>(uint64_t{1}));
    p->registerInfo.fpgaConfigRegister.AddData(reinterpret_cast<const void*>(uint64_t{2}));
    p->ostrelConfigInfo.channelPhase.AddData(RadarParameter_PhaseToItem(1.0));
    // 77 differs from the 12 expected afterwards, so a setter that leaves this field alone is
    // caught.
    p->gestureInfo.moveWinLen = 77;
    GetParam().apply(p.get());
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k)
        EXPECT_EQ(p->registerInfo.GetList(k)->GetCount(), 0);
    EXPECT_EQ(p->ostrelConfigInfo.channelPhase.GetCount(), 0);
    EXPECT_EQ(p->gestureInfo.moveWinLen, 12);
    // A null record must be tolerated. There is no value to compare, so the check is simply that
    // the call returns.
    GetParam().apply(nullptr);
}

// Load(Save(p)) gives p back, apart from what the post-load rules derive and what the text
// does not carry (slots of chips that are not counted).
TEST_P(RadarDefaultProfileEach, SurvivesSaveAndLoad) {
    auto p = NewRecord();
    GetParam().apply(p.get());
    auto q = NewRecord();
    TraceCapture capture;
    ASSERT_EQ(Load(Save(*p), *q), 1);
    EXPECT_EQ(capture.Count("Unknown tag"), 0);
    tagRADAR_CHIPCONFIG_INFO& e = p->chipConfigInfo;
    const tagRADAR_CHIPCONFIG_INFO& l = q->chipConfigInfo;
    // e refers into p, the expected record, so copying the loaded values over it takes these
    // fields out of the comparison. LoadAppliesItsRulesToAProfile pins two of them,
    // _2DFFTOutputCols and rangeGateCount, with real numbers.
    e._2DFFTCalcSize = l._2DFFTCalcSize;
    e._2DFFTOutputCols = l._2DFFTOutputCols;
    e._2DFFTOutputRows = l._2DFFTOutputRows;
    e.samplesPerChirp = l.samplesPerChirp;
    p->objectDetectInfo.rangeGateCount = q->objectDetectInfo.rangeGateCount;
    p->objectDetectInfo.rangeGateMax = q->objectDetectInfo.rangeGateMax;
    // Slots below chipCount stay compared. With chipCount 1, slots 1 to 3 are copied over and only
    // slot 0 has to survive the round trip; with 4 nothing is copied.
    for (int chip = e.chipCount; chip < 4; ++chip) {
        e.TxChannelBit[chip] = l.TxChannelBit[chip];
        e.RxChannelBit[chip] = l.RxChannelBit[chip];
        e.TxPOutdBm[chip] = l.TxPOutdBm[chip];
        e.RxGaindB[chip] = l.RxGaindB[chip];
    }
    EXPECT_TRUE(SameRecord(*q, *p));
}

INSTANTIATE_TEST_SUITE_P(All, RadarDefaultProfileEach, ::testing::ValuesIn(AllProfiles()),
                         [](const ::testing::TestParamInfo<RadarProfileCase>& info) {
                             // The name becomes part of the test name, so it must be unique among
                             // the profiles and hold only letters, digits and underscores, or
                             // GoogleTest rejects the suite.
                             return std::string(info.param.name);
                         });

// Each row wraps its setter in a lambda because the setters take different arguments: some only
// the record, some two frequencies, some one more number. The DEVKX rows show the frame size
// following that last number: 639360 bytes for 1 and twice as many, 1278720, for 2.
TEST(RadarDefaultProfile, DerivedTimingAndSizes) {
    const struct {
        const char* name;
        std::function<void(tagRADARPARAMETER*)> apply;
        double frameTimeUS;  // 0: not checked
        int bytesPerFrame;
        int chirpsPerSecond;  // 0: not checked
    } cases[] = {
        {"VORNIV_DEVKX_Raw",
         [](tagRADARPARAMETER* p) {
             ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNIV_DEVKX_Raw(p, 0, 0);
         },
         64016.0, 98328, 1000},
        {"VORNIV_HASFFT",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNIV_HASFFT(p, 0, 0); },
         0, 66560, 0},
        {"Sarvo_Raw",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_Raw(p, 0, 0, 1); },
         130000.0, 528384, 985},
        {"Sarvo_FFT",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_FFT(p, 0, 0, 1); },
         0, 266240, 0},
        {"DEVKX_1",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVKX(p, 0, 0, 1); }, 0,
         639360, 0},
        {"DEVKX_2",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVKX(p, 0, 0, 2); }, 0,
         1278720, 0},
        {"ZYPHD_340Pro",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHD_340Pro(p); },
         100060.0, 2560, 640},
        {"AD_Soc_Uart",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_AD_Soc_Uart(p, 0, 0); },
         73536.0, 2176, 0},
        {"ZYPHQ318S",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHQ318S(p); }, 99740.0,
         3840, 0},
        {"DEVQR_2Chip_MPT",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVQR_2Chip_MPT(p); },
         100285.0, 20480, 0},
        {"VORNV_Test",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNV_Test(p, 0, 0); },
         32096.0, 132096, 0},
        {"ZYPHD_TR05",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHD_TR05(p); }, 0, 116,
         0},
        // Not recomputed: the Init values stay.
        {"Trevis_DEVKX_Raw",
         [](tagRADARPARAMETER* p) {
             ZOLT_Interface_RadarParameter_SetDefaultProfile_Trevis_DEVKX_Raw(p, 0, 0);
         },
         32000.0, 16896, 1000},
    };
    auto p = NewRecord();
    // One record passes through the rows in order, so a size or time that a setter fails to write
    // shows up as the previous row's value.
    for (const auto& c : cases) {
        c.apply(p.get());
        const tagRADAR_CHIPCONFIG_INFO& chip = p->chipConfigInfo;
        if (c.frameTimeUS != 0) {
            EXPECT_DOUBLE_EQ(chip.frameTimeUS, c.frameTimeUS) << c.name;
        }
        EXPECT_EQ(chip.bytesPerFrame, c.bytesPerFrame) << c.name;
        if (c.chirpsPerSecond != 0) {
            EXPECT_EQ(chip.chirpsPerSecond, c.chirpsPerSecond) << c.name;
        }
    }
    // Applied again although the last row did the same, so these two checks do not depend on which
    // row comes last.
    ZOLT_Interface_RadarParameter_SetDefaultProfile_Trevis_DEVKX_Raw(p.get(), 0, 0);
    EXPECT_EQ(p->chipConfigInfo.samplesPerSecond, 2500000);
    EXPECT_EQ(p->chipConfigInfo.samplesPerChirp, 2048);
}

TEST(RadarDefaultProfile, Arguments) {
    auto p = NewRecord();
    // Frequency arguments are scaled by 1e6, so 24000 is stored as 24.0e9. Zero and negative
    // arguments, here 0 and -5, select the profile's own 23.5e9 and 27.5e9 instead.
    ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVKX(p.get(), 0, -5, 1);
    EXPECT_EQ(p->chipConfigInfo.idleFreq, 23.5e9);
    EXPECT_EQ(p->chipConfigInfo.topFreq, 27.5e9);
    EXPECT_EQ(p->calibrationInfo.RxNeedRemap, 0);
    ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVKX(p.get(), 24000, 24250, 2);
    EXPECT_EQ(p->chipConfigInfo.idleFreq, 24.0e9);
    EXPECT_EQ(p->chipConfigInfo.topFreq, 24.25e9);
    EXPECT_EQ(p->calibrationInfo.RxNeedRemap, 1);
    // Entries 0 and 1 are swapped, 2 and 3 map to themselves, and -1 follows them. The same -1
    // stands in entry 0 when no remap is used.
    EXPECT_EQ(std::vector<int>(p->calibrationInfo.remapRxIndex, p->calibrationInfo.remapRxIndex + 5),
              (std::vector<int>{1, 0, 2, 3, -1}));
    ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVKX(p.get(), 0, 0, 4);
    EXPECT_EQ(p->calibrationInfo.RxNeedRemap, 0);
    EXPECT_EQ(p->calibrationInfo.remapRxIndex[0], -1);

    // DSRate follows the last argument but does not drop below 1: 2 gives 2, while 0 gives 1.
    // There is no clamp at the upper end either; 2000000000 still fits a 32-bit int, but doubling
    // it would overflow.
    ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVQR(p.get(), 0, 0, 2);
    EXPECT_EQ(p->chipConfigInfo.DSRate, 2);
    ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVQR(p.get(), 0, 0, 0);
    EXPECT_EQ(p->chipConfigInfo.DSRate, 1);
    EXPECT_EQ(p->chipConfigInfo.chipCount, 0);  // kept as given
    ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVQR(p.get(), 0, 0, 2000000000);
    EXPECT_EQ(p->chipConfigInfo.DSRate, 2000000000);
}

TEST(RadarDefaultProfile, PerChipSlots) {
    auto p = NewRecord();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_DEVQR(p.get(), 2, 0, 0, 1);
    for (int chip = 0; chip < 4; ++chip) {
        EXPECT_DOUBLE_EQ(p->chipConfigInfo.TxPOutdBm[chip], 9.4);
        EXPECT_DOUBLE_EQ(p->chipConfigInfo.RxGaindB[chip], 28.4);
        EXPECT_EQ(p->chipConfigInfo.RxChannelBit[chip], 3);
    }
    EXPECT_EQ(p->chipConfigInfo.chipType, 2);

    ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNV_Test(p.get(), 0, 0);
    const tagRADAR_CHIPCONFIG_INFO& v = p->chipConfigInfo;
    // The slots differ on purpose in this profile: slot 0, slot 1 and the pair 2 and 3 each have
    // their own levels. The powers 9.4, 12.0 and 5.0 equal the gain table's defaults for chip
    // types 1, 6 and 0.
    EXPECT_EQ(std::vector<int>(v.TxChannelBit, v.TxChannelBit + 4), (std::vector<int>{1, 7, 1, 1}));
    EXPECT_EQ(std::vector<double>(v.TxPOutdBm, v.TxPOutdBm + 4), (std::vector<double>{9.4, 12.0, 5.0, 5.0}));
    EXPECT_EQ(std::vector<double>(v.RxGaindB, v.RxGaindB + 4),
              (std::vector<double>{28.4, 31.9, 29.52, 29.52}));

    ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNIV_DEVKX_Raw(p.get(), 0, 0);
    for (int chip = 0; chip < 4; ++chip) {
        EXPECT_EQ(p->chipConfigInfo.RxChannelBit[chip], 7);
        EXPECT_EQ(p->chipConfigInfo.TxPOutdBm[chip], GetDefaultTxGainPOutdBm(5));
        EXPECT_EQ(p->chipConfigInfo.RxGaindB[chip], GetDefaultRxGainGaindB(5));
    }
    ZOLT_Interface_RadarParameter_SetDefaultProfile_Trevis_DEVKX_Raw(p.get(), 0, 0);
    EXPECT_EQ(p->chipConfigInfo.TxPOutdBm[3], 0.0);
    EXPECT_EQ(p->chipConfigInfo.RxGaindB[0], 0.0);
}

TEST(RadarDefaultProfile, SarvoWaves) {
    auto p = NewRecord();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_Raw(p.get(), 76000, 81000, 2);
    for (int wave = 0; wave < 4; ++wave) {
        EXPECT_EQ(p->extraWaveInfo.extraIdleFreq[wave], 76.0e9);
        EXPECT_EQ(p->extraWaveInfo.extraTopFreq[wave], 81.0e9);
    }
    EXPECT_EQ(p->extraWaveInfo.frameAlternate, 0);
    EXPECT_EQ(p->ostrelConfigInfo.useOstrel, 0);

    // Reuses the record of the Raw profile: useOstrel has to go from 0 to 1, and passing 0 as
    // frequency has to bring extraIdleFreq back from 76.0e9 to 23.5e9.
    ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_Ostrel(p.get(), 0, 0, 1);
    const tagRADAR_OSTREL_CONFIG_INFO& o = p->ostrelConfigInfo;
    EXPECT_EQ(o.useOstrel, 1);
    EXPECT_EQ(o.txRotation, 1);
    EXPECT_EQ(o.txGain[3], 21.0);
    EXPECT_EQ(p->chipConfigInfo.TxUseTDM, 0);
    EXPECT_EQ(std::vector<int>(o.globalRegister, o.globalRegister + 4),
              (std::vector<int>{0x0000, 0x8B08, 0x1122, 0x4488}));
    EXPECT_EQ(p->extraWaveInfo.extraIdleFreq[0], 23.5e9);
}

TEST(RadarDefaultProfile, LoadAppliesItsRulesToAProfile) {
    auto p = NewRecord();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_AD_Soc_Uart(p.get(), 0, 0);
    // Pins the values before saving, so that the different ones after Load are known to come from
    // the round trip and not from the setter.
    EXPECT_EQ(p->chipConfigInfo._2DFFTOutputCols, 16);
    EXPECT_EQ(p->objectDetectInfo.rangeGateCount, 64);
    auto q = NewRecord();
    Load(Save(*p), *q);
    EXPECT_EQ(q->chipConfigInfo._2DFFTOutputCols, 64);  // 1024 / 16 chirps
    EXPECT_EQ(q->objectDetectInfo.rangeGateCount, 32);  // at most 1DFFTOutputCols
}

}  // namespace
