#include "dataprocess/processing/CRadarProcessFilter_MOD.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

#include "dataprocess/algorithms/BGClusterRemove.h"
#include "dataprocess/processing/CObjectDetect_internal.h"
#include "dataprocess/algorithms/RadarResolution.h"
#include "dataprocess/math/WindowFunctions.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/processing/RadarRangeScale.h"

namespace {
constexpr double kSpeedOfLight = 3e8;
constexpr int kCalibrationEntries = 256;
constexpr int kChipTypeVornV = 6;
// Sizes beyond these would ask for maps of gigabytes (the XY map is cols x 2 cols).
constexpr int kMaxOutputCols = 4096;
constexpr int kMaxRangeSize = 65536;

bool IsRawType(int t) { return t == RADAR_DATA_RAW || t == RADAR_DATA_HAS_RAW; }
bool IsFFTType(int t) { return t == RADAR_DATA_1DFFT || t == RADAR_DATA_1DFFT_PADZERO || t == RADAR_DATA_HAS_FFT; }
bool IsRangeDopplerType(int t) {
    return t == RADAR_DATA_2DFFT || t == RADAR_DATA_2DFFT_PEAK || t == RADAR_DATA_HAS_RDM;
}
// Types whose chirps of all transmitters share the Doppler block.
bool SharesDopplerBlock(int t) { return t < RADAR_DATA_2DFFT || t > RADAR_DATA_HAS_RDM || t == RADAR_DATA_HAS_RAW; }

int RoundedCount(double v) {
    // Written as a negated comparison so that NaN, for example from 0 / 0, also gives 0. Infinity
    // from a zero divisor is capped at INT32_MAX below, because casting it to int would be
    // undefined.
    if (!(v >= 0.0)) return 0;
    return static_cast<int>(std::round(std::min(v, static_cast<double>(INT32_MAX))));
}

tagComplex* Cells(CComplexMat& m) { return m.buffer.GetArray(); }
}  // namespace

CRadarProcessFilter_MOD::CRadarProcessFilter_MOD()
    : CRadarProcessFilter(GetRadarProcessFilterDescriptor(eRADAR_PROCESS_FILTER_MOD)),
      mPhaseFactor(0.0),
      mRangeResolution(0.0),
      mVelocityResolution(0.0),
      mCalibration(),
      mDetect(new CObjectDetect()),
      mRangeWindow(nullptr),
      mDopplerWindow(nullptr),
      mBackgroundCounter(0),
      mBackgroundReady(0),
      mGeometry() {}

// The stop has to happen here and not in the base destructor: by then the members would be gone
// and ProcessFrame and OnFreeAlgorithmState could no longer be reached as overrides.
CRadarProcessFilter_MOD::~CRadarProcessFilter_MOD() { StopBeforeDestruction(); }

void CRadarProcessFilter_MOD::AddObjectDetectListener(IRadarObjectDetectListener* listener, uint64_t user) {
    mObjectListeners.AddListener(listener, user);
    mDetect->AddObjectDetectListener(listener, user);
}
void CRadarProcessFilter_MOD::DelObjectDetectListener(IRadarObjectDetectListener* listener) {
    mObjectListeners.DelListener(listener);
    mDetect->DelObjectDetectListener(listener);
}
void CRadarProcessFilter_MOD::DelAllObjectDetectListener() {
    mObjectListeners.DelAllListener();
    mDetect->DelAllObjectDetectListener();
}
int CRadarProcessFilter_MOD::GetObjectDetectListenerCount() { return mDetect->GetObjectDetectListenerCount(); }

// Registered twice because the reports come from two places: RawSpectra and ReportAndDetect
// dispatch through mDataListeners, and the detector keeps a list of its own. Add and delete must
// therefore touch both lists, or a removed listener would stay registered in one of them.
void CRadarProcessFilter_MOD::AddDataProcessListener(IRadarDataProcessListener* listener, uint64_t user) {
    mDataListeners.AddListener(listener, user);
    mDetect->AddDataProcessListener(listener, user);
}
void CRadarProcessFilter_MOD::DelDataProcessListener(IRadarDataProcessListener* listener) {
    mDataListeners.DelListener(listener);
    mDetect->DelDataProcessListener(listener);
}
void CRadarProcessFilter_MOD::DelAllDataProcessListener() {
    mDataListeners.DelAllListener();
    mDetect->DelAllDataProcessListener();
}
int CRadarProcessFilter_MOD::GetDataProcessListenerCount() { return mDataListeners.GetCount(); }

void CRadarProcessFilter_MOD::AddGestureRecognizeListener(IRadarGestureRecognizeListener* listener, uint64_t user) {
    mDetect->GetGestureRecognize().AddListener(listener, user);
}
void CRadarProcessFilter_MOD::DelGestureRecognizeListener(IRadarGestureRecognizeListener* listener) {
    mDetect->GetGestureRecognize().DelListener(listener);
}
void CRadarProcessFilter_MOD::DelAllGestureRecognizeListener() { mDetect->GetGestureRecognize().DelAllListener(); }
int CRadarProcessFilter_MOD::GetGestureRecognizeListenerCount() {
    return mDetect->GetGestureRecognize().GetListenerCount();
}

// Estimates memory without starting anything, so it reads the record passed in and not
// gRadarParameter. Its size limits repeat those of OnComputeDerivedValues, and its matrix counts
// follow the Init calls of OnCreateAlgorithmState; a change to either place needs the same change
// here.
uint64_t CRadarProcessFilter_MOD::StartBytes(const tagRADARPARAMETER& parameter) {
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    if (chip._1DFFTOutputCols <= 0 || chip._1DFFTOutputCols > kMaxOutputCols ||
        (IsRawType(chip.dataType) && (chip._1DFFTCalcSize <= 0 || chip._1DFFTCalcSize > kMaxRangeSize)) ||
        chip.rawSampleSize > kMaxRangeSize)
        return 0;
    const tagRADAR_PROCESS_FILTER_DESCRIPTOR& descriptor = GetRadarProcessFilterDescriptor(eRADAR_PROCESS_FILTER_MOD);
    const tagRADAR_PROCESS_FRAME_GEOMETRY frame = RadarProcessFilter_FrameGeometry(descriptor, parameter);
    // The products are formed in double so that large record values cannot overflow an int;
    // RadarSaturatedBytes brings the sum back to an integer.
    const double channels = double(frame.txCount) * frame.rxCount;
    const double rows = chip._2DFFTCalcSize;
    const double raw = std::max(chip.rawSampleSize, 0);
    const double range = std::max(chip._1DFFTCalcSize, 0);
    const double cols = chip._1DFFTOutputCols;
    // Per channel: R, F, five maps of the output columns and three rows of them.
    const double perChannel = RadarMatrixBytes(rows, std::max(raw, range)) + RadarMatrixBytes(rows, range) +
                              5 * RadarMatrixBytes(rows, cols) + 3 * RadarMatrixBytes(1, cols);
    // The detector: a map per channel, four more, the XY map, its mask and the accumulator's
    // four XY maps.
    const double detector = (channels + 4) * RadarMatrixBytes(rows, cols) + 5 * RadarMatrixBytes(cols, 2 * cols) +
                            cols * 2 * cols;
    // The last term covers the two window arrays. The Doppler window has at most rows entries,
    // since dopplerChirps is clamped to that, so this counts its upper bound.
    return RadarProcessFilter_WorkBytes(descriptor, parameter) +
           RadarSaturatedBytes(channels * perChannel + detector + (raw + rows) * sizeof(double));
}

// Returns the name of the record key that stopped the start, or nullptr when all values are
// usable. ComputeGeometry runs last, so a refused record leaves the previous mGeometry in place.
const char* CRadarProcessFilter_MOD::OnComputeDerivedValues() {
    const tagRADARPARAMETER& p = gRadarParameter;
    const tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
    if (const char* key = RadarRangeResolutionFailedKey(&p)) return key;
    mRangeResolution = GetRangeResolution(&p);
    if (chip._1DFFTOutputCols <= 0 || chip._1DFFTOutputCols > kMaxOutputCols) return "1DFFTOutputCols";
    if (IsRawType(chip.dataType) && (chip._1DFFTCalcSize <= 0 || chip._1DFFTCalcSize > kMaxRangeSize))
        return "1DFFTCalcSize";
    if (chip.rawSampleSize > kMaxRangeSize) return "rawSampleSize";
    mVelocityResolution = GetVelocityResolution(&p);
    // A sweep is represented by its centre frequency, the mean of idleFreq and topFreq; with
    // waveType 0 the frequency is constant and idleFreq is used alone.
    const double carrier = chip.waveType != 0 ? (chip.idleFreq + chip.topFreq) / 2.0 : chip.idleFreq;
    // This has the form wavelength / (2 pi x antenna spacing), the usual factor between the phase
    // difference of two neighbouring antennas and the sine of the arrival angle. It is handed to
    // the detector in OnCreateAlgorithmState.
    mPhaseFactor = kSpeedOfLight / carrier * 1000.0 / (2.0 * M_PI * p.calibrationInfo.antennaSpace);
    for (int i = 0; i < kCalibrationEntries; ++i) {
        const double phase = p.calibrationInfo.phaseCalibration_Result[i];
        // Each entry is a unit phasor, so multiplying a spectrum by it turns the phase and leaves
        // the magnitude alone. The stored phases are taken as radians.
        mCalibration[i] = tagComplex{std::cos(phase), std::sin(phase)};
    }
    ComputeGeometry();
    return nullptr;
}

void CRadarProcessFilter_MOD::ComputeGeometry() {
    const tagRADARPARAMETER& p = gRadarParameter;
    const tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
    const tagRADAR_BGREMOVE_INFO& bg = p.bgRemoveInfo;
    Geometry& g = mGeometry;
    g.dataType = chip.dataType;
    g.channels = GetTxCount() * GetRxCount();
    g.samples = chip.samplesPerChirp;
    g.rows = chip._2DFFTCalcSize;
    g.rawSamples = std::max(chip.rawSampleSize, 0);
    g.rangeSize = std::max(chip._1DFFTCalcSize, 0);
    g.outStart = chip._1DFFTOutputStartCol;
    g.outCols = chip._1DFFTOutputCols;
    // DSRate below 1 counts as 1; at least one chirp per channel.
    const int dsRate = std::max(chip.DSRate, 1);
    int m = g.rows;
    // With 64 rows, 2 transmitters and DSRate 2, each channel keeps 64 / (2 x 2) = 16 chirps. For
    // kChipTypeVornV the transmitter count is left out, which gives 64 / 2 = 32. Types that do not
    // share the block keep all 64 rows.
    if (SharesDopplerBlock(chip.dataType)) m /= chip.chipType == kChipTypeVornV ? dsRate : GetTxCount() * dsRate;
    g.dopplerChirps = std::clamp(m, 1, g.rows);
    g.rangeWindowType = chip._1DFFTWindowType;
    g.dopplerWindowType = chip._2DFFTWindowType;
    g.rangeScale = chip._1DFFTScaleEnable;
    g.dopplerScale = chip._2DFFTScaleEnable;
    g.phaseCalibration = p.calibrationInfo.IsPhaseCalibration;
    g.bgRemove = bg.BGRemoveEnable;
    g.bgUpdate = bg.BGUpdateEnable;
    // The learning time is converted to microseconds and divided by the frame time: 2000 ms at
    // 50000 us per frame gives 40 frames. RoundedCount takes care of a frame time of 0.
    g.backgroundFrames = RoundedCount(bg.BGStaticTimeMS * 1000.0 / chip.frameTimeUS);
    g.bgMix = bg.BGMixCoef;
    g.clusterRemove = bg.BGClusterRemoveEnable;
    g.clusterAlpha = bg.BGClusterAlpha;
    g.clusterBeta = bg.BGClusterBeta;
}

// Builds everything that depends on mGeometry and resets the background learning, so a restart
// learns again from its first frame. A window that cannot be created stays nullptr, which
// RawSpectra and DopplerTransform take as "no weighting" and not as an error.
void CRadarProcessFilter_MOD::OnCreateAlgorithmState() {
    const Geometry& g = mGeometry;
    freeWin(mRangeWindow);
    freeWin(mDopplerWindow);
    mRangeWindow = nullptr;
    mDopplerWindow = nullptr;
    if (g.rawSamples > 0 && !CreateWinByType(g.rangeWindowType, g.rawSamples, &mRangeWindow)) mRangeWindow = nullptr;
    if (!CreateWinByType(g.dopplerWindowType, g.dopplerChirps, &mDopplerWindow)) mDopplerWindow = nullptr;
    mBackgroundCounter = 0;
    mBackgroundReady = 0;

    const size_t n = static_cast<size_t>(g.channels);
    for (auto* set : {&mR, &mF, &mA, &mC, &mK, &mD, &mX}) {
        set->clear();
        set->resize(n);  // each its own cells
    }
    mStates.clear();
    mStates = std::vector<ChannelState>(n);
    for (size_t v = 0; v < n; ++v) {
        ChannelState& s = mStates[v];
        s.background.Init(1, g.outCols, 1);
        s.cluster1.Init(1, g.outCols, 1);
        s.cluster2.Init(1, g.outCols, 1);
        // The matrix is as wide as the larger of the two sizes. With 50 raw samples and a
        // transform of 64 points, columns 50 to 63 are never written by a frame and act as zero
        // padding.
        mR[v].Init(g.rows, std::max(g.rawSamples, g.rangeSize), 1);
        mF[v].Init(g.rows, g.rangeSize, 1);
        for (auto* set : {&mA, &mC, &mK, &mD, &mX}) (*set)[v].Init(g.rows, g.outCols, 1);
        // The plans are tied to the cells of the matrices initialised just above, so the matrices
        // must come first and must not be initialised again while the plans exist. Each channel
        // has one range plan and two Doppler plans, one for the uncleaned path from mC to mD and
        // one for the cleaned path from mK to mX.
        s.rangePlan.InitRowPlan(mR[v], mF[v], FFTW_FORWARD, 0);
        s.dopplerPlan.InitColPlan(mC[v], mD[v], FFTW_FORWARD, 0);
        s.cleanPlan.InitColPlan(mK[v], mX[v], FFTW_FORWARD, 0);
    }

    // A count without its points (fewer than 3, or none given) makes no mask.
    const std::vector<POINT> bound = mBound.CopyPoints();
    mDetect->Init(mRangeResolution, mVelocityResolution, mPhaseFactor, bound.empty() ? nullptr : bound.data(),
                  static_cast<int>(bound.size()));
}

void CRadarProcessFilter_MOD::OnFreeAlgorithmState() {
    mDetect->Free();
    freeWin(mRangeWindow);
    freeWin(mDopplerWindow);
    // Cleared because OnCreateAlgorithmState frees both pointers before it makes new windows; a
    // stale pointer would be freed twice.
    mRangeWindow = nullptr;
    mDopplerWindow = nullptr;
    // Plans before the cells they point into (the plans keep their own reference anyway).
    mStates.clear();
    for (auto* set : {&mR, &mF, &mA, &mC, &mK, &mD, &mX}) set->clear();
}

const int16_t* CRadarProcessFilter_MOD::IPlane(int16_t* const* planes, int v) const { return planes[2 * v]; }
const int16_t* CRadarProcessFilter_MOD::QPlane(int16_t* const* planes, int v) const { return planes[2 * v + 1]; }

void CRadarProcessFilter_MOD::ProcessFrame(int64_t frameNumber, int16_t* const* planes) {
    const int type = mGeometry.dataType;
    if (IsRawType(type)) {
        RawSpectra(frameNumber, planes);
    } else if (IsFFTType(type)) {
        CopiedSpectra(planes);
    } else if (IsRangeDopplerType(type)) {
        // This data has already been through both transforms, so background removal, clutter
        // filter and Doppler transform are bypassed, and such frames never wait for a learned
        // background.
        CopiedRangeDoppler(planes);
        ReportAndDetect(frameNumber);
        return;
    } else {
        return;
    }
    OutputColumns();
    // While the background is still being learned the frame ends here: neither the FFT listeners
    // nor the detector see it, although raw listeners have already had its samples.
    if (!RemoveBackground()) return;
    DopplerTransform();
    ReportAndDetect(frameNumber);
}

// Works in two passes over the channels. The first fills mR for all channels so that listeners get
// a complete set of unweighted samples; only the second applies the window, which changes mR in
// place.
void CRadarProcessFilter_MOD::RawSpectra(int64_t frameNumber, int16_t* const* planes) {
    const Geometry& g = mGeometry;
    // A rawSampleSize beyond the plane's row would read the next chirp (or past the plane).
    const int taken = std::min(g.rawSamples, g.samples);
    for (int v = 0; v < g.channels; ++v) {
        const int16_t* i = IPlane(planes, v);
        const int16_t* q = QPlane(planes, v);
        tagComplex* r = Cells(mR[v]);
        // The row stride is the matrix width and not rawSamples, because the matrix may be wider
        // to leave room for padding. The plane has its own stride, g.samples: with 128 samples per
        // chirp, row 3 starts at element 384.
        const size_t cols = static_cast<size_t>(mR[v].nCols);
        for (int row = 0; row < g.rows; ++row) {
            const size_t from = static_cast<size_t>(row) * static_cast<size_t>(g.samples);
            for (int s = 0; s < taken; ++s) r[row * cols + s] = tagComplex{double(i[from + s]), double(q[from + s])};
        }
    }
    if (mDataListeners.GetCount() > 0) {
        const uint64_t frame = static_cast<uint64_t>(frameNumber);
        const int tx = GetTxCount(), rx = GetRxCount();
        mDataListeners.Dispatch<IRadarDataProcessListener>([&](IRadarDataProcessListener* l, uint64_t user) {
            l->OnRadarDataRawInfo(frame, tx, rx, mR.data(), user);
        });
    }
    for (int v = 0; v < g.channels; ++v) {
        if (mRangeWindow != nullptr) {
            tagComplex* r = Cells(mR[v]);
            const size_t cols = static_cast<size_t>(mR[v].nCols);
            for (int row = 0; row < g.rows; ++row)
                for (int s = 0; s < g.rawSamples; ++s) {
                    r[row * cols + s].re *= mRangeWindow[s];
                    r[row * cols + s].im *= mRangeWindow[s];
                }
        }
        mStates[static_cast<size_t>(v)].rangePlan.ExecuteRowPlan();
        if (g.rangeScale != 0) mF[v] /= RadarRangeScaleDivisor(g.rangeSize);
        Calibrate(v);
    }
}

// The spectra arrive ready-made, so only the conversion to double and the calibration remain. With
// 64 output columns, 48 samples per row and a transform size of 128, 48 bins are copied.
void CRadarProcessFilter_MOD::CopiedSpectra(int16_t* const* planes) {
    const Geometry& g = mGeometry;
    // Bins past the plane's row or past F stay 0.
    const int bins = std::min({g.outCols, g.samples, g.rangeSize});
    for (int v = 0; v < g.channels; ++v) {
        const int16_t* i = IPlane(planes, v);
        const int16_t* q = QPlane(planes, v);
        tagComplex* f = Cells(mF[v]);
        const size_t cols = static_cast<size_t>(mF[v].nCols);
        for (int row = 0; row < g.rows; ++row) {
            const size_t from = static_cast<size_t>(row) * static_cast<size_t>(g.samples);
            for (int c = 0; c < bins; ++c) f[row * cols + c] = tagComplex{double(i[from + c]), double(q[from + c])};
        }
        Calibrate(v);
    }
}

void CRadarProcessFilter_MOD::CopiedRangeDoppler(int16_t* const* planes) {
    const Geometry& g = mGeometry;
    const int bins = std::min(g.samples, g.outCols);
    for (int v = 0; v < g.channels; ++v) {
        const int16_t* i = IPlane(planes, v);
        const int16_t* q = QPlane(planes, v);
        tagComplex* d = Cells(mD[v]);
        tagComplex* x = Cells(mX[v]);
        const size_t cols = static_cast<size_t>(g.outCols);
        for (int row = 0; row < g.rows; ++row) {
            const size_t from = static_cast<size_t>(row) * static_cast<size_t>(g.samples);
            // Both maps get the same values because there is no separate cleaned version of this
            // input; mX must be filled since it is the map the detector reads.
            for (int c = 0; c < bins; ++c)
                d[row * cols + c] = x[row * cols + c] = tagComplex{double(i[from + c]), double(q[from + c])};
        }
    }
}

void CRadarProcessFilter_MOD::Calibrate(int v) {
    // The second test keeps the index inside mCalibration; a channel beyond the table would pass
    // through unrotated.
    if (mGeometry.phaseCalibration == 0 || v >= kCalibrationEntries) return;
    mF[v] *= mCalibration[v];
}

// Cuts the output range out of each spectrum and makes three copies with different fates: mA stays
// as it is for learning and reporting, mC goes to the uncleaned Doppler transform, and mK has
// background and clutter removed first.
void CRadarProcessFilter_MOD::OutputColumns() {
    const Geometry& g = mGeometry;
    // Only a spectrum computed here starts at bin 0 and needs the offset; in copied spectra the
    // first value is already the first output column.
    const int first = IsRawType(g.dataType) ? g.outStart : 0;
    for (int v = 0; v < g.channels; ++v) {
        const tagComplex* f = Cells(mF[v]);
        tagComplex* a = Cells(mA[v]);
        tagComplex* c = Cells(mC[v]);
        tagComplex* k = Cells(mK[v]);
        const int fCols = mF[v].nCols;
        for (int row = 0; row < g.rows; ++row)
            for (int col = 0; col < g.outCols; ++col) {
                // Computed in 64 bits so that a large start column cannot overflow. With start 10,
                // 32 output columns and 40 bins, columns 0 to 29 take bins 10 to 39 and columns 30
                // and 31 become 0; a negative start also gives zeros.
                const int64_t from = static_cast<int64_t>(first) + col;
                const tagComplex cell =
                    from >= 0 && from < fCols ? f[static_cast<size_t>(row) * fCols + from] : tagComplex{0.0, 0.0};
                const size_t at = static_cast<size_t>(row) * g.outCols + col;
                a[at] = c[at] = k[at] = cell;
            }
    }
}

// Keeps one background value per range column and channel and subtracts it from the first n rows
// of mK. It learns from mA, which still holds the untouched values.
bool CRadarProcessFilter_MOD::RemoveBackground() {
    const Geometry& g = mGeometry;
    const int n = g.dopplerChirps;
    if (g.bgRemove != 0) {
        // After the learning phase the background is frozen unless bgUpdate is set, in which case
        // it keeps following the scene.
        const bool learn = mBackgroundCounter < g.backgroundFrames || g.bgUpdate != 0;
        for (int v = 0; v < g.channels; ++v) {
            tagComplex* b = Cells(mStates[static_cast<size_t>(v)].background);
            if (learn) {
                const tagComplex* a = Cells(mA[v]);
                for (int col = 0; col < g.outCols; ++col) {
                    double re = 0.0, im = 0.0;
                    for (int row = 0; row < n; ++row) {
                        re += a[static_cast<size_t>(row) * g.outCols + col].re;
                        im += a[static_cast<size_t>(row) * g.outCols + col].im;
                    }
                    // An exponential average over frames of the mean over the chirps. With bgMix
                    // 0.1 and a steady mean of 100, a background starting at 0 becomes 10, then
                    // 19, then 27.1.
                    b[col].re = b[col].re * (1.0 - g.bgMix) + re / n * g.bgMix;
                    b[col].im = b[col].im * (1.0 - g.bgMix) + im / n * g.bgMix;
                }
            }
            tagComplex* k = Cells(mK[v]);
            for (int row = 0; row < n; ++row)
                for (int col = 0; col < g.outCols; ++col) {
                    k[static_cast<size_t>(row) * g.outCols + col].re -= b[col].re;
                    k[static_cast<size_t>(row) * g.outCols + col].im -= b[col].im;
                }
        }
        if (mBackgroundCounter < g.backgroundFrames) ++mBackgroundCounter;
        // The count is raised before this test, so the frame that completes the learning already
        // counts as ready. With backgroundFrames 3, frames 1 and 2 are held back and frame 3 goes
        // on; with 0 the first frame does.
        mBackgroundReady = mBackgroundCounter >= g.backgroundFrames ? 1 : 0;
    }
    // Called for frames that are still held back too, with the channel's own cluster1 and
    // cluster2. Input and output are both mK, so the result replaces the spectra that the Doppler
    // transform reads next.
    if (g.clusterRemove != 0)
        for (int v = 0; v < g.channels; ++v) {
            ChannelState& s = mStates[static_cast<size_t>(v)];
            BGClusterRemove(mK[v], n - 1, g.outCols - 1, s.cluster1, s.cluster2, g.clusterAlpha, g.clusterBeta, mK[v]);
        }
    // The first L frames only teach the background.
    return g.bgRemove == 0 || mBackgroundReady != 0;
}

// Runs the same steps on the uncleaned and the cleaned spectra of each channel, so that mD and mX
// stay comparable. The window is applied in place, which is harmless because OutputColumns refills
// mC and mK each frame, but it means listeners receive mK already weighted.
void CRadarProcessFilter_MOD::DopplerTransform() {
    const Geometry& g = mGeometry;
    const int m = g.dopplerChirps;
    for (int v = 0; v < g.channels; ++v) {
        ChannelState& s = mStates[static_cast<size_t>(v)];
        // The tuples hold pointers so that the steps act on the member matrices and plans
        // themselves and not on copies.
        for (auto [in, plan, out] : {std::make_tuple(&mC[v], &s.dopplerPlan, &mD[v]),
                                     std::make_tuple(&mK[v], &s.cleanPlan, &mX[v])}) {
            if (mDopplerWindow != nullptr) {
                tagComplex* cells = Cells(*in);
                for (int row = 0; row < m; ++row)
                    for (int col = 0; col < g.outCols; ++col) {
                        cells[static_cast<size_t>(row) * g.outCols + col].re *= mDopplerWindow[row];
                        cells[static_cast<size_t>(row) * g.outCols + col].im *= mDopplerWindow[row];
                    }
            }
            plan->ExecuteColPlan();
            out->ColShift();
            // The divisor follows the number of chirps that belong to the channel and not the
            // matrix rows: 32 chirps divide by 16, even when the matrix has 64 rows.
            if (g.dopplerScale != 0) *out /= m * 0.5;
        }
    }
}

// Listeners are served before the detector runs. They get pointers to the filter's own matrices,
// which later frames write again, so a listener that needs the data longer has to copy it.
void CRadarProcessFilter_MOD::ReportAndDetect(int64_t frameNumber) {
    const uint64_t frame = static_cast<uint64_t>(frameNumber);
    if (mDataListeners.GetCount() > 0) {
        const int tx = GetTxCount(), rx = GetRxCount();
        mDataListeners.Dispatch<IRadarDataProcessListener>([&](IRadarDataProcessListener* l, uint64_t user) {
            l->OnRadarDataFFTInfo(frame, tx, rx, mA.data(), mK.data(), mD.data(), mX.data(), user);
        });
    }
    mDetect->Process(frame, mX.data(), mGeometry.channels);
}
