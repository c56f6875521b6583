#pragma once
// Presence (ABD) result decoder: 304-byte records with four waves of 37 range gates and a
// status byte. Reports the waves, then two presence flags over the configured gate window.
#include <cstdint>

#include "dataprocess/acquisition/CRadarListenerDispatcher.h"
#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/filters/CRadarResultRecordFrame.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataFilter_ResultABD : public CRadarDataFilter, private IRadarResultRecordParser {
public:
    static constexpr uint32_t kRecordBytes = 304;
    static constexpr int kGates = 37;
    static constexpr int kWaves = 4;

    CRadarDataFilter_ResultABD();
    ~CRadarDataFilter_ResultABD() override;

    int HasUnprocessedData() override;
    void OnStart() override;
    void OnStop() override;
    void OnResetData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;

    void Add_ABDResultListener(IRadarABDResultListener* listener, uint64_t user);
    void Del_ABDResultListener(IRadarABDResultListener* listener);
    void DelAll_ABDResultListener();

    uint64_t GetRecordCounter() const { return mRecords.GetRecordCounter(); }
    uint32_t GetCacheLength() const { return mRecords.GetCacheLength(); }
    // Whether the wave buffer is held (from a start to the stop).
    bool HasWaveBuffer() const { return mWaveBuffer != nullptr; }

private:
    int MeasureResultRecord(const unsigned char* data, uint32_t available) override;
    void DecodeResultRecord(const unsigned char* record, uint32_t length) override;
    void FreeWaveBuffer();

    CRadarListenerDispatcher mListeners;
    CRadarResultRecordFrame mRecords;
    unsigned short* mWaveBuffer;
};
