/*
 * Gathers values by index and separates the interval still being filled from the last one
 * finished. StartCollection must come before values are accepted; UpdateResultValue then closes an
 * interval and opens the next. Current getters return single values with the index checked, Result
 * getters return whole arrays that the collector owns and frees.
 */
#pragma once
// Per-index statistics (latest, count, sum, minimum, maximum) with snapshots on request.
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDataCollector {
public:
    CRadarDataCollector();
    virtual ~CRadarDataCollector();
    CRadarDataCollector(const CRadarDataCollector&) = delete;
    CRadarDataCollector& operator=(const CRadarDataCollector&) = delete;

    void StartCollection(int count);
    void StopCollection();
    void ResetCollection();
    int GetCollectionArrayCount();
    void UpdateValue(int index, double value);
    void UpdateResultValue();

    int GetCurrentCollectCount(int index);
    double GetCurrentInsValue(int index);
    double GetCurrentMinValue(int index);
    double GetCurrentMaxValue(int index);
    double GetCurrentAvgValue(int index);

    // The snapshot arrays themselves (GetCollectionArrayCount elements; null while stopped).
    int* GetResultCollectCount();
    double* GetResultInsValue();
    double* GetResultAvgValue();
    double* GetResultMinValue();
    double* GetResultMaxValue();

private:
    bool HasValue(int index) const;
    void ResetCurrent();
    void ResetResult();

    int mArrayCount;
    // Nonzero only while all ten arrays below are allocated.
    int mCollecting;
    int* mCurCount;
    double* mCurIns;
    double* mCurSum;
    double* mCurMin;
    double* mCurMax;
    // Written only by UpdateResultValue and the resets, so a snapshot stays unchanged while new
    // values arrive.
    int* mResultCount;
    double* mResultIns;
    double* mResultAvg;
    double* mResultMin;
    double* mResultMax;
};
