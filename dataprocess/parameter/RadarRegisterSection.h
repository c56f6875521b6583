#pragma once
// Register lists as register sections of the configuration text: a header line such as
// "[CHIPCONFIGREGISTER2]", one "address = value" line per item in hexadecimal, an empty line.
#include <cstdint>

#include "common/base/CBaseStringA.h"
#include "common/base/CPtrCtrl.h"
#include "dataprocess/parameter/RadarRegisterInfo.h"
#include "dataprocess/zolt_dataprocess_export.h"

// Empties the list, then appends the items of the text's lines (CR, LF or CR-LF ends) in order.
// Skipped: lines starting with '#', lines without '=' or with nothing on one side of it. Blanks
// are not skipped: a blank before a number ends the hex digits. A negative length runs to the
// terminator, a null text counts as empty; a null list is left alone. Always returns 1.
ZOLT_DATAPROCESS_API int RadarParameter_ParseRegisterItem(const char* text, int length, CPtrCtrl* list);

// Parses the body into the list the header names ("[MODCALIBRATIONREGISTER0]" ..
// "[CHIPSTARTREGISTER3]", "[FPGACONFIGREGISTER]", any case); any other header changes nothing.
ZOLT_DATAPROCESS_API void RadarParameter_ProcessRegisterInfo(const char* header, int headerLength,
                                                             const char* body, int bodyLength,
                                                             tagRADAR_REGISTER_INFO* info);

// Appends the four sections of chip 0..3 (calibration, stop, config, start), each item written
// with itemFormat, a printf format taking two unsigned 32-bit values, address then value (the
// configuration file uses "0x%08X = 0x%08X\r\n"). Any other chip, or a null argument: nothing.
ZOLT_DATAPROCESS_API void RadarParameter_GenerateChipRegisterInfo(int chip, tagRADAR_REGISTER_INFO* info,
                                                                  const char* itemFormat, CBaseStringA* out);
// Appends the "[FPGACONFIGREGISTER]" section the same way.
ZOLT_DATAPROCESS_API void RadarParameter_GenerateFPGARegisterInfo(tagRADAR_REGISTER_INFO* info,
                                                                  const char* itemFormat, CBaseStringA* out);

// Replaces the first item of that address (later ones stay), or appends one.
ZOLT_DATAPROCESS_API void RadarParameter_SetRegisterItem(CPtrCtrl* list, uint32_t address, uint32_t value);
