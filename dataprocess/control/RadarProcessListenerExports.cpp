/*
 * Forwards exported listener registration and detect bounds to the MPT and MTT process filters of
 * the control object. The three MPT listener families are stamped out by one macro, while the
 * single MTT family is written by hand. Each call fetches its filter afresh through MptFilter or
 * MttFilter and keeps nothing here.
 */
#include "dataprocess/control/RadarProcessListenerExports.h"

#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmMPT.h"
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmMTT.h"

namespace {
// The cast is unchecked, so the MPT row has to build exactly this class; the same pairing of row
// and class holds for MttFilter.
CRadarProcessFilter_AlgorithmMPT* MptFilter() {
    return static_cast<CRadarProcessFilter_AlgorithmMPT*>(
        RadarControl_Get()->GetProcessFilter(RADAR_CONTROL_PROCESS_MPT));
}

CRadarProcessFilter_AlgorithmMTT* MttFilter() {
    return static_cast<CRadarProcessFilter_AlgorithmMTT*>(
        RadarControl_Get()->GetProcessFilter(RADAR_CONTROL_PROCESS_MTT));
}
}  // namespace

// family is pasted into the exported names and method into the filter's method names. For example,
// AlgorithmMPT_PointCloudListener with PointCloudListener gives
// ZOLT_Interface_RadarProcessFilter_Add_AlgorithmMPT_PointCloudListener, which calls
// AddPointCloudListener. The family names must match those in the header, because the definitions
// carry no export mark themselves and take it from the declarations there.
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

void ZOLT_Interface_RadarProcessFilter_Add_AlgorithmMTT_ObjectDetectListener(IRadarObjectDetectListener* listener,
                                                                             uint64_t user) {
    MttFilter()->AddObjectDetectListener(listener, user);
}

void ZOLT_Interface_RadarProcessFilter_Del_AlgorithmMTT_ObjectDetectListener(IRadarObjectDetectListener* listener) {
    MttFilter()->DelObjectDetectListener(listener);
}

void ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmMTT_ObjectDetectListener() {
    MttFilter()->DelAllObjectDetectListener();
}

void ZOLT_Interface_RadarProcessFilter_MTT_SetDetectBound(const void* points, int count) {
    MttFilter()->SetDetectBound(points, count);
}
