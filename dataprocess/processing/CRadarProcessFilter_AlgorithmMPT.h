#pragma once
// Host point-cloud and multi-target tracking for boards with eight virtual channels (object
// detection type 2). Each frame: range spectra of the raw chirps, moving-target indication,
// range-Doppler maps, CA-CFAR peaks, their arrival angles from the eight channels and a top-view
// range-angle map, reported as a point cloud. Every MPT_DetectFrameRate frames the accumulated
// maps are detected and clustered, the clusters tracked, and objects and energy maps reported.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/base/CBaseLock.h"
#include "common/platform/win_types.h"
#include "dataprocess/acquisition/CRadarListenerDispatcher.h"
#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/processing/CRadarDetectBound.h"
#include "dataprocess/processing/CRadarProcessFilter.h"
#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/math/CFFTW3Matrix.h"

class CCalc8ChannelPhase;
class CMptTargetTracker;
class CRadarEnergyXYMapInfo;

class CRadarProcessFilter_AlgorithmMPT : public CRadarProcessFilter, public CRadarDetectBoundKeeper {
public:
    CRadarProcessFilter_AlgorithmMPT();
    ~CRadarProcessFilter_AlgorithmMPT() override;
    // Bytes OnStart sets up for this record: the work buffers of the frame and the matrices of
    // the algorithm (0 when the filter would stay idle).
    static uint64_t StartBytes(const tagRADARPARAMETER& parameter);

    void AddObjectDetectListener(IRadarObjectDetectListener* listener, uint64_t user);
    void DelObjectDetectListener(IRadarObjectDetectListener* listener);
    void DelAllObjectDetectListener();
    int GetObjectDetectListenerCount();
    void AddDataProcessListener(IRadarDataProcessListener* listener, uint64_t user);
    void DelDataProcessListener(IRadarDataProcessListener* listener);
    void DelAllDataProcessListener();
    int GetDataProcessListenerCount();
    void AddPointCloudListener(IRadarPointCloudListener* listener, uint64_t user);
    void DelPointCloudListener(IRadarPointCloudListener* listener);
    void DelAllPointCloudListener();
    int GetPointCloudListenerCount();


    // For tests and benchmarks: what the running filter holds (under no lock; read between frames).
    int GetDopplerChirps() const { return mGeometry.dopplerChirps; }
    int GetHalfWidth() const { return mGeometry.halfWidth; }
    double GetCellSize() const { return mCellSize; }
    double GetVelocityResolution() const { return mVelocityResolution; }
    const CMptTargetTracker& GetTracker() const { return *mTracker; }
    const CRadarEnergyXYMapInfo& GetAccumulator() const { return *mAccumulator; }
    // 1 open, 0 closed; 1 everywhere without a bound.
    int RangeAngleMaskAt(int row, int column) const;
    int XYMaskAt(int row, int column) const;
    bool HasRangeAngleMask() const { return !mRangeAngleMask.empty(); }
    bool HasXYMask() const { return !mXYMask.empty(); }

protected:
    const char* OnComputeDerivedValues() override;
    void OnCreateAlgorithmState() override;
    void OnFreeAlgorithmState() override;
    void ProcessFrame(int64_t frameNumber, int16_t* const* planes) override;

private:
    // The record's values, taken at start so that the process thread never reads the record.
    struct Geometry {
        int dataType;
        int channels;  // Tx x Rx
        int samples;   // samplesPerChirp
        int rows;      // 2DFFTCalcSize
        int rawSamples;
        int rangeSize;  // 1DFFTCalcSize
        int outCols;    // W
        int halfWidth;  // H
        int dopplerChirps;  // M'
        int rangeWindowType;
        int dopplerWindowType;
        int phaseCalibration;
        int mtiType;
        double alpha;
        double beta;
        int interpolationRate;
        double threshold;
        int detectFrameRate;
        int disappearCount;
        int gateMin;
        int gateMax;
        double minEnergy;
        int horzAngleRx[2];
        int smoothSize;
    };
    struct ChannelPlans {
        CFFTW3Matrix range, doppler, mtiDoppler;
    };

    void ComputeGeometry();
    void BuildMasks();
    void RangeSpectra(uint64_t frame, int16_t* const* planes);
    void DopplerTransforms();
    void MeanMagnitude();
    void Accumulate();
    void ReportPointCloud(uint64_t frame);
    void ReportObjects(uint64_t frame);
    void ReportEnergy(uint64_t frame);

    double mPhaseFactor;
    double mCellSize;
    double mVelocityResolution;
    uint32_t mChannelMask;
    tagComplex mCalibration[256];
    CRadarListenerDispatcher mObjectListeners;
    CRadarListenerDispatcher mDataListeners;
    CRadarListenerDispatcher mPointListeners;
    std::vector<ChannelPlans> mPlans;
    double* mRangeWindow;
    double* mDopplerWindow;
    // Indexed by virtual channel.
    std::vector<CComplexMat> mR, mF, mA, mA2, mM, mD, mX;
    CComplexMat mMeanMagnitude;
    // Range-angle layout (W x (2H + 1)) for the map, XY layout (W x 2W) for the energy report.
    std::vector<uint8_t> mRangeAngleMask;
    std::vector<uint8_t> mXYMask;
    CComplexMat mP, mQ, mZ, mDetection;
    uint32_t mDetectionCounter;
    std::unique_ptr<CMptTargetTracker> mTracker;
    CComplexMat mState0, mState1, mState2;
    std::vector<CComplexMat> mChannelMaps;
    CComplexMat mMaxMap, mMeanMap, mEnergyMap, mAngleMap, mXYMap;
    std::unique_ptr<CRadarEnergyXYMapInfo> mAccumulator;
    std::unique_ptr<CCalc8ChannelPhase> mPhase;
    Geometry mGeometry;
};
