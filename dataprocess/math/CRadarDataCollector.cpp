/*
 * Accumulates values per index in the mCur arrays and, on request, copies them into the mResult
 * arrays as a finished interval. StartCollection allocates both sets, and values are taken only
 * between it and StopCollection. UpdateValue feeds the running set; UpdateResultValue turns it
 * into a snapshot and starts the next interval from nothing. The Current getters look at the
 * running interval, while the Result getters hand out the snapshot arrays.
 */
#include "dataprocess/math/CRadarDataCollector.h"

#include <cfloat>
#include <cstdlib>

namespace {
template <typename T>
T* AllocArray(int count) {
    // Pairs with std::free in Release, and checks the product of count and size for overflow
    // itself. The callers pass a count above zero.
    return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

template <typename T>
void Fill(T* array, int count, T value) {
    for (int i = 0; i < count; ++i) array[i] = value;
}

template <typename T>
void Release(T*& array) {
    // Freeing null does nothing and the pointer is cleared, so StopCollection can run on a
    // collector never started, half allocated or already stopped.
    std::free(array);
    array = nullptr;
}
}  // namespace

CRadarDataCollector::CRadarDataCollector()
    : mArrayCount(0),
      mCollecting(0),
      mCurCount(nullptr),
      mCurIns(nullptr),
      mCurSum(nullptr),
      mCurMin(nullptr),
      mCurMax(nullptr),
      mResultCount(nullptr),
      mResultIns(nullptr),
      mResultAvg(nullptr),
      mResultMin(nullptr),
      mResultMax(nullptr) {}

CRadarDataCollector::~CRadarDataCollector() { StopCollection(); }

void CRadarDataCollector::StartCollection(int count) {
    // Every start drops the previous arrays, so pointers obtained earlier from the Result getters
    // are no longer valid.
    StopCollection();
    if (count <= 0) return;
    mCurCount = AllocArray<int>(count);
    mCurIns = AllocArray<double>(count);
    mCurSum = AllocArray<double>(count);
    mCurMin = AllocArray<double>(count);
    mCurMax = AllocArray<double>(count);
    mResultCount = AllocArray<int>(count);
    mResultIns = AllocArray<double>(count);
    mResultAvg = AllocArray<double>(count);
    mResultMin = AllocArray<double>(count);
    mResultMax = AllocArray<double>(count);
    if (!mCurCount || !mCurIns || !mCurSum || !mCurMin || !mCurMax || !mResultCount || !mResultIns ||
        !mResultAvg || !mResultMin || !mResultMax) {
        StopCollection();  // a failed allocation leaves the collector stopped
        return;
    }
    // The count must be set before the resets, which use it as their loop bound; mCollecting comes
    // last, once every array is ready.
    mArrayCount = count;
    ResetCurrent();
    ResetResult();
    mCollecting = 1;
}

void CRadarDataCollector::StopCollection() {
    mCollecting = 0;
    Release(mCurCount);
    Release(mCurIns);
    Release(mCurSum);
    Release(mCurMin);
    Release(mCurMax);
    Release(mResultCount);
    Release(mResultIns);
    Release(mResultAvg);
    Release(mResultMin);
    Release(mResultMax);
}

void CRadarDataCollector::ResetCurrent() {
    Fill(mCurCount, mArrayCount, 0);
    Fill(mCurIns, mArrayCount, 0.0);
    Fill(mCurSum, mArrayCount, 0.0);
    // The extreme start values make the first ordinary value replace both minimum and maximum.
    Fill(mCurMin, mArrayCount, DBL_MAX);
    Fill(mCurMax, mArrayCount, -DBL_MAX);
}

void CRadarDataCollector::ResetResult() {
    Fill(mResultCount, mArrayCount, 0);
    Fill(mResultIns, mArrayCount, 0.0);
    Fill(mResultAvg, mArrayCount, 0.0);
    Fill(mResultMin, mArrayCount, DBL_MAX);
    Fill(mResultMax, mArrayCount, -DBL_MAX);
}

void CRadarDataCollector::ResetCollection() {
    // While stopped the arrays are null and must not be filled.
    if (!mCollecting) return;
    ResetCurrent();
    ResetResult();
}

int CRadarDataCollector::GetCollectionArrayCount() { return mArrayCount; }

void CRadarDataCollector::UpdateValue(int index, double value) {
    if (!mCollecting || index < 0 || index >= mArrayCount) return;
    // After the values 2, 5 and 3 an index holds latest 3, sum 10, minimum 2, maximum 5 and count
    // 3.
    mCurIns[index] = value;
    mCurSum[index] += value;
    if (value < mCurMin[index]) mCurMin[index] = value;
    if (value > mCurMax[index]) mCurMax[index] = value;
    mCurCount[index] += 1;
}

void CRadarDataCollector::UpdateResultValue() {
    if (!mCollecting || mArrayCount <= 0) return;
    for (int i = 0; i < mArrayCount; ++i) {
        mResultCount[i] = mCurCount[i];
        mResultIns[i] = mCurIns[i];
        // The test avoids dividing by zero. An index without values in this interval gets count 0
        // and average 0.0, with minimum and maximum still at DBL_MAX and -DBL_MAX, so look at the
        // count first.
        mResultAvg[i] = mCurCount[i] > 0 ? mCurSum[i] / mCurCount[i] : 0.0;
        mResultMin[i] = mCurMin[i];
        mResultMax[i] = mCurMax[i];
    }
    // The next interval starts empty, so the Current getters return 0 for an index until it
    // receives a new value.
    ResetCurrent();
}

bool CRadarDataCollector::HasValue(int index) const {
    // mCollecting is tested first because the arrays are null while stopped. Every Current getter
    // relies on this check, which also hides the DBL_MAX start values from their callers.
    return mCollecting && index >= 0 && index < mArrayCount && mCurCount[index] > 0;
}

int CRadarDataCollector::GetCurrentCollectCount(int index) { return HasValue(index) ? mCurCount[index] : 0; }
double CRadarDataCollector::GetCurrentInsValue(int index) { return HasValue(index) ? mCurIns[index] : 0.0; }
double CRadarDataCollector::GetCurrentMinValue(int index) { return HasValue(index) ? mCurMin[index] : 0.0; }
double CRadarDataCollector::GetCurrentMaxValue(int index) { return HasValue(index) ? mCurMax[index] : 0.0; }
double CRadarDataCollector::GetCurrentAvgValue(int index) {
    return HasValue(index) ? mCurSum[index] / mCurCount[index] : 0.0;
}

int* CRadarDataCollector::GetResultCollectCount() { return mResultCount; }
double* CRadarDataCollector::GetResultInsValue() { return mResultIns; }
double* CRadarDataCollector::GetResultAvgValue() { return mResultAvg; }
double* CRadarDataCollector::GetResultMinValue() { return mResultMin; }
double* CRadarDataCollector::GetResultMaxValue() { return mResultMax; }
