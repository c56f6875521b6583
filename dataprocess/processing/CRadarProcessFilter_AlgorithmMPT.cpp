#include "dataprocess/processing/CRadarProcessFilter_AlgorithmMPT.h"

#include <fftw3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <tuple>

#include "common/base/CPtrListCtrl.h"
#include "common/base/DbgOutput.h"
#include "dataprocess/algorithms/ApplyMTIFilter.h"
#include "dataprocess/algorithms/BuildRangeAngleMap_internal.h"
#include "dataprocess/algorithms/CMptTargetTracker_internal.h"
#include "dataprocess/algorithms/CRadarEnergyXYMapInfo.h"
#include "dataprocess/algorithms/ClusterCells.h"
#include "dataprocess/algorithms/DetectRangeDopplerPeaks.h"
#include "dataprocess/algorithms/NormalizeAndDetect.h"
#include "dataprocess/algorithms/RadarEnergyMaps_internal.h"
#include "dataprocess/algorithms/RadarObjectRecords.h"
#include "dataprocess/algorithms/RadarResolution.h"
#include "dataprocess/algorithms/SmoothMap3x3.h"
#include "dataprocess/math/CCalc8ChannelPhase_internal.h"
#include "dataprocess/math/WindowFunctions.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr double kSpeedOfLight = 3e8;
constexpr int kCalibrationEntries = 256;
constexpr int kChipTypeVornV = 6;
// The channel count that the matrices and the loops here are built for. A record whose Tx count
// times Rx count differs gets no state, and its frames are skipped.
constexpr int kChannels = kMptVirtualChannels;
// Sizes beyond these would ask for maps of gigabytes.
constexpr int kMaxOutputCols = 4096;
constexpr int kMaxRangeSize = 65536;

bool IsRawType(int t) { return t == RADAR_DATA_RAW || t == RADAR_DATA_HAS_RAW; }

// The cells lie row after row, so (row, col) is at row * nCols + col. The pointer is borrowed from
// the matrix and must not be kept across an Init or Free.
tagComplex* Cells(CComplexMat& m) { return m.buffer.GetArray(); }

double Degrees(double radians) { return radians * 180.0 / M_PI; }

// A divisor below 1 would divide by zero or never come round: it counts as 1, said once.
int DivisorAtLeastOne(const char* filter, const char* key, int value) {
    if (value >= 1) return value;
    DbgOutputA(DBG_LEVEL_WARNING, "%s: %s %d below 1, taken as 1\r\n", filter, key, value);
    return 1;
}

// The list holds untyped pointers, and deleting through void* is undefined, so Record must be the
// very type the entries were created with. Emptying the list afterwards leaves no pointer to a
// deleted record.
template <class Record>
void FreeRecords(CPtrListCtrl& list) {
    for (int i = 0; i < list.GetCount(); ++i) delete static_cast<Record*>(const_cast<void*>(list.GetAt(i)));
    list.DeleteAll();
}
}  // namespace

// The value-initialised mGeometry has 0 channels and 0 columns, so before the first start the
// getters return zeros and the mask queries answer 1.
CRadarProcessFilter_AlgorithmMPT::CRadarProcessFilter_AlgorithmMPT()
    : CRadarProcessFilter(GetRadarProcessFilterDescriptor(eRADAR_PROCESS_FILTER_MPT)),
      mPhaseFactor(0.0),
      mCellSize(0.0),
      mVelocityResolution(0.0),
      mChannelMask(0),
      mCalibration(),
      mRangeWindow(nullptr),
      mDopplerWindow(nullptr),
      mDetectionCounter(1),
      mTracker(new CMptTargetTracker()),
      mAccumulator(new CRadarEnergyXYMapInfo()),
      mPhase(new CCalc8ChannelPhase()),
      mGeometry() {}

// The stop has to happen here: once the base destructor runs, the members of this class are gone
// and virtual calls no longer reach its overrides.
CRadarProcessFilter_AlgorithmMPT::~CRadarProcessFilter_AlgorithmMPT() { StopBeforeDestruction(); }

// Each listener type has a dispatcher of its own, so a Dispatch call can name one type for the
// whole list. The counts also steer the work: ProcessFrame skips building a report nobody listens
// to.
void CRadarProcessFilter_AlgorithmMPT::AddObjectDetectListener(IRadarObjectDetectListener* listener, uint64_t user) {
    mObjectListeners.AddListener(listener, user);
}
void CRadarProcessFilter_AlgorithmMPT::DelObjectDetectListener(IRadarObjectDetectListener* listener) {
    mObjectListeners.DelListener(listener);
}
void CRadarProcessFilter_AlgorithmMPT::DelAllObjectDetectListener() { mObjectListeners.DelAllListener(); }
int CRadarProcessFilter_AlgorithmMPT::GetObjectDetectListenerCount() { return mObjectListeners.GetCount(); }

void CRadarProcessFilter_AlgorithmMPT::AddDataProcessListener(IRadarDataProcessListener* listener, uint64_t user) {
    mDataListeners.AddListener(listener, user);
}
void CRadarProcessFilter_AlgorithmMPT::DelDataProcessListener(IRadarDataProcessListener* listener) {
    mDataListeners.DelListener(listener);
}
void CRadarProcessFilter_AlgorithmMPT::DelAllDataProcessListener() { mDataListeners.DelAllListener(); }
int CRadarProcessFilter_AlgorithmMPT::GetDataProcessListenerCount() { return mDataListeners.GetCount(); }

void CRadarProcessFilter_AlgorithmMPT::AddPointCloudListener(IRadarPointCloudListener* listener, uint64_t user) {
    mPointListeners.AddListener(listener, user);
}
void CRadarProcessFilter_AlgorithmMPT::DelPointCloudListener(IRadarPointCloudListener* listener) {
    mPointListeners.DelListener(listener);
}
void CRadarProcessFilter_AlgorithmMPT::DelAllPointCloudListener() { mPointListeners.DelAllListener(); }
int CRadarProcessFilter_AlgorithmMPT::GetPointCloudListenerCount() { return mPointListeners.GetCount(); }

// A cell outside the map reads as open, just like a map without a bound. Rows are 2H + 1 cells
// wide with straight ahead at column H, so for H = 20 a row has 41 cells and its centre is column
// 20.
int CRadarProcessFilter_AlgorithmMPT::RangeAngleMaskAt(int row, int column) const {
    const int w = mGeometry.outCols, cols = 2 * mGeometry.halfWidth + 1;
    if (mRangeAngleMask.empty() || row < 0 || row >= w || column < 0 || column >= cols) return 1;
    return mRangeAngleMask[static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(column)];
}

int CRadarProcessFilter_AlgorithmMPT::XYMaskAt(int row, int column) const {
    const int w = mGeometry.outCols;
    if (mXYMask.empty() || row < 0 || row >= w || column < 0 || column >= 2 * w) return 1;
    return mXYMask[static_cast<size_t>(row) * static_cast<size_t>(2 * w) + static_cast<size_t>(column)];
}

// Estimates what OnCreateAlgorithmState allocates, so a matrix added there has to be counted here
// too. The sizes are held as double, which keeps the products from overflowing an int before they
// are turned into bytes.
uint64_t CRadarProcessFilter_AlgorithmMPT::StartBytes(const tagRADARPARAMETER& parameter) {
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    // These limits match the ones in OnComputeDerivedValues; if they drift apart, the estimate no
    // longer tells whether the filter will start.
    if (chip._1DFFTOutputCols <= 0 || chip._1DFFTOutputCols > kMaxOutputCols || chip._1DFFTCalcSize <= 0 ||
        chip._1DFFTCalcSize > kMaxRangeSize || chip.rawSampleSize > kMaxRangeSize)
        return 0;
    const tagRADAR_PROCESS_FILTER_DESCRIPTOR& descriptor = GetRadarProcessFilterDescriptor(eRADAR_PROCESS_FILTER_MPT);
    // Nothing is queued nor built for another channel count.
    const uint64_t work = RadarProcessFilter_WorkBytes(descriptor, parameter);
    if (work == 0) return 0;
    const double rows = chip._2DFFTCalcSize;
    const double raw = std::max(chip.rawSampleSize, 0);
    const double range = chip._1DFFTCalcSize;
    const double cols = chip._1DFFTOutputCols;
    const double mapCols = 2.0 * RangeAngleMapHalfWidth(chip._1DFFTOutputCols) + 1;
    // Per channel: R, F, five maps and the channel map; then five more maps, the range-angle
    // maps, the states, the XY map, the accumulator's four and the two masks.
    const double perChannel =
        RadarMatrixBytes(rows, std::max(raw, range)) + RadarMatrixBytes(rows, range) + 6 * RadarMatrixBytes(rows, cols);
    // The first five are the mean magnitude, maximum, mean, energy and angle maps; the four after
    // them are mP, mQ, mZ and mDetection. The masks take one byte per cell, hence no matrix size
    // for them.
    const double shared = 5 * RadarMatrixBytes(rows, cols) + 4 * RadarMatrixBytes(cols, mapCols) +
                          3 * RadarMatrixBytes(kChannels, cols) + 5 * RadarMatrixBytes(cols, 2 * cols) +
                          cols * mapCols + cols * 2 * cols;
    // The last term covers the two windows. The Doppler window has dopplerChirps entries, which
    // never exceed rows, so rows is an upper bound.
    return work + RadarSaturatedBytes(kChannels * perChannel + shared + (raw + rows) * sizeof(double));
}

// Returns the name of the first record key that fails, or nullptr on success. The size checks come
// before ComputeGeometry, which derives the map width from them, and smoothSize is set last
// because it needs mCellSize.
const char* CRadarProcessFilter_AlgorithmMPT::OnComputeDerivedValues() {
    const tagRADARPARAMETER& p = gRadarParameter;
    const tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
    if (const char* key = RadarRangeResolutionFailedKey(&p)) return key;
    if (chip._1DFFTOutputCols <= 0 || chip._1DFFTOutputCols > kMaxOutputCols) return "1DFFTOutputCols";
    if (chip._1DFFTCalcSize <= 0 || chip._1DFFTCalcSize > kMaxRangeSize) return "1DFFTCalcSize";
    if (chip.rawSampleSize > kMaxRangeSize) return "rawSampleSize";
    ComputeGeometry();
    // One range bin is split into interpolationRate map cells: a resolution of 0.04 at rate 4
    // gives cells of 0.01. The rate is already at least 1 here, so the division is defined.
    mCellSize = GetRangeResolution(&p) / mGeometry.interpolationRate;
    mVelocityResolution = ::GetVelocityResolution(&p);
    // A sweeping wave is represented by the middle of its band, so 60 and 64 count as 62; with
    // waveType 0 the idle frequency is the carrier.
    const double carrier = chip.waveType != 0 ? (chip.idleFreq + chip.topFreq) / 2.0 : chip.idleFreq;
    // This has the form wavelength / (2 pi * antenna spacing), the factor that turns a phase step
    // between neighbouring antennas into the sine of the arrival angle. ReportEnergy applies it to
    // the angle map.
    mPhaseFactor = kSpeedOfLight / carrier * 1000.0 / (2.0 * M_PI * p.calibrationInfo.antennaSpace);
    // Each entry is a unit phasor, so multiplying by it rotates a channel without changing its
    // magnitude. A phase of pi / 2 gives (0, 1), which takes (1, 0) to (0, 1).
    for (int i = 0; i < kCalibrationEntries; ++i) {
        const double phase = p.calibrationInfo.phaseCalibration_Result[i];
        mCalibration[i] = tagComplex{std::cos(phase), std::sin(phase)};
    }
    mChannelMask = RadarEnabledChannelMask(p, GetTxCount(), GetRxCount());
    mGeometry.smoothSize = RadarEnergySmoothSize(p.objectDetectInfo.MOD_ObjectAreaRadius, mCellSize);
    return nullptr;
}

// Copies the record into mGeometry so that frames do not depend on later changes to it. smoothSize
// is the one field left to the caller, since it rests on mCellSize, which itself needs the
// interpolation rate set here.
void CRadarProcessFilter_AlgorithmMPT::ComputeGeometry() {
    const tagRADARPARAMETER& p = gRadarParameter;
    const tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
    const tagRADAR_OBJECTDETECT_INFO& od = p.objectDetectInfo;
    const char* name = GetName();
    Geometry& g = mGeometry;
    g.dataType = chip.dataType;
    g.channels = GetTxCount() * GetRxCount();
    g.samples = chip.samplesPerChirp;
    g.rows = chip._2DFFTCalcSize;
    g.rawSamples = std::max(chip.rawSampleSize, 0);
    g.rangeSize = chip._1DFFTCalcSize;
    g.outCols = chip._1DFFTOutputCols;
    g.halfWidth = RangeAngleMapHalfWidth(g.outCols);
    const int dsRate = DivisorAtLeastOne(name, "DSRate", chip.DSRate);
    // Chips of this type do not divide the chirps by the Tx count. With 64 rows, 2 Tx and a DSRate
    // of 1, other chips get 32 chirps per channel and this type gets 64.
    const int perBlock = chip.chipType == kChipTypeVornV ? dsRate : GetTxCount() * dsRate;
    g.dopplerChirps = std::clamp(g.rows / perBlock, 1, g.rows);
    g.rangeWindowType = chip._1DFFTWindowType;
    g.dopplerWindowType = chip._2DFFTWindowType;
    g.phaseCalibration = p.calibrationInfo.IsPhaseCalibration;
    g.mtiType = od.MPT_MTIFuncType;
    g.alpha = p.bgRemoveInfo.BGClusterAlpha;
    g.beta = p.bgRemoveInfo.BGClusterBeta;
    g.interpolationRate = DivisorAtLeastOne(name, "MPT_InterpolationRate", od.MPT_InterpolationRate);
    g.threshold = od.MPT_Threshold;
    g.detectFrameRate = DivisorAtLeastOne(name, "MPT_DetectFrameRate", od.MPT_DetectFrameRate);
    g.disappearCount = od.MPT_DisappearCount;
    g.gateMin = od.rangeGateMin;
    g.gateMax = od.rangeGateMax;
    g.minEnergy = od.objectMinEnergy;
    g.horzAngleRx[0] = od.horzAngleRxIndex[0];
    g.horzAngleRx[1] = od.horzAngleRxIndex[1];
}

// Both masks come from one copy of the points, so they describe the same bound even if it is
// changed meanwhile. They differ only in layout: W x (2H + 1) for the range-angle map and W x 2W
// for the XY map.
void CRadarProcessFilter_AlgorithmMPT::BuildMasks() {
    // A count without its points (fewer than 3, or none given) makes no mask.
    const std::vector<POINT> bound = mBound.CopyPoints();
    const int w = mGeometry.outCols, h = mGeometry.halfWidth;
    const int count = static_cast<int>(bound.size());
    BuildDetectBoundMask(bound.data(), count, w, 2 * h + 1, h, mRangeAngleMask);
    BuildDetectBoundMask(bound.data(), count, w, 2 * w, w, mXYMask);
}

void CRadarProcessFilter_AlgorithmMPT::OnCreateAlgorithmState() {
    const Geometry& g = mGeometry;
    // Nothing is queued for another channel count: no state to build.
    if (g.channels != kChannels) return;
    // Windows left from an earlier start are released before their pointers are overwritten.
    freeWin(mRangeWindow);
    freeWin(mDopplerWindow);
    mRangeWindow = nullptr;
    mDopplerWindow = nullptr;
    // A window that cannot be created leaves a null pointer, which the frame code takes as no
    // weighting, so the filter still runs.
    if (g.rawSamples > 0 && !CreateWinByType(g.rangeWindowType, g.rawSamples, &mRangeWindow)) mRangeWindow = nullptr;
    if (!CreateWinByType(g.dopplerWindowType, g.dopplerChirps, &mDopplerWindow)) mDopplerWindow = nullptr;

    for (auto* set : {&mR, &mF, &mA, &mA2, &mM, &mD, &mX}) {
        set->clear();
        set->resize(kChannels);  // each its own cells
    }
    mPlans.clear();
    mPlans = std::vector<ChannelPlans>(kChannels);
    for (size_t v = 0; v < kChannels; ++v) {
        // The row is as wide as the larger of the two sizes, so a range FFT longer than the
        // samples is padded with zeros: 64 samples and a size of 128 leave columns 64 to 127 at 0.
        mR[v].Init(g.rows, std::max(g.rawSamples, g.rangeSize), 1);
        mF[v].Init(g.rows, g.rangeSize, 1);
        for (auto* set : {&mA, &mA2, &mM, &mD, &mX}) (*set)[v].Init(g.rows, g.outCols, 1);
        // The plans are bound to the cells of these matrices, so they are made after Init, and the
        // matrices must not be reallocated while the plans are in use.
        mPlans[v].range.InitRowPlan(mR[v], mF[v], FFTW_FORWARD, 0);
        mPlans[v].doppler.InitColPlan(mA2[v], mD[v], FFTW_FORWARD, 0);
        mPlans[v].mtiDoppler.InitColPlan(mM[v], mX[v], FFTW_FORWARD, 0);
    }
    mMeanMagnitude.Init(g.rows, g.outCols, 1);
    BuildMasks();
    const int mapCols = 2 * g.halfWidth + 1;
    for (CComplexMat* m : {&mP, &mQ, &mZ, &mDetection}) m->Init(g.outCols, mapCols, 1);
    // Starting at 1 makes the first frame clear mZ and open a full round.
    mDetectionCounter = 1;
    mTracker->Start(g.outCols, g.disappearCount);
    // One row per channel and one column per range bin. They are members so that what
    // ApplyMTIFilter leaves in them is still there for the next frame.
    for (CComplexMat* m : {&mState0, &mState1, &mState2}) m->Init(kChannels, g.outCols, 1);

    mChannelMaps.clear();
    mChannelMaps.resize(static_cast<size_t>(g.channels));
    for (CComplexMat& m : mChannelMaps) m.Init(g.rows, g.outCols, 1);
    for (CComplexMat* m : {&mMaxMap, &mMeanMap, &mEnergyMap, &mAngleMap}) m->Init(g.rows, g.outCols, 1);
    mXYMap.Init(g.outCols, 2 * g.outCols, 1);
    mAccumulator->mWidth = g.outCols;
    // A configured count below 1 is raised to 1. Width and count are set before Reset so that it
    // works with the values of this start.
    mAccumulator->mAverageCount = std::max(gRadarParameter.bgRemoveInfo.BGAccAvgCount, 1);
    mAccumulator->Reset();
    mPhase->Init();
}

// The tracker, accumulator and phase objects stay allocated for the next start; only what the
// first two hold is released. The windows are raw pointers owned by this class, so they are nulled
// to prevent a second release.
void CRadarProcessFilter_AlgorithmMPT::OnFreeAlgorithmState() {
    freeWin(mRangeWindow);
    freeWin(mDopplerWindow);
    mRangeWindow = nullptr;
    mDopplerWindow = nullptr;
    mTracker->Stop();
    mAccumulator->Free();
    // The bound itself stays for the next start; only the masks made from it go.
    mRangeAngleMask.clear();
    mXYMask.clear();
    mChannelMaps.clear();
    // Plans before the cells they point into (the plans keep their own reference anyway).
    mPlans.clear();
    for (auto* set : {&mR, &mF, &mA, &mA2, &mM, &mD, &mX}) set->clear();
    for (CComplexMat* m : {&mMeanMagnitude, &mP, &mQ, &mZ, &mDetection, &mState0, &mState1, &mState2, &mMaxMap,
                           &mMeanMap, &mEnergyMap, &mAngleMap, &mXYMap})
        m->Free();
}

// Runs one frame from start to end; each step reads what the one before left in the member
// matrices, so the order is fixed. mR is empty when the channel count did not match at start, and
// the size check then keeps the frame from indexing it.
void CRadarProcessFilter_AlgorithmMPT::ProcessFrame(int64_t frameNumber, int16_t* const* planes) {
    const Geometry& g = mGeometry;
    if (!IsRawType(g.dataType) || g.channels != kChannels || mR.size() != kChannels) return;
    const uint64_t frame = static_cast<uint64_t>(frameNumber);
    RangeSpectra(frame, planes);

    // Bins past F stay 0.
    const int bins = std::min(g.outCols, g.rangeSize);
    // Two copies are needed because DopplerTransforms windows mA2 in place, while mA must stay
    // unwindowed for the moving-target filter and the listeners. Refilling mA2 each frame also
    // keeps the window from being applied twice.
    for (int v = 0; v < kChannels; ++v) {
        const tagComplex* f = Cells(mF[v]);
        tagComplex* a = Cells(mA[v]);
        tagComplex* a2 = Cells(mA2[v]);
        for (int row = 0; row < g.rows; ++row) {
            const tagComplex* from = f + static_cast<size_t>(row) * g.rangeSize;
            std::copy(from, from + bins, a + static_cast<size_t>(row) * g.outCols);
            std::copy(from, from + bins, a2 + static_cast<size_t>(row) * g.outCols);
        }
    }
    // Only the first dopplerChirps rows carry this channel's chirps; the rest stay empty.
    ApplyMTIFilter(mA.data(), g.dopplerChirps, g.mtiType, g.alpha, g.beta, mState0, mState1, mState2, mM.data());
    DopplerTransforms();
    MeanMagnitude();
    CPtrListCtrl peaks;
    DetectRangeDopplerPeaks(mMeanMagnitude, g.gateMin, g.gateMax, g.interpolationRate, g.threshold, &peaks);
    // The angle columns run from -H up to but not including H + 1, which gives the 2H + 1 columns
    // of mP. A null mask stands for no bound.
    BuildRangeAngleMap(*mPhase, &peaks, g.interpolationRate, mVelocityResolution, mX.data(), -g.halfWidth,
                       g.halfWidth + 1, g.outCols, mRangeAngleMask.empty() ? nullptr : mRangeAngleMask.data(), mP);
    SmoothMap3x3(mP, mQ);
    Accumulate();

    // This report comes after the Doppler step, so mM reaches the listeners with the Doppler
    // window already multiplied in, if there is one.
    if (mDataListeners.GetCount() > 0) {
        const int tx = GetTxCount(), rx = GetRxCount();
        mDataListeners.Dispatch<IRadarDataProcessListener>([&](IRadarDataProcessListener* l, uint64_t user) {
            l->OnRadarDataFFTInfo(frame, tx, rx, mA.data(), mM.data(), mD.data(), mX.data(), user);
        });
    }
    if (mPointListeners.GetCount() > 0) ReportPointCloud(frame);
    // Accumulate has already moved the counter, so 1 here means that a round was completed in this
    // very frame. In the other frames there are no new tracks to report.
    if (mDetectionCounter != 1) return;
    if (mObjectListeners.GetCount() > 0) ReportObjects(frame);
    if (mDataListeners.GetCount() > 0) ReportEnergy(frame);
}

void CRadarProcessFilter_AlgorithmMPT::RangeSpectra(uint64_t frame, int16_t* const* planes) {
    const Geometry& g = mGeometry;
    // A rawSampleSize beyond the plane's row would read the next chirp (or past the plane).
    const int taken = std::min(g.rawSamples, g.samples);
    // Without a raw report the window goes on as the samples are copied: one pass instead of two.
    const bool reportRaw = mDataListeners.GetCount() > 0;
    const double* window = reportRaw ? nullptr : mRangeWindow;
    for (int v = 0; v < kChannels; ++v) {
        const int16_t* i = planes[2 * v];
        const int16_t* q = planes[2 * v + 1];
        tagComplex* r = Cells(mR[v]);
        const size_t cols = static_cast<size_t>(mR[v].nCols);
        for (int row = 0; row < g.rows; ++row) {
            const int16_t* ir = i + static_cast<size_t>(row) * static_cast<size_t>(g.samples);
            const int16_t* qr = q + static_cast<size_t>(row) * static_cast<size_t>(g.samples);
            tagComplex* out = r + static_cast<size_t>(row) * cols;
            if (window != nullptr)
                for (int s = 0; s < taken; ++s) out[s] = tagComplex{ir[s] * window[s], qr[s] * window[s]};
            else
                for (int s = 0; s < taken; ++s) out[s] = tagComplex{double(ir[s]), double(qr[s])};
        }
    }
    // The raw report has to go out before the loop below, which multiplies the window into mR in
    // place.
    if (reportRaw) {
        const int tx = GetTxCount(), rx = GetRxCount();
        mDataListeners.Dispatch<IRadarDataProcessListener>([&](IRadarDataProcessListener* l, uint64_t user) {
            l->OnRadarDataRawInfo(frame, tx, rx, mR.data(), user);
        });
    }
    for (int v = 0; v < kChannels; ++v) {
        // Cells past the copied samples hold 0 and stay 0 under the window.
        if (reportRaw && mRangeWindow != nullptr) {
            tagComplex* r = Cells(mR[v]);
            const size_t cols = static_cast<size_t>(mR[v].nCols);
            for (int row = 0; row < g.rows; ++row)
                for (int s = 0; s < taken; ++s) {
                    r[row * cols + s].re *= mRangeWindow[s];
                    r[row * cols + s].im *= mRangeWindow[s];
                }
        }
        mPlans[static_cast<size_t>(v)].range.ExecuteRowPlan();
        // The transform is linear, so rotating the spectrum has the same effect as rotating every
        // sample, and the raw report stays uncalibrated.
        if (g.phaseCalibration != 0) mF[v] *= mCalibration[v];
    }
}

// Treats the unfiltered path (mA2 to mD) and the filtered one (mM to mX) alike, including the
// shift after the transform, so a row has the same meaning in mD and mX.
void CRadarProcessFilter_AlgorithmMPT::DopplerTransforms() {
    const Geometry& g = mGeometry;
    const int m = g.dopplerChirps;
    for (int v = 0; v < kChannels; ++v) {
        ChannelPlans& plans = mPlans[static_cast<size_t>(v)];
        for (auto [in, plan, out] : {std::make_tuple(&mA2[v], &plans.doppler, &mD[v]),
                                     std::make_tuple(&mM[v], &plans.mtiDoppler, &mX[v])}) {
            // The window has only dopplerChirps entries, so just that many rows are weighted; the
            // rows after them carry no chirps.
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
        }
    }
}

// Averages magnitudes rather than complex values, so channels with different phases do not cancel
// out. The result is in the real part and the imaginary part is 0: a cell of 3 + 4i in one channel
// and 0 in the other seven gives 5 / 8 = 0.625.
void CRadarProcessFilter_AlgorithmMPT::MeanMagnitude() {
    const size_t cells = static_cast<size_t>(mMeanMagnitude.Size());
    tagComplex* mean = Cells(mMeanMagnitude);
    // Channel by channel over the whole map (contiguous cells); each cell still adds its
    // channels in order 0..7.
    for (size_t c = 0; c < cells; ++c) mean[c] = tagComplex{0.0, 0.0};
    for (int v = 0; v < kChannels; ++v) {
        const tagComplex* x = Cells(mX[v]);
        for (size_t c = 0; c < cells; ++c) mean[c].re += std::sqrt(x[c].re * x[c].re + x[c].im * x[c].im);
    }
    for (size_t c = 0; c < cells; ++c) mean[c].re /= kChannels;
}

// Sums mQ over detectFrameRate frames. At rate 3 the first frame clears mZ and moves the counter
// to 2, the second moves it to 3, and the third adds its map, detects and returns the counter to
// 1. At rate 1 every frame does all of it. mZ is cleared only when the next round opens, so
// ReportObjects can still read it.
void CRadarProcessFilter_AlgorithmMPT::Accumulate() {
    if (mDetectionCounter == 1) mZ.ZeroValue();
    if (mDetectionCounter != static_cast<uint32_t>(mGeometry.detectFrameRate)) {
        ++mDetectionCounter;
        mZ += mQ;
        return;
    }
    mDetectionCounter = 1;
    mZ += mQ;
    NormalizeAndDetect(mZ, mGeometry.threshold, mDetection);
    CPtrListCtrl clusters;
    ClusterCells(mDetection, &clusters);
    // The tracker therefore advances once per round, not once per frame.
    mTracker->TrackTargets(&clusters);
}

// Reports the cells of this frame's unsmoothed map mP. Distances and gates are compared in map
// cells, and only the reported range is scaled by mCellSize.
void CRadarProcessFilter_AlgorithmMPT::ReportPointCloud(uint64_t frame) {
    const Geometry& g = mGeometry;
    CPtrListCtrl points;
    const tagComplex* p = Cells(mP);
    for (int row = 0; row < mP.nRows; ++row)
        for (int col = 0; col < mP.nCols; ++col) {
            const tagComplex cell = p[static_cast<size_t>(row) * mP.nCols + col];
            // Written as a negation so that NaN is dropped too. Cells below 1 would give a
            // negative decibel value.
            if (!(cell.re >= 1.0)) continue;
            // Column H is straight ahead. With H = 20, column 23 and row 4 give x = 3, y = 4 and a
            // distance of 5 cells, at 90 - 53.13 = 36.87 degrees.
            const int x = col - g.halfWidth, y = row;
            const double d = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
            if (d < g.gateMin || d > g.gateMax) continue;
            // Adding outCols moves x from the centred range-angle column to the 2W wide XY layout,
            // where column W is straight ahead.
            points.AddData(new tagRADAR_POINT_CLOUD_INFO{x + g.outCols, y, d * mCellSize, cell.im,
                                                         Degrees(M_PI / 2 - std::atan2(y, x)), 0.0,
                                                         20.0 * std::log10(cell.re)});
        }
    mPointListeners.Dispatch<IRadarPointCloudListener>(
        [&](IRadarPointCloudListener* l, uint64_t user) { l->OnRadarPointCloudInfoList(frame, &points, user); });
    // The records and the list end with this call, so a listener has to copy whatever it wants to
    // keep.
    FreeRecords<tagRADAR_POINT_CLOUD_INFO>(points);
}

// Turns the filtered track positions, which may lie between cells, into display records. A track
// outside the gates or with a NaN distance is left out.
void CRadarProcessFilter_AlgorithmMPT::ReportObjects(uint64_t frame) {
    const Geometry& g = mGeometry;
    CPtrListCtrl objects;
    for (const tagMPT_TRACK_RECORD& track : mTracker->GetTracks()) {
        const double forward = track.filteredRow;
        const double lateral = track.filteredColumn - g.halfWidth;
        const double d = std::sqrt(forward * forward + lateral * lateral);
        if (!(d >= g.gateMin && d <= g.gateMax)) continue;
        // Truncated towards zero like an int cast, checked in double so that no cast overflows.
        double energy = 0.0;
        // A track may have drifted off the map; it is still reported, with an energy of 0. The
        // lower limit is -1 because truncation takes -0.5 to cell 0.
        if (forward > -1.0 && forward < mZ.nRows && track.filteredColumn > -1.0 && track.filteredColumn < mZ.nCols) {
            const double z = mZ.GetOneValue(static_cast<int>(forward), static_cast<int>(track.filteredColumn)).re;
            if (z >= 1.0) energy = 20.0 * std::log10(z);
        }
        // The angle is negative towards higher columns: 3 cells to that side and 4 forward give
        // -36.87 degrees.
        objects.AddData(new tagRADAR_OBJECT_DISPLAY_INFO{track.id, d, d * mCellSize, 0.0,
                                                         -Degrees(M_PI / 2 - std::atan2(forward, lateral)), 0.0,
                                                         energy});
    }
    mObjectListeners.Dispatch<IRadarObjectDetectListener>(
        [&](IRadarObjectDetectListener* l, uint64_t user) { l->OnRadarObjectDisplayInfoList(frame, &objects, user); });
    FreeRecords<tagRADAR_OBJECT_DISPLAY_INFO>(objects);
}

// Works on the spectra of the current frame alone, not on the sum in mZ. It runs only with a data
// listener attached, so the accumulator takes in just the rounds that are reported.
void CRadarProcessFilter_AlgorithmMPT::ReportEnergy(uint64_t frame) {
    const Geometry& g = mGeometry;
    RadarEnergyMaps(mX.data(), g.channels, mChannelMask, mChannelMaps.data(), mMaxMap, mMeanMap);
    RadarAngleMap(mX.data(), g.channels, mChannelMask, mChannelMaps.data(), g.minEnergy, g.horzAngleRx, mEnergyMap,
                  mAngleMap);
    // With an imaginary part of 0 this is plain scaling. It has to come before RadarProjectXY,
    // which places the energy by these values.
    mAngleMap.MulValue(mPhaseFactor, 0.0);
    RadarProjectXY(mEnergyMap, mAngleMap, g.gateMin, g.gateMax, g.minEnergy, mXYMask, mXYMap);
    double maximum = 0.0;
    double minimum = DBL_MAX;
    mAccumulator->Update(mXYMap, g.smoothSize, &maximum, &minimum);
    const int tx = GetTxCount(), rx = GetRxCount();
    mDataListeners.Dispatch<IRadarDataProcessListener>([&](IRadarDataProcessListener* l, uint64_t user) {
        l->OnRadarDataEnergyInfo(frame, tx, rx, mChannelMaps.data(), mMaxMap, mMeanMap, mAccumulator->mCurrent, user);
    });
}
