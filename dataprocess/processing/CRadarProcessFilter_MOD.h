#pragma once
// Host range/Doppler processing for object detection types 0 and 1. Each frame builds one
// complex matrix per virtual channel (Tx x Rx) from the I and Q planes, takes range spectra
// (transformed from raw samples, or as the sensor sent them), rotates them by the phase
// calibration, learns and removes a static background, filters clutter, transforms along the
// chirps and hands the cleaned range-Doppler maps to the object detector.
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

class CObjectDetect;

class CRadarProcessFilter_MOD : public CRadarProcessFilter, public CRadarDetectBoundKeeper {
public:
    CRadarProcessFilter_MOD();
    ~CRadarProcessFilter_MOD() override;
    // Bytes OnStart sets up for this record: the work buffers of the frame and the matrices of
    // the algorithm (0 when the filter would stay idle).
    static uint64_t StartBytes(const tagRADARPARAMETER& parameter);

    // Object-detect and data-process listeners go to this filter's list and the detector's;
    // gesture listeners to the detector's recogniser.
    void AddObjectDetectListener(IRadarObjectDetectListener* listener, uint64_t user);
    void DelObjectDetectListener(IRadarObjectDetectListener* listener);
    void DelAllObjectDetectListener();
    int GetObjectDetectListenerCount();
    void AddDataProcessListener(IRadarDataProcessListener* listener, uint64_t user);
    void DelDataProcessListener(IRadarDataProcessListener* listener);
    void DelAllDataProcessListener();
    int GetDataProcessListenerCount();
    void AddGestureRecognizeListener(IRadarGestureRecognizeListener* listener, uint64_t user);
    void DelGestureRecognizeListener(IRadarGestureRecognizeListener* listener);
    void DelAllGestureRecognizeListener();
    int GetGestureRecognizeListenerCount();


    CObjectDetect& GetObjectDetect() { return *mDetect; }
    int GetDopplerChirps() const { return mGeometry.dopplerChirps; }
    int GetBackgroundFrames() const { return mGeometry.backgroundFrames; }

protected:
    const char* OnComputeDerivedValues() override;
    void OnCreateAlgorithmState() override;
    void OnFreeAlgorithmState() override;
    void ProcessFrame(int64_t frameNumber, int16_t* const* planes) override;

private:
    // The record's values, taken at start so that the process thread never reads the record.
    struct Geometry {
        int dataType;
        int channels;      // Tx x Rx
        int samples;       // samplesPerChirp
        int rows;          // 2DFFTCalcSize
        int rawSamples;
        int rangeSize;     // 1DFFTCalcSize
        int outStart;
        int outCols;
        int dopplerChirps;  // M
        int rangeWindowType;
        int dopplerWindowType;
        int rangeScale;
        int dopplerScale;
        int phaseCalibration;
        int bgRemove;
        int bgUpdate;
        int backgroundFrames;  // L
        double bgMix;
        int clusterRemove;
        double clusterAlpha;
        double clusterBeta;
    };
    struct ChannelState {
        CComplexMat background, cluster1, cluster2;
        CFFTW3Matrix rangePlan, dopplerPlan, cleanPlan;
    };

    void ComputeGeometry();
    void RawSpectra(int64_t frameNumber, int16_t* const* planes);
    void CopiedSpectra(int16_t* const* planes);
    void CopiedRangeDoppler(int16_t* const* planes);
    void Calibrate(int v);
    void OutputColumns();
    // Returns whether the background is learned (or not asked for).
    bool RemoveBackground();
    void DopplerTransform();
    void ReportAndDetect(int64_t frameNumber);
    const int16_t* IPlane(int16_t* const* planes, int v) const;
    const int16_t* QPlane(int16_t* const* planes, int v) const;

    double mPhaseFactor;
    double mRangeResolution;
    double mVelocityResolution;
    tagComplex mCalibration[256];
    CRadarListenerDispatcher mObjectListeners;
    CRadarListenerDispatcher mDataListeners;
    std::unique_ptr<CObjectDetect> mDetect;
    std::vector<ChannelState> mStates;
    double* mRangeWindow;
    double* mDopplerWindow;
    int mBackgroundCounter;
    int mBackgroundReady;
    // Indexed by virtual channel.
    std::vector<CComplexMat> mR, mF, mA, mC, mK, mD, mX;
    Geometry mGeometry;
};
