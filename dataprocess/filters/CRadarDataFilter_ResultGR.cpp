/*
 * Decodes 12-byte gesture records, translates the sensor's code and reports it together with the
 * combiner's result. ProcessData passes blocks to mRecords, which uses this object as parser:
 * MeasureResultRecord checks head and tail, DecodeResultRecord maps, combines and dispatches. The
 * combiner lives across records, so it is cleared on a start and in ResetResultRecordState.
 */
#include "dataprocess/filters/CRadarDataFilter_ResultGR.h"

#include <cstring>

#include "dataprocess/filters/RadarRecordFields.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
const unsigned char kHead[2] = {0xAA, 0xFF};
const unsigned char kTail[2] = {0x88, 0xCC};
// Below this the horizontal axis counts as mirrored.
constexpr double kMirroredScale = -1e-16;
}  // namespace

CRadarDataFilter_ResultGR::CRadarDataFilter_ResultGR() { SetName("mRadarDataFilter_ResultGR"); }

CRadarDataFilter_ResultGR::~CRadarDataFilter_ResultGR() {
    // Stop before the members that decoding uses are destroyed.
    if (GetState() != 0) {
        PrepareStop();
        FinishStop();
    }
}

int CRadarDataFilter_ResultGR::HasUnprocessedData() { return mRecords.IsBusy(); }

void CRadarDataFilter_ResultGR::OnStart() {
    mRecords.Restart();
    mCombiner.Clear();
}

void CRadarDataFilter_ResultGR::OnResetData() {
    mReplaySpeedCtrl.ResetReplaySpeedCtrl();
    // The combiner is not touched here; clearing it is left to ResetResultRecordState.
    mRecords.RequestReset();
}

void CRadarDataFilter_ResultGR::ResetResultRecordState() { mCombiner.Clear(); }

void CRadarDataFilter_ResultGR::ProcessData(tagDATAFOLLOWBUFFER* item) { mRecords.ProcessBlock(this, this, item); }

void CRadarDataFilter_ResultGR::Add_GestureRecognizeListener(IRadarGestureRecognizeListener* listener,
                                                             uint64_t user) {
    mListeners.AddListener(listener, user);
}

void CRadarDataFilter_ResultGR::Del_GestureRecognizeListener(IRadarGestureRecognizeListener* listener) {
    mListeners.DelListener(listener);
}

void CRadarDataFilter_ResultGR::DelAll_GestureRecognizeListener() { mListeners.DelAllListener(); }

int CRadarDataFilter_ResultGR::MapSensorCode(int sensorCode, double horzAngleScale) {
    // A scale of zero or a tiny negative one such as -1e-17 still counts as not mirrored. Code 3
    // gives 2 at scale 1.0 and 1 at scale -1.0; unknown codes give 0.
    const bool mirrored = horzAngleScale < kMirroredScale;
    switch (sensorCode) {
        case 1: return 3;
        case 2: return 4;
        case 3: return mirrored ? 1 : 2;
        case 4: return mirrored ? 2 : 1;
        default: return 0;
    }
}

int CRadarDataFilter_ResultGR::MeasureResultRecord(const unsigned char* data, uint32_t available) {
    return RadarResultRecord_MeasureFixed(data, available, kRecordBytes, kHead, 2, kTail, 2);
}

void CRadarDataFilter_ResultGR::DecodeResultRecord(const unsigned char* record, uint32_t) {
    const int gesture =
        MapSensorCode(RadarRecord_ReadLE16(record + 2), gRadarParameter.calibrationInfo.horzAngleScale);
    const uint32_t bits = RadarRecord_ReadLE32(record + 4);
    // The four bytes are a float's bit pattern; memcpy reinterprets them without breaking the
    // aliasing rules.
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    // Combine once per record, outside the dispatch, so the number of listeners cannot affect the
    // combiner and they all get the same result. A gesture of 0 is combined and reported too.
    const int combined = mCombiner.CombineGesture(gesture);
    mListeners.Dispatch<IRadarGestureRecognizeListener>([&](IRadarGestureRecognizeListener* listener, uint64_t user) {
        listener->OnRadarGestureRecognizeResult(gesture, combined, 0.0, -1.0, 0.0, static_cast<double>(value), user);
    });
}
