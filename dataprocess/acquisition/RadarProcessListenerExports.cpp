#include "dataprocess/acquisition/RadarProcessListenerExports.h"

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/RadarControlRows_internal.h"

namespace {
void ProcessFilterMissing(int row) {
    DbgOutputA(DBG_LEVEL_WARNING, "Filter<%s> not available\r\n", RadarControl_ProcessFilterRow(row).className);
}
}  // namespace

// Each family reaches its filter once that filter is built; until then the three calls only say so.
#define ZOLT_RADAR_MISSING_FAMILY(family, Listener, row)                                                    \
    void ZOLT_Interface_RadarProcessFilter_Add_##family(Listener*, uint64_t) { ProcessFilterMissing(row); } \
    void ZOLT_Interface_RadarProcessFilter_Del_##family(Listener*) { ProcessFilterMissing(row); }           \
    void ZOLT_Interface_RadarProcessFilter_DelAll_##family() { ProcessFilterMissing(row); }

ZOLT_RADAR_MISSING_FAMILY(AlgorithmMPT_ObjectDetectListener, IRadarObjectDetectListener, RADAR_CONTROL_PROCESS_MPT)
ZOLT_RADAR_MISSING_FAMILY(AlgorithmMPT_DataProcessListener, IRadarDataProcessListener, RADAR_CONTROL_PROCESS_MPT)
ZOLT_RADAR_MISSING_FAMILY(AlgorithmMPT_PointCloudListener, IRadarPointCloudListener, RADAR_CONTROL_PROCESS_MPT)
ZOLT_RADAR_MISSING_FAMILY(AlgorithmMTT_ObjectDetectListener, IRadarObjectDetectListener, RADAR_CONTROL_PROCESS_MTT)

#undef ZOLT_RADAR_MISSING_FAMILY

void ZOLT_Interface_RadarProcessFilter_MPT_SetDetectBound(const void*, int) {
    ProcessFilterMissing(RADAR_CONTROL_PROCESS_MPT);
}

void ZOLT_Interface_RadarProcessFilter_MTT_SetDetectBound(const void*, int) {
    ProcessFilterMissing(RADAR_CONTROL_PROCESS_MTT);
}
