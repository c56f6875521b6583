/*
 * Routes exported listener calls to the result decoders and process filters. For the vital-sign
 * family, each call reads the version in gRadarParameter, picks a row from it, asks the radar
 * control for that row's filter and forwards to it. The other families and the detect-bound
 * setters only trace a warning with the row's class name. Because the version is read anew on
 * every call, an Add and its Del reach the same filter only if the version selects the same row
 * both times.
 */
#include "dataprocess/acquisition/RadarResultListenerExports.h"

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/CRadarControl.h"
#include "dataprocess/acquisition/RadarControlRows_internal.h"
#include "dataprocess/filters/IRadarVitalSignFilter.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
void ReportMissing(const char* className) {
    DbgOutputA(DBG_LEVEL_WARNING, "Filter<%s> not available\r\n", className);
}

// Decoder rows and process rows index separate tables, so a row constant must go to the helper of
// its own kind or the warning names the wrong class.
void DataFilterMissing(int row) { ReportMissing(RadarControl_DataFilterRow(row).className); }
void ProcessFilterMissing(int row) { ReportMissing(RadarControl_ProcessFilterRow(row).className); }

// The vital-sign decoder and process filter the record's [VITALSIGN] version names now.
int VitalSignDecoderRow() {
    // Any version other than 1 or 2, such as 0 or 3, falls back to VS0A.
    switch (gRadarParameter.vitalSignInfo.version) {
        case 1: return RADAR_CONTROL_RESULT_VS0B;
        case 2: return RADAR_CONTROL_RESULT_VS10;
        default: return RADAR_CONTROL_RESULT_VS0A;
    }
}
int VitalSignProcessRow() {
    // There are two process rows against three decoder rows: version 2 selects VS10 as decoder but
    // VS0A as process filter.
    return gRadarParameter.vitalSignInfo.version == 1 ? RADAR_CONTROL_PROCESS_VS0B : RADAR_CONTROL_PROCESS_VS0A;
}

// The vital-sign filter of the record's version at the time of the call; null (traced) while that
// class is not built.
IRadarVitalSignFilter* VitalSignDecoder() {
    // The version is read once and the row kept, so the lookup and the warning refer to the same
    // class even if the version changes in between.
    const int row = VitalSignDecoderRow();
    // A null filter stays null through dynamic_cast, and one that does not implement
    // IRadarVitalSignFilter becomes null, so both cases end in the warning.
    auto* filter = dynamic_cast<IRadarVitalSignFilter*>(RadarControl_Get()->GetDataFilter(row));
    if (filter == nullptr) DataFilterMissing(row);
    return filter;
}
IRadarVitalSignFilter* VitalSignProcess() {
    const int row = VitalSignProcessRow();
    // The process filter is looked up separately from the decoder, so a listener added through one
    // family is not thereby added to the other.
    auto* filter = dynamic_cast<IRadarVitalSignFilter*>(RadarControl_Get()->GetProcessFilter(row));
    if (filter == nullptr) ProcessFilterMissing(row);
    return filter;
}
}  // namespace

// The reach argument names the lookup function, which runs afresh in each generated call. When it
// returns null it has already written the warning, so the bodies just skip the forwarding.
#define ZOLT_RADAR_VITAL_SIGN_FAMILY(prefix, family, reach)                                       \
    void ZOLT_Interface_##prefix##_Add_##family(IRadarVitalSignListener* listener, uint64_t user) { \
        if (IRadarVitalSignFilter* filter = reach()) filter->AddVitalSignListener(listener, user);  \
    }                                                                                              \
    void ZOLT_Interface_##prefix##_Del_##family(IRadarVitalSignListener* listener) {               \
        if (IRadarVitalSignFilter* filter = reach()) filter->DelVitalSignListener(listener);        \
    }                                                                                              \
    void ZOLT_Interface_##prefix##_DelAll_##family() {                                             \
        if (IRadarVitalSignFilter* filter = reach()) filter->DelAllVitalSignListener();             \
    }

// This line yields, for example, ZOLT_Interface_RadarDataFilter_Add_ResultVS_VitalSignListener,
// which registers on whatever VitalSignDecoder returns. The pasted names must match the header's
// declarations, which carry the export specifier.
ZOLT_RADAR_VITAL_SIGN_FAMILY(RadarDataFilter, ResultVS_VitalSignListener, VitalSignDecoder)
ZOLT_RADAR_VITAL_SIGN_FAMILY(RadarProcessFilter, AlgorithmVS_VitalSignListener, VitalSignProcess)

#undef ZOLT_RADAR_VITAL_SIGN_FAMILY

// Each family reaches its filter once that filter is built; until then the three calls only say so.
#define ZOLT_RADAR_MISSING_FAMILY(prefix, family, Listener, missing)                          \
    void ZOLT_Interface_##prefix##_Add_##family(Listener*, uint64_t) { missing; }            \
    void ZOLT_Interface_##prefix##_Del_##family(Listener*) { missing; }                      \
    void ZOLT_Interface_##prefix##_DelAll_##family() { missing; }

ZOLT_RADAR_MISSING_FAMILY(RadarDataFilter, ResultMTT_ObjectDetectListener, IRadarObjectDetectListener,
                          DataFilterMissing(RADAR_CONTROL_RESULT_MTT))
ZOLT_RADAR_MISSING_FAMILY(RadarDataFilter, ResultABD_ABDResultListener, IRadarABDResultListener,
                          DataFilterMissing(RADAR_CONTROL_RESULT_ABD))
ZOLT_RADAR_MISSING_FAMILY(RadarDataFilter, ResultGR_GestureRecognizeListener, IRadarGestureRecognizeListener,
                          DataFilterMissing(RADAR_CONTROL_RESULT_GR))
ZOLT_RADAR_MISSING_FAMILY(RadarProcessFilter, MOD_ObjectDetectListener, IRadarObjectDetectListener,
                          ProcessFilterMissing(RADAR_CONTROL_PROCESS_MOD))
ZOLT_RADAR_MISSING_FAMILY(RadarProcessFilter, MOD_DataProcessListener, IRadarDataProcessListener,
                          ProcessFilterMissing(RADAR_CONTROL_PROCESS_MOD))
ZOLT_RADAR_MISSING_FAMILY(RadarProcessFilter, MOD_GestureRecognizeListener, IRadarGestureRecognizeListener,
                          ProcessFilterMissing(RADAR_CONTROL_PROCESS_MOD))
ZOLT_RADAR_MISSING_FAMILY(RadarProcessFilter, AlgorithmMPT_ObjectDetectListener, IRadarObjectDetectListener,
                          ProcessFilterMissing(RADAR_CONTROL_PROCESS_MPT))
ZOLT_RADAR_MISSING_FAMILY(RadarProcessFilter, AlgorithmMPT_DataProcessListener, IRadarDataProcessListener,
                          ProcessFilterMissing(RADAR_CONTROL_PROCESS_MPT))
ZOLT_RADAR_MISSING_FAMILY(RadarProcessFilter, AlgorithmMPT_PointCloudListener, IRadarPointCloudListener,
                          ProcessFilterMissing(RADAR_CONTROL_PROCESS_MPT))
ZOLT_RADAR_MISSING_FAMILY(RadarProcessFilter, AlgorithmMTT_ObjectDetectListener, IRadarObjectDetectListener,
                          ProcessFilterMissing(RADAR_CONTROL_PROCESS_MTT))

#undef ZOLT_RADAR_MISSING_FAMILY

void ZOLT_Interface_RadarProcessFilter_MOD_SetDetectBound(const void*, int) {
    // The points are neither read nor kept, so a null pointer or a count of 0 makes no difference
    // here.
    ProcessFilterMissing(RADAR_CONTROL_PROCESS_MOD);
}

void ZOLT_Interface_RadarProcessFilter_MPT_SetDetectBound(const void*, int) {
    ProcessFilterMissing(RADAR_CONTROL_PROCESS_MPT);
}

// As with MOD and MPT, the bound is not saved for later; the row only selects the class name in
// the warning.
void ZOLT_Interface_RadarProcessFilter_MTT_SetDetectBound(const void*, int) {
    ProcessFilterMissing(RADAR_CONTROL_PROCESS_MTT);
}
