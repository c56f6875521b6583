/*
 * Turns each frame of two-receiver chirps into breath and heart rates. For every chirp,
 * ProcessFrame builds the range profiles, stores them in the chunk matrices, subtracts the
 * background and moves the target position; ChunkStep then runs once for the frame. The chunk rows
 * are stored before the subtraction, so the background affects only the target tracking, while
 * phases and waves come from the unsubtracted rows. The target position selects the gate, the gate
 * selects columns of the phase-rate history, and those columns give the waves from which Estimate
 * takes the rates. State lasts from OnCreateAlgorithmState to the next start, and the public
 * getters read it under mProcessingLock.
 */
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmVS0B.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/processing/RadarRangeScale.h"

namespace {
// Seconds counted by mDetectSeconds before the first estimate, enough to fill the 15 s phase-rate
// history; the count starts again after an implausible result.
constexpr int kEstimationFromSecond = 15;
constexpr int kFirstUsefulBin = 3;  // bins 0 to 2 hold the leakage of the transmitter
constexpr double kRateScale = 500000;
// Beyond this a chunk matrix would ask for hundreds of megabytes.
constexpr int64_t kMaxChunkCells = int64_t{1} << 22;
constexpr int kMaxGateCount = 4096;
// Only an empty window is rectangular.
constexpr int kShortestHanning = 1;

// Overwrites old content as well as resizing, so a restart begins from zeros; a negative n gives
// an empty vector.
void Zero(std::vector<tagComplex>& v, int n) { v.assign(static_cast<size_t>(std::max(n, 0)), tagComplex{0.0, 0.0}); }

// clear() alone would keep the capacity, so shrink_to_fit() asks for the memory back.
void Release(std::vector<tagComplex>& v) {
    v.clear();
    v.shrink_to_fit();
}
}  // namespace

CRadarProcessFilter_AlgorithmVS0B::CRadarProcessFilter_AlgorithmVS0B()
    : CRadarVitalSignProcessFilter(GetRadarProcessFilterDescriptor(eRADAR_PROCESS_FILTER_VS0B)),
      mGeometry(),
      mTargetPosition(0.0),
      mRangeIndexArray(),
      mBackgroundCount(0),
      mChunkCounter(0),
      mDetectSeconds(0),
      mRates(),
      mColumnSumDrift(0.0),
      mMotion(),
      mBreathWave(),
      mHeartWave(),
      mReportedBreath(),
      mReportedHeart(),
      mLowPass(),
      mSpectrum(),
      mBreathProduct(),
      mLowPassProduct() {
    vs0b::ResetRates(mRates);
}

// The stop has to happen here, while the members and overrides of this class still exist: from the
// base destructor a virtual call would no longer reach OnFreeAlgorithmState.
CRadarProcessFilter_AlgorithmVS0B::~CRadarProcessFilter_AlgorithmVS0B() { StopBeforeDestruction(); }

double CRadarProcessFilter_AlgorithmVS0B::GetTargetPosition() {
    CAutoBaseLock guard(&mProcessingLock);
    return mTargetPosition;
}

// Gate() takes no lock itself because the chunk step calls it too; callers from outside come
// through here.
int CRadarProcessFilter_AlgorithmVS0B::GetGate() {
    CAutoBaseLock guard(&mProcessingLock);
    return Gate();
}

int CRadarProcessFilter_AlgorithmVS0B::GetDetectSeconds() {
    CAutoBaseLock guard(&mProcessingLock);
    return mDetectSeconds;
}

double CRadarProcessFilter_AlgorithmVS0B::GetBreathRate() {
    CAutoBaseLock guard(&mProcessingLock);
    return vs0b::BreathRate(mRates);
}

double CRadarProcessFilter_AlgorithmVS0B::GetHeartRate() {
    CAutoBaseLock guard(&mProcessingLock);
    return vs0b::HeartRate(mRates);
}

vs0b::RateHistory CRadarProcessFilter_AlgorithmVS0B::GetRateHistory() {
    CAutoBaseLock guard(&mProcessingLock);
    return mRates;
}

// Returns a copy of the newest row, so the result stays valid after the next chunk. An unknown
// receiver, or a history that has no window, gives an empty vector.
std::vector<double> CRadarProcessFilter_AlgorithmVS0B::GetNewestPhaseRates(int receiver) {
    CAutoBaseLock guard(&mProcessingLock);
    if (receiver < 0 || receiver >= kReceivers || mPhaseRates[receiver].Window() == nullptr) return {};
    const double* newest = mPhaseRates[receiver].Newest();
    return std::vector<double>(newest, newest + mGeometry.outCols);
}

// Returns a copy. OnFreeAlgorithmState leaves the background alone, so the last one stays readable
// after a stop until the next start zeroes it.
std::vector<tagComplex> CRadarProcessFilter_AlgorithmVS0B::GetBackground(int receiver) {
    CAutoBaseLock guard(&mProcessingLock);
    if (receiver < 0 || receiver >= kReceivers) return {};
    return mBackground[receiver];
}

double CRadarProcessFilter_AlgorithmVS0B::GetColumnSumDrift() {
    CAutoBaseLock guard(&mProcessingLock);
    return mColumnSumDrift;
}

// Both pulls have weights that sum to 1, so the result always lies between the old position and
// the bin. The second pull comes on top of the first: position 10, bin 20 and energy 5000 give
// 10.006, which rounds to 10 and is 10 bins away, so the position becomes about 10.076. The energy
// condition amounts to energy below about 1493.
double CRadarProcessFilter_AlgorithmVS0B::NextTargetPosition(double position, int bin, double energy) {
    position = 0.9994 * position + 0.0006 * bin;
    const int rounded = static_cast<int>(position + 0.5);
    if (std::abs(rounded - bin) >= 2 || energy < 0.33 * energy + 1000) position = 0.993 * position + 0.007 * bin;
    return position;
}

// Has to follow the allocations in OnCreateAlgorithmState: a buffer added there needs its share
// here. The limits are those of CheckOwnValues, but read from the given record instead of
// gRadarParameter.
uint64_t CRadarProcessFilter_AlgorithmVS0B::StartBytes(const tagRADARPARAMETER& parameter) {
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    const int gates = parameter.objectDetectInfo.rangeGateCount;
    const double chunkChirps = chip.chirpsPerSecond / kChunksPerSecond;
    // The filter stays idle beyond these (see CheckOwnValues).
    if (gates < 1 || gates > kMaxGateCount || static_cast<int64_t>(gates) * chunkChirps > kMaxChunkCells) return 0;
    // Data that arrives already transformed needs no raw row and no range window, so its raw size
    // counts as 0.
    const double raw = IsRawType(chip.dataType) ? std::max(chip.rawSampleSize, 0) : 0;
    const double fft = std::max(chip._1DFFTCalcSize, 0);
    const double cols = std::max(chip._1DFFTOutputCols, 0);
    // Per receiver: chirp row, profile, the chunk, three gate rows and the phase-rate history.
    const double perReceiver = RadarMatrixBytes(1, std::max(raw, fft)) + RadarMatrixBytes(1, fft) +
                               RadarMatrixBytes(chunkChirps, gates) + 3 * RadarMatrixBytes(1, gates) +
                               vs0b::kWaveLength * cols * sizeof(double);
    // The second part is what the receivers share: exact sums and target energy per gate, the rate
    // row per output column and the range window per raw sample.
    const double bytes = kReceivers * perReceiver + gates * (sizeof(tagComplex) + sizeof(double)) +
                         cols * sizeof(double) + raw * sizeof(double);
    return RadarProcessFilter_WorkBytes(GetRadarProcessFilterDescriptor(eRADAR_PROCESS_FILTER_VS0B), parameter) +
           RadarSaturatedBytes(bytes);
}

// Copies this filter's own settings into mGeometry and returns the name of the first bad one, or
// nullptr when all fit. The chirps, gate limits and output columns of the base geometry are read
// here, so they must be filled in before the call.
const char* CRadarProcessFilter_AlgorithmVS0B::CheckOwnValues() {
    const tagRADARPARAMETER& p = gRadarParameter;
    Geometry& g = mGeometry;
    g.rangeScale = p.chipConfigInfo._1DFFTScaleEnable;
    g.gateCount = p.objectDetectInfo.rangeGateCount;
    g.bgRemove = p.bgRemoveInfo.BGRemoveEnable;
    g.bgUpdate = p.bgRemoveInfo.BGUpdateEnable;
    // 20000 chirps a second for 108 s is past 2^31.
    g.learningChirps = static_cast<int64_t>(p.chipConfigInfo.chirpsPerSecond) * p.bgRemoveInfo.BGStaticTimeMS / 1000;
    g.mixCoef = p.bgRemoveInfo.BGMixCoef;
    if (g.gateCount < 1 || g.gateCount > kMaxGateCount ||
        static_cast<int64_t>(g.gateCount) * g.chirps > kMaxChunkCells)
        return "rangeGateCount";
    // The gates index the target energy, the chunk matrices and the phase-rate histories.
    if (g.gateMin < 0 || g.gateMin > g.gateMax) return "rangeGateMin";
    // gateMax indexes rows of gateCount cells as well as rows of outCols cells, so the smaller one
    // limits it: 64 gates and 32 columns allow gateMax up to 31.
    if (g.gateMax >= std::min(g.gateCount, g.outCols)) return "rangeGateMax";
    // A NaN or infinite coefficient would stay in the background for good, as each blend builds on
    // the last. With removal off the value is not used and not checked.
    if (g.bgRemove && !std::isfinite(g.mixCoef)) return "BGMixCoef";
    return nullptr;
}

// Sizes and resets everything ProcessFrame uses, relying on a mGeometry that CheckOwnValues has
// accepted. The column sums and the chunk matrices must start out together, because the sums are
// later updated by differences only.
void CRadarProcessFilter_AlgorithmVS0B::OnCreateAlgorithmState() {
    const Geometry& g = mGeometry;
    mRangeWindow = HanningWindow(g.rawSamples, kShortestHanning);
    mSpectrumWindow = HanningWindow(vs0b::kWaveLength, kShortestHanning);
    for (int r = 0; r < kReceivers; ++r) {
        mChirpRow[r].Init(1, std::max(g.rawSamples, g.fftSize), 1);
        mProfile[r].Init(1, g.fftSize, 1);
        // The plan is made from the two rows, so both are sized first. Only raw data gets a plan,
        // and only RawProfiles executes it.
        if (IsRawType(g.dataType)) mRangeFFT[r].InitRowPlan(mChirpRow[r], mProfile[r], FFTW_FORWARD, 0);
    }
    mSpectrumRow.Init(1, vs0b::kWaveLength, 1);
    mSpectrumOut.Init(1, vs0b::kWaveLength, 1);
    mSpectrumFFT.InitRowPlan(mSpectrumRow, mSpectrumOut, FFTW_FORWARD, 0);
    mTargetPosition = 0.0;
    // The gate is the mean of this array, so after a start it begins at 0 and climbs towards the
    // target as real indices replace the zeros.
    std::fill(std::begin(mRangeIndexArray), std::end(mRangeIndexArray), 0);
    const int bins = g.gateMax - g.gateMin + 1;
    for (int r = 0; r < kReceivers; ++r) {
        mChunk[r].Init(g.chirps, g.gateCount, 1);
        Zero(mBackground[r], g.gateCount);
        Zero(mColumnSums[r], g.gateCount);
        Zero(mChunkMean[r], bins);
        // Left empty on purpose: UpdatePhaseRates takes an empty vector as the sign that there is
        // no previous chunk.
        mPreviousMean[r].clear();
        mPhaseRates[r].Reset(vs0b::kWaveLength, g.outCols);
    }
    Zero(mExactSums, g.gateCount);
    mBackgroundCount = 0;
    mColumnSumDrift = 0.0;
    mTargetEnergy.assign(static_cast<size_t>(g.gateCount), 0.0);
    mRateRow.assign(static_cast<size_t>(g.outCols), 0.0);
    // The blocks are split over two loops because one initializer list needs a single array type:
    // these have a row per receiver, the next ones a single row. sizeof *block covers the whole
    // array, not a pointer.
    for (auto* block : {&mMotion, &mBreathWave, &mLowPass}) std::memset(block, 0, sizeof *block);
    for (auto* block : {&mHeartWave, &mReportedBreath, &mReportedHeart}) std::memset(block, 0, sizeof *block);
    std::memset(mSpectrum, 0, sizeof mSpectrum);
    std::memset(mBreathProduct, 0, sizeof mBreathProduct);
    std::memset(mLowPassProduct, 0, sizeof mLowPassProduct);
    vs0b::ResetRates(mRates);
    mChunkCounter = 0;
    mDetectSeconds = 0;
}

void CRadarProcessFilter_AlgorithmVS0B::OnFreeAlgorithmState() {
    for (int r = 0; r < kReceivers; ++r) {
        // The next start's first chunk has no previous chunk: its phase rates are 0.
        Release(mPreviousMean[r]);
        mPhaseRates[r].Free();
        Release(mColumnSums[r]);
    }
    Release(mExactSums);
    for (auto* v : {&mRangeWindow, &mSpectrumWindow}) {
        v->clear();
        v->shrink_to_fit();
    }
}

// One frame is one chunk of g.chirps chirps. The order inside the loop matters: storing must see
// the profile before the background is subtracted in place, and tracking must see it afterwards.
// Other data types return before any state changes.
void CRadarProcessFilter_AlgorithmVS0B::ProcessFrame(int64_t, int16_t* const* planes) {
    const Geometry& g = mGeometry;
    const bool raw = IsRawType(g.dataType);
    if (!raw && !IsFFTType(g.dataType)) return;
    for (int c = 0; c < g.chirps; ++c) {
        if (raw)
            RawProfiles(planes, c);
        else
            BinProfiles(planes, c);
        StoreChunkRows(c);
        if (g.bgRemove) RemoveBackground();
        TrackTarget();
    }
    ChunkStep();
}

void CRadarProcessFilter_AlgorithmVS0B::RawProfiles(int16_t* const* planes, int chirp) {
    const Geometry& g = mGeometry;
    const size_t from = static_cast<size_t>(chirp) * static_cast<size_t>(g.samples);
    const double* w = mRangeWindow.data();
    for (int r = 0; r < kReceivers; ++r) {
        tagComplex* row = mChirpRow[r].buffer.GetArray();
        // Cells past the taken samples stay zero from the start.
        const int taken = std::min({g.rawSamples, g.samples, mChirpRow[r].nCols});
        const int16_t* i = planes[2 * r] + from;
        const int16_t* q = planes[2 * r + 1] + from;
        for (int j = 0; j < taken; ++j) row[j] = tagComplex{i[j] * w[j], q[j] * w[j]};
        mRangeFFT[r].ExecuteRowPlan();
        // Scaled as the 1-D FFT data the sensor sends: the breath estimate's absolute limit
        // then means the same on both data kinds (the wave grows with the echo's square).
        if (g.rangeScale != 0) mProfile[r] /= RadarRangeScaleDivisor(g.fftSize);
    }
}

// The data already holds range bins, so they are copied without window or transform. Writing them
// anew for every chirp also undoes the subtraction RemoveBackground made in the same buffer.
void CRadarProcessFilter_AlgorithmVS0B::BinProfiles(int16_t* const* planes, int chirp) {
    const Geometry& g = mGeometry;
    const size_t from = static_cast<size_t>(chirp) * static_cast<size_t>(g.samples);
    for (int r = 0; r < kReceivers; ++r) {
        tagComplex* profile = mProfile[r].buffer.GetArray();
        const int bins = std::min({g.gateCount, g.samples, mProfile[r].nCols});
        const int16_t* i = planes[2 * r] + from;
        const int16_t* q = planes[2 * r + 1] + from;
        for (int j = 0; j < bins; ++j) profile[j] = tagComplex{static_cast<double>(i[j]), static_cast<double>(q[j])};
    }
}

// The matrix is not cleared between chunks: after chirp c, rows 0 to c are from this chunk and the
// later rows still from the previous one. The sums therefore cover the latest K chirps at every
// moment.
void CRadarProcessFilter_AlgorithmVS0B::StoreChunkRows(int chirp) {
    const Geometry& g = mGeometry;
    for (int r = 0; r < kReceivers; ++r) {
        const tagComplex* profile = mProfile[r].buffer.GetArray();
        tagComplex* row = mChunk[r].buffer.GetArray() + static_cast<size_t>(chirp) * static_cast<size_t>(g.gateCount);
        const int bins = std::min(g.gateCount, mProfile[r].nCols);
        if (g.bgRemove) {
            // The column means over all K rows after every chirp, kept by replacing one row's
            // share instead of summing K rows again.
            tagComplex* sums = mColumnSums[r].data();
            for (int j = 0; j < bins; ++j) {
                sums[j].re = sums[j].re - row[j].re + profile[j].re;
                sums[j].im = sums[j].im - row[j].im + profile[j].im;
            }
        }
        // Must follow the update of the sums, which subtracts the old content of this row: a sum
        // of 300 with an old cell of 100 and a new value of 130 becomes 330.
        std::copy(profile, profile + bins, row);
    }
}

// For the first learningChirps chirps the background blends in the column means with mixCoef.
// After that it follows them with weight 0.001 if bgUpdate is set, and otherwise stays frozen
// while still being subtracted. With learningChirps 0 and no update it stays at zero and the
// subtraction changes nothing.
void CRadarProcessFilter_AlgorithmVS0B::RemoveBackground() {
    const Geometry& g = mGeometry;
    const bool learning = mBackgroundCount < g.learningChirps;
    const bool blend = learning || g.bgUpdate != 0;
    const double coef = learning ? g.mixCoef : 0.001;
    const double keep = learning ? 1 - g.mixCoef : 0.999;
    for (int r = 0; r < kReceivers; ++r) {
        tagComplex* background = mBackground[r].data();
        if (blend) {
            const tagComplex* sums = mColumnSums[r].data();
            for (int j = 0; j < g.gateCount; ++j) {
                const double mRe = sums[j].re / g.chirps;
                const double mIm = sums[j].im / g.chirps;
                background[j].re = keep * background[j].re + coef * mRe;
                background[j].im = keep * background[j].im + coef * mIm;
            }
        }
        tagComplex* profile = mProfile[r].buffer.GetArray();
        const int bins = std::min(g.gateCount, mProfile[r].nCols);
        for (int j = 0; j < bins; ++j) {
            profile[j].re -= background[j].re;
            profile[j].im -= background[j].im;
        }
    }
    // Counted once per chirp, after both receivers, so that both use the same weights; the count
    // stops when learning ends.
    if (learning) ++mBackgroundCount;
}

void CRadarProcessFilter_AlgorithmVS0B::TrackTarget() {
    const Geometry& g = mGeometry;
    const tagComplex* p0 = mProfile[0].buffer.GetArray();
    const tagComplex* p1 = mProfile[1].buffer.GetArray();
    const int bins = std::min(g.gateCount, mProfile[0].nCols);
    double* energy = mTargetEnergy.data();
    for (int j = 0; j < g.gateCount; ++j) {
        double x = 0.0;
        if (j >= kFirstUsefulBin && j < bins) {
            // |p0 x conj(p1)|: the energy both receivers see.
            const double re = p0[j].re * p1[j].re + p0[j].im * p1[j].im;
            const double im = p0[j].im * p1[j].re - p0[j].re * p1[j].im;
            x = std::sqrt(re * re + im * im);
        }
        // Running average with a memory of about 200 chirps. Bins outside the useful range are fed
        // 0, so their energy stays at zero.
        energy[j] = 0.995 * energy[j] + 0.005 * x;
    }
    // Only gates from gateMin to gateMax compete, and on equal energy the lower one wins. Together
    // with the start at 0 this keeps the target position between 0 and gateMax.
    int strongest = g.gateMin;
    for (int j = g.gateMin + 1; j <= g.gateMax; ++j)
        if (energy[j] > energy[strongest]) strongest = j;
    mTargetPosition = NextTargetPosition(mTargetPosition, strongest, energy[strongest]);
}

// Replaces the running sums by exact ones. With background removal off, StoreChunkRows keeps no
// sums, so this is then the only place that fills them for UpdatePhaseRates.
void CRadarProcessFilter_AlgorithmVS0B::RecomputeColumnSums() {
    const Geometry& g = mGeometry;
    for (int r = 0; r < kReceivers; ++r) {
        std::vector<tagComplex>& sums = mColumnSums[r];
        const tagComplex* running = sums.data();
        // Exact sums once per chunk keep the rounding of the running ones from adding up.
        std::vector<tagComplex>& exact = mExactSums;
        // One buffer serves both receivers in turn, so it is cleared for each.
        std::fill(exact.begin(), exact.end(), tagComplex{0.0, 0.0});
        const tagComplex* cells = mChunk[r].buffer.GetArray();
        for (int c = 0; c < g.chirps; ++c) {
            const tagComplex* row = cells + static_cast<size_t>(c) * static_cast<size_t>(g.gateCount);
            for (int j = 0; j < g.gateCount; ++j) {
                exact[static_cast<size_t>(j)].re += row[j].re;
                exact[static_cast<size_t>(j)].im += row[j].im;
            }
        }
        if (g.bgRemove) {
            for (int j = 0; j < g.gateCount; ++j) {
                const tagComplex e = exact[static_cast<size_t>(j)];
                const double scale = std::max(std::hypot(e.re, e.im) / g.chirps, 1.0);
                const double drift = std::hypot(running[j].re - e.re, running[j].im - e.im) / g.chirps / scale;
                mColumnSumDrift = std::max(mColumnSumDrift, drift);
            }
        }
        // Comes after the drift check, because running points into this same vector.
        sums.assign(exact.begin(), exact.end());
    }
}

// The order is fixed: UpdatePhaseRates adds the newest range index and phase rates, Gate()
// averages the indices, and the waves are read at that gate. The once-a-second step comes last
// since it works on the waves just made.
void CRadarProcessFilter_AlgorithmVS0B::ChunkStep() {
    ++mChunkCounter;
    UpdatePhaseRates();
    const int gate = Gate();
    MakeWaves(gate);
    ReportPhaseAndWaves(gate);
    if (mChunkCounter % kChunksPerSecond == 0) EverySecond(gate);
}

void CRadarProcessFilter_AlgorithmVS0B::UpdatePhaseRates() {
    const Geometry& g = mGeometry;
    // Drops the oldest index to make room for the newest at the end; source and target overlap,
    // which memmove allows.
    std::memmove(mRangeIndexArray, mRangeIndexArray + 1, sizeof(int) * (vs0b::kRangeIndexCount - 1));
    mRangeIndexArray[vs0b::kRangeIndexCount - 1] = static_cast<int>(mTargetPosition + 0.5);
    // Has to run before the means below, which divide these sums by the number of chirps.
    RecomputeColumnSums();
    const int bins = g.gateMax - g.gateMin + 1;
    for (int r = 0; r < kReceivers; ++r) {
        std::vector<tagComplex>& mean = mChunkMean[r];
        const tagComplex* sums = mColumnSums[r].data() + g.gateMin;
        for (int k = 0; k < bins; ++k)
            mean[static_cast<size_t>(k)] = tagComplex{sums[k].re / g.chirps, sums[k].im / g.chirps};
        std::vector<tagComplex>& previous = mPreviousMean[r];
        if (previous.empty()) previous = mean;
        // Im(conj(previous) x current): the phase change between two chunks weighted by the
        // squared amplitude.
        for (int k = 0; k < bins; ++k) {
            const tagComplex p = previous[static_cast<size_t>(k)];
            const tagComplex c = mean[static_cast<size_t>(k)];
            // For a previous mean of (1000, 0) and a current one of (995, 100), a turn of about
            // 0.1 rad, this gives 1000 * 100 / 500000 = 0.2. Columns outside gateMin to gateMax
            // are never written and keep their zeros.
            mRateRow[static_cast<size_t>(g.gateMin + k)] = (p.re * c.im - p.im * c.re) / kRateScale;
        }
        previous = mean;
        mPhaseRates[r].Push(mRateRow.data());
    }
}

// Rounded mean of the latest range indices, one per chunk, so a single jump of the target hardly
// moves the gate. No index exceeds gateMax, so the gate doesn't either, but it can lie below
// gateMin.
int CRadarProcessFilter_AlgorithmVS0B::Gate() const {
    int sum = 0;
    for (int index : mRangeIndexArray) sum += index;
    return static_cast<int>(sum / static_cast<double>(vs0b::kRangeIndexCount) + 0.5);
}

// Adds up the phase-rate columns of the gate and its two neighbours for each receiver. A gate
// below gateMin reads a column of zeros. Only receiver 0 gets its waves here; Estimate makes the
// breath wave of receiver 1 when it needs it.
void CRadarProcessFilter_AlgorithmVS0B::MakeWaves(int gate) {
    const Geometry& g = mGeometry;
    const size_t cols = static_cast<size_t>(g.outCols);
    for (int r = 0; r < kReceivers; ++r) {
        const double* rates = mPhaseRates[r].Window();
        double* s = mMotion[r];
        for (int i = 0; i < vs0b::kWaveLength; ++i) s[i] = rates[static_cast<size_t>(i) * cols + static_cast<size_t>(gate)];
        // A neighbour outside the gate range counts as zeros.
        if (gate + 1 <= g.gateMax)
            for (int i = 0; i < vs0b::kWaveLength; ++i) s[i] += rates[static_cast<size_t>(i) * cols + static_cast<size_t>(gate + 1)];
        if (gate - 1 >= g.gateMin)
            for (int i = 0; i < vs0b::kWaveLength; ++i) s[i] += rates[static_cast<size_t>(i) * cols + static_cast<size_t>(gate - 1)];
    }
    vs0b::BreathWave(mMotion[0], mBreathWave[0]);
    vs0b::HeartWave(mMotion[0], mHeartWave);
}

void CRadarProcessFilter_AlgorithmVS0B::ReportPhaseAndWaves(int gate) {
    if (mListeners.GetCount() == 0) return;
    const Geometry& g = mGeometry;
    const tagComplex last =
        mChunk[0].buffer.GetArray()[static_cast<size_t>(g.chirps - 1) * static_cast<size_t>(g.gateCount) +
                                    static_cast<size_t>(gate)];
    // The phase is that of the last chirp in the chunk, at row chirps - 1: with 100 chirps, 64
    // gates and gate 10 the cell is 99 * 64 + 10 = 6346.
    ReportPhase(gate, PhaseOf(last));
    std::copy(std::begin(mBreathWave[0]), std::end(mBreathWave[0]), mReportedBreath);
    std::copy(std::begin(mHeartWave), std::end(mHeartWave), mReportedHeart);
    ReportWaves(vs0b::kWaveLength, mReportedBreath, mReportedHeart);
}

// Estimates first and reads the rates afterwards, so the report includes the newest estimate.
void CRadarProcessFilter_AlgorithmVS0B::EverySecond(int gate) {
    ++mDetectSeconds;
    if (mDetectSeconds >= kEstimationFromSecond) Estimate();
    const double breath = vs0b::BreathRate(mRates);
    const double heart = vs0b::HeartRate(mRates);
    DbgOutputA(DBG_LEVEL_INFO, "mDetectSeconds=%d, gate=%d, breath:%.2f, heart_lowhigh:%.2f\r\n", mDetectSeconds, gate,
               breath, heart);
    // Taken after Estimate, which may have set the seconds back to 0; the progress then drops from
    // 100 to 0. Integer division: 5 seconds give 33.
    const int progress = mDetectSeconds < kEstimationFromSecond ? mDetectSeconds * 100 / kEstimationFromSecond : 100;
    ReportRate(gate, breath, heart, progress);
}

// Checks plausibility first. If the check fails, the rates are cleared and both counters restart,
// so the next estimate is due after another 15 full seconds; the phase-rate history is kept.
void CRadarProcessFilter_AlgorithmVS0B::Estimate() {
    const vs0b::Plausibility check = vs0b::CheckPlausibility(mRangeIndexArray, mBreathWave[0], mRangeResolution);
    if (!check.plausible) {
        DbgOutputA(DBG_LEVEL_INFO, "mRangeIndexArray[99]=%d nPreIndex=%d fBreathSigMax=%f fBreathSigVar=%f\r\n",
                   check.lastIndex, static_cast<int>(check.previousIndex), check.breathMax, check.breathVariance);
        vs0b::ClearRates(mRates);
        mChunkCounter = 0;
        mDetectSeconds = 0;
        return;
    }
    vs0b::BreathWave(mMotion[1], mBreathWave[1]);
    vs0b::LowPass(mMotion[0], mLowPass[0]);
    vs0b::LowPass(mMotion[1], mLowPass[1]);
    // The order sets the meaning of mSpectrum: 0 and 1 are the breath waves of the two receivers,
    // 2 and 3 their low-pass signals.
    const double* signals[] = {mBreathWave[0], mBreathWave[1], mLowPass[0], mLowPass[1]};
    for (int s = 0; s < 4; ++s)
        vs0b::SpectrumMagnitude(signals[s], mSpectrumWindow.data(), mSpectrumRow, mSpectrumOut, mSpectrumFFT,
                                mSpectrum[s]);
    for (int k = 0; k < vs0b::kSpectrumBins; ++k) {
        // A product favours frequencies that both receivers see: magnitudes 10 and 10 give 100,
        // while 20 and 1 give only 20.
        mBreathProduct[k] = mSpectrum[0][k] * mSpectrum[1][k];
        mLowPassProduct[k] = mSpectrum[2][k] * mSpectrum[3][k];
    }
    // Found before either rate is appended, because the heart estimate also takes the breath peak
    // as input.
    const int peak = vs0b::BreathPeak(mBreathProduct);
    vs0b::AppendBreath(mRates, vs0b::BreathEstimate(mBreathProduct, peak), mDetectSeconds);
    vs0b::AppendHeart(mRates, vs0b::HeartEstimate(mLowPassProduct, peak), mDetectSeconds);
}
