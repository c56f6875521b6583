/*
 * Turns fixed-size vital-sign records into a scaled phase wave, two filtered waves and a smoothed
 * range for the registered listeners. ProcessData gives each block to mRecords together with this
 * object as parser; MeasureResultRecord sizes a record and DecodeResultRecord does the signal
 * work. The waves and the range history advance with or without listeners, while the accumulated
 * phase moves on only when there is at least one. OnStart has to run before decoding, since it
 * reads the two scales that range and displacement are computed with.
 */
#include "dataprocess/filters/CRadarDataFilter_ResultVS0A.h"

#include <cmath>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/ResultVitalSignState_internal.h"

namespace {
const unsigned char kSync[2] = {0xAA, 0x55};
constexpr double kPi = 3.141592653589793;
constexpr int kFullProgressRecords = 600;
constexpr double kRangeChangeBins = 4.0;
// A reading at or below this many bins does not count as a target, so somebody appearing or
// leaving does not trigger the range-change reset.
constexpr double kPresentBins = 0.5;

// One value for the whole process, touched only on the source's writer thread (one vital-sign
// decoder runs at a time): the largest phase magnitude seen, never reset.
double gPhaseMaximum = 0.0;
}  // namespace

CRadarDataFilter_ResultVS0A::CRadarDataFilter_ResultVS0A()
    : mSampleCount(0), mAccumulatedPhase(0.0), mRangeResolution(0.0), mDisplacementScale(0.0) {
    SetName("RadarDataFilter_ResultVS0A");
    ResetWaves();
}

CRadarDataFilter_ResultVS0A::~CRadarDataFilter_ResultVS0A() {
    // The stop has to happen in this destructor: once the base destructor runs, the overrides and
    // members of this class are gone.
    if (GetState() != 0) {
        PrepareStop();
        FinishStop();
    }
}

double CRadarDataFilter_ResultVS0A::GetPhaseMaximum() { return gPhaseMaximum; }

// OnStart leaves the maximum alone, so without this call the scaling learned in one run carries
// over into the next.
void ResultVitalSignState_ResetPhaseMaximum() { gPhaseMaximum = 0.0; }

int CRadarDataFilter_ResultVS0A::HasUnprocessedData() { return mRecords.IsBusy(); }

void CRadarDataFilter_ResultVS0A::ResetWaves() {
    std::memset(mPhaseWave, 0, sizeof(mPhaseWave));
    std::memset(mRangeHistory, 0, sizeof(mRangeHistory));
}

void CRadarDataFilter_ResultVS0A::OnStart() {
    mRecords.Restart();
    mSampleCount = 0;
    mAccumulatedPhase = 0.0;
    const tagRADAR_VS_SCALES scales = RadarVitalSign_ReadScales(&gRadarParameter, GetName());
    mRangeResolution = scales.rangeResolution;
    mDisplacementScale = scales.displacementScale;
    ResetWaves();
}

// The histories are not cleared here. mRecords only gets a request, and the clearing itself is in
// ResetResultRecordState.
void CRadarDataFilter_ResultVS0A::OnResetData() {
    mReplaySpeedCtrl.ResetReplaySpeedCtrl();
    mRecords.RequestReset();
}

// Unlike OnStart this keeps mAccumulatedPhase and the scales, so the reported phase goes on from
// where it stood.
void CRadarDataFilter_ResultVS0A::ResetResultRecordState() {
    mSampleCount = 0;
    ResetWaves();
}

void CRadarDataFilter_ResultVS0A::ProcessData(tagDATAFOLLOWBUFFER* item) { mRecords.ProcessBlock(this, this, item); }

void CRadarDataFilter_ResultVS0A::AddVitalSignListener(IRadarVitalSignListener* listener, uint64_t user) {
    mListeners.AddListener(listener, user);
}

void CRadarDataFilter_ResultVS0A::DelVitalSignListener(IRadarVitalSignListener* listener) {
    mListeners.DelListener(listener);
}

void CRadarDataFilter_ResultVS0A::DelAllVitalSignListener() { mListeners.DelAllListener(); }

int CRadarDataFilter_ResultVS0A::MeasureResultRecord(const unsigned char* data, uint32_t available) {
    return RadarResultRecord_MeasureFixed(data, available, RADAR_VS_RECORD_BYTES, kSync, 2, nullptr, 0);
}

void CRadarDataFilter_ResultVS0A::DecodeResultRecord(const unsigned char* record, uint32_t) {
    const tagRADAR_VS_RESULT_RECORD r = RadarVitalSign_ReadRecord(record);
    const double distance = r.distanceCm / 100.0;
    const double v = r.phase / 1000.0;

    ++mSampleCount;
    const int perSecond = RadarVitalSign_RecordsPerSecond(gRadarParameter.chipConfigInfo.frameTimeUS);
    // The maximum is raised before the division, which keeps q within -pi to pi. With a maximum of
    // 2.0, a phase of -1.0 becomes -pi/2. Entries already in the wave keep the scale they were
    // stored with.
    if (std::fabs(v) > gPhaseMaximum) gPhaseMaximum = std::fabs(v);
    // Until a non-zero phase was seen there is nothing to scale by: the phase counts as 0.
    const double q = gPhaseMaximum > 0.0 ? v * kPi / gPhaseMaximum : 0.0;
    std::memmove(mPhaseWave, mPhaseWave + 1, sizeof(double) * (RADAR_VS_WAVE_LENGTH - 1));
    mPhaseWave[RADAR_VS_WAVE_LENGTH - 1] = q;

    // The mean runs over all five slots, including those still 0: a single reading of 10 bins
    // gives a gate of 2.0. It is taken before this record can add its own reading below.
    double gateSum = 0.0;
    for (double bins : mRangeHistory) gateSum += bins;
    const double gate = gateSum / kRangeHistoryLength;

    // Both waves are locals of this call, so a listener must copy whatever it wants to keep.
    double breathWave[RADAR_VS_WAVE_LENGTH];
    double heartWave[RADAR_VS_WAVE_LENGTH];
    RadarVitalSign_FilterWaves(RADAR_VS_FILTERS_0A, mPhaseWave, breathWave, heartWave);

    if (mListeners.GetCount() > 0) {
        mAccumulatedPhase = RadarVitalSign_FoldPhase(mAccumulatedPhase + q);
        const double shown = mAccumulatedPhase * 180 / kPi * mDisplacementScale * -1.5;
        mListeners.Dispatch<IRadarVitalSignListener>([&](IRadarVitalSignListener* listener, uint64_t user) {
            listener->OnRadarVitalSignResultPhase(gate, distance, shown, user);
        });
        mListeners.Dispatch<IRadarVitalSignListener>([&](IRadarVitalSignListener* listener, uint64_t user) {
            listener->OnRadarVitalSignResultUpdateWave(RADAR_VS_WAVE_LENGTH, breathWave, heartWave, user);
        });
    }

    // Range is sampled once every perSecond records, which is what makes five slots span about
    // five seconds.
    if (mSampleCount % perSecond == 0) {
        std::memmove(mRangeHistory, mRangeHistory + 1, sizeof(double) * (kRangeHistoryLength - 1));
        // After the shift, the last but one slot holds what was the newest reading until now.
        const double previous = mRangeHistory[kRangeHistoryLength - 2];
        const double now = RadarVitalSign_RangeBins(distance, mRangeResolution);
        mRangeHistory[kRangeHistoryLength - 1] = now;
        // A jump from 10.0 to 15.0 bins is taken as a new situation: history and count start
        // again, so the progress reported below for this same record is 0.
        if (now > kPresentBins && previous > kPresentBins && std::fabs(now - previous) > kRangeChangeBins) {
            DbgOutputA(2, "Human range change, from %.1f to %.1f...\r\n", previous, now);
            std::memset(mRangeHistory, 0, sizeof(mRangeHistory));
            mSampleCount = 0;
        }
    }

    if (mListeners.GetCount() > 0) {
        // Progress follows the record count: 150 records give 25, and 600 or more give 100.
        // Testing the limit first also keeps the multiplication from overflowing on long runs.
        const int progress = mSampleCount >= kFullProgressRecords ? 100 : mSampleCount * 100 / kFullProgressRecords;
        mListeners.Dispatch<IRadarVitalSignListener>([&](IRadarVitalSignListener* listener, uint64_t user) {
            listener->OnRadarVitalSignResultRate(distance, r.breath, r.heart, 0, progress, user);
        });
    }
}
