/*
 * Forwards exported listener calls and the detect bound to the MOD process filter of the one
 * control object. Each function looks the filter up again through ModFilter and passes its
 * arguments on unchanged, so no state is kept here and null pointers or odd counts are left to the
 * filter to judge.
 */
#include "dataprocess/control/RadarModFilterExports.h"

#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/processing/CRadarProcessFilter_MOD.h"

namespace {
// The row index and the class in the cast belong together: static_cast checks nothing at run time,
// so if the MOD row ever built another class, each call below would work on the wrong type. The
// result is dereferenced without a null test, so the row must always yield a filter.
CRadarProcessFilter_MOD* ModFilter() {
    return static_cast<CRadarProcessFilter_MOD*>(RadarControl_Get()->GetProcessFilter(RADAR_CONTROL_PROCESS_MOD));
}
}  // namespace

void ZOLT_Interface_RadarProcessFilter_Add_MOD_ObjectDetectListener(IRadarObjectDetectListener* listener,
                                                                    uint64_t user) {
    ModFilter()->AddObjectDetectListener(listener, user);
}

void ZOLT_Interface_RadarProcessFilter_Del_MOD_ObjectDetectListener(IRadarObjectDetectListener* listener) {
    ModFilter()->DelObjectDetectListener(listener);
}

void ZOLT_Interface_RadarProcessFilter_DelAll_MOD_ObjectDetectListener() { ModFilter()->DelAllObjectDetectListener(); }

void ZOLT_Interface_RadarProcessFilter_Add_MOD_DataProcessListener(IRadarDataProcessListener* listener,
                                                                   uint64_t user) {
    ModFilter()->AddDataProcessListener(listener, user);
}

void ZOLT_Interface_RadarProcessFilter_Del_MOD_DataProcessListener(IRadarDataProcessListener* listener) {
    ModFilter()->DelDataProcessListener(listener);
}

void ZOLT_Interface_RadarProcessFilter_DelAll_MOD_DataProcessListener() { ModFilter()->DelAllDataProcessListener(); }

void ZOLT_Interface_RadarProcessFilter_Add_MOD_GestureRecognizeListener(IRadarGestureRecognizeListener* listener,
                                                                        uint64_t user) {
    ModFilter()->AddGestureRecognizeListener(listener, user);
}

void ZOLT_Interface_RadarProcessFilter_Del_MOD_GestureRecognizeListener(IRadarGestureRecognizeListener* listener) {
    ModFilter()->DelGestureRecognizeListener(listener);
}

void ZOLT_Interface_RadarProcessFilter_DelAll_MOD_GestureRecognizeListener() {
    ModFilter()->DelAllGestureRecognizeListener();
}

void ZOLT_Interface_RadarProcessFilter_MOD_SetDetectBound(const void* points, int count) {
    // The points travel as an untyped pointer, so their layout is a contract between the caller
    // and the filter; the compiler cannot catch a mismatch.
    ModFilter()->SetDetectBound(points, count);
}
