#pragma once
// Vital-sign result decoder of the "1.0" boards: 18-byte records with distance, phase, rates,
// range gate and an extra word. Keeps the last 300 phases as a wave that survives starts.
#include <cstdint>

#include "dataprocess/acquisition/CRadarListenerDispatcher.h"
#include "dataprocess/filters/CRadarResultRecordFrame.h"
#include "dataprocess/filters/IRadarVitalSignFilter.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataFilter_ResultVS10 : public IRadarVitalSignFilter,
                                                         private IRadarResultRecordParser {
public:
    static constexpr int kWaveLength = 300;
    static constexpr uint32_t kRecordBytes = 18;

    CRadarDataFilter_ResultVS10();
    ~CRadarDataFilter_ResultVS10() override;

    int HasUnprocessedData() override;
    void OnStart() override;
    void OnResetData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;

    void AddVitalSignListener(IRadarVitalSignListener* listener, uint64_t user) override;
    void DelVitalSignListener(IRadarVitalSignListener* listener) override;
    void DelAllVitalSignListener() override;

    uint64_t GetRecordCounter() const { return mRecords.GetRecordCounter(); }
    uint32_t GetCacheLength() const { return mRecords.GetCacheLength(); }
    // The phase wave in radians, oldest first (read it while no block is being scanned).
    const double* GetPhaseWave() const { return mPhaseWave; }

private:
    int MeasureResultRecord(const unsigned char* data, uint32_t available) override;
    void DecodeResultRecord(const unsigned char* record, uint32_t length) override;

    CRadarListenerDispatcher mListeners;
    CRadarResultRecordFrame mRecords;
    double* mPhaseWave;
};
