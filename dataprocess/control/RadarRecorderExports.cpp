/*
 * Passes the exported recorder settings and the start, stop and state calls to the data saver
 * owned by the control object's source filter, and the transfer speed query to the source itself.
 */
#include "dataprocess/control/RadarRecorderExports.h"

#include <cstring>

#include "dataprocess/control/CRadarControl.h"

namespace {
constexpr size_t kMaxPathChars = 259;

CRadarSourceFilter* Source() { return RadarControl_Get()->GetSourceFilter(); }
// Fetched through the source on each call, so no recorder pointer is held between calls.
CRadarDataSaver* Recorder() { return Source()->GetDataSaver(); }
}  // namespace

int ZOLT_Interface_RadarSourceFilter_GetTransferSpeed() { return Source()->GetTransferSpeed(); }

void ZOLT_Interface_RadarSourceFilter_SetFileOutputPath(const char* folder) {
    // The buffer is one longer than the limit and zeroed, so the text stays terminated even when
    // cut: a 300-character path keeps its first 259. strnlen stops at the limit, so a longer input
    // is not read past it.
    char kept[kMaxPathChars + 1] = {};
    if (folder != nullptr) std::memcpy(kept, folder, strnlen(folder, kMaxPathChars));
    Recorder()->SetBaseFolder(kept);
}

void ZOLT_Interface_RadarSourceFilter_SetFileOutputLimitSize(int megabytes) { Recorder()->SetSizeLimitMB(megabytes); }

void ZOLT_Interface_RadarSourceFilter_SetFileOutputLimitCount(int count) { Recorder()->SetCountLimit(count); }

void ZOLT_Interface_RadarSourceFilter_SetFileOutputOverrideMode(int enable) { Recorder()->SetOverrideMode(enable); }

void ZOLT_Interface_RadarSourceFilter_SetFileOutputCompress(int enable) { Recorder()->SetCompress(enable); }

void ZOLT_Interface_RadarSourceFilter_SetFileOutputNameFormat(int useSystemTime) {
    Recorder()->SetFileNameUseSystemTime(useSystemTime);
}

void ZOLT_Interface_RadarSourceFilter_StartSaveToFile() { Recorder()->StartSaveToFile(); }

void ZOLT_Interface_RadarSourceFilter_StopSaveToFile() { Recorder()->StopSaveToFile(); }

int ZOLT_Interface_RadarSourceFilter_IsSaveingFile() { return Recorder()->IsSaveingFile(); }
