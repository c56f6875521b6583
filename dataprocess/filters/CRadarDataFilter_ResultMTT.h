#pragma once
// Tracking (MTT) result decoder. Version 0 records (20 bytes) carry one target position with a
// frame number; version 1 records (6 + 8 n bytes) carry n targets with velocity and range scale.
// Every record becomes one list of object records for the object-detect listeners; other
// versions pass the blocks on undecoded.
#include <cstdint>

#include "dataprocess/acquisition/CRadarListenerDispatcher.h"
#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/filters/CRadarResultRecordFrame.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataFilter_ResultMTT : public CRadarDataFilter, private IRadarResultRecordParser {
public:
    static constexpr uint32_t kVersion0Bytes = 20;
    // The largest version-1 record the sensor sends: 525 targets.
    static constexpr int kMaxTargets = 525;

    CRadarDataFilter_ResultMTT();
    ~CRadarDataFilter_ResultMTT() override;

    int HasUnprocessedData() override;
    void OnStart() override;
    void OnResetData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;

    void Add_ObjectDetectListener(IRadarObjectDetectListener* listener, uint64_t user);
    void Del_ObjectDetectListener(IRadarObjectDetectListener* listener);
    void DelAll_ObjectDetectListener();

    uint64_t GetRecordCounter() const { return mRecords.GetRecordCounter(); }
    uint32_t GetCacheLength() const { return mRecords.GetCacheLength(); }

private:
    int MeasureResultRecord(const unsigned char* data, uint32_t available) override;
    void DecodeResultRecord(const unsigned char* record, uint32_t length) override;
    void ResetResultRecordState() override;
    void DecodeVersion0(const unsigned char* record, CPtrListCtrl* objects);
    void DecodeVersion1(const unsigned char* record, CPtrListCtrl* objects);

    CRadarListenerDispatcher mListeners;
    CRadarResultRecordFrame mRecords;
    double mVersion0BinSize;
    int mLastFrameNumber;
    // The version of the block being scanned.
    int mVersion;
};
