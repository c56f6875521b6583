#include "dataprocess/acquisition/RadarProcessListenerExports.h"

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/CRadarControl.h"
#include "dataprocess/acquisition/RadarControlRows_internal.h"
#include "dataprocess/algorithms/CRadarProcessFilter_AlgorithmMPT.h"

namespace {
void ProcessFilterMissing(int row) {
    DbgOutputA(DBG_LEVEL_WARNING, "Filter<%s> not available\r\n", RadarControl_ProcessFilterRow(row).className);
}

CRadarProcessFilter_AlgorithmMPT* MptFilter() {
    return static_cast<CRadarProcessFilter_AlgorithmMPT*>(
        RadarControl_Get()->GetProcessFilter(RADAR_CONTROL_PROCESS_MPT));
}
}  // namespace

// Each family reaches its filter once that filter is built; until then the three calls only say so.
#define ZOLT_RADAR_MISSING_FAMILY(family, Listener, row)                                                    \
    void ZOLT_Interface_RadarProcessFilter_Add_##family(Listener*, uint64_t) { ProcessFilterMissing(row); } \
    void ZOLT_Interface_RadarProcessFilter_Del_##family(Listener*) { ProcessFilterMissing(row); }           \
    void ZOLT_Interface_RadarProcessFilter_DelAll_##family() { ProcessFilterMissing(row); }

ZOLT_RADAR_MISSING_FAMILY(AlgorithmMTT_ObjectDetectListener, IRadarObjectDetectListener, RADAR_CONTROL_PROCESS_MTT)

#undef ZOLT_RADAR_MISSING_FAMILY

#define ZOLT_RADAR_MPT_FAMILY(family, Listener, method)                                                       \
    void ZOLT_Interface_RadarProcessFilter_Add_##family(Listener* listener, uint64_t user) {                 \
        MptFilter()->Add##method(listener, user);                                                            \
    }                                                                                                        \
    void ZOLT_Interface_RadarProcessFilter_Del_##family(Listener* listener) { MptFilter()->Del##method(listener); } \
    void ZOLT_Interface_RadarProcessFilter_DelAll_##family() { MptFilter()->DelAll##method(); }

ZOLT_RADAR_MPT_FAMILY(AlgorithmMPT_ObjectDetectListener, IRadarObjectDetectListener, ObjectDetectListener)
ZOLT_RADAR_MPT_FAMILY(AlgorithmMPT_DataProcessListener, IRadarDataProcessListener, DataProcessListener)
ZOLT_RADAR_MPT_FAMILY(AlgorithmMPT_PointCloudListener, IRadarPointCloudListener, PointCloudListener)

#undef ZOLT_RADAR_MPT_FAMILY

void ZOLT_Interface_RadarProcessFilter_MPT_SetDetectBound(const void* points, int count) {
    MptFilter()->SetDetectBound(points, count);
}

void ZOLT_Interface_RadarProcessFilter_MTT_SetDetectBound(const void*, int) {
    ProcessFilterMissing(RADAR_CONTROL_PROCESS_MTT);
}
