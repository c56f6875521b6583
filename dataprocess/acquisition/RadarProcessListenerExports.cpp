/*
 * Implements exported calls that register listeners and set detect bounds on the process filters.
 * The MTT calls fetch their filter from the radar control each time and forward to it, keeping no
 * pointer here. The MPT calls only trace a warning that names the filter class.
 */
#include "dataprocess/acquisition/RadarProcessListenerExports.h"

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/CRadarControl.h"
#include "dataprocess/acquisition/RadarControlRows_internal.h"
#include "dataprocess/algorithms/CRadarProcessFilter_AlgorithmMTT.h"

namespace {
void ProcessFilterMissing(int row) {
    DbgOutputA(DBG_LEVEL_WARNING, "Filter<%s> not available\r\n", RadarControl_ProcessFilterRow(row).className);
}

// The static_cast checks neither type nor null, so the MTT row must already hold a filter of this
// class when one of the calls below runs.
CRadarProcessFilter_AlgorithmMTT* MttFilter() {
    return static_cast<CRadarProcessFilter_AlgorithmMTT*>(
        RadarControl_Get()->GetProcessFilter(RADAR_CONTROL_PROCESS_MTT));
}
}  // namespace

// Each family reaches its filter once that filter is built; until then the three calls only say so.
#define ZOLT_RADAR_MISSING_FAMILY(family, Listener, row)                                                    \
    void ZOLT_Interface_RadarProcessFilter_Add_##family(Listener*, uint64_t) { ProcessFilterMissing(row); } \
    void ZOLT_Interface_RadarProcessFilter_Del_##family(Listener*) { ProcessFilterMissing(row); }           \
    void ZOLT_Interface_RadarProcessFilter_DelAll_##family() { ProcessFilterMissing(row); }

// Each line defines an Add, a Del and a DelAll function. The listener is not stored, so an Add
// here leads to no callbacks.
ZOLT_RADAR_MISSING_FAMILY(AlgorithmMPT_ObjectDetectListener, IRadarObjectDetectListener, RADAR_CONTROL_PROCESS_MPT)
ZOLT_RADAR_MISSING_FAMILY(AlgorithmMPT_DataProcessListener, IRadarDataProcessListener, RADAR_CONTROL_PROCESS_MPT)
ZOLT_RADAR_MISSING_FAMILY(AlgorithmMPT_PointCloudListener, IRadarPointCloudListener, RADAR_CONTROL_PROCESS_MPT)

#undef ZOLT_RADAR_MISSING_FAMILY

void ZOLT_Interface_RadarProcessFilter_MPT_SetDetectBound(const void*, int) {
    ProcessFilterMissing(RADAR_CONTROL_PROCESS_MPT);
}

void ZOLT_Interface_RadarProcessFilter_Add_AlgorithmMTT_ObjectDetectListener(IRadarObjectDetectListener* listener,
                                                                             uint64_t user) {
    MttFilter()->AddObjectDetectListener(listener, user);
}

// The listener pointer alone identifies what to remove; the user value given to Add plays no part.
void ZOLT_Interface_RadarProcessFilter_Del_AlgorithmMTT_ObjectDetectListener(IRadarObjectDetectListener* listener) {
    MttFilter()->DelObjectDetectListener(listener);
}

void ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmMTT_ObjectDetectListener() {
    MttFilter()->DelAllObjectDetectListener();
}

// Neither points nor count is tested at this level; both reach the filter as the host gave them.
void ZOLT_Interface_RadarProcessFilter_MTT_SetDetectBound(const void* points, int count) {
    MttFilter()->SetDetectBound(points, count);
}
