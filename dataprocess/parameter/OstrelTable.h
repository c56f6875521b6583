#pragma once
// Gain and phase tables of the Ostrel phased-array companion chip: wanted gain (dB) and phase
// (degrees) to the words of its 18-word channel blocks and 4 global words.
#include <cstdint>

#include "dataprocess/zolt_dataprocess_export.h"

constexpr int OSTREL_CHANNEL_COUNT = 4;
constexpr int OSTREL_CHANNEL_REGISTER_COUNT = 18;
constexpr int OSTREL_GLOBAL_REGISTER_COUNT = 4;
constexpr int OSTREL_GAIN_ROW_COUNT = 16;
constexpr int OSTREL_PHASE_ROW_COUNT = 64;

// Positions of the variable words inside a channel block.
extern ZOLT_DATAPROCESS_API const int gEnableRegisterIndex[5];
extern ZOLT_DATAPROCESS_API const int gGainRegisterIndex[4];
extern ZOLT_DATAPROCESS_API const int gPhaseRegisterIndex[4];

// The gain (16) and phase (64) values, one per table row. The pointer stays valid for the
// library's life; it points at the caller's copy, so writing there changes none of the
// library's own lookups.
ZOLT_DATAPROCESS_API double* OstrelTable_GetGainValueTable(int& count);
ZOLT_DATAPROCESS_API double* OstrelTable_GetPhaseValueTable(int& count);

// Index of the value nearest x by plain difference (the first of equally near values);
// 0 for a count below 2 or a null table.
ZOLT_DATAPROCESS_API int OstrelTable_GetGainIndex(const double* values, int count, double x);
ZOLT_DATAPROCESS_API int OstrelTable_GetPhaseIndex(const double* values, int count, double x);

// The 4 words of a row (clamped to the table); a null out writes nothing.
ZOLT_DATAPROCESS_API void OstrelTable_GetGainRegisterInfo(int row, uint16_t* out);
ZOLT_DATAPROCESS_API void OstrelTable_GetPhaseRegisterInfo(int row, uint16_t* out);
// First row whose 4 words all equal words; -1 when none (or words is null).
ZOLT_DATAPROCESS_API int OstrelTable_GetGainIndexByRegisterInfo(const uint16_t* words);
ZOLT_DATAPROCESS_API int OstrelTable_GetPhaseIndexByRegisterInfo(const uint16_t* words);

// The 5 enable words of the enabled (non-zero) or disabled block.
ZOLT_DATAPROCESS_API void OstrelTable_GetEnableRegisterInfo(int enable, uint16_t* out);
// 1 when the block's enable words are those of an enabled channel, else 0.
ZOLT_DATAPROCESS_API int OstrelTable_IsChannelEnable(const uint16_t* block);

// One 18-word channel block; the channel number does not enter the result.
ZOLT_DATAPROCESS_API void OstrelTable_GetChannelRegisterInfo(int channel, int enable, double gain,
                                                             double phase, uint16_t* block);
// All four channel blocks and the global words (flag non-zero: global words 2 and 3 are
// 0x1122 and 0x4488). Any null array: nothing is written.
ZOLT_DATAPROCESS_API void OstrelTable_GetRegisterInfo(int flag, const int* enable,
                                                      const double* gain, const double* phase,
                                                      uint16_t (*blocks)[OSTREL_CHANNEL_REGISTER_COUNT],
                                                      uint16_t* global);
