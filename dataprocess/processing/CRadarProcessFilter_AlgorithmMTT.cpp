/*
 * Turns chunks of chirps from two receivers into a tracked range and angle for the listeners. At
 * start the radar record is checked and copied into a geometry struct, and the windows, matrices,
 * FFT plans and tracker are set up from that copy. Each frame then passes through matrices held
 * per receiver in a fixed order: range spectrum, weighted copy, background removal, Doppler
 * transform, and the product of both receivers, whose gated columns go to the tracker. The
 * background, the clutter rows and the Doppler mean carry over between chunks, so a result depends
 * on the chunks before it.
 */
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmMTT.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/base/CPtrListCtrl.h"
#include "dataprocess/algorithms/BGClusterRemove.h"
#include "dataprocess/algorithms/CSingleObjectTrack_internal.h"
#include "dataprocess/algorithms/RadarObjectRecords.h"
#include "dataprocess/algorithms/RadarResolution.h"
#include "dataprocess/math/WindowFunctions.h"
#include "dataprocess/parameter/RadarChannelCount.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/processing/RadarRangeScale.h"

namespace {
constexpr double kSpeedOfLight = 3e8;
constexpr int kChipTypeVornV = 6;
constexpr int kMaxTxChannels = 16;
// Sizes beyond these would ask for matrices of gigabytes.
constexpr int kMaxOutputCols = 4096;
constexpr int kMaxRangeSize = 65536;
// Bounds rows times the widest row. 2^24 is 16777216 cells, so 256 rows may still be 65536 columns
// wide.
constexpr int64_t kMaxChunkCells = int64_t{1} << 24;
constexpr int kReportsPerSecondDivisor = 16;
constexpr double kWeightOffset = 50.0;
constexpr double kWeightPower = 3.5;
// 1e-10 at a phase of 41 degrees.
constexpr tagComplex kCrossScale{7.54709580222772e-11, 6.560590289905074e-11};
// Keep and take add up to 1, which makes the mean an exponential average without gain or loss.
constexpr double kDopplerMeanKeep = 0.9;
constexpr double kDopplerMeanTake = 0.1;

bool IsRawType(int t) { return t == RADAR_DATA_RAW || t == RADAR_DATA_HAS_RAW; }
bool IsFFTType(int t) { return t == RADAR_DATA_1DFFT || t == RADAR_DATA_1DFFT_PADZERO || t == RADAR_DATA_HAS_FFT; }

// NaN and infinity fail as well as zero and negatives, so the result of a division by zero can be
// tested here.
bool FinitePositive(double v) { return std::isfinite(v) && v > 0.0; }

// NaN fails the comparison too and counts as 0. The cap comes before the cast because converting a
// double beyond the int range is undefined.
int RoundedCount(double v) {
    if (!(v >= 0.0)) return 0;
    return static_cast<int>(std::round(std::min(v, static_cast<double>(INT32_MAX))));
}

tagComplex* Cells(CComplexMat& m) { return m.buffer.GetArray(); }
}  // namespace

// The tracker object exists from here until destruction, so GetTracker can dereference it before
// the first start. Later starts and stops call Init and Free on this same object.
CRadarProcessFilter_AlgorithmMTT::CRadarProcessFilter_AlgorithmMTT()
    : CRadarProcessFilter(GetRadarProcessFilterDescriptor(eRADAR_PROCESS_FILTER_MTT)),
      mRangeResolution(0.0),
      mVelocityResolution(0.0),
      mWaveLength(0.0),
      mRangeWindow(nullptr),
      mDopplerWindow(nullptr),
      mCrossScale(kCrossScale),
      mGateStart(0),
      mBackgroundLearned(0),
      mBackgroundReady(0),
      mReportPeriod(2),
      mTracker(new CSingleObjectTrack()),
      mGeometry() {}

// The stop has to be called in this destructor: after its body the members are destroyed, and
// virtual calls from the base no longer reach the overrides of this class.
CRadarProcessFilter_AlgorithmMTT::~CRadarProcessFilter_AlgorithmMTT() { StopBeforeDestruction(); }

void CRadarProcessFilter_AlgorithmMTT::AddObjectDetectListener(IRadarObjectDetectListener* listener, uint64_t user) {
    mObjectListeners.AddListener(listener, user);
}
void CRadarProcessFilter_AlgorithmMTT::DelObjectDetectListener(IRadarObjectDetectListener* listener) {
    mObjectListeners.DelListener(listener);
}
void CRadarProcessFilter_AlgorithmMTT::DelAllObjectDetectListener() { mObjectListeners.DelAllListener(); }
int CRadarProcessFilter_AlgorithmMTT::GetObjectDetectListenerCount() { return mObjectListeners.GetCount(); }

// Returns null when range resolution, wavelength and velocity resolution are all finite and
// positive, otherwise the key of the record value to blame. The three results stay in members, and
// OnCreateAlgorithmState hands them to the tracker.
const char* CRadarProcessFilter_AlgorithmMTT::CheckResolutions() {
    const tagRADARPARAMETER& p = gRadarParameter;
    const tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
    mRangeResolution = GetRangeResolution(&p);
    if (!FinitePositive(mRangeResolution)) return RadarRangeResolutionFailedKey(&p);
    // A non-zero wave type takes the midpoint of the two frequencies. With 24.0e9 and 24.2e9 the
    // carrier is 24.1e9 and the wavelength 3e8 / 24.1e9, about 0.01245.
    const double carrier = chip.waveType != 0 ? (chip.idleFreq + chip.topFreq) * 0.5 : chip.idleFreq;
    mWaveLength = kSpeedOfLight / carrier;
    // A zero carrier makes the quotient infinite and a negative one makes it negative, so testing
    // the wavelength covers the frequencies as well.
    if (!FinitePositive(mWaveLength)) return chip.waveType != 0 ? "topFreq" : "idleFreq";
    mVelocityResolution = GetVelocityResolution(&p);
    // Several inputs can spoil this value. They are tested in turn, and chirpUpTimeUS is named
    // when neither DSRate nor the chip count explains the failure.
    if (!FinitePositive(mVelocityResolution)) {
        if (chip.DSRate <= 0) return "DSRate";
        if (chip.TxUseTDM != 0 && chip.chipCount <= 0) return "chipCount";
        return "chirpUpTimeUS";
    }
    return nullptr;
}

// Works from the record alone and allocates nothing. The limits are those of
// OnComputeDerivedValues and the sizes those of OnCreateAlgorithmState, so a change in either
// place has to be repeated here.
uint64_t CRadarProcessFilter_AlgorithmMTT::StartBytes(const tagRADARPARAMETER& parameter) {
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    if (chip._1DFFTOutputCols <= 0 || chip._1DFFTOutputCols > kMaxOutputCols || chip._1DFFTCalcSize > kMaxRangeSize ||
        chip.rawSampleSize > kMaxRangeSize)
        return 0;
    const int64_t widest = std::max({chip._1DFFTOutputCols, chip._1DFFTCalcSize, chip.rawSampleSize});
    // The cast precedes the product because the rows have no limit of their own: 100000 rows of
    // 65536 columns would overflow 32 bits.
    if (static_cast<int64_t>(chip._2DFFTCalcSize) * widest > kMaxChunkCells) return 0;
    const double rows = chip._2DFFTCalcSize;
    const double raw = std::max(chip.rawSampleSize, 0);
    const double range = std::max(chip._1DFFTCalcSize, 0);
    const double cols = chip._1DFFTOutputCols;
    // Two receivers: input, spectrum, three maps and three rows; then the cross products and
    // the gate copy (at most all columns).
    const double perReceiver = RadarMatrixBytes(rows, std::max(raw, range)) + RadarMatrixBytes(rows, range) +
                               3 * RadarMatrixBytes(rows, cols) + 3 * RadarMatrixBytes(1, cols);
    const double shared = 2 * RadarMatrixBytes(rows, cols) + RadarMatrixBytes(1, range);
    // The last term stands for the two window arrays: a double per raw sample, and a double per
    // row as the most that dopplerChirps can reach.
    return RadarProcessFilter_WorkBytes(GetRadarProcessFilterDescriptor(eRADAR_PROCESS_FILTER_MTT), parameter) +
           RadarSaturatedBytes(2 * perReceiver + shared + (raw + rows) * sizeof(double));
}

// Returns null when the record can be used, otherwise the key of the first value refused. The
// checks run before ComputeGeometry, which divides by the frame time when background removal is
// on.
const char* CRadarProcessFilter_AlgorithmMTT::OnComputeDerivedValues() {
    const tagRADARPARAMETER& p = gRadarParameter;
    const tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
    if (const char* key = CheckResolutions()) return key;
    if (chip._1DFFTOutputCols <= 0 || chip._1DFFTOutputCols > kMaxOutputCols) return "1DFFTOutputCols";
    if (chip._1DFFTCalcSize > kMaxRangeSize) return "1DFFTCalcSize";
    if (chip.rawSampleSize > kMaxRangeSize) return "rawSampleSize";
    const int64_t widest = std::max({chip._1DFFTOutputCols, chip._1DFFTCalcSize, chip.rawSampleSize});
    // The column counts have passed their own limits by now, so the number of rows is what gets
    // the blame.
    if (static_cast<int64_t>(chip._2DFFTCalcSize) * widest > kMaxChunkCells) return "2DFFTCalcSize";
    // The learn limit divides by the frame time.
    if (p.bgRemoveInfo.BGRemoveEnable != 0 && !FinitePositive(chip.frameTimeUS)) return "frameTimeUS";
    for (int rx = 0; rx < 2; ++rx) {
        // The phase becomes a complex number of length 1, so multiplying by it turns a spectrum
        // without changing its magnitude. Phase 0 gives (1, 0) and changes nothing.
        const double phase = p.calibrationInfo.phaseCalibration_Result[rx];
        mReceivers[rx].calibration = tagComplex{std::cos(phase), std::sin(phase)};
    }
    // Below 16 reports' worth of chunks a second the period would be 0 (a remainder by zero).
    const int chunksPerSecond = chip.chirpsPerSecond / chip._2DFFTCalcSize;
    // With 3200 chirps a second in chunks of 32, 100 chunks arrive per second and 100 / 16 gives
    // 6, so every sixth frame number is reported, about 17 times a second.
    mReportPeriod = std::max(chunksPerSecond / kReportsPerSecondDivisor, 1);
    ComputeGeometry();
    return nullptr;
}

// The clamps made here bound the later loops: weightCols does not exceed rangeSize, and
// dopplerChirps and backgroundRows stay between 1 and rows.
void CRadarProcessFilter_AlgorithmMTT::ComputeGeometry() {
    const tagRADARPARAMETER& p = gRadarParameter;
    const tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
    const tagRADAR_BGREMOVE_INFO& bg = p.bgRemoveInfo;
    Geometry& g = mGeometry;
    g.dataType = chip.dataType;
    g.samples = chip.samplesPerChirp;
    g.rows = chip._2DFFTCalcSize;
    g.rawSamples = std::max(chip.rawSampleSize, 0);
    g.rangeSize = chip._1DFFTCalcSize;
    g.outCols = chip._1DFFTOutputCols;
    g.weightCols = std::clamp(p.objectDetectInfo.rangeGateCount, 0, g.rangeSize);
    // DSRate below 1 counts as 1, no Tx as one; every block keeps at least one chirp.
    const int dsRate = std::max(chip.DSRate, 1);
    const int tx = std::clamp(RadarParameter_GetTxChannelCount(&p), 1, kMaxTxChannels);
    // For the raw and FFT types, 64 rows at a DSRate of 4 leave 16 chirps. Other types keep all
    // rows, but ProcessFrame drops them anyway.
    const int l = IsRawType(g.dataType) || IsFFTType(g.dataType) ? g.rows / dsRate : g.rows;
    g.dopplerChirps = std::clamp(l, 1, g.rows);
    // 64 bits: a huge DSRate times the Tx count must not wrap.
    const int64_t perBlock = chip.chipType == kChipTypeVornV ? dsRate : static_cast<int64_t>(tx) * dsRate;
    // 64 rows with two transmitters and a DSRate of 4 give 64 / 8 = 8 rows, or 64 / 4 = 16 on the
    // chip type that leaves the transmitters out. The lower clamp keeps the mean in
    // RemoveBackground from dividing by 0.
    g.backgroundRows = static_cast<int>(std::clamp<int64_t>(g.rows / perBlock, 1, g.rows));
    g.rangeWindowType = chip._1DFFTWindowType;
    g.dopplerWindowType = chip._2DFFTWindowType;
    g.rangeScale = chip._1DFFTScaleEnable;
    g.phaseCalibration = p.calibrationInfo.IsPhaseCalibration;
    g.bgRemove = bg.BGRemoveEnable;
    g.bgUpdate = bg.BGUpdateEnable;
    // 2000 ms at a frame time of 50000 us make 2000 * 1000 / 50000 = 40 chunks. Without background
    // removal the frame time has not been checked, so the division is skipped.
    g.backgroundFrames = g.bgRemove != 0 ? RoundedCount(bg.BGStaticTimeMS * 1000.0 / chip.frameTimeUS) : 0;
    g.bgMix = bg.BGMixCoef;
    g.clusterRemove = bg.BGClusterRemoveEnable;
    g.clusterAlpha = bg.BGClusterAlpha;
    g.clusterBeta = bg.BGClusterBeta;
    g.gateStart = p.objectDetectInfo.rangeGateMin;
    g.gateEnd = p.objectDetectInfo.rangeGateMax;
}

// Sizes everything from mGeometry, so ComputeGeometry must have run before. Windows left from an
// earlier start are released first.
void CRadarProcessFilter_AlgorithmMTT::OnCreateAlgorithmState() {
    const Geometry& g = mGeometry;
    freeWin(mRangeWindow);
    freeWin(mDopplerWindow);
    mRangeWindow = nullptr;
    mDopplerWindow = nullptr;
    // A window that cannot be built ends up null, which RawSpectra reads as a gain of 1 for each
    // sample.
    if (g.rawSamples > 0 && !CreateWinByType(g.rangeWindowType, g.rawSamples, &mRangeWindow)) mRangeWindow = nullptr;
    if (!CreateWinByType(g.dopplerWindowType, g.dopplerChirps, &mDopplerWindow)) mDopplerWindow = nullptr;

    for (Receiver& r : mReceivers) {
        r.input.Init(g.rows, std::max(g.rawSamples, g.rangeSize), 1);
        r.spectrum.Init(g.rows, g.rangeSize, 1);
        // The background and clutter matrices have a single row because they hold one value per
        // range bin for all chirps of a chunk. The three maps below need a cell for each row and
        // bin.
        for (CComplexMat* m : {&r.background, &r.cluster1, &r.cluster2}) m->Init(1, g.outCols, 1);
        for (CComplexMat* m : {&r.gated, &r.doppler, &r.dopplerMean}) m->Init(g.rows, g.outCols, 1);
        // An FFTW plan is tied to the arrays it was made for, so the matrices are set up first.
        // Initialising one again later would call for a new plan.
        r.rangePlan.InitRowPlan(r.input, r.spectrum, FFTW_FORWARD, 0);
        r.dopplerPlan.InitColPlan(r.gated, r.doppler, FFTW_FORWARD, 0);
    }
    mRangeWeight.Free();
    // The gain (i + 50)^3.5 is about 8.8e5 at bin 0 and 1.0e7 at bin 50, some 11 times as much,
    // which lifts the higher bins against the lower ones.
    if (g.weightCols > 0) {
        mRangeWeight.Init(1, g.weightCols);
        for (int i = 0; i < g.weightCols; ++i)
            mRangeWeight.SetOneValue(0, i, std::pow(i + kWeightOffset, kWeightPower), 0.0);
    }
    mCrossScale = kCrossScale;
    mCrossProducts.Init(g.rows, g.outCols, 1);
    // The gates as the cross-product matrix normalises a column range.
    tagMATRIX_OPERATOR_RANGE gate{g.gateStart, g.gateEnd, 1};
    mCrossProducts.CheckOperatorRange(nullptr, &gate);
    // Taken after the range check, which may have moved the start. TrackAndReport copies from this
    // column and passes it to the tracker.
    mGateStart = gate.start;
    mGateCopy.Free();
    // Both ends belong to the range, so gates 10 to 19 make 10 columns. A start beyond the end
    // leaves the copy without cells.
    if (gate.start <= gate.end) mGateCopy.Init(g.rows, gate.end - gate.start + 1, 1);
    // Each start learns the background anew, and RemoveBackground holds chunks back until the
    // count is reached.
    mBackgroundLearned = 0;
    mBackgroundReady = 0;

    std::vector<POINT> bound;
    mBound.GetPoints(&bound);
    // A count without its points (fewer than 3, or none given) makes no mask.
    mTracker->Init(mWaveLength, mRangeResolution, mVelocityResolution, bound.empty() ? nullptr : bound.data(),
                  static_cast<int>(bound.size()));
}

// The pointers are set to null because OnCreateAlgorithmState passes them to freeWin again, which
// would otherwise release the same window twice.
void CRadarProcessFilter_AlgorithmMTT::OnFreeAlgorithmState() {
    mTracker->Free();
    freeWin(mRangeWindow);
    freeWin(mDopplerWindow);
    mRangeWindow = nullptr;
    mDopplerWindow = nullptr;
}

// Both input paths leave their result in the spectrum matrices, so the later steps need not know
// the data type. ApplyRangeWeight must come next, as it fills the gated matrices that the
// following steps change in place.
void CRadarProcessFilter_AlgorithmMTT::ProcessFrame(int64_t frameNumber, int16_t* const* planes) {
    const int type = mGeometry.dataType;
    if (IsRawType(type))
        RawSpectra(planes);
    else if (IsFFTType(type))
        CopiedSpectra(planes);
    else
        return;
    ApplyRangeWeight();
    // A chunk held back for learning ends here and reaches neither the Doppler mean nor the
    // tracker, and no listener is called for it.
    if (!RemoveBackground()) return;
    ProcessDoppler();
    TrackAndReport(frameNumber);
}

void CRadarProcessFilter_AlgorithmMTT::RawSpectra(int16_t* const* planes) {
    const Geometry& g = mGeometry;
    // A rawSampleSize beyond the plane's row would read the next chirp (or past the plane).
    const int taken = std::min(g.rawSamples, g.samples);
    for (int rx = 0; rx < 2; ++rx) {
        Receiver& r = mReceivers[rx];
        const int16_t* i = planes[2 * rx];
        const int16_t* q = planes[2 * rx + 1];
        tagComplex* in = Cells(r.input);
        const size_t cols = static_cast<size_t>(r.input.nCols);
        for (int row = 0; row < g.rows; ++row) {
            // Chirps lie samplesPerChirp values apart in the plane but nCols cells apart in the
            // matrix, so the two sides need separate offsets.
            const size_t from = static_cast<size_t>(row) * static_cast<size_t>(g.samples);
            for (int k = 0; k < taken; ++k) {
                const double w = mRangeWindow != nullptr ? mRangeWindow[k] : 1.0;
                in[row * cols + k] = tagComplex{i[from + k] * w, q[from + k] * w};
            }
        }
        r.rangePlan.ExecuteRowPlan();
        if (g.rangeScale != 0) r.spectrum /= RadarRangeScaleDivisor(g.rangeSize);
        // Each receiver is turned by its own phase before ProcessDoppler multiplies the two,
        // because their phase difference carries the angle.
        if (g.phaseCalibration != 0) r.spectrum *= r.calibration;
    }
}

// These bins arrive already transformed, so neither the range window nor the range scale is
// applied; the phase calibration still is.
void CRadarProcessFilter_AlgorithmMTT::CopiedSpectra(int16_t* const* planes) {
    const Geometry& g = mGeometry;
    // Bins past the plane's row or past the spectrum stay 0.
    const int bins = std::min({g.outCols, g.samples, g.rangeSize});
    for (int rx = 0; rx < 2; ++rx) {
        Receiver& r = mReceivers[rx];
        const int16_t* i = planes[2 * rx];
        const int16_t* q = planes[2 * rx + 1];
        tagComplex* f = Cells(r.spectrum);
        const size_t cols = static_cast<size_t>(r.spectrum.nCols);
        for (int row = 0; row < g.rows; ++row) {
            const size_t from = static_cast<size_t>(row) * static_cast<size_t>(g.samples);
            for (int k = 0; k < bins; ++k) f[row * cols + k] = tagComplex{double(i[from + k]), double(q[from + k])};
        }
        if (g.phaseCalibration != 0) r.spectrum *= r.calibration;
    }
}

// Each row has up to three parts. With a rangeSize of 64, outCols of 80 and 40 weights, bins 0 to
// 39 are weighted, 40 to 63 copied as they are and 64 to 79 set to 0.
void CRadarProcessFilter_AlgorithmMTT::ApplyRangeWeight() {
    const Geometry& g = mGeometry;
    const int copied = std::min(g.outCols, g.rangeSize);
    // A gain per range bin on every chirp row: weighting only the first row would make it a
    // pedestal flat across Doppler that buries every target.
    const int weighted = std::min(mRangeWeight.Size(), copied);
    const tagComplex* w = Cells(mRangeWeight);
    for (Receiver& r : mReceivers) {
        const tagComplex* f = Cells(r.spectrum);
        tagComplex* a = Cells(r.gated);
        for (int row = 0; row < g.rows; ++row) {
            tagComplex* to = a + static_cast<size_t>(row) * static_cast<size_t>(g.outCols);
            const tagComplex* from = f + static_cast<size_t>(row) * static_cast<size_t>(g.rangeSize);
            // The weight is real, so both parts are scaled alike and the phase is kept.
            for (int k = 0; k < weighted; ++k) to[k] = tagComplex{from[k].re * w[k].re, from[k].im * w[k].re};
            std::copy(from + weighted, from + copied, to + weighted);
            // Columns the spectrum does not have are 0 in every chunk (the steps below write them).
            std::fill(to + copied, to + g.outCols, tagComplex{0.0, 0.0});
        }
    }
}

bool CRadarProcessFilter_AlgorithmMTT::RemoveBackground() {
    const Geometry& g = mGeometry;
    const int n = g.backgroundRows;
    const size_t cols = static_cast<size_t>(g.outCols);
    if (g.bgRemove != 0) {
        // Decided once before the loop, with the count raised after it, so both receivers learn
        // from the same chunks. With bgUpdate set, the background goes on adapting after the
        // learning phase.
        const bool learn = mBackgroundLearned < g.backgroundFrames || g.bgUpdate != 0;
        for (Receiver& r : mReceivers) {
            tagComplex* a = Cells(r.gated);
            tagComplex* b = Cells(r.background);
            if (learn)
                for (size_t col = 0; col < cols; ++col) {
                    double re = 0.0, im = 0.0;
                    for (int row = 0; row < n; ++row) {
                        re += a[row * cols + col].re;
                        im += a[row * cols + col].im;
                    }
                    // One step towards the mean of the n rows. With a mix of 0.1, a background of
                    // 0 and a steady mean of 100, it becomes 10 and then 19.
                    b[col].re = (1.0 - g.bgMix) * b[col].re + g.bgMix * (re / n);
                    b[col].im = (1.0 - g.bgMix) * b[col].im + g.bgMix * (im / n);
                }
            // The subtraction follows the update, so the background already holds a share of this
            // chunk: in that example 90 remains of the first 100.
            for (int row = 0; row < n; ++row)
                for (size_t col = 0; col < cols; ++col) {
                    a[row * cols + col].re -= b[col].re;
                    a[row * cols + col].im -= b[col].im;
                }
        }
        // The count stops at backgroundFrames. With 40 frames it gets there within the fortieth
        // chunk, which then goes on; with 0 the first chunk does.
        if (mBackgroundLearned < g.backgroundFrames) ++mBackgroundLearned;
        mBackgroundReady = mBackgroundLearned >= g.backgroundFrames ? 1 : 0;
    }
    // Runs on chunks held back by the return below as well, so the two clutter rows are passed
    // through the learning phase too.
    if (g.clusterRemove != 0)
        for (Receiver& r : mReceivers)
            BGClusterRemove(r.gated, n - 1, g.outCols - 1, r.cluster1, r.cluster2, g.clusterAlpha, g.clusterBeta,
                            r.gated);
    // The first G chunks only teach the background.
    return g.bgRemove == 0 || mBackgroundReady != 0;
}

// Transforms each range bin along the chirps, takes a slow mean off the spectra and multiplies the
// receivers cell by cell. The window may overwrite the gated matrix because ApplyRangeWeight
// refills it for each chunk.
void CRadarProcessFilter_AlgorithmMTT::ProcessDoppler() {
    const Geometry& g = mGeometry;
    for (Receiver& r : mReceivers) {
        r.gated.ApplyColWindow(mDopplerWindow, g.dopplerChirps);
        r.dopplerPlan.ExecuteColPlan();
        r.doppler.ColShift();
        // FFTW does not normalise, so the sum is scaled down here, by the length the window was
        // built for and not by the number of rows.
        r.doppler /= g.dopplerChirps;
        tagComplex* d = Cells(r.doppler);
        tagComplex* m = Cells(r.dopplerMean);
        for (int i = 0; i < r.doppler.Size(); ++i) {
            // The mean takes in the new value before it is subtracted, so what stands still fades:
            // a steady 100 leaves 90, then 81, then 72.9.
            m[i].re = kDopplerMeanKeep * m[i].re + kDopplerMeanTake * d[i].re;
            m[i].im = kDopplerMeanKeep * m[i].im + kDopplerMeanTake * d[i].im;
            d[i].re -= m[i].re;
            d[i].im -= m[i].im;
        }
    }
    const tagComplex* d0 = Cells(mReceivers[0].doppler);
    const tagComplex* d1 = Cells(mReceivers[1].doppler);
    tagComplex* x = Cells(mCrossProducts);
    // The phase of the product is that of receiver 0 minus that of receiver 1. Phases of 50 and 20
    // degrees leave 30, and the 41 degrees of the scale make it 71.
    const tagComplex s = mCrossScale;
    for (int i = 0; i < mCrossProducts.Size(); ++i) {
        // conj(receiver 1) x receiver 0, then the scale.
        const double re = d1[i].re * d0[i].re - (-d1[i].im) * d0[i].im;
        const double im = d1[i].re * d0[i].im + (-d1[i].im) * d0[i].re;
        x[i] = tagComplex{re * s.re - im * s.im, re * s.im + im * s.re};
    }
}

// The tracker gets each chunk that comes this far, before the early return, so its history has no
// gaps when nobody listens or no report is due.
void CRadarProcessFilter_AlgorithmMTT::TrackAndReport(int64_t frameNumber) {
    const Geometry& g = mGeometry;
    if (mGateCopy.Size() > 0) {
        // The copy is narrower than its source, so it is filled row by row. With gates from 10 to
        // 19 its column 0 is range bin 10, which the tracker learns from mGateStart.
        const int cols = mGateCopy.nCols;
        for (int row = 0; row < g.rows; ++row)
            std::memcpy(static_cast<void*>(Cells(mGateCopy) + static_cast<size_t>(row) * cols),
                        Cells(mCrossProducts) + static_cast<size_t>(row) * g.outCols + mGateStart,
                        sizeof(tagComplex) * static_cast<size_t>(cols));
        mTracker->Process(mGateCopy, mGateStart);
    } else {
        // Gates that select no column: the tracker sees an empty matrix.
        mTracker->Process(CComplexMat());
    }
    if (mObjectListeners.GetCount() == 0 || frameNumber % mReportPeriod != 0) return;

    double x = 0.0, y = 0.0, range = 0.0, angle = 0.0, velocity = 0.0;
    mTracker->GetTrackInfo(&x, &y, &range, &angle, &velocity);
    CPtrListCtrl objects;
    const CSingleObjectTrack::TrackResult* results = mTracker->GetResults();
    // A y of 0 or less counts as no position. The listeners are called all the same and get an
    // empty list.
    if (y > 0.0 && results != nullptr) {
        // Averages over the tracker's history to steady the output. Records without a positive y
        // are left out of both the sums and the count.
        double ranges = 0.0, angles = 0.0;
        int count = 0;
        for (int k = 0; k < mTracker->GetHistoryCount(); ++k)
            if (results[k].y > 0.0) {
                ranges += results[k].range;
                angles += results[k].angle;
                ++count;
            }
        // The newest record is one of them, so count is at least 1.
        const double meanRange = ranges / count;
        // A mean range of 2.1 at a resolution of 0.05 is bin 42. The angle is turned from radians
        // into degrees.
        objects.AddData(new tagRADAR_OBJECT_DISPLAY_INFO{0, meanRange / mRangeResolution, meanRange, 0.0,
                                                         angles / count * 180.0 / M_PI, 0.0, 0.0});
    }
    const uint64_t frame = static_cast<uint64_t>(frameNumber);
    mObjectListeners.Dispatch<IRadarObjectDetectListener>(
        [&](IRadarObjectDetectListener* l, uint64_t user) { l->OnRadarObjectDisplayInfoList(frame, &objects, user); });
    // The list holds bare pointers to records made above, so they are deleted through their own
    // type before the list is emptied. A listener that needs a record later has to copy it during
    // the call.
    for (int i = 0; i < objects.GetCount(); ++i) delete static_cast<const tagRADAR_OBJECT_DISPLAY_INFO*>(objects.GetAt(i));
    objects.DeleteAll();
}
