#pragma once
// Vital-sign result decoder of the "0.A" boards (and of unknown versions): 12-byte records with
// distance, phase and the board's rates. Rebuilds on the host a normalised phase wave, breath
// and heart waves and a range gate smoothed over five seconds; reports a rate with every record.
#include <cstdint>

#include "dataprocess/acquisition/CRadarListenerDispatcher.h"
#include "dataprocess/filters/CRadarResultRecordFrame.h"
#include "dataprocess/filters/IRadarVitalSignFilter.h"
#include "dataprocess/filters/RadarVitalSignResult.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataFilter_ResultVS0A : public IRadarVitalSignFilter,
                                                         private IRadarResultRecordParser {
public:
    static constexpr int kRangeHistoryLength = 5;

    CRadarDataFilter_ResultVS0A();
    ~CRadarDataFilter_ResultVS0A() override;

    int HasUnprocessedData() override;
    void OnStart() override;
    void OnResetData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;

    void AddVitalSignListener(IRadarVitalSignListener* listener, uint64_t user) override;
    void DelVitalSignListener(IRadarVitalSignListener* listener) override;
    void DelAllVitalSignListener() override;

    uint64_t GetRecordCounter() const { return mRecords.GetRecordCounter(); }
    uint32_t GetCacheLength() const { return mRecords.GetCacheLength(); }
    // The largest phase magnitude any decoder of this kind has seen in this process.
    static double GetPhaseMaximum();

private:
    int MeasureResultRecord(const unsigned char* data, uint32_t available) override;
    void DecodeResultRecord(const unsigned char* record, uint32_t length) override;
    void ResetResultRecordState() override;
    void ResetWaves();

    CRadarListenerDispatcher mListeners;
    CRadarResultRecordFrame mRecords;
    int mSampleCount;
    double mAccumulatedPhase;
    double mRangeResolution;
    double mDisplacementScale;
    double mPhaseWave[RADAR_VS_WAVE_LENGTH];
    double mRangeHistory[kRangeHistoryLength];
};
