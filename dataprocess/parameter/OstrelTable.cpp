/*
 * Turns wanted gain and phase values into register words through constant tables, and register
 * words back into row numbers. A channel block starts as a copy of the enabled block, then the
 * nearest gain and phase rows are written to their positions, and for a disabled channel the
 * enable words are replaced last. The value and word tables of a kind run in parallel: row i of
 * one belongs to row i of the other, so reordering one alone breaks the lookup.
 */
#include "dataprocess/parameter/OstrelTable.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// The three position lists share no position, so enable, gain and phase words can be written
// without touching one another. Together they cover 13 of the 18 positions; 12 and 14 to 17 keep
// the values of kEnabledBlock.
const int gEnableRegisterIndex[5] = {0, 1, 2, 3, 9};
const int gGainRegisterIndex[4] = {6, 8, 10, 11};
const int gPhaseRegisterIndex[4] = {4, 5, 7, 13};

namespace {

// Starting point of each block that OstrelTable_GetChannelRegisterInfo builds. Its words at 6, 8,
// 10 and 11 equal gain row 0, but those at the phase positions match no phase row; both sets are
// overwritten there.
const uint16_t kEnabledBlock[OSTREL_CHANNEL_REGISTER_COUNT] = {
    0x8007, 0x8008, 0xA00C, 0x0049, 0x0005, 0x0000, 0x0000, 0x0000, 0x0010,
    0x3000, 0x0E80, 0x8016, 0x0001, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
};

// Only its enable words are ever used.
const uint16_t kDisabledBlock[OSTREL_CHANNEL_REGISTER_COUNT] = {
    0x0006, 0x0006, 0x0008, 0x0027, 0x0005, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0E00, 0x0318, 0x0001, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
};

const uint16_t kDefaultGlobal[OSTREL_GLOBAL_REGISTER_COUNT] = {0x0000, 0x8B08, 0xFFFF, 0xFFFF};

// Word k of a row goes to position gGainRegisterIndex[k] / gPhaseRegisterIndex[k].
const double kGainValues[OSTREL_GAIN_ROW_COUNT] = {
    21.18300056,
    19.18181801,
    16.95267868,
    15.09490204,
    13.27464676,
    11.28884888,
    9.301386833,
    7.195687294,
    5.027029514,
    3.22322464,
    0.908218622,
    -0.91530329,
    -2.834733009,
    -5.069753647,
    -7.263895988,
    -9.35751915,
};

// The first word already differs in every row, so a set of words matches at most one row.
const uint16_t kGainWords[OSTREL_GAIN_ROW_COUNT][4] = {
    {0x0000, 0x0010, 0x0E80, 0x8016},
    {0x0040, 0x0010, 0x0E80, 0x8016},
    {0x0080, 0x00B0, 0x0E00, 0x8016},
    {0x00C0, 0x0090, 0x0E00, 0x8016},
    {0x0100, 0x0010, 0x0E80, 0x8016},
    {0x0140, 0x0050, 0x0E40, 0x8016},
    {0x0180, 0x0030, 0x0E00, 0x8016},
    {0x01C0, 0x0010, 0x8E80, 0x8016},
    {0x0200, 0x0090, 0x0EC0, 0x8096},
    {0x0240, 0x00D0, 0x0EC0, 0x8096},
    {0x0280, 0x0090, 0x0E40, 0x8096},
    {0x02C0, 0x0090, 0x0EC0, 0x8096},
    {0x0300, 0x0070, 0x0EC0, 0x8096},
    {0x0340, 0x0050, 0x0EC0, 0x8096},
    {0x0380, 0x0010, 0x0E80, 0x8096},
    {0x03C0, 0x0010, 0x0E80, 0x8096},
};

// The rows go once round the circle, averaging about 5.6 degrees a step: down from -56 to -177, a
// jump to 177 between rows 22 and 23, then down to -50. The values are therefore not sorted, and a
// binary search would not work.
const double kPhaseValues[OSTREL_PHASE_ROW_COUNT] = {
    -56.26563644,
    -61.60620499,
    -67.09450531,
    -72.52267456,
    -77.9151535,
    -83.60784149,
    -89.42072296,
    -95.21047211,
    -101.0861359,
    -106.6894684,
    -111.5726089,
    -116.467186,
    -121.8512878,
    -127.429451,
    -132.9629211,
    -138.4339142,
    -144.1903229,
    -150.0941925,
    -155.9710388,
    -160.5848999,
    -165.6966248,
    -172.550766,
    -177.0176392,
    177.4502869,
    171.7583618,
    166.1089935,
    160.5815125,
    154.7521362,
    148.7748413,
    142.887146,
    136.9298706,
    131.2700958,
    125.8769989,
    120.4758606,
    114.90448,
    109.4550858,
    104.0484924,
    98.35675049,
    92.57138062,
    86.77851868,
    80.94631195,
    75.36586761,
    70.51462555,
    63.72307205,
    58.38412857,
    52.88398743,
    47.40952682,
    42.02578735,
    36.3441391,
    30.48422432,
    24.64748192,
    18.73706436,
    12.16827488,
    7.177471161,
    1.621573567,
    -3.879113674,
    -9.542162895,
    -15.11766624,
    -20.65175056,
    -26.4996891,
    -32.45037079,
    -38.36600876,
    -44.34910583,
    -49.97596359,
};

// No two rows are equal, so looking up the words of a row gives that row back.
const uint16_t kPhaseWords[OSTREL_PHASE_ROW_COUNT][4] = {
    {0x0000, 0x0002, 0x0000, 0x0000},
    {0x0000, 0x0002, 0x0010, 0x0000},
    {0x0000, 0x0002, 0x0030, 0x0000},
    {0x0000, 0x0002, 0x0070, 0x0000},
    {0x0000, 0x0002, 0x00F0, 0x0000},
    {0x0000, 0x0002, 0x01F0, 0x0000},
    {0x0000, 0x0002, 0x03F0, 0x0000},
    {0x0000, 0x0002, 0x07F0, 0x0000},
    {0x0000, 0x0002, 0x0FF0, 0x0000},
    {0x0000, 0x0002, 0x1FF0, 0x0000},
    {0x0000, 0x0002, 0x3FF0, 0x0000},
    {0x0003, 0x00F6, 0x0000, 0x0000},
    {0x0003, 0x00F6, 0x0010, 0x0000},
    {0x0003, 0x00F6, 0x0030, 0x0000},
    {0x0003, 0x00F6, 0x0070, 0x0000},
    {0x0003, 0x00F6, 0x00F0, 0x0000},
    {0x0003, 0x00F6, 0x01F0, 0x0000},
    {0x0003, 0x00F6, 0x03F0, 0x0000},
    {0x0003, 0x00F6, 0x07F0, 0x0000},
    {0x0003, 0x00F6, 0x07FB, 0x0000},
    {0x0003, 0x00F6, 0x0FFB, 0x0000},
    {0x0003, 0x00F6, 0x3FF0, 0x0000},
    {0x000F, 0x96F6, 0x0000, 0x0000},
    {0x000F, 0x96F6, 0x0010, 0x0000},
    {0x000F, 0x96F6, 0x0030, 0x0000},
    {0x000F, 0x96F6, 0x0070, 0x0000},
    {0x000F, 0x96F6, 0x00F0, 0x0000},
    {0x000F, 0x96F6, 0x01F0, 0x0000},
    {0x000F, 0x96F6, 0x03F0, 0x0000},
    {0x000F, 0x96F6, 0x07F0, 0x0000},
    {0x000F, 0x96F6, 0x0FF0, 0x0000},
    {0x000F, 0x96F6, 0x1FF0, 0x0000},
    {0x0000, 0x0000, 0x0000, 0x0100},
    {0x0000, 0x0000, 0x0010, 0x0100},
    {0x0000, 0x0000, 0x0030, 0x0100},
    {0x0000, 0x0000, 0x0070, 0x0100},
    {0x0000, 0x0000, 0x00F0, 0x0100},
    {0x0000, 0x0000, 0x01F0, 0x0100},
    {0x0000, 0x0000, 0x03F0, 0x0100},
    {0x0000, 0x0000, 0x07F0, 0x0100},
    {0x0000, 0x0000, 0x0FF0, 0x0100},
    {0x0000, 0x0000, 0x1FF0, 0x0100},
    {0x0000, 0x0000, 0x3FF0, 0x0100},
    {0x0003, 0x00B6, 0x0000, 0x0100},
    {0x0003, 0x00B6, 0x0010, 0x0100},
    {0x0003, 0x00B6, 0x0030, 0x0100},
    {0x0003, 0x00B6, 0x0070, 0x0100},
    {0x0003, 0x00B6, 0x00F0, 0x0100},
    {0x0003, 0x00B6, 0x01F0, 0x0100},
    {0x0003, 0x00B6, 0x03F0, 0x0100},
    {0x0003, 0x00B6, 0x07F0, 0x0100},
    {0x0003, 0x00B6, 0x0FF0, 0x0100},
    {0x0003, 0x00B6, 0x1FF4, 0x0100},
    {0x0003, 0x00B6, 0x3FF8, 0x0100},
    {0x000F, 0xB4B6, 0x0000, 0x0100},
    {0x000F, 0xB4B6, 0x0010, 0x0100},
    {0x000F, 0xB4B6, 0x0030, 0x0100},
    {0x000F, 0xB4B6, 0x0070, 0x0100},
    {0x000F, 0xB4B6, 0x00F0, 0x0100},
    {0x000F, 0xB4B6, 0x01F0, 0x0100},
    {0x000F, 0xB4B6, 0x03F0, 0x0100},
    {0x000F, 0xB4B6, 0x07F0, 0x0100},
    {0x000F, 0xB4B6, 0x0FF0, 0x0100},
    {0x000F, 0xB4B6, 0x1FF0, 0x0100},
};

// A gain of 20 is 1.18 away from row 0 and 0.82 from row 1, so it takes row 1. Angles are not
// wrapped: 300 picks phase row 23 (177.45), while -60 picks row 1. A NaN x makes every comparison
// false and gives 0.
int NearestIndex(const double* values, int count, double x) {
    if (values == nullptr || count < 2) return 0;
    int best = 0;
    double bestDiff = std::fabs(values[0] - x);
    for (int i = 1; i < count; ++i) {
        const double diff = std::fabs(values[i] - x);
        if (diff < bestDiff) {
            bestDiff = diff;
            best = i;
        }
    }
    return best;
}

// words holds four packed words in the order of the position list, not a whole block, and the
// match has to be exact.
int FindRow(const uint16_t (*rows)[4], int rowCount, const uint16_t* words) {
    if (words == nullptr) return -1;
    for (int row = 0; row < rowCount; ++row)
        if (std::equal(rows[row], rows[row] + 4, words)) return row;
    return -1;
}

void CopyRow(const uint16_t (*rows)[4], int rowCount, int row, uint16_t* out) {
    if (out == nullptr) return;
    // Keeps the index inside the table: -1 reads row 0, and 99 reads the last row.
    row = std::clamp(row, 0, rowCount - 1);
    std::copy(rows[row], rows[row] + 4, out);
}

}  // namespace

// Callers get a writable copy: a write there cannot reach the words the library looks up.
double* OstrelTable_GetGainValueTable(int& count) {
    // The lambda runs once, on the first call, even when several threads arrive together. Later
    // calls return the same array without refilling it, so what one caller writes the next one
    // sees.
    static double* const values = [] {
        static double copy[OSTREL_GAIN_ROW_COUNT];
        std::copy(std::begin(kGainValues), std::end(kGainValues), copy);
        return copy;
    }();
    count = OSTREL_GAIN_ROW_COUNT;
    return values;
}

double* OstrelTable_GetPhaseValueTable(int& count) {
    static double* const values = [] {
        static double copy[OSTREL_PHASE_ROW_COUNT];
        std::copy(std::begin(kPhaseValues), std::end(kPhaseValues), copy);
        return copy;
    }();
    count = OSTREL_PHASE_ROW_COUNT;
    return values;
}

// The result is a row number for OstrelTable_GetGainRegisterInfo only if values has the order of
// the gain table.
int OstrelTable_GetGainIndex(const double* values, int count, double x) {
    return NearestIndex(values, count, x);
}

int OstrelTable_GetPhaseIndex(const double* values, int count, double x) {
    return NearestIndex(values, count, x);
}

void OstrelTable_GetGainRegisterInfo(int row, uint16_t* out) {
    CopyRow(kGainWords, OSTREL_GAIN_ROW_COUNT, row, out);
}

void OstrelTable_GetPhaseRegisterInfo(int row, uint16_t* out) {
    CopyRow(kPhaseWords, OSTREL_PHASE_ROW_COUNT, row, out);
}

int OstrelTable_GetGainIndexByRegisterInfo(const uint16_t* words) {
    return FindRow(kGainWords, OSTREL_GAIN_ROW_COUNT, words);
}

int OstrelTable_GetPhaseIndexByRegisterInfo(const uint16_t* words) {
    return FindRow(kPhaseWords, OSTREL_PHASE_ROW_COUNT, words);
}

void OstrelTable_GetEnableRegisterInfo(int enable, uint16_t* out) {
    if (out == nullptr) return;
    const uint16_t* source = enable != 0 ? kEnabledBlock : kDisabledBlock;
    // Packs the words side by side: out[4] is block word 9, not 4. An enabled channel gives
    // 0x8007, 0x8008, 0xA00C, 0x0049, 0x3000.
    for (int k = 0; k < 5; ++k) out[k] = source[gEnableRegisterIndex[k]];
}

int OstrelTable_IsChannelEnable(const uint16_t* block) {
    if (block == nullptr) return 0;
    // A block that matches neither the enabled nor the disabled words counts as not enabled. Gain
    // and phase words are not looked at.
    for (int position : gEnableRegisterIndex)
        if (block[position] != kEnabledBlock[position]) return 0;
    return 1;
}

void OstrelTable_GetChannelRegisterInfo(int /*channel*/, int enable, double gain, double phase,
                                        uint16_t* block) {
    if (block == nullptr) return;
    // The full copy comes first because the steps below replace only the listed positions.
    std::copy(kEnabledBlock, kEnabledBlock + OSTREL_CHANNEL_REGISTER_COUNT, block);

    uint16_t words[4];
    // For a gain of 20 this is row 1: block[6] becomes 0x0040, and block[8], block[10] and
    // block[11] get 0x0010, 0x0E80 and 0x8016.
    OstrelTable_GetGainRegisterInfo(NearestIndex(kGainValues, OSTREL_GAIN_ROW_COUNT, gain), words);
    for (int k = 0; k < 4; ++k) block[gGainRegisterIndex[k]] = words[k];

    // A phase of 0 is nearest to 1.62 in row 54: block[4] becomes 0x000F, block[5] 0xB4B6,
    // block[7] 0 and block[13] 0x0100.
    OstrelTable_GetPhaseRegisterInfo(NearestIndex(kPhaseValues, OSTREL_PHASE_ROW_COUNT, phase), words);
    for (int k = 0; k < 4; ++k) block[gPhaseRegisterIndex[k]] = words[k];

    // Only the enable words change, so a disabled block still carries its gain and phase.
    if (enable == 0)
        for (int position : gEnableRegisterIndex) block[position] = kDisabledBlock[position];
}

void OstrelTable_GetRegisterInfo(int flag, const int* enable, const double* gain,
                                 const double* phase,
                                 uint16_t (*blocks)[OSTREL_CHANNEL_REGISTER_COUNT],
                                 uint16_t* global) {
    if (enable == nullptr || gain == nullptr || phase == nullptr || blocks == nullptr ||
        global == nullptr)
        return;
    // Each input array needs an entry for all four channels, including disabled ones.
    for (int i = 0; i < OSTREL_CHANNEL_COUNT; ++i)
        OstrelTable_GetChannelRegisterInfo(i, enable[i], gain[i], phase[i], blocks[i]);
    // The defaults go in first, as the flag overrides only the last two words, which otherwise
    // stay 0xFFFF.
    std::copy(kDefaultGlobal, kDefaultGlobal + OSTREL_GLOBAL_REGISTER_COUNT, global);
    if (flag != 0) {
        global[2] = 0x1122;
        global[3] = 0x4488;
    }
}
