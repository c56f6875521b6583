/*
 * Turns presence records into four waves of gate values and two flags that tell whether one wave
 * lies below its partner somewhere in the gate window. ProcessData hands each block to mRecords
 * together with this object as the parser, whose MeasureResultRecord checks the framing and whose
 * DecodeResultRecord unpacks a record. Listeners get the waves first, then the flags and the
 * status byte. Decoding needs the wave buffer, which OnStart allocates and OnStop frees; blocks
 * outside that span are dropped.
 */
#include "dataprocess/filters/CRadarDataFilter_ResultABD.h"

#include "dataprocess/filters/RadarStreamBytes.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
const unsigned char kHead[1] = {0xAA};
const unsigned char kTail[1] = {0x55};
constexpr uint32_t kWaveOffset = 4;
// The waves end exactly here: 4 + 4 waves * 37 gates * 2 bytes = 300.
constexpr uint32_t kStatusOffset = 300;
// Gates below this one are too close to the sensor to count.
constexpr int kFirstUsableGate = 4;

// 1 when some gate of [first, end) has lower[g] < upper[g].
int AnyBelow(const unsigned short* lower, const unsigned short* upper, int first, int end) {
    // The comparison is strict, so equal gates do not count, and an empty window (first >= end)
    // gives 0.
    for (int g = first; g < end; ++g)
        if (lower[g] < upper[g]) return 1;
    return 0;
}
}  // namespace

CRadarDataFilter_ResultABD::CRadarDataFilter_ResultABD() : mWaveBuffer(nullptr) {
    SetName("RadarDataFilter_ResultABD");
}

CRadarDataFilter_ResultABD::~CRadarDataFilter_ResultABD() {
    // Stop while this class's overrides and members still exist; from the base destructor, virtual
    // calls would no longer reach them.
    if (GetState() != 0) {
        PrepareStop();
        FinishStop();
    }
    FreeWaveBuffer();
}

void CRadarDataFilter_ResultABD::FreeWaveBuffer() {
    delete[] mWaveBuffer;
    mWaveBuffer = nullptr;
}

// Like every result decoder: busy while a block is scanned.
int CRadarDataFilter_ResultABD::HasUnprocessedData() { return mRecords.IsBusy(); }

void CRadarDataFilter_ResultABD::OnStart() {
    // Freeing first keeps a second start without a stop from leaking the old buffer.
    FreeWaveBuffer();
    mWaveBuffer = new unsigned short[kWaves * kGates]();
    mRecords.Restart();
}

void CRadarDataFilter_ResultABD::OnStop() {
    FreeWaveBuffer();
    mRecords.DropCache();
}

void CRadarDataFilter_ResultABD::OnResetData() {
    mReplaySpeedCtrl.ResetReplaySpeedCtrl();
    mRecords.RequestReset();
}

void CRadarDataFilter_ResultABD::ProcessData(tagDATAFOLLOWBUFFER* item) {
    // Only between a start and its stop is there a buffer to decode into.
    if (mWaveBuffer == nullptr) return;
    mRecords.ProcessBlock(this, this, item);
}

void CRadarDataFilter_ResultABD::Add_ABDResultListener(IRadarABDResultListener* listener, uint64_t user) {
    mListeners.AddListener(listener, user);
}

void CRadarDataFilter_ResultABD::Del_ABDResultListener(IRadarABDResultListener* listener) {
    mListeners.DelListener(listener);
}

void CRadarDataFilter_ResultABD::DelAll_ABDResultListener() { mListeners.DelAllListener(); }

int CRadarDataFilter_ResultABD::MeasureResultRecord(const unsigned char* data, uint32_t available) {
    return RadarResultRecord_MeasureFixed(data, available, kRecordBytes, kHead, 1, kTail, 1);
}

void CRadarDataFilter_ResultABD::DecodeResultRecord(const unsigned char* record, uint32_t) {
    // Waves lie one after another: gate 0 of the second wave is i = 37, read from offset 4 + 74 =
    // 78.
    for (int i = 0; i < kWaves * kGates; ++i) mWaveBuffer[i] = RadarStream_ReadBE16(record + kWaveOffset + 2 * i);
    unsigned short* w0 = mWaveBuffer;
    unsigned short* w1 = mWaveBuffer + kGates;
    unsigned short* w2 = mWaveBuffer + 2 * kGates;
    unsigned short* w3 = mWaveBuffer + 3 * kGates;
    // The pointers lead into mWaveBuffer, which the next record overwrites and OnStop frees, so a
    // listener must copy what it keeps.
    mListeners.Dispatch<IRadarABDResultListener>([&](IRadarABDResultListener* listener, uint64_t user) {
        listener->OnRadarABDResultUpdateWave(w0, w1, w2, w3, kGates, user);
    });

    const tagRADAR_OBJECTDETECT_INFO& od = gRadarParameter.objectDetectInfo;
    // The window is the configured one cut to gates 4..36, with its end exclusive: a setting of 0
    // to 50 scans 4 up to 36.
    const int first = od.rangeGateMin > kFirstUsableGate ? od.rangeGateMin : kFirstUsableGate;
    const int end = od.rangeGateMax < kGates ? od.rangeGateMax : kGates;
    const int flagA = AnyBelow(w1, w0, first, end);
    const int flagB = AnyBelow(w3, w2, first, end);
    const unsigned char status = record[kStatusOffset];
    mListeners.Dispatch<IRadarABDResultListener>([&](IRadarABDResultListener* listener, uint64_t user) {
        // The flag of the third and fourth waves goes first, that of the first two second.
        listener->OnRadarABDResultHumanState(flagB, flagA, status, user);
    });
}
