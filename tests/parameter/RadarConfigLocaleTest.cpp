#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "dataprocess/parameter/RadarDefaultProfile.h"
#include "radar_config_test_util.h"

namespace {

// Saves and reloads a few records; the text must not depend on the process locale.
std::string SaveLoadSave() {
    std::string all;
    auto p = NewRecord();
    p->chipConfigInfo.idleFreq = 24.0125e9;
    p->bgRemoveInfo.BGMixCoef = 0.125;
    all += Save(*p);
    ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_Ostrel(p.get(), 77000, 81000, 2);
    p->ostrelConfigInfo.channelPhase.AddData(RadarParameter_PhaseToItem(1.25));
    all += Save(*p);
    auto q = NewRecord();
    Load(all + Block({"[BGREMOVE]", "BGMixCoef = 0.5", "BGClusterAlpha = 1,5"}), *q);
    EXPECT_EQ(q->bgRemoveInfo.BGMixCoef, 0.5);
    EXPECT_EQ(q->bgRemoveInfo.BGClusterAlpha, 1.0);
    return all + Save(*q);
}

TEST(RadarConfigLocale, GermanLocaleGivesTheSameBytes) {
    const std::string plain = SaveLoadSave();
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");  // the locale is really in force
    const std::string german = SaveLoadSave();
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");  // and still is after the saves and loads
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(german, plain);
}

}  // namespace
