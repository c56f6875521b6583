#include "dataprocess/acquisition/RadarProcessListenerExports.h"

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/CRadarControl.h"
#include "dataprocess/acquisition/RadarControlRows_internal.h"
#include "dataprocess/filters/IRadarVitalSignFilter.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
void ProcessFilterMissing(int row) {
    DbgOutputA(DBG_LEVEL_WARNING, "Filter<%s> not available\r\n", RadarControl_ProcessFilterRow(row).className);
}

// The vital-sign process filter of the record's version at the time of the call; null (traced)
// while that class is not built.
IRadarVitalSignFilter* VitalSignProcess() {
    const int row =
        gRadarParameter.vitalSignInfo.version == 1 ? RADAR_CONTROL_PROCESS_VS0B : RADAR_CONTROL_PROCESS_VS0A;
    auto* filter = dynamic_cast<IRadarVitalSignFilter*>(RadarControl_Get()->GetProcessFilter(row));
    if (filter == nullptr) ProcessFilterMissing(row);
    return filter;
}
}  // namespace

void ZOLT_Interface_RadarProcessFilter_Add_AlgorithmVS_VitalSignListener(IRadarVitalSignListener* listener,
                                                                         uint64_t user) {
    if (IRadarVitalSignFilter* filter = VitalSignProcess()) filter->AddVitalSignListener(listener, user);
}

void ZOLT_Interface_RadarProcessFilter_Del_AlgorithmVS_VitalSignListener(IRadarVitalSignListener* listener) {
    if (IRadarVitalSignFilter* filter = VitalSignProcess()) filter->DelVitalSignListener(listener);
}

void ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmVS_VitalSignListener() {
    if (IRadarVitalSignFilter* filter = VitalSignProcess()) filter->DelAllVitalSignListener();
}

// Each family reaches its filter once that filter is built; until then the three calls only say so.
#define ZOLT_RADAR_MISSING_FAMILY(family, Listener, row)                                                    \
    void ZOLT_Interface_RadarProcessFilter_Add_##family(Listener*, uint64_t) { ProcessFilterMissing(row); } \
    void ZOLT_Interface_RadarProcessFilter_Del_##family(Listener*) { ProcessFilterMissing(row); }           \
    void ZOLT_Interface_RadarProcessFilter_DelAll_##family() { ProcessFilterMissing(row); }

ZOLT_RADAR_MISSING_FAMILY(MOD_ObjectDetectListener, IRadarObjectDetectListener, RADAR_CONTROL_PROCESS_MOD)
ZOLT_RADAR_MISSING_FAMILY(MOD_DataProcessListener, IRadarDataProcessListener, RADAR_CONTROL_PROCESS_MOD)
ZOLT_RADAR_MISSING_FAMILY(MOD_GestureRecognizeListener, IRadarGestureRecognizeListener, RADAR_CONTROL_PROCESS_MOD)
ZOLT_RADAR_MISSING_FAMILY(AlgorithmMPT_ObjectDetectListener, IRadarObjectDetectListener, RADAR_CONTROL_PROCESS_MPT)
ZOLT_RADAR_MISSING_FAMILY(AlgorithmMPT_DataProcessListener, IRadarDataProcessListener, RADAR_CONTROL_PROCESS_MPT)
ZOLT_RADAR_MISSING_FAMILY(AlgorithmMPT_PointCloudListener, IRadarPointCloudListener, RADAR_CONTROL_PROCESS_MPT)
ZOLT_RADAR_MISSING_FAMILY(AlgorithmMTT_ObjectDetectListener, IRadarObjectDetectListener, RADAR_CONTROL_PROCESS_MTT)

#undef ZOLT_RADAR_MISSING_FAMILY

void ZOLT_Interface_RadarProcessFilter_MOD_SetDetectBound(const void*, int) {
    ProcessFilterMissing(RADAR_CONTROL_PROCESS_MOD);
}

void ZOLT_Interface_RadarProcessFilter_MPT_SetDetectBound(const void*, int) {
    ProcessFilterMissing(RADAR_CONTROL_PROCESS_MPT);
}

void ZOLT_Interface_RadarProcessFilter_MTT_SetDetectBound(const void*, int) {
    ProcessFilterMissing(RADAR_CONTROL_PROCESS_MTT);
}
