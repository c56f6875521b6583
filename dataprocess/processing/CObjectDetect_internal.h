#pragma once
// Detection engine of the MOD filter. Each frame takes the range-Doppler maps of all virtual
// channels, turns them into dB maps, estimates an arrival angle per cell from two receive
// channels, projects strong cells into a top-view (XY) map, and then either reports the single
// strongest cell (type 0) or hands the smoothed, background-free XY map to the line tracker and
// reports its targets (type 1). Runs on the owner's process thread; no lock of its own beyond
// the listener lists.
#include <cstdint>
#include <vector>

#include "common/platform/win_types.h"
#include "dataprocess/acquisition/CRadarListenerDispatcher.h"
#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/processing/CGestureRecognize.h"
#include "dataprocess/algorithms/CLineManager_internal.h"
#include "dataprocess/algorithms/CRadarEnergyXYMapInfo.h"
#include "dataprocess/math/CComplexMat.h"

class CObjectDetect {
public:
    CObjectDetect();
    virtual ~CObjectDetect();
    CObjectDetect(const CObjectDetect&) = delete;
    CObjectDetect& operator=(const CObjectDetect&) = delete;

    // At every start, from gRadarParameter. points: count pairs of (forward, lateral) range
    // cells bounding where objects may be; fewer than 3 (or none) leave every cell open.
    void Init(double rangeResolution, double velocityResolution, double phaseFactor, const POINT* points, int count);
    void Free();
    // One frame: channelCount matrices of 2DFFTCalcSize x 1DFFTOutputCols, zero Doppler centred.
    void Process(uint64_t frame, const CComplexMat* channels, int channelCount);

    void AddObjectDetectListener(IRadarObjectDetectListener* listener, uint64_t user);
    void DelObjectDetectListener(IRadarObjectDetectListener* listener);
    void DelAllObjectDetectListener();
    int GetObjectDetectListenerCount();
    void AddDataProcessListener(IRadarDataProcessListener* listener, uint64_t user);
    void DelDataProcessListener(IRadarDataProcessListener* listener);
    void DelAllDataProcessListener();
    int GetDataProcessListenerCount();
    CGestureRecognize& GetGestureRecognize() { return mGesture; }

    int GetTxCount() const { return mTxCount; }
    int GetRxCount() const { return mRxCount; }
    uint32_t GetChannelMask() const { return mChannelMask; }
    const CLineManager& GetLineManager() const { return mLines; }
    const unsigned int* GetLineColorTable() const { return mLineColorTable; }
    // Whether a detect mask is in force, and one cell of it (1 open, 0 closed; 1 without a mask).
    bool HasDetectMask() const { return !mDetectMask.empty(); }
    int DetectMaskAt(int row, int column) const;

private:
    // The record's values for one run, taken at Init so that a frame never reads the record.
    struct Settings {
        int rangeGateMin;
        int rangeGateMax;
        double objectMinEnergy;
        int objectDetectType;
        int multiObjectTrack;
        int horzAngleRx[2];
        double objectAreaRadius;
        int outputStartCol;
        int outputCols;
        int dopplerSize;
    };
    struct DisplayId {
        int64_t lineId;
        int64_t displayId;
    };

    void ComputeChannels();
    void BuildDetectMask(const POINT* points, int count);
    void ConfigureTracker();
    void EnergyMaps(const CComplexMat* channels, int count);
    void AngleMap(const CComplexMat* channels, int count);
    void ProjectXY();
    void ReportEnergy(uint64_t frame, const CComplexMat& xy);
    void ReportLineTargets(uint64_t frame, double maximum, double minimum);
    void SearchSingleObject(uint64_t frame);
    void ReportObjects(uint64_t frame, CPtrCtrl* objects);
    int64_t DisplayIdOf(int64_t lineId);
    void DropStaleDisplayIds();

    int mTxCount;
    int mRxCount;
    uint32_t mChannelMask;
    double mRangeResolution;
    double mVelocityResolution;
    double mPhaseFactor;
    CRadarListenerDispatcher mObjectListeners;
    CRadarListenerDispatcher mDataListeners;
    std::vector<CComplexMat> mChannelMaps;
    CComplexMat mMaxMap;
    CComplexMat mMeanMap;
    CComplexMat mEnergyMap;
    CComplexMat mAngleMap;
    CComplexMat mXYMap;
    CRadarEnergyXYMapInfo mAccumulator;
    std::vector<uint8_t> mDetectMask;  // 1DFFTOutputCols x 2 1DFFTOutputCols, or empty
    CLineManager mLines;
    unsigned int mLineColorTable[256];
    int64_t mLeadingLineId;
    CGestureRecognize mGesture;
    std::vector<DisplayId> mDisplayIds;
    int64_t mNextDisplayId;
    Settings mSettings;
    int mInitialised;
};
