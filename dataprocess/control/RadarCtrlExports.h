#pragma once
// The exported control functions: each acts on the library's control object and on
// gRadarParameter. No handles; none reports an error beyond its result.
#include <cstdint>

#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/zolt_dataprocess_export.h"

ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarCtrl_DumpPerformance(const char* indent);
// The record is reset to its defaults, then loaded; the result is kept as IsConfigLoad.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarCtrl_LoadConfigFromFile(const char* path);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarCtrl_LoadConfigFromBuffer(const char* text, int length);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarCtrl_IsConfigLoad();
// Null removes it. The listener is kept, and called while the tree runs, until removed: it must
// outlive its registration (RadarListeners.h: one built after the first Start is removed or the
// control stopped before main returns).
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarCtrl_SetRadarDeviceListener(IRadarDeviceListener* listener,
                                                                          uint64_t user);
// Builds the tree for the record and starts it; on a started control nothing changes.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarCtrl_Start();
// Stop and Pause are refused from a listener callback (a pipeline thread).
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarCtrl_Stop();
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarCtrl_Pause();
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarCtrl_Resume();
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarCtrl_ResetData();
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarCtrl_IsStarted();
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarCtrl_IsPaused();
// Replay pacing of the data filter the record selects now.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(double framePeriodUS);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarCtrl_ResetReplaySpeedCtrl();
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarCtrl_HasIncompleteData();
// Take effect at the next Start.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(int enable);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmABD(int enable);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmVS(int enable);
