#pragma once
// Gesture result decoder: 12-byte records with the sensor's gesture code and a value. Maps the
// code to the library's gesture codes (the sideways pair swaps on a mirrored horizontal axis)
// and combines gestures with a combiner of its own.
#include <cstdint>

#include "dataprocess/acquisition/CRadarListenerDispatcher.h"
#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/algorithms/CGestureCombiner.h"
#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/filters/CRadarResultRecordFrame.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataFilter_ResultGR : public CRadarDataFilter, private IRadarResultRecordParser {
public:
    static constexpr uint32_t kRecordBytes = 12;

    CRadarDataFilter_ResultGR();
    ~CRadarDataFilter_ResultGR() override;

    int HasUnprocessedData() override;
    void OnStart() override;
    void OnResetData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;

    void Add_GestureRecognizeListener(IRadarGestureRecognizeListener* listener, uint64_t user);
    void Del_GestureRecognizeListener(IRadarGestureRecognizeListener* listener);
    void DelAll_GestureRecognizeListener();

    uint64_t GetRecordCounter() const { return mRecords.GetRecordCounter(); }
    uint32_t GetCacheLength() const { return mRecords.GetCacheLength(); }
    // The library's gesture code of a sensor code under a horizontal angle scale.
    static int MapSensorCode(int sensorCode, double horzAngleScale);

private:
    int MeasureResultRecord(const unsigned char* data, uint32_t available) override;
    void DecodeResultRecord(const unsigned char* record, uint32_t length) override;
    void ResetResultRecordState() override;

    CRadarListenerDispatcher mListeners;
    CRadarResultRecordFrame mRecords;
    CGestureCombiner mCombiner;
};
