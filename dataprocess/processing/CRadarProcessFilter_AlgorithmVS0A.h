#pragma once
// Host vital signs from 50 ms chunks: every frame of chirpsPerSecond / 20 chirps becomes one mean
// range profile of the first receiver, whose clutter-free magnitudes (5 s) locate the person and
// whose phases (15 s) carry the chest motion. The gate's phase goes to the listeners with every
// chunk, breath and heart waves once the phase window is full, breath and heart rates from a
// once-a-second spectrum estimate averaged over the last minute.
#include <cstdint>
#include <vector>

#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/processing/CRadarVitalSignProcessFilter.h"
#include "dataprocess/processing/RollingRows.h"
#include "dataprocess/algorithms/VS0AVitalSignEstimation.h"
#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/math/CFFTW3Matrix.h"

class CRadarProcessFilter_AlgorithmVS0A : public CRadarVitalSignProcessFilter {
public:
    static constexpr int kMagnitudeRows = 100;
    static constexpr int kGateHistory = 5;

    CRadarProcessFilter_AlgorithmVS0A();
    ~CRadarProcessFilter_AlgorithmVS0A() override;
    // Bytes OnStart sets up for this record: the work buffers of the frame and the matrices of
    // the algorithm (0 when the filter would stay idle).
    static uint64_t StartBytes(const tagRADARPARAMETER& parameter);

    // For tests and tools; read under the processing lock.
    int GetSampleCount();
    int GetTrackedGate();
    double GetBreathRate();
    double GetHeartRate();
    std::vector<double> GetBreathEstimates();
    std::vector<double> GetHeartEstimates();

protected:
    ChunkGeometry& Chunk() override { return mGeometry; }
    const char* CheckOwnValues() override;
    void OnCreateAlgorithmState() override;
    void OnFreeAlgorithmState() override;
    void ProcessFrame(int64_t frameNumber, int16_t* const* planes) override;

private:
    struct Geometry : ChunkGeometry {
        double alpha;
        double beta;
    };

    void MeanRawChirp(const int16_t* i, const int16_t* q);
    void MeanBins(const int16_t* i, const int16_t* q);
    void UpdateChunk();
    void StoreHistories();
    int CurrentGate() const;
    // Returns whether the person jumped to another range.
    bool TrackGate();
    void ReportMotionWaves();
    void EstimateRates();
    void ReportRates();

    Geometry mGeometry;

    // Algorithm state, in the order it is described (the scales are the frame's).
    CFFTW3Matrix mRangeFFT;
    CFFTW3Matrix mBreathFFT;
    std::vector<double> mRangeWindow;
    std::vector<double> mBreathWindow;
    CComplexMat mChunkRow;
    CComplexMat mRangeProfile;
    CComplexMat mCleanProfile;
    CComplexMat mClutter1;
    CComplexMat mClutter2;
    CComplexMat mBreathRow;
    CComplexMat mBreathSpectrum;
    RollingRows mMagnitudeHistory;
    RollingRows mPhaseHistory;
    int mGateHistory[kGateHistory];
    int mSampleCount;
    double mBreathEstimates[vs0a::kEstimateCount];
    double mHeartEstimates[vs0a::kEstimateCount];
    double mBreathRate;
    double mHeartRate;

    // Per-chunk work arrays.
    std::vector<double> mNewRow;
    std::vector<int32_t> mBinSums[2];
    double mMotion[vs0a::kMotionLength];
    double mBreathWave[vs0a::kMotionLength];
    double mHeartWave[vs0a::kMotionLength];
    double mMagnitude[vs0a::kMotionLength];
};
