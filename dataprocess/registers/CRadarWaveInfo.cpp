/*
 * Range-checks the wave type against the first and last enum values; the warning comes before the
 * overwrite, showing the rejected value.
 */
#include "common/base/DbgOutput.h"
#include "dataprocess/parameter/RadarParameterEnums.h"
#include "dataprocess/registers/CRadarWaveInfo_internal.h"

void CRadarWaveInfo::CheckWaveType(const char* className) {
    if (mWaveType >= RADAR_WAVE_CW && mWaveType <= RADAR_WAVE_TRI_CW) return;
    DbgOutputA(DBG_LEVEL_WARNING, "%s: waveType %d unknown, using SAW_CW\r\n", className, mWaveType);
    mWaveType = RADAR_WAVE_SAW_CW;
}
