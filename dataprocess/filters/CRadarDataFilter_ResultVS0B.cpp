/*
 * Decodes the same record layout as the 0.A decoder but scales the phase by a fixed divisor
 * instead of a running maximum. Each record passes from ProcessData through mRecords to
 * DecodeResultRecord, which shifts the phase and range histories, refilters the waves and informs
 * the listeners. Phase and waves go out with each record, rates only when a full second of records
 * has been counted. The accumulated phase is shared by all instances in the process, while the
 * histories belong to the instance.
 */
#include "dataprocess/filters/CRadarDataFilter_ResultVS0B.h"

#include <cstring>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/ResultVitalSignState_internal.h"

namespace {
const unsigned char kSync[2] = {0xAA, 0x55};
constexpr double kPi = 3.141592653589793;
constexpr int kFullProgressSeconds = 15;

// One value for the whole process, touched only on the source's writer thread (one vital-sign
// decoder runs at a time): never reset.
double gAccumulatedPhase = 0.0;
}  // namespace

// The trailing parentheses zero the three arrays, so the first filter passes work on zeros rather
// than on indeterminate values.
CRadarDataFilter_ResultVS0B::CRadarDataFilter_ResultVS0B()
    : mRangeResolution(0.0),
      mDisplacementScale(0.0),
      mSampleCount(0),
      mSeconds(0),
      mPhaseHistory(new double[RADAR_VS_WAVE_LENGTH]()),
      mBreathWave(new double[RADAR_VS_WAVE_LENGTH]()),
      mHeartWave(new double[RADAR_VS_WAVE_LENGTH]()) {
    SetName("RadarDataFilter_ResultVS0B");
    ResetCounts();
}

CRadarDataFilter_ResultVS0B::~CRadarDataFilter_ResultVS0B() {
    // Stop first, free afterwards: DecodeResultRecord writes into the three arrays released below.
    if (GetState() != 0) {
        PrepareStop();
        FinishStop();
    }
    delete[] mPhaseHistory;
    delete[] mBreathWave;
    delete[] mHeartWave;
}

double CRadarDataFilter_ResultVS0B::GetAccumulatedPhase() { return gAccumulatedPhase; }

void ResultVitalSignState_ResetAccumulatedPhase() { gAccumulatedPhase = 0.0; }

int CRadarDataFilter_ResultVS0B::HasUnprocessedData() { return mRecords.IsBusy(); }

// Clears only what the gate and the progress depend on. The phase history and the waves are left
// out on purpose of continuity, so the filters do not have to fill up again after a start or
// reset.
void CRadarDataFilter_ResultVS0B::ResetCounts() {
    std::memset(mRangeHistory, 0, sizeof(mRangeHistory));
    mSampleCount = 0;
    mSeconds = 0;
}

void CRadarDataFilter_ResultVS0B::OnStart() {
    mRecords.Restart();
    // The scales are read again at each start, so a changed radar parameter takes effect only with
    // the next start.
    const tagRADAR_VS_SCALES scales = RadarVitalSign_ReadScales(&gRadarParameter, GetName());
    mRangeResolution = scales.rangeResolution;
    mDisplacementScale = scales.displacementScale;
    ResetCounts();
}

void CRadarDataFilter_ResultVS0B::OnResetData() {
    mReplaySpeedCtrl.ResetReplaySpeedCtrl();
    mRecords.RequestReset();
}

void CRadarDataFilter_ResultVS0B::ResetResultRecordState() { ResetCounts(); }

void CRadarDataFilter_ResultVS0B::ProcessData(tagDATAFOLLOWBUFFER* item) { mRecords.ProcessBlock(this, this, item); }

void CRadarDataFilter_ResultVS0B::AddVitalSignListener(IRadarVitalSignListener* listener, uint64_t user) {
    mListeners.AddListener(listener, user);
}

void CRadarDataFilter_ResultVS0B::DelVitalSignListener(IRadarVitalSignListener* listener) {
    mListeners.DelListener(listener);
}

void CRadarDataFilter_ResultVS0B::DelAllVitalSignListener() { mListeners.DelAllListener(); }

int CRadarDataFilter_ResultVS0B::MeasureResultRecord(const unsigned char* data, uint32_t available) {
    return RadarResultRecord_MeasureFixed(data, available, RADAR_VS_RECORD_BYTES, kSync, 2, nullptr, 0);
}

void CRadarDataFilter_ResultVS0B::DecodeResultRecord(const unsigned char* record, uint32_t) {
    const tagRADAR_VS_RESULT_RECORD r = RadarVitalSign_ReadRecord(record);
    const double distance = r.distanceCm / 100.0;
    const double v = r.phase / 1000.0;

    DbgOutputA(2, "human distance = %dcm, phase diff=%.3f, breath=%d, heart=%d\r\n", r.distanceCm, r.phase / 20000.0,
               r.breath, r.heart);
    ++mSampleCount;
    const int perSecond = RadarVitalSign_RecordsPerSecond(gRadarParameter.chipConfigInfo.frameTimeUS);
    std::memmove(mPhaseHistory, mPhaseHistory + 1, sizeof(double) * (RADAR_VS_WAVE_LENGTH - 1));
    // The divisor is fixed, so a value means the same throughout the history: a raw phase of
    // 200000 is stored as 1.0.
    mPhaseHistory[RADAR_VS_WAVE_LENGTH - 1] = v / 200;
    // The range is shifted in with each record, before the gate is computed, so the gate already
    // includes the present reading.
    std::memmove(mRangeHistory, mRangeHistory + 1, sizeof(double) * (kRangeHistoryLength - 1));
    mRangeHistory[kRangeHistoryLength - 1] = RadarVitalSign_RangeBins(distance, mRangeResolution);
    RadarVitalSign_FilterWaves(RADAR_VS_FILTERS_0B, mPhaseHistory, mBreathWave, mHeartWave);

    if (mListeners.GetCount() > 0) {
        gAccumulatedPhase = RadarVitalSign_FoldPhase(gAccumulatedPhase + v / 200);
        double gateSum = 0.0;
        for (double bins : mRangeHistory) gateSum += bins;
        // Slots not yet filled count as 0: ten records at 20 bins after a reset give a gate of
        // 2.0, and the full value is reached only after 100 records.
        const double gate = gateSum / kRangeHistoryLength;
        // The folded phase is turned into degrees and then scaled to a displacement; an
        // accumulated pi/2 gives 90 * scale * -1.5, that is -135 times the scale.
        const double shown = gAccumulatedPhase * 180 / kPi * mDisplacementScale * -1.5;
        mListeners.Dispatch<IRadarVitalSignListener>([&](IRadarVitalSignListener* listener, uint64_t user) {
            listener->OnRadarVitalSignResultPhase(gate, distance, shown, user);
        });
        mListeners.Dispatch<IRadarVitalSignListener>([&](IRadarVitalSignListener* listener, uint64_t user) {
            listener->OnRadarVitalSignResultUpdateWave(RADAR_VS_WAVE_LENGTH, mBreathWave, mHeartWave, user);
        });
    }

    // The records in between end here, after their phase and waves have gone out.
    if (mSampleCount % perSecond != 0) return;
    // Seconds are counted before the listener check, so a listener added late sees the progress
    // already reached and not a fresh 0.
    ++mSeconds;
    if (mListeners.GetCount() == 0) return;
    // Three seconds give 20, and from the fifteenth second on the value stays at 100.
    const int progress = mSeconds < kFullProgressSeconds ? mSeconds * 100 / kFullProgressSeconds : 100;
    mListeners.Dispatch<IRadarVitalSignListener>([&](IRadarVitalSignListener* listener, uint64_t user) {
        listener->OnRadarVitalSignResultRate(distance, r.breath, r.heart, 0, progress, user);
    });
}
