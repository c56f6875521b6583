/*
 * Forwards exported listener registration to the result decoders held in the control object's data
 * filter rows. The MTT, ABD and GR calls each go to a fixed row, while the vital-sign calls pick
 * one of three rows from the record's version each time they run. Nothing is cached here, so the
 * vital-sign target depends on gRadarParameter at the moment of the call.
 */
#include "dataprocess/control/RadarResultListenerExports.h"

#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/filters/CRadarDataFilter_ResultABD.h"
#include "dataprocess/filters/CRadarDataFilter_ResultGR.h"
#include "dataprocess/filters/CRadarDataFilter_ResultMTT.h"
#include "dataprocess/filters/IRadarVitalSignFilter.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
// The rows' makers build exactly these classes, so the casts hold.
CRadarDataFilter_ResultMTT* ResultMTT() {
    // Here and in the two helpers below, the row constant and the class must change together,
    // since a mismatch would compile without complaint.
    return static_cast<CRadarDataFilter_ResultMTT*>(RadarControl_Get()->GetDataFilter(RADAR_CONTROL_RESULT_MTT));
}

CRadarDataFilter_ResultABD* ResultABD() {
    return static_cast<CRadarDataFilter_ResultABD*>(RadarControl_Get()->GetDataFilter(RADAR_CONTROL_RESULT_ABD));
}

CRadarDataFilter_ResultGR* ResultGR() {
    return static_cast<CRadarDataFilter_ResultGR*>(RadarControl_Get()->GetDataFilter(RADAR_CONTROL_RESULT_GR));
}

// Maps the record's version to a decoder row and returns it through the interface the three
// decoders share, so callers need not know the class. Version 2 gives the VS10 row, while 0, 7 or
// a negative value keeps the VS0A row set at the top. A further decoder needs its own case here,
// or its version falls back to VS0A.
IRadarVitalSignFilter* CurrentVitalSignDecoder() {
    int row = RADAR_CONTROL_RESULT_VS0A;
    switch (gRadarParameter.vitalSignInfo.version) {
        case 1: row = RADAR_CONTROL_RESULT_VS0B; break;
        case 2: row = RADAR_CONTROL_RESULT_VS10; break;
        default: break;
    }
    return static_cast<IRadarVitalSignFilter*>(RadarControl_Get()->GetDataFilter(row));
}
}  // namespace

void ZOLT_Interface_RadarDataFilter_Add_ResultMTT_ObjectDetectListener(IRadarObjectDetectListener* listener,
                                                                        uint64_t user) {
    ResultMTT()->Add_ObjectDetectListener(listener, user);
}

void ZOLT_Interface_RadarDataFilter_Del_ResultMTT_ObjectDetectListener(IRadarObjectDetectListener* listener) {
    ResultMTT()->Del_ObjectDetectListener(listener);
}

void ZOLT_Interface_RadarDataFilter_DelAll_ResultMTT_ObjectDetectListener() {
    ResultMTT()->DelAll_ObjectDetectListener();
}

void ZOLT_Interface_RadarDataFilter_Add_ResultVS_VitalSignListener(IRadarVitalSignListener* listener, uint64_t user) {
    CurrentVitalSignDecoder()->AddVitalSignListener(listener, user);
}

// The decoder is chosen again here, not remembered from the Add call. To reach the listener, the
// version must select the same decoder as when it was added: one added under version 1 is removed
// while the version is 1.
void ZOLT_Interface_RadarDataFilter_Del_ResultVS_VitalSignListener(IRadarVitalSignListener* listener) {
    CurrentVitalSignDecoder()->DelVitalSignListener(listener);
}

// Clears only the decoder the version selects now; listeners on the other two vital-sign decoders
// remain.
void ZOLT_Interface_RadarDataFilter_DelAll_ResultVS_VitalSignListener() {
    CurrentVitalSignDecoder()->DelAllVitalSignListener();
}

void ZOLT_Interface_RadarDataFilter_Add_ResultABD_ABDResultListener(IRadarABDResultListener* listener,
                                                                     uint64_t user) {
    ResultABD()->Add_ABDResultListener(listener, user);
}

void ZOLT_Interface_RadarDataFilter_Del_ResultABD_ABDResultListener(IRadarABDResultListener* listener) {
    ResultABD()->Del_ABDResultListener(listener);
}

void ZOLT_Interface_RadarDataFilter_DelAll_ResultABD_ABDResultListener() { ResultABD()->DelAll_ABDResultListener(); }

void ZOLT_Interface_RadarDataFilter_Add_ResultGR_GestureRecognizeListener(IRadarGestureRecognizeListener* listener,
                                                                           uint64_t user) {
    ResultGR()->Add_GestureRecognizeListener(listener, user);
}

void ZOLT_Interface_RadarDataFilter_Del_ResultGR_GestureRecognizeListener(IRadarGestureRecognizeListener* listener) {
    ResultGR()->Del_GestureRecognizeListener(listener);
}

void ZOLT_Interface_RadarDataFilter_DelAll_ResultGR_GestureRecognizeListener() {
    ResultGR()->DelAll_GestureRecognizeListener();
}
