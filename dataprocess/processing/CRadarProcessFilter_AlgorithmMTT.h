#pragma once
// Host-side tracking of one person (object detection type 3). The first transmitter's two
// receivers come in chunks of 2DFFTCalcSize chirps: range spectra (transformed from raw samples,
// or as the sensor sent them), a static background learned and removed, Doppler spectra, and
// the cross products of the two receivers, whose phase carries the angle of arrival. The part
// inside the range gates feeds the single-object tracker; every report period the listeners get
// the tracked position (or an empty list).
#include <cstdint>
#include <memory>

#include "dataprocess/acquisition/CRadarListenerDispatcher.h"
#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/processing/CRadarDetectBound.h"
#include "dataprocess/processing/CRadarProcessFilter.h"
#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/math/CFFTW3Matrix.h"

class CSingleObjectTrack;

class CRadarProcessFilter_AlgorithmMTT : public CRadarProcessFilter, public CRadarDetectBoundKeeper {
public:
    CRadarProcessFilter_AlgorithmMTT();
    ~CRadarProcessFilter_AlgorithmMTT() override;
    // Bytes OnStart sets up for this record: the work buffers of the frame and the matrices of
    // the algorithm (0 when the filter would stay idle).
    static uint64_t StartBytes(const tagRADARPARAMETER& parameter);

    void AddObjectDetectListener(IRadarObjectDetectListener* listener, uint64_t user);
    void DelObjectDetectListener(IRadarObjectDetectListener* listener);
    void DelAllObjectDetectListener();
    int GetObjectDetectListenerCount();


    // Values of the last start.
    int GetReportPeriod() const { return mReportPeriod; }
    int GetBackgroundFrames() const { return mGeometry.backgroundFrames; }
    int GetDopplerChirps() const { return mGeometry.dopplerChirps; }
    int GetBackgroundRows() const { return mGeometry.backgroundRows; }
    // On the process thread (or with it stopped): the learned count and the tracker.
    int GetBackgroundLearnedCount() const { return mBackgroundLearned; }
    const CSingleObjectTrack& GetTracker() const { return *mTracker; }

protected:
    const char* OnComputeDerivedValues() override;
    void OnCreateAlgorithmState() override;
    void OnFreeAlgorithmState() override;
    void ProcessFrame(int64_t frameNumber, int16_t* const* planes) override;

private:
    // The record's values, taken at start so that the process thread never reads the record.
    struct Geometry {
        int dataType;
        int samples;     // samplesPerChirp
        int rows;        // 2DFFTCalcSize
        int rawSamples;  // rawSampleSize
        int rangeSize;   // 1DFFTCalcSize
        int outCols;     // 1DFFTOutputCols
        int weightCols;  // range bins the weight reaches
        int dopplerChirps;   // L
        int backgroundRows;  // n
        int rangeWindowType;
        int dopplerWindowType;
        int rangeScale;
        int phaseCalibration;
        int bgRemove;
        int bgUpdate;
        int backgroundFrames;  // G
        double bgMix;
        int clusterRemove;
        double clusterAlpha;
        double clusterBeta;
        int gateStart;  // rangeGateMin
        int gateEnd;    // rangeGateMax
    };
    struct Receiver {
        CComplexMat input, spectrum, gated, doppler, dopplerMean;
        CComplexMat background, cluster1, cluster2;
        CFFTW3Matrix rangePlan, dopplerPlan;
        tagComplex calibration;
    };

    const char* CheckResolutions();
    void ComputeGeometry();
    void RawSpectra(int16_t* const* planes);
    void CopiedSpectra(int16_t* const* planes);
    void ApplyRangeWeight();
    // Returns whether the chunk goes on (the background is learned, or not asked for).
    bool RemoveBackground();
    void ProcessDoppler();
    void TrackAndReport(int64_t frameNumber);

    CRadarListenerDispatcher mObjectListeners;
    double mRangeResolution;
    double mVelocityResolution;
    double mWaveLength;
    double* mRangeWindow;
    double* mDopplerWindow;
    Receiver mReceivers[2];
    CComplexMat mRangeWeight;
    tagComplex mCrossScale;
    CComplexMat mCrossProducts;
    // Columns of the cross products within the gates (empty when they select none).
    CComplexMat mGateCopy;
    int mGateStart;
    int mBackgroundLearned;
    int mBackgroundReady;
    int mReportPeriod;
    std::unique_ptr<CSingleObjectTrack> mTracker;
    Geometry mGeometry;
};
