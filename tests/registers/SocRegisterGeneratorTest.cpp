// Sarvo (chip type 4) and Vorn IV (chip type 5) register lists through the register update.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CSocPatGen_TestSupport.h"
#include "RegisterListTestUtil.h"
#include "dataprocess/registers/RadarRegisterUpdate.h"

namespace {

// Runs the register update for two chip families and checks the lists against known register
// values, item counts and the decoded chirp pattern. The fixture owns one record per test: a test
// changes config(), calls Update() with the chip type and reads the lists through Count(), Value()
// and Pattern(). A second Update() in the same test rebuilds the lists but keeps all earlier
// settings, so the order of the blocks inside a test matters.
constexpr int kModCal = RADAR_REGISTER_LIST_MODCALIBRATION;
constexpr int kStop = RADAR_REGISTER_LIST_CHIPSTOP;
constexpr int kConfig = RADAR_REGISTER_LIST_CHIPCONFIG;
constexpr int kStart = RADAR_REGISTER_LIST_CHIPSTART;

class SocRegisterTest : public ::testing::TestWithParam<int> {
protected:
    SocRegisterTest() : mHolder(std::make_unique<RecordWithDefaults>()), record(mHolder->record) {}

    tagRADAR_CHIPCONFIG_INFO& config() { return record.chipConfigInfo; }
    // Sets the chip type on each call, so one test can move the same settings from one family to
    // another. start and stop are overwritten each time.
    void Update(int chipType) {
        config().chipType = chipType;
        ZOLT_Interface_RadarParameter_UpdateRegister(&record, &start, &stop);
    }
    CPtrCtrl* List(int kind, int chip = 0) { return ChipList(record, kind, chip); }
    int Count(int kind, int chip = 0) { return List(kind, chip)->GetCount(); }
    // Returns the value of write number n to a register, counting from 0, or -1 when there is no
    // such write. The 64-bit result keeps -1 apart from the register value 0xFFFFFFFF.
    int64_t Value(int kind, int chip, uint32_t reg, int n = 0) {
        return RegisterValue(List(kind, chip), reg, n);
    }
    // The chirp-pattern part of a chip-config list.
    tagDECODED_PATTERN Pattern(int chip = 0) {
        std::vector<uint64_t> regs;
        for (uint64_t item : ListItems(*List(kConfig, chip))) {
            const uint32_t address = uint32_t(item >> 32);
            // Keeps the command register and the four descriptor words 0x6000F110 to 0x6000F11C;
            // the clock, data path and ramp hold writes in the same list are not part of the
            // pattern.
            if (address == 0x6000F104 || (address >= 0x6000F110 && address <= 0x6000F11C))
                regs.push_back(item);
        }
        return DecodePattern(regs);
    }

    // Must stay declared before record, which is a reference into it: members are initialised in
    // declaration order.
    std::unique_ptr<RecordWithDefaults> mHolder;
    tagRADARPARAMETER& record;
    double start = 0.0, stop = 0.0;
};

TEST_F(SocRegisterTest, SarvoDefaults) {
    Update(RADAR_CHIP_SENSOR_SARVO);
    EXPECT_EQ(Count(kModCal), 69);
    EXPECT_EQ(Value(kModCal, 0, 0x6000F050), 0x01D40000);
    EXPECT_EQ(Value(kModCal, 0, 0x6000F008), 0x8280);
    EXPECT_EQ(Value(kModCal, 0, 0x6000F044), 0x0010);
    // The last entry is a wait, not a register write: address 0xFFFFFFFF with the delay in
    // milliseconds, the same number the update stores in the configuration.
    EXPECT_EQ(RadarRegister_GetItem(List(kModCal), 68), RegisterItem(0xFFFFFFFF, 295));
    EXPECT_EQ(config().ModCalibrationDelayTimeMS, 295);
    EXPECT_EQ(Count(kStop), 23);
    EXPECT_EQ(Value(kStop, 0, 0x6000F044), 0xA011);
    EXPECT_EQ(Value(kStop, 0, 0x6000F050), 0x01D40000);

    // 1dfft has no Sarvo data path: the SPI clock, the 102 pattern items and the ramp hold.
    EXPECT_EQ(Count(kConfig), 3 + 102 + 1);
    // Index 1 asks for the second write to this register. It holds the divider minus one.
    EXPECT_EQ(Value(kConfig, 0, 0x60000018, 1), 0x00020000 | 19);  // SPIClockDiv 3 clamped to 20
    // The last of the 106 items, so the ramp hold follows the whole pattern.
    EXPECT_EQ(RadarRegister_GetItem(List(kConfig), 105), RegisterItem(0x6000F160, 0x0002E9AE));
    const tagDECODED_PATTERN p = Pattern();
    ASSERT_TRUE(p.wellFormed);
    // Columns are repeat, first content, content count and next item. Item 0 plays contents 0 to 3
    // once; items 1 to 3 then form the endless frame loop: content 4, contents 5 to 8 repeated 32
    // times, content 9, and back to item 1.
    const int items[][4] = {{1, 0, 4, 1}, {1, 4, 1, 2}, {32, 5, 4, 3}, {1, 9, 1, 1}};
    ASSERT_EQ(p.items.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const tagDECODED_ITEM item = p.Item(i, 1);
        EXPECT_EQ((std::vector<int>{item.repeat, item.first, item.count, item.next}),
                  (std::vector<int>(items[i], items[i] + 4)));
    }
    EXPECT_EQ(config().PhaseCalibrationTimeUS, 630);
    // 41999 steps of 124 units (the step truncates): the ramp stops short of 27.5 GHz.
    const double unit = 100.0 * 8.0 / 1048576.0;
    EXPECT_EQ(start, 23.5e9);
    // 4000 MHz over 41999 steps would need 124.83 units a step. With 124 the ramp covers about
    // 3973.3 MHz and ends near 27473.3 MHz.
    EXPECT_DOUBLE_EQ(stop, (23500.0 + 41999.0 * 124 * unit) * 1e6);

    EXPECT_EQ(Count(kStart), 39);
    EXPECT_EQ(Value(kStart, 0, 0x6000EA00), 0xA427);  // one chip
    config().sourceType = RADAR_SOURCE_DEVKX4;
    Update(RADAR_CHIP_SENSOR_SARVO);
    // One item more than before, not 79: the second update replaced the list, and this source type
    // adds a single write.
    EXPECT_EQ(Count(kStart), 40);
    EXPECT_EQ(Value(kStart, 0, 0x60000030), 0xAA55BB66);
}

TEST_F(SocRegisterTest, VornIVDefaults) {
    Update(RADAR_CHIP_SENSOR_VORNIV);
    EXPECT_EQ(Count(kModCal), 74);
    EXPECT_EQ(Value(kModCal, 0, 0x6000F050), 0x009AC000);
    EXPECT_EQ(Value(kModCal, 0, 0x6000F008), 0x4080);
    EXPECT_EQ(RadarRegister_GetItem(List(kModCal), 73), RegisterItem(0xFFFFFFFF, 205));
    EXPECT_EQ(config().ModCalibrationDelayTimeMS, 205);
    EXPECT_EQ(Count(kStop), 23);
    EXPECT_EQ(Value(kStop, 0, 0x6000F008), 0x8080);
    EXPECT_EQ(Count(kStart), 50);
    // The gain code goes to 0x6000E028/03C/050, then the receiver set-up writes 0x520 over it.
    for (uint32_t reg : {0x6000E028u, 0x6000E03Cu, 0x6000E050u}) {
        // Only shows that a first write exists, since its value depends on the gain table; the
        // second write is the one that stays in the register.
        EXPECT_NE(Value(kStart, 0, reg, 0), -1);
        EXPECT_EQ(Value(kStart, 0, reg, 1), 0x520);
    }
    // Reported frequencies are the plan's: a third of the radio frequency.
    const double unit = 100.0 * 8.0 / 1048576.0;
    // The plan frequency is cut down to a whole unit, so it lies less than 763 Hz below the exact
    // third.
    EXPECT_LE(start, 23.5e9 / 3);
    EXPECT_GT(start, 23.5e9 / 3 - unit * 1e6);
    EXPECT_LT(stop, 27.5e9 / 3);
    // Each step may lose up to one unit, and over 41999 steps that adds up to about 32 MHz.
    EXPECT_GT(stop, 27.5e9 / 3 - 41999 * unit * 1e6);
    config().sourceType = RADAR_SOURCE_DEVKX2;
    Update(RADAR_CHIP_SENSOR_VORNIV);
    EXPECT_EQ(Count(kStart), 51);
}

TEST_F(SocRegisterTest, SarvoRawRateOne) {
    config().dataType = RADAR_DATA_RAW;
    config().rawSampleRate = 1;
    config().rawSampleOffset = 1;
    Update(RADAR_CHIP_SENSOR_SARVO);
    EXPECT_EQ(Value(kConfig, 0, 0x60005028), 1);
    EXPECT_EQ(Value(kConfig, 0, 0x60005024), 255);
    EXPECT_EQ(Value(kConfig, 0, 0x60005020), 2);
    EXPECT_EQ(Value(kConfig, 0, 0x6000502C), 0x12);
    EXPECT_EQ(Value(kConfig, 0, 0x60009000), 3 << 8 | 0x31);
    EXPECT_EQ(Value(kConfig, 0, 0x60009030), 32 << 16 | 256);
}

TEST_F(SocRegisterTest, SarvoDataPaths) {
    config().dataType = RADAR_DATA_HAS_RAW;
    config().rawSampleOffset = 100;
    Update(RADAR_CHIP_SENSOR_SARVO);
    EXPECT_EQ(Value(kConfig, 0, 0x60005000), 4);
    // The offset of 100 samples is stored divided by 4.
    EXPECT_EQ(Value(kConfig, 0, 0x60005020), 25);
    EXPECT_EQ(Value(kConfig, 0, 0x6000502C), 0x10);

    config().dataType = RADAR_DATA_HAS_FFT;
    config()._1DFFTOutputStartCol = 2;
    Update(RADAR_CHIP_SENSOR_SARVO);
    // The offset of 100 set for the first update is still in force: the window starts at 25 and
    // ends 256 later, at 281.
    EXPECT_EQ(Value(kConfig, 0, 0x60005004), 25 << 16 | (256 + 25));
    EXPECT_EQ(Value(kConfig, 0, 0x6000500C), 1);
    // First column in the high half and last column in the low half: 2 and 2 + 64 - 1 = 65.
    EXPECT_EQ(Value(kConfig, 0, 0x60005080), 2 << 16 | 65);
    EXPECT_EQ(Value(kConfig, 0, 0x60009000), 3 << 8 | 0x2031);
    EXPECT_EQ(Value(kConfig, 0, 0x60009030), 32 << 16 | 256);
}

TEST_F(SocRegisterTest, VornIVDataPaths) {
    config().dataType = RADAR_DATA_HAS_RDM;
    config()._2DFFTOutputStartCol = 3;
    config()._2DFFTOutputStartRow = 2;
    Update(RADAR_CHIP_SENSOR_VORNIV);
    EXPECT_EQ(Value(kConfig, 0, 0x60005030), 2);
    EXPECT_EQ(Value(kConfig, 0, 0x60005008), 256 << 16 | 15);
    EXPECT_EQ(Value(kConfig, 0, 0x60005004), 4);
    EXPECT_EQ(Value(kConfig, 0, 0x60005014), 0x10);
    // Here the last column is in the high half and the first in the low half, the reverse of the
    // Sarvo register. The rows below follow the same layout, 2 to 17.
    EXPECT_EQ(Value(kConfig, 0, 0x60005010), (3 + 64 - 1) << 16 | 3);
    EXPECT_EQ(Value(kConfig, 0, 0x60005024), (2 - 1 + 16) << 16 | 2);
    EXPECT_EQ(Value(kConfig, 0, 0x60000018, 1), 0x00020000 | 11);  // SPIClockDiv clamped to 12
}

TEST_F(SocRegisterTest, LaterChips) {
    config().chipCount = 2;
    config().TxChannelBit[1] = 1;
    config().frameNOPTimeUS = 3.0;
    Update(RADAR_CHIP_SENSOR_SARVO);
    EXPECT_EQ(Value(kStart, 0, 0x6000EA00), 0xCC24);
    EXPECT_EQ(Value(kStart, 0, 0x6000EA04), 0x8904);
    EXPECT_EQ(Value(kStart, 1, 0x6000EA00), 0xC227);
    EXPECT_EQ(Value(kStart, 1, 0x6000EA04), 0x8004);
    EXPECT_EQ(Value(kStart, 1, 0x6000EA0C) & 0x100, 0);
    EXPECT_EQ(Value(kStart, 1, 0x6000EA10) & 0x100, 0);
    // The two chips differ in this register by bit 0x100 alone, which is cleared on the later
    // chip.
    EXPECT_EQ(Value(kStart, 1, 0x6000EA0C), Value(kStart, 0, 0x6000EA0C) & ~0x100);
    // The epilogue (content 9): 3 us on chip 0, 2 us on chip 1, whose prologue waits.
    const auto chip0 = Pattern(0), chip1 = Pattern(1);
    // Bits 64 to 95 hold the duration in clock cycles, 100 to the microsecond.
    EXPECT_EQ(chip0.Field(9, 64, 95), 300u);
    EXPECT_EQ(chip1.Field(9, 64, 95), 200u);
    EXPECT_EQ(chip0.Field(4, 126, 126), 0u);
    EXPECT_EQ(chip1.Field(4, 126, 126), 1u);

    config().frameNOPTimeUS = 2.0;
    Update(RADAR_CHIP_SENSOR_VORNIV);
    // A pause of 2 µs is not shortened any further, so chip 1 keeps its 200 cycles here. The chip
    // count and channel mask still come from the first half of the test.
    EXPECT_EQ(Pattern(1).Field(9, 64, 95), 200u);
    EXPECT_EQ(Value(kStart, 1, 0x6000E010), 0x1100);
    EXPECT_EQ(Value(kStart, 0, 0x6000E010), 0x1111);
}

TEST_F(SocRegisterTest, SarvoRxEnables) {
    // Bits 0 and 2, so receivers 0 and 2 are on and 1 and 3 are off.
    config().RxChannelBit[0] = 0x5;
    Update(RADAR_CHIP_SENSOR_SARVO);
    for (uint32_t k = 0; k < 4; ++k) {
        const bool on = k == 0 || k == 2;
        // Each receiver has three registers, 12 bytes apart from the next one's: receiver 2 starts
        // at 0x6000EA2C. On and off differ in bit 0x100.
        EXPECT_EQ(Value(kStart, 0, 0x6000EA14 + 12 * k), on ? 0x130 : 0x030) << k;
        EXPECT_EQ(Value(kStart, 0, 0x6000EA1C + 12 * k), on ? 0x123 : 0x023) << k;
        if (!on) {
            EXPECT_EQ(Value(kStart, 0, 0x6000EA18 + 12 * k) & 0x400, 0) << k;
        }
    }
}

TEST_F(SocRegisterTest, ExtraWavesAlternateOffShareOneItem) {
    config().chirpsPerFrame = 64;
    record.extraWaveInfo.frameAlternate = 0;
    record.extraWaveInfo.extraWaveCount = 2;
    record.extraWaveInfo.extraIdleFreq[0] = 24.0e9;
    record.extraWaveInfo.extraIdleFreq[1] = 24.1e9;
    // Index 2 lies past the two extra waves, so this marker value has to survive the update.
    record.extraWaveInfo.phaseCalibrationTimeUS[2] = 77;
    Update(RADAR_CHIP_SENSOR_SARVO);
    const auto p = Pattern();
    ASSERT_TRUE(p.wellFormed);
    // Prologue item, the shared item of three transitions and three chirps, epilogue item.
    ASSERT_EQ(p.items.size(), 3u);
    // The main wave and two extra ones share 64 chirps: 64 / 3 gives 21 whole rounds.
    EXPECT_EQ(p.Item(1, 1).repeat, 21);
    // Three transitions and three chirps of four contents each.
    EXPECT_EQ(p.Item(1, 1).count, 24);
    EXPECT_EQ(record.extraWaveInfo.phaseCalibrationTimeUS[0], 500);
    EXPECT_EQ(record.extraWaveInfo.phaseCalibrationTimeUS[1], 500);
    EXPECT_EQ(record.extraWaveInfo.phaseCalibrationTimeUS[2], 77) << "only the waves asked for are written";
    EXPECT_EQ(config().PhaseCalibrationTimeUS, 630);
}

}  // namespace
