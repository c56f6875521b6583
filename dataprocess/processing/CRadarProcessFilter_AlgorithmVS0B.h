#pragma once
// Host vital signs from both receivers, chirp by chirp: every chirp's range profiles go into a
// chunk matrix per receiver, lose a mean-based background and move a smoothed target position;
// every 50 ms chunk turns the change of the gate's chunk means into phase rates, whose 15 s
// history gives the breath and heart waves; once a second the rates come from the products of
// both receivers' spectra.
#include <cstdint>
#include <vector>

#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/processing/CRadarVitalSignProcessFilter.h"
#include "dataprocess/processing/RollingRows.h"
#include "dataprocess/algorithms/VS0BVitalSignEstimation.h"
#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/math/CFFTW3Matrix.h"

class CRadarProcessFilter_AlgorithmVS0B : public CRadarVitalSignProcessFilter {
public:
    static constexpr int kReceivers = 2;

    CRadarProcessFilter_AlgorithmVS0B();
    ~CRadarProcessFilter_AlgorithmVS0B() override;
    // Bytes OnStart sets up for this record: the work buffers of the frame and the matrices of
    // the algorithm (0 when the filter would stay idle).
    static uint64_t StartBytes(const tagRADARPARAMETER& parameter);

    // For tests and tools; read under the processing lock.
    double GetTargetPosition();
    int GetGate();
    int GetDetectSeconds();
    double GetBreathRate();
    double GetHeartRate();
    vs0b::RateHistory GetRateHistory();
    // The newest row of one receiver's phase-rate history (1DFFTOutputCols values).
    std::vector<double> GetNewestPhaseRates(int receiver);
    // The background of one receiver (rangeGateCount bins).
    std::vector<tagComplex> GetBackground(int receiver);
    // Largest difference, since the start, between a column mean kept chirp by chirp and the
    // same mean summed afresh at the end of a chunk, relative to that mean (or to 1 when it is
    // smaller).
    double GetColumnSumDrift();

    // One chirp's tracking step: the position pulled towards the strongest bin, faster when
    // the bin is 2 or more away or the target is weak.
    static double NextTargetPosition(double position, int strongestBin, double strongestEnergy);

protected:
    ChunkGeometry& Chunk() override { return mGeometry; }
    const char* CheckOwnValues() override;
    void OnCreateAlgorithmState() override;
    void OnFreeAlgorithmState() override;
    void ProcessFrame(int64_t frameNumber, int16_t* const* planes) override;

private:
    struct Geometry : ChunkGeometry {
        int rangeScale;  // 1DFFTScaleEnable: raw range transforms scaled as the sensor's FFT
        int gateCount;
        int bgRemove;
        int bgUpdate;
        int64_t learningChirps;
        double mixCoef;
    };

    // Step 1 and 2 of one chirp: the receivers' profiles and the chunk rows.
    void RawProfiles(int16_t* const* planes, int chirp);
    void BinProfiles(int16_t* const* planes, int chirp);
    void StoreChunkRows(int chirp);
    void RemoveBackground();
    void TrackTarget();
    void RecomputeColumnSums();
    void ChunkStep();
    void UpdatePhaseRates();
    int Gate() const;
    void MakeWaves(int gate);
    void ReportPhaseAndWaves(int gate);
    void EverySecond(int gate);
    void Estimate();

    Geometry mGeometry;

    // Algorithm state, in the order it is described (the scales are the frame's).
    CFFTW3Matrix mRangeFFT[kReceivers];
    CFFTW3Matrix mSpectrumFFT;
    std::vector<double> mRangeWindow;
    std::vector<double> mSpectrumWindow;
    CComplexMat mSpectrumRow;
    CComplexMat mSpectrumOut;
    CComplexMat mChirpRow[kReceivers];
    CComplexMat mProfile[kReceivers];
    CComplexMat mChunk[kReceivers];
    std::vector<double> mTargetEnergy;
    double mTargetPosition;
    int mRangeIndexArray[vs0b::kRangeIndexCount];
    std::vector<tagComplex> mPreviousMean[kReceivers];
    RollingRows mPhaseRates[kReceivers];
    int64_t mBackgroundCount;
    std::vector<tagComplex> mBackground[kReceivers];
    int mChunkCounter;
    int mDetectSeconds;
    vs0b::RateHistory mRates;

    // Column sums of the chunk matrices over all K rows, kept chirp by chirp.
    std::vector<tagComplex> mColumnSums[kReceivers];
    std::vector<tagComplex> mExactSums;
    double mColumnSumDrift;
    // Work arrays of the chunk step and the estimation.
    std::vector<tagComplex> mChunkMean[kReceivers];
    std::vector<double> mRateRow;
    double mMotion[kReceivers][vs0b::kWaveLength];
    double mBreathWave[kReceivers][vs0b::kWaveLength];
    double mHeartWave[vs0b::kWaveLength];
    // What listeners get: a listener writing into its arrays must not change the estimation.
    double mReportedBreath[vs0b::kWaveLength];
    double mReportedHeart[vs0b::kWaveLength];
    double mLowPass[kReceivers][vs0b::kWaveLength];
    double mSpectrum[4][vs0b::kWaveLength];
    double mBreathProduct[vs0b::kSpectrumBins];
    double mLowPassProduct[vs0b::kSpectrumBins];
};
