#pragma once
// Exported transfer speed and recorder settings of the control object's source filter. In live
// operation Start takes the recorder settings from [DATASAVE], so these setters count for a
// recording started with StartSaveToFile after Start.
// Only live data is recorded. StartSaveToFile during a replay makes the recording folder and
// writes its FILE_Radar_Config.ini, and IsSaveingFile then gives 1, but no data file is written:
// the replayed blocks are not recorded, and the replay's Stop ends that recording.
#include "dataprocess/zolt_dataprocess_export.h"

// Bytes per second the source read over the last second.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarSourceFilter_GetTransferSpeed();
// At most 259 characters are kept; null empties it.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarSourceFilter_SetFileOutputPath(const char* folder);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarSourceFilter_SetFileOutputLimitSize(int megabytes);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarSourceFilter_SetFileOutputLimitCount(int count);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarSourceFilter_SetFileOutputOverrideMode(int enable);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarSourceFilter_SetFileOutputCompress(int enable);
// Non-zero: date and time in the file names.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarSourceFilter_SetFileOutputNameFormat(int useSystemTime);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarSourceFilter_StartSaveToFile();
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarSourceFilter_StopSaveToFile();
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarSourceFilter_IsSaveingFile();
