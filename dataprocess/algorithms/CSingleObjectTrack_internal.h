#pragma once
// Follows one target (a person) in front of a two-receiver radar. Once per chunk the owner hands
// it a range-Doppler matrix of receiver cross products (receiver 0 times the conjugate of
// receiver 1, zero Doppler in the middle row, one column per range bin of the gate window, which
// starts firstColumn bins from the sensor): it
// takes the strongest moving reflection as range and velocity, and projects every significant
// cell through the phase of its cross product into a top view of the floor, where energy adds up
// between reports. Once per report period GetTrackInfo scores that map against the last four,
// searches the peak inside a tracking window, smooths it and averages the last four positions.
//
// No lock and no thread: the owner calls it on its process thread under its processing lock.
#include <cstdint>
#include <vector>

#include "common/platform/win_types.h"
#include "dataprocess/algorithms/CKalmanFilter_internal.h"
#include "dataprocess/math/CComplexMat.h"

class CSingleObjectTrack {
public:
    // One report: metres (x lateral, y depth), radians, metres, m/s; all 0 without a target.
    struct TrackResult {
        double x, y, angle, range, velocity;
    };
    static constexpr int kMapHistoryCount = 4;
    static constexpr int kRecentCount = 4;

    CSingleObjectTrack();
    virtual ~CSingleObjectTrack();
    CSingleObjectTrack(const CSingleObjectTrack&) = delete;
    CSingleObjectTrack& operator=(const CSingleObjectTrack&) = delete;

    // At every start. points: count (x, y) vertices of the detect bound (x over map rows, y
    // lateral from the boresight); fewer than 3, or none, leave every map cell open.
    void Init(double waveLength, double rangeResolution, double velocityResolution, const POINT* points, int count);
    // At the owner's stop: the mask and the result history go; Init makes them again.
    void Free();
    // One chunk of cross products whose column 0 is range bin firstColumn (the gate's start):
    // ranges and map cells count from the sensor. An empty matrix finds no peak and projects
    // nothing.
    void Process(const CComplexMat& crossProducts, int firstColumn = 0);
    // One report; every output is written (y is -1 without four consecutive targets).
    void GetTrackInfo(double* x, double* y, double* range, double* angle, double* velocity);
    // The scoring step of GetTrackInfo: consumes the accumulated map into the history and moves
    // the window. Row and column are Kalman-filtered when the value exceeds 1.
    void LocatePeak(double* row, double* column, double* value);

    int GetMapRows() const { return mMapRows; }
    int GetMapCols() const { return mMapCols; }
    int GetHistoryCount() const { return mHistoryCount; }
    double GetRange() const { return mRange; }
    double GetVelocity() const { return mVelocity; }
    // Half-open tracking window [rowStart, rowEnd) x [colStart, colEnd).
    void GetWindow(int* rowStart, int* rowEnd, int* colStart, int* colEnd) const;
    // The last GetHistoryCount() reports, oldest first; null before Init or after Free.
    const TrackResult* GetResults() const { return mResults.empty() ? nullptr : mResults.data(); }
    const CComplexMat& GetMap() const { return mMap; }
    const CComplexMat& GetMapHistory(int index) const { return mMapHistory[index]; }
    bool HasDetectMask() const { return !mDetectMask.empty(); }
    // 1 open, 0 closed (1 without a mask).
    int DetectMaskAt(int row, int column) const;

private:
    void BuildDetectMask(const POINT* points, int count);
    void FindRangeAndVelocity(int rows, int firstColumn);
    void Project(const CComplexMat& crossProducts, int firstColumn);
    void AddToMap(double angle, int column, double value);
    // The 5 x 5 box mean of the map's real parts into mSmoothedMap.
    void SmoothMap();

    std::vector<uint8_t> mDetectMask;
    const int mMapRows;
    const int mMapCols;
    const int mHistoryCount;
    double mWaveLength;
    double mRangeResolution;
    const double mRangeOffset;
    double mVelocityResolution;
    const double mVelocityOffset;
    const double mClutterFactor;
    const double mEnergyThreshold;
    const int mLateralOffset;
    const int mDepthOffset;
    const int mWindowGrow;
    const int mWindowRows;
    const int mWindowCols;
    const double mPeakThreshold;
    CComplexMat mMap;
    CComplexMat mMapHistory[kMapHistoryCount];
    double mRange;
    double mVelocity;
    int mWindowRowStart;
    int mWindowRowEnd;
    int mWindowColStart;
    int mWindowColEnd;
    CKalmanFilter mRowFilter;
    CKalmanFilter mColFilter;
    double mRecentX[kRecentCount];
    double mRecentY[kRecentCount];
    double mRecentValid[kRecentCount];
    std::vector<TrackResult> mResults;

    // Scratch of one chunk and one report, sized on first use so that neither allocates again.
    CComplexMat mModulus, mSmoothed, mDopplerMean, mClean;
    CComplexMat mSmoothedMap, mScore;
    std::vector<int> mFilledCells;
};
