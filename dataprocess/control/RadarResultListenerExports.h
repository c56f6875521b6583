#pragma once
// Exported listener registration on the result decoders, the filters that follow the source
// when the board runs its own algorithm. A listener registered while its decoder is not in the
// running tree is kept for the next time the decoder takes part.
// A registered listener is kept, and called while the tree runs, until it is removed: it must
// outlive its registration, and one built after the first Start is removed (or the control
// stopped) before main returns (RadarListeners.h says why).
#include <cstdint>

#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/zolt_dataprocess_export.h"

ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDataFilter_Add_ResultMTT_ObjectDetectListener(
    IRadarObjectDetectListener* listener, uint64_t user);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDataFilter_Del_ResultMTT_ObjectDetectListener(
    IRadarObjectDetectListener* listener);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDataFilter_DelAll_ResultMTT_ObjectDetectListener();

// On the vital-sign decoder the [VITALSIGN] version names at the time of the call (1 VS0B,
// 2 VS10, otherwise VS0A); the listener stays with that decoder after the version changes.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDataFilter_Add_ResultVS_VitalSignListener(
    IRadarVitalSignListener* listener, uint64_t user);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDataFilter_Del_ResultVS_VitalSignListener(
    IRadarVitalSignListener* listener);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDataFilter_DelAll_ResultVS_VitalSignListener();

ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDataFilter_Add_ResultABD_ABDResultListener(
    IRadarABDResultListener* listener, uint64_t user);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDataFilter_Del_ResultABD_ABDResultListener(
    IRadarABDResultListener* listener);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDataFilter_DelAll_ResultABD_ABDResultListener();

ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDataFilter_Add_ResultGR_GestureRecognizeListener(
    IRadarGestureRecognizeListener* listener, uint64_t user);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDataFilter_Del_ResultGR_GestureRecognizeListener(
    IRadarGestureRecognizeListener* listener);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDataFilter_DelAll_ResultGR_GestureRecognizeListener();
