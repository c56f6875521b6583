#pragma once
// Vital-sign result decoder of the "0.B" boards: the same 12-byte records as "0.A", with phase
// history and waves that survive starts, a range gate over the last 100 records, one trace line
// per record and a rate once a second.
#include <cstdint>

#include "dataprocess/acquisition/CRadarListenerDispatcher.h"
#include "dataprocess/filters/CRadarResultRecordFrame.h"
#include "dataprocess/filters/IRadarVitalSignFilter.h"
#include "dataprocess/filters/RadarVitalSignResult.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataFilter_ResultVS0B : public IRadarVitalSignFilter,
                                                         private IRadarResultRecordParser {
public:
    static constexpr int kRangeHistoryLength = 100;

    CRadarDataFilter_ResultVS0B();
    ~CRadarDataFilter_ResultVS0B() override;

    int HasUnprocessedData() override;
    void OnStart() override;
    void OnResetData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;

    void AddVitalSignListener(IRadarVitalSignListener* listener, uint64_t user) override;
    void DelVitalSignListener(IRadarVitalSignListener* listener) override;
    void DelAllVitalSignListener() override;

    uint64_t GetRecordCounter() const { return mRecords.GetRecordCounter(); }
    uint32_t GetCacheLength() const { return mRecords.GetCacheLength(); }
    // The phase summed by every decoder of this kind in this process while it had listeners.
    static double GetAccumulatedPhase();

private:
    int MeasureResultRecord(const unsigned char* data, uint32_t available) override;
    void DecodeResultRecord(const unsigned char* record, uint32_t length) override;
    void ResetResultRecordState() override;
    void ResetCounts();

    CRadarListenerDispatcher mListeners;
    CRadarResultRecordFrame mRecords;
    double mRangeResolution;
    double mDisplacementScale;
    double mRangeHistory[kRangeHistoryLength];
    int mSampleCount;
    int mSeconds;
    double* mPhaseHistory;
    double* mBreathWave;
    double* mHeartWave;
};
