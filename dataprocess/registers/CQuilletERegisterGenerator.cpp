/*
 * Builds the stop, configuration and start writes of one chip that runs on 40 ns ticks and a 100
 * MHz reference. The timing is quantized once, and the wave step uses it both for the register
 * words and for the sample-end search, so the two agree. Gain codes come from the table of the
 * current chip type and are merged with fixed bits, which auto boot-up partly clears.
 */
#include "dataprocess/registers/CQuilletERegisterGenerator_internal.h"

#include <algorithm>
#include <cstdint>

#include "dataprocess/parameter/RadarGainTable_internal.h"
#include "dataprocess/parameter/RadarParameterEnums.h"

namespace {

constexpr double kTickNS = 40.0;
constexpr double kRefMHz = 100.0;

}  // namespace

int QuilletE_WindowCode(int windowType) {
    switch (windowType) {
        case 1: return 1;
        case 2: return 2;
        case 3: return 0;
        default: return 3;  // 0 and unknown types
    }
}

void CQuilletERegisterGenerator::GenerateChipRegisters(int chip, CPtrCtrl* stopList,
                                                       CPtrCtrl* configList, CPtrCtrl* startList) {
    CheckWaveType("CQuilletERegisterGenerator");
    static const uint32_t kStop[][2] = {{0x40, 0x4207}, {0x41, 0x0000}, {0x09, 0xE901},
                                        {0x01, 0x0000}, {0x67, 0x0000}, {0x72, 0x0650},
                                        {0x3A, 0x8410}, {0x77, 0x3200}};
    for (const auto& item : kStop) RadarRegister_AppendItem(stopList, item[0], item[1]);

    const tagQUILLET_CHIRP_TIMING timing = QuilletRegister_QuantizeChirpTiming(*this, kTickNS, kRefMHz);
    AppendWaveRegisters(chip, timing, configList);
    AppendGainRegisters(configList);
    AppendDataPathRegisters(chip, configList);
    uint8_t pattern = 0;
    int follower = 0;
    QuilletRegister_SlotPattern(mChipCount, mTxUseTDM, chip, pattern, follower);
    AppendStartRegisters(follower, startList);
}

void CQuilletERegisterGenerator::AppendWaveRegisters(int chip, const tagQUILLET_CHIRP_TIMING& timing,
                                                     CPtrCtrl* list) {
    uint8_t pattern = 0;
    tagQUILLET_WAVE_WORDS words = QuilletRegister_GeneratorWaveWords(
        *this, "CQuilletERegisterGenerator", chip, timing, kTickNS, kRefMHz, mPatternTraced, pattern);
    // Both masks start at bit 10, above the ten-bit chirp count that QuilletRegister_ParseChirp
    // reads, so the count is left intact.
    words.chirpsWord |= mChipType == RADAR_CHIP_SENSOR_GEN2 ? 0x0C00u : 0x7C00u;
    // Has to be done before the words are appended: an idle time of 100 ticks is sent as 93.
    words.nopTicks -= 7u;  // the sequencer adds 7 ticks of its own to the idle time

    int a = 1;
    int b = 1;
    int p = 3;
    // A single chip without low power skips the search and sends the defaults 1, 1 and 3.
    if (mLowPower || mChipCount > 1) {
        // The search gets times worked back from the quantized ticks, not the configured ones, so
        // it sees what the registers will hold: 250 ticks are 10 us.
        const auto us = [](int ticks) { return ticks * kTickNS / 1000.0; };
        FindSampleEndPhase(us(timing.startTicks), us(timing.upTicks), us(timing.downTicks),
                           us(timing.stopTicks), a, b, p);
    }

    QuilletRegister_AppendWaveRegisters(list, mWaveType, timing, words);
    RadarRegister_AppendItem(list, 0x5D, static_cast<uint32_t>(a) << 8 | static_cast<uint32_t>(b));
    RadarRegister_AppendItem(list, 0x5E, static_cast<uint32_t>(pattern) << 8 | (0x10u | static_cast<uint32_t>(p)));
    RadarRegister_AppendItem(list, 0x5F, 0x2D16);
}

void CQuilletERegisterGenerator::AppendGainRegisters(CPtrCtrl* list) {
    // A chip type without a table gives null rows: their codes count as 0.
    const tagTXGAINCONFIG* tx = RadarGainTable_TxRow(mChipType, mTxGainIndex);
    const tagRXGAINCONFIG* rx = RadarGainTable_RxRow(mChipType, mRxGainIndex);
    const uint32_t t1 = tx ? tx->code[0] : 0;
    const uint32_t t2 = tx ? tx->code[1] : 0;
    const uint32_t t3 = tx ? tx->code[2] : 0;
    const uint32_t t4 = tx ? tx->code[3] : 0;
    const uint32_t r1 = rx ? rx->code[0] : 0;
    const uint32_t r2 = rx ? rx->code[1] : 0;
    const bool rx0 = mRxChannelBit & 1;
    const bool rx1 = mRxChannelBit & 2;
    const bool boot = mAutoBootup != 0;

    // The table supplies bits 6 to 15, and bits 8 and 12 to 15 are then forced on.
    uint32_t reg6D = (t2 & 0xFFC0) | 0xF100;
    // The Rx enables are flags over the code: adding them to a code that already holds them
    // would carry out of the 16-bit register.
    uint32_t reg6E = r2 | (rx0 ? 0x8000u : 0u) | (rx1 ? 0x4000u : 0u);
    // The three parts share no bits, so adding them cannot carry: the table gives bits 10 to 12,
    // and Tx channel 0 adds bits 9 and 13.
    uint32_t reg70 = ((t3 & 0x1C00) | 0x01A0) + ((mTxChannelBit & 1) ? 0x2200u : 0u);
    if (boot) {
        // Must follow the lines above, since it clears bits they set: 12 and 8 of 0x6D, both Rx
        // enables of 0x6E, even if the table code holds them, and 8 of 0x70.
        reg6D &= 0xEEFF;
        reg6E &= 0x3FFF;
        reg70 &= 0xFEFF;
    }
    static const uint32_t kBias[4] = {0x0108, 0x0088, 0x0108, 0x0088};
    for (int k = 0; k < 4; ++k) RadarRegister_AppendItem(list, 0x61 + k, kBias[k]);
    RadarRegister_AppendItem(list, 0x65, r1);
    // Auto boot-up sends 0 here and in 0x67 whichever channels are chosen; otherwise both channels
    // together give 0x0F00 and 0x1E00.
    RadarRegister_AppendItem(list, 0x66, boot ? 0u : (rx0 ? 0x0A00u : 0u) + (rx1 ? 0x0500u : 0u));
    RadarRegister_AppendItem(list, 0x67, boot ? 0u : (rx0 ? 0x1800u : 0u) + (rx1 ? 0x0600u : 0u));
    // Only bits 5 to 7 come from the table. Auto boot-up leaves out bits 12, 8 and 4 of the fixed
    // part.
    RadarRegister_AppendItem(list, 0x6C, (t1 & 0x00E0) | (boot ? 0x8600u : 0x9710u));
    RadarRegister_AppendItem(list, 0x6D, reg6D);
    RadarRegister_AppendItem(list, 0x6E, reg6E);
    RadarRegister_AppendItem(list, 0x70, reg70);
    RadarRegister_AppendItem(list, 0x76, 0x0021);
    RadarRegister_AppendItem(list, 0x77, (t4 & 0x3000) | (boot ? 0x060Fu : 0x07FFu));
}
