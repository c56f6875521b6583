/*
 * Estimates breathing and heart rate from the phase of a single range bin. Each chunk of chirps is
 * averaged into one range profile, whose cleaned magnitudes and uncleaned phases go into two
 * sliding histories. At a fixed interval the strongest bin becomes the tracked gate, and the
 * phases at that gate give the motion signal behind both rates. mSampleCount is the clock for all
 * of this: a jump of the gate, too much motion, a weak spectrum or a jump in the breathing
 * estimates sets it to 0, and the warm-up begins again.
 */
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmVS0A.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "dataprocess/algorithms/BGClusterRemove.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr int kEstimationStart = vs0a::kPhaseRows;  // a full phase window
constexpr int kRatesStart = 600;                   // 30 s
constexpr int kGateJumpBins = 4;
// Shorter windows are rectangular.
constexpr int kShortestHanning = 3;
}  // namespace

CRadarProcessFilter_AlgorithmVS0A::CRadarProcessFilter_AlgorithmVS0A()
    : CRadarVitalSignProcessFilter(GetRadarProcessFilterDescriptor(eRADAR_PROCESS_FILTER_VS0A)),
      mGeometry(),
      mGateHistory(),
      mSampleCount(0),
      mBreathEstimates(),
      mHeartEstimates(),
      mBreathRate(0.0),
      mHeartRate(0.0),
      mMotion(),
      mBreathWave(),
      mHeartWave(),
      mMagnitude() {
    // -1 stands for no gate found yet, which CurrentGate answers with the middle of the gate
    // range.
    std::fill(std::begin(mGateHistory), std::end(mGateHistory), -1);
    std::fill(std::begin(mBreathEstimates), std::end(mBreathEstimates), vs0a::kStartBreathEstimate);
    std::fill(std::begin(mHeartEstimates), std::end(mHeartEstimates), vs0a::kStartHeartEstimate);
}

CRadarProcessFilter_AlgorithmVS0A::~CRadarProcessFilter_AlgorithmVS0A() { StopBeforeDestruction(); }

// Each getter takes the lock for itself, so values read by two calls can belong to different
// chunks.
int CRadarProcessFilter_AlgorithmVS0A::GetSampleCount() {
    CAutoBaseLock guard(&mProcessingLock);
    return mSampleCount;
}

int CRadarProcessFilter_AlgorithmVS0A::GetTrackedGate() {
    CAutoBaseLock guard(&mProcessingLock);
    return mGateHistory[kGateHistory - 1];
}

double CRadarProcessFilter_AlgorithmVS0A::GetBreathRate() {
    CAutoBaseLock guard(&mProcessingLock);
    return mBreathRate;
}

double CRadarProcessFilter_AlgorithmVS0A::GetHeartRate() {
    CAutoBaseLock guard(&mProcessingLock);
    return mHeartRate;
}

// The copy is made under the lock, so the caller can keep reading it while later chunks change the
// array.
std::vector<double> CRadarProcessFilter_AlgorithmVS0A::GetBreathEstimates() {
    CAutoBaseLock guard(&mProcessingLock);
    return std::vector<double>(std::begin(mBreathEstimates), std::end(mBreathEstimates));
}

std::vector<double> CRadarProcessFilter_AlgorithmVS0A::GetHeartEstimates() {
    CAutoBaseLock guard(&mProcessingLock);
    return std::vector<double>(std::begin(mHeartEstimates), std::end(mHeartEstimates));
}

// Counts the buffers of OnCreateAlgorithmState whose size depends on the record, so the two have
// to change together. Those of the fixed motion length are left out.
uint64_t CRadarProcessFilter_AlgorithmVS0A::StartBytes(const tagRADARPARAMETER& parameter) {
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    const double raw = IsRawType(chip.dataType) ? std::max(chip.rawSampleSize, 0) : 0;
    const double fft = std::max(chip._1DFFTCalcSize, 0);
    const double cols = std::max(chip._1DFFTOutputCols, 0);
    // The chunk row and its profile, three rows of the output columns, the magnitude and phase
    // histories and the rows beside them.
    const double bytes = RadarMatrixBytes(1, std::max(raw, fft)) + RadarMatrixBytes(1, fft) +
                         3 * RadarMatrixBytes(1, cols) + (kMagnitudeRows + vs0a::kPhaseRows) * cols * sizeof(double) +
                         cols * (sizeof(double) + 2 * sizeof(int32_t)) + raw * sizeof(double);
    return RadarProcessFilter_WorkBytes(GetRadarProcessFilterDescriptor(eRADAR_PROCESS_FILTER_VS0A), parameter) +
           RadarSaturatedBytes(bytes);
}

// Returns null or the key of the value refused. The gates and outCols must already be in mGeometry
// when this runs; only alpha and beta are fetched here.
const char* CRadarProcessFilter_AlgorithmVS0A::CheckOwnValues() {
    Geometry& g = mGeometry;
    g.alpha = gRadarParameter.bgRemoveInfo.BGClusterAlpha;
    g.beta = gRadarParameter.bgRemoveInfo.BGClusterBeta;
    // The gate indexes the histories and the range profile.
    if (g.gateMin < 0 || g.gateMin > g.gateMax) return "rangeGateMin";
    // TrackGate searches up to and including gateMax, so with 64 columns the highest gate allowed
    // is 63.
    if (g.gateMax >= g.outCols) return "rangeGateMax";
    if (!std::isfinite(g.alpha)) return "BGClusterAlpha";
    if (!std::isfinite(g.beta)) return "BGClusterBeta";
    return nullptr;
}

void CRadarProcessFilter_AlgorithmVS0A::OnCreateAlgorithmState() {
    const Geometry& g = mGeometry;
    mSampleCount = 0;
    mRangeWindow = HanningWindow(std::max(g.rawSamples, 0), kShortestHanning);
    mBreathWindow = HanningWindow(vs0a::kMotionLength, kShortestHanning);
    mChunkRow.Init(1, std::max(g.rawSamples, g.fftSize), 1);
    mRangeProfile.Init(1, g.fftSize, 1);
    // The plan is bound to these two matrices, so they have to be set up before it and stay in
    // place while it is used.
    mRangeFFT.InitRowPlan(mChunkRow, mRangeProfile, FFTW_FORWARD, 0);
    mBreathRow.Init(1, vs0a::kMotionLength, 1);
    mBreathSpectrum.Init(1, vs0a::kMotionLength, 1);
    mBreathFFT.InitRowPlan(mBreathRow, mBreathSpectrum, FFTW_FORWARD, 0);
    mClutter1.Init(1, g.outCols, 1);
    mClutter2.Init(1, g.outCols, 1);
    mCleanProfile.Init(1, g.outCols, 1);
    // The arrays are filled with start values so that the trimmed means have a full set to work on
    // from the beginning.
    std::fill(std::begin(mBreathEstimates), std::end(mBreathEstimates), vs0a::kStartBreathEstimate);
    std::fill(std::begin(mHeartEstimates), std::end(mHeartEstimates), vs0a::kStartHeartEstimate);
    mMagnitudeHistory.Reset(kMagnitudeRows, g.outCols);
    mPhaseHistory.Reset(vs0a::kPhaseRows, g.outCols);
    mNewRow.assign(static_cast<size_t>(g.outCols), 0.0);
    for (std::vector<int32_t>& sums : mBinSums) sums.assign(static_cast<size_t>(g.outCols), 0);
    std::fill(std::begin(mGateHistory), std::end(mGateHistory), -1);
    mBreathRate = 0.0;
    mHeartRate = 0.0;
}

// clear alone would keep the capacity, hence shrink_to_fit. The rates, estimates and gate history
// are not touched here, so the getters can still give the last values.
void CRadarProcessFilter_AlgorithmVS0A::OnFreeAlgorithmState() {
    for (auto* v : {&mRangeWindow, &mBreathWindow, &mNewRow}) {
        v->clear();
        v->shrink_to_fit();
    }
    mMagnitudeHistory.Free();
    mPhaseHistory.Free();
}

void CRadarProcessFilter_AlgorithmVS0A::ProcessFrame(int64_t, int16_t* const* planes) {
    const int type = mGeometry.dataType;
    if (IsRawType(type))
        MeanRawChirp(planes[0], planes[1]);
    else if (IsFFTType(type))
        MeanBins(planes[0], planes[1]);
    else
        return;
    UpdateChunk();
    ReportRates();
}

// Averages the chirps before the transform. The FFT is linear, so this equals the mean of the
// single spectra at the cost of one transform per chunk.
void CRadarProcessFilter_AlgorithmVS0A::MeanRawChirp(const int16_t* i, const int16_t* q) {
    const Geometry& g = mGeometry;
    tagComplex* row = mChunkRow.buffer.GetArray();
    const int cols = mChunkRow.nCols;
    // The loops below add to the row, so the last chunk must be cleared first. Columns beyond the
    // samples stay 0 and pad the transform.
    std::fill(row, row + cols, tagComplex{0.0, 0.0});
    // A rawSampleSize beyond the plane's row would read the next chirp (or past the plane).
    const int taken = std::min({g.rawSamples, g.samples, cols});
    const double* w = mRangeWindow.data();
    for (int c = 0; c < g.chirps; ++c) {
        const size_t from = static_cast<size_t>(c) * static_cast<size_t>(g.samples);
        for (int j = 0; j < taken; ++j) {
            row[j].re += i[from + j] * w[j];
            row[j].im += q[from + j] * w[j];
        }
    }
    for (int j = 0; j < cols; ++j) {
        row[j].re /= g.chirps;
        row[j].im /= g.chirps;
    }
    mRangeFFT.ExecuteRowPlan();
}

void CRadarProcessFilter_AlgorithmVS0A::MeanBins(const int16_t* i, const int16_t* q) {
    const Geometry& g = mGeometry;
    tagComplex* profile = mRangeProfile.buffer.GetArray();
    const int cols = mRangeProfile.nCols;
    std::fill(profile, profile + cols, tagComplex{0.0, 0.0});
    const int bins = std::min({g.outCols, g.samples, cols});
    // Integer sums are exact (and vectorise); chunks of 65536 chirps keep them within 32 bits.
    std::vector<int32_t>& sumI = mBinSums[0];
    std::vector<int32_t>& sumQ = mBinSums[1];
    // 65536 times -32768 is exactly -2^31, the lowest 32-bit value, and 65536 times 32767 is
    // 2147418112, just under the highest. One more chirp per block could overflow.
    for (int first = 0; first < g.chirps; first += 65536) {
        std::fill(sumI.begin(), sumI.end(), 0);
        std::fill(sumQ.begin(), sumQ.end(), 0);
        const int last = std::min(g.chirps, first + 65536);
        for (int c = first; c < last; ++c) {
            const int16_t* rowI = i + static_cast<size_t>(c) * static_cast<size_t>(g.samples);
            const int16_t* rowQ = q + static_cast<size_t>(c) * static_cast<size_t>(g.samples);
            for (int j = 0; j < bins; ++j) {
                sumI[static_cast<size_t>(j)] += rowI[j];
                sumQ[static_cast<size_t>(j)] += rowQ[j];
            }
        }
        // Moves the block's sums into the double profile before the next block clears them.
        for (int j = 0; j < bins; ++j) {
            profile[j].re += sumI[static_cast<size_t>(j)];
            profile[j].im += sumQ[static_cast<size_t>(j)];
        }
    }
    for (int j = 0; j < cols; ++j) {
        profile[j].re /= g.chirps;
        profile[j].im /= g.chirps;
    }
}

// The order matters: the cleaned profile feeds the magnitudes, and the histories feed the gate and
// the motion signal. TrackGate runs last, so the phase reported here belongs to the gate of the
// previous check.
void CRadarProcessFilter_AlgorithmVS0A::UpdateChunk() {
    const Geometry& g = mGeometry;
    ++mSampleCount;
    // Every chunk, whatever BGClusterRemoveEnable says: the gate is found on moving targets only.
    BGClusterRemove(mRangeProfile, 0, g.outCols - 1, mClutter1, mClutter2, g.alpha, g.beta, mCleanProfile);
    StoreHistories();
    const int gate = CurrentGate();
    ReportPhase(gate, mPhaseHistory.Newest()[gate]);
    if (mSampleCount >= kEstimationStart) {
        vs0a::MotionSignal(mPhaseHistory.Window(), g.outCols, gate, mMotion);
        ReportMotionWaves();
    }
    if (mSampleCount % kChunksPerSecond != 0) return;
    // Restarting the count after a jump keeps the motion signal off until a full window of new
    // phases has replaced those from before the move.
    if (TrackGate()) {
        mSampleCount = 0;
        return;
    }
    if (mSampleCount >= kEstimationStart) EstimateRates();
}

// One row buffer serves both histories, so the magnitudes must be pushed before the phases
// overwrite it.
void CRadarProcessFilter_AlgorithmVS0A::StoreHistories() {
    const size_t cols = static_cast<size_t>(mGeometry.outCols);
    double* row = mNewRow.data();
    const tagComplex* clean = mCleanProfile.buffer.GetArray();
    for (size_t j = 0; j < cols; ++j) row[j] = std::sqrt(clean[j].re * clean[j].re + clean[j].im * clean[j].im);
    mMagnitudeHistory.Push(row);

    // Bins past a shorter profile stay at phase 0.
    const size_t bins = std::min(cols, static_cast<size_t>(mRangeProfile.nCols));
    const tagComplex* profile = mRangeProfile.buffer.GetArray();
    for (size_t j = 0; j < cols; ++j) {
        row[j] = j < bins ? PhaseOf(profile[j]) : 0.0;
    }
    mPhaseHistory.Push(row);
}

// Before a gate is tracked the middle is used, rounded down: gates 10 and 21 give 15.
int CRadarProcessFilter_AlgorithmVS0A::CurrentGate() const {
    const int tracked = mGateHistory[kGateHistory - 1];
    return tracked >= 0 ? tracked : (mGeometry.gateMin + mGeometry.gateMax) / 2;
}

// Takes the bin with the highest mean magnitude as the new gate. Returns true when it lies too far
// from the previous one, and the caller then starts over.
bool CRadarProcessFilter_AlgorithmVS0A::TrackGate() {
    const Geometry& g = mGeometry;
    const size_t cols = static_cast<size_t>(g.outCols);
    const double* magnitudes = mMagnitudeHistory.Window();
    int best = g.gateMin;
    double bestMean = 0.0;
    for (int b = g.gateMin; b <= g.gateMax; ++b) {
        double sum = 0.0;
        for (int r = 0; r < kMagnitudeRows; ++r) sum += magnitudes[r * cols + static_cast<size_t>(b)];
        const double mean = sum / kMagnitudeRows;
        // The first bin is taken without a comparison, so bestMean is a real mean from then on.
        // The strict test lets the lower bin win a tie.
        if (b == g.gateMin || mean > bestMean) {
            best = b;
            bestMean = mean;
        }
    }
    const int previous = mGateHistory[kGateHistory - 1];
    // Drops the oldest gate and frees the last place. The two ranges overlap, which memmove allows
    // and memcpy does not.
    std::memmove(mGateHistory, mGateHistory + 1, sizeof(int) * (kGateHistory - 1));
    mGateHistory[kGateHistory - 1] = best;
    // From gate 20, a new best of 24 is followed, while 25 counts as a move. Without a previous
    // gate there is nothing to compare.
    if (previous < 0 || std::abs(best - previous) <= kGateJumpBins) return false;
    DbgOutputA(DBG_LEVEL_INFO, "Human range change, from %d to %d...\r\n", previous, best);
    // The new gate is dropped too, so CurrentGate returns the middle until the next check, which
    // accepts its best bin without a comparison.
    std::fill(std::begin(mGateHistory), std::end(mGateHistory), -1);
    return true;
}

// Without listeners the waves are not computed. The rates do not suffer, because EstimateRates
// works from mMotion.
void CRadarProcessFilter_AlgorithmVS0A::ReportMotionWaves() {
    if (mListeners.GetCount() == 0) return;
    vs0a::BreathWave(mMotion, mBreathWave);
    vs0a::HeartWave(mMotion, mHeartWave);
    CRadarVitalSignProcessFilter::ReportWaves(vs0a::kMotionLength, mBreathWave, mHeartWave);
}

// Strong motion or a weak spectrum ends the attempt before anything is appended, so a bad stretch
// leaves the estimates and the last rates as they were.
void CRadarProcessFilter_AlgorithmVS0A::EstimateRates() {
    if (vs0a::MotionTooStrong(mMotion)) {
        mSampleCount = 0;
        return;
    }
    vs0a::BreathSpectrum(mMotion, mBreathWindow.data(), mBreathRow, mBreathSpectrum, mBreathFFT, mMagnitude);
    if (vs0a::SpectrumTooWeak(mMagnitude)) {
        mSampleCount = 0;
        return;
    }
    const int peak = vs0a::BreathPeak(mMagnitude);
    vs0a::AppendEstimate(mBreathEstimates, vs0a::BreathEstimate(mMagnitude, peak));
    // The heart rate is sought in a copy, because harmonics of the breathing can hide the
    // heartbeat. Damping them needs the breathing peak, so that is found first.
    double heartSpectrum[vs0a::kMotionLength];
    std::copy(std::begin(mMagnitude), std::end(mMagnitude), heartSpectrum);
    vs0a::DampBreathHarmonics(heartSpectrum, peak);
    vs0a::AppendEstimate(mHeartEstimates, vs0a::HeartEstimate(heartSpectrum));
    // Estimates gather from the first full phase window on, but until 600 chunks the rates keep
    // their old values, which are 0 after a start.
    if (mSampleCount < kRatesStart) return;
    mBreathRate = vs0a::TrimmedMean(mBreathEstimates);
    mHeartRate = vs0a::TrimmedMean(mHeartEstimates);
    // Tested after the rates are set, so these stay visible while the count climbs back to 600.
    if (vs0a::BreathJumped(mBreathEstimates)) {
        mSampleCount = 0;
        DbgOutputA(DBG_LEVEL_INFO, "No Valid Breath\r\n");
    }
}

void CRadarProcessFilter_AlgorithmVS0A::ReportRates() {
    // 150 of 600 chunks give 25 percent. The product is formed only below 600, so a count that
    // keeps growing cannot overflow it.
    const int progress = mSampleCount >= kRatesStart ? 100 : mSampleCount * 100 / kRatesStart;
    ReportRate(CurrentGate(), mBreathRate, mHeartRate, progress);
}
