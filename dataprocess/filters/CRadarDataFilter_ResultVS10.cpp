/*
 * Unpacks records whose values need no further signal processing on the host, keeps the recent
 * phases as a wave and passes everything on to the listeners. ProcessData feeds mRecords, which is
 * given this object to measure and decode records. Nothing is accumulated or filtered, so each
 * report depends on the one record, apart from the wave.
 */
#include "dataprocess/filters/CRadarDataFilter_ResultVS10.h"

#include <cstring>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/RadarRecordFields.h"

namespace {
const unsigned char kSync[2] = {0xAA, 0x55};
constexpr double kPi = 3.141592653589793;
}  // namespace

CRadarDataFilter_ResultVS10::CRadarDataFilter_ResultVS10() : mPhaseWave(new double[kWaveLength]()) {
    SetName("RadarDataFilter_ResultVS10");
}

CRadarDataFilter_ResultVS10::~CRadarDataFilter_ResultVS10() {
    if (GetState() != 0) {
        PrepareStop();
        FinishStop();
    }
    delete[] mPhaseWave;
}

int CRadarDataFilter_ResultVS10::HasUnprocessedData() { return mRecords.IsBusy(); }

// Only the record framing starts afresh; neither this nor OnResetData touches mPhaseWave, so old
// phases remain until 300 new ones have pushed them out.
void CRadarDataFilter_ResultVS10::OnStart() { mRecords.Restart(); }

void CRadarDataFilter_ResultVS10::OnResetData() {
    mReplaySpeedCtrl.ResetReplaySpeedCtrl();
    mRecords.RequestReset();
}

void CRadarDataFilter_ResultVS10::ProcessData(tagDATAFOLLOWBUFFER* item) { mRecords.ProcessBlock(this, this, item); }

void CRadarDataFilter_ResultVS10::AddVitalSignListener(IRadarVitalSignListener* listener, uint64_t user) {
    mListeners.AddListener(listener, user);
}

void CRadarDataFilter_ResultVS10::DelVitalSignListener(IRadarVitalSignListener* listener) {
    mListeners.DelListener(listener);
}

void CRadarDataFilter_ResultVS10::DelAllVitalSignListener() { mListeners.DelAllListener(); }

int CRadarDataFilter_ResultVS10::MeasureResultRecord(const unsigned char* data, uint32_t available) {
    return RadarResultRecord_MeasureFixed(data, available, kRecordBytes, kSync, 2, nullptr, 0);
}

// The offsets follow the two sync bytes without gaps and end at byte 18, which is kRecordBytes; a
// change to the layout must keep both in step.
void CRadarDataFilter_ResultVS10::DecodeResultRecord(const unsigned char* record, uint32_t) {
    const int distanceCm = RadarRecord_ReadLE16Signed(record + 2);
    const int32_t phaseRaw = RadarRecord_ReadLE32Signed(record + 4);
    const int breath = RadarRecord_ReadLE16Signed(record + 8);
    const int heart = RadarRecord_ReadLE16Signed(record + 10);
    const int gate = RadarRecord_ReadLE16Signed(record + 12);
    const uint32_t extraInfo = RadarRecord_ReadLE32(record + 14);
    const double distance = distanceCm / 100.0;
    // A raw phase of 15708 is 1.5708 radians, which goes to the listeners as about 90 degrees.
    const double phase = phaseRaw / 10000.0;

    DbgOutputA(2, "human distance = gate%d(%dcm), phase=%.3f, breath=%d, heart=%d, uExtraInfo=0x%08x\r\n", gate,
               distanceCm, phase, breath, heart, extraInfo);
    // The wave is updated before the listener check, so a listener added later gets a history
    // without holes.
    std::memmove(mPhaseWave, mPhaseWave + 1, sizeof(double) * (kWaveLength - 1));
    mPhaseWave[kWaveLength - 1] = phase;

    if (mListeners.GetCount() == 0) return;
    const double degrees = phase * 180 / kPi;
    mListeners.Dispatch<IRadarVitalSignListener>([&](IRadarVitalSignListener* listener, uint64_t user) {
        listener->OnRadarVitalSignResultPhase(gate, distance, degrees, user);
    });
    // The one phase wave is passed as both the breath and the heart wave, because no separate
    // waves are computed here.
    mListeners.Dispatch<IRadarVitalSignListener>([&](IRadarVitalSignListener* listener, uint64_t user) {
        listener->OnRadarVitalSignResultUpdateWave(kWaveLength, mPhaseWave, mPhaseWave, user);
    });
    // Progress is a constant 100, as no warm-up is counted. The extra word is passed as int, so a
    // value with its top bit set arrives negative.
    mListeners.Dispatch<IRadarVitalSignListener>([&](IRadarVitalSignListener* listener, uint64_t user) {
        listener->OnRadarVitalSignResultRate(distance, breath, heart, static_cast<int>(extraInfo), 100, user);
    });
}
