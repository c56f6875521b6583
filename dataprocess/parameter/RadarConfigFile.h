#pragma once
// The radar configuration text file: the persistent form of a parameter record. Loads start
// from the defaults and never fail on content; saves write every section in a fixed order.
#include "common/base/CBaseStringA.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/zolt_dataprocess_export.h"

// 1 when a [VERSION] block held "ver=1.1.4", else 0; the record is loaded either way. Length -1
// runs to the terminator. A null text leaves the record at its defaults; a null record gives 0.
// Only "\r\n" ends a line: text with bare line feeds loads nothing.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarParameter_LoadFromBuffer(const char* text, int length,
                                                                       tagRADARPARAMETER* parameter);
// As LoadFromBuffer over the whole file; 0 and the defaults for a file that cannot be read or is
// empty. After a read, configFilePath holds the path whatever the result.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarParameter_LoadFromFile(const char* path,
                                                                     tagRADARPARAMETER* parameter);
// Appends the whole configuration text to out (nothing is cleared first).
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SaveToBuffer(CBaseStringA* out,
                                                                      tagRADARPARAMETER* parameter);
// Replaces the file with the configuration text. The text goes to "<path>.tmp" first and is
// renamed over the file only once complete, so a failed write leaves the old file as it was.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SaveToFile(const char* path,
                                                                    tagRADARPARAMETER* parameter);
