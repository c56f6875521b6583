/*
 * Turns each frame's two 16-bit planes into a complex spectrum with one row per chirp and runs a
 * presence detector on every fourth frame. OnComputeDerivedValues copies the chip settings into
 * mGeometry, OnCreateAlgorithmState sizes the window, matrices and FFT plan from that copy, and
 * ProcessFrame fills the spectrum, by a windowed transform for raw data or by copying bins that
 * are already transformed. Detector results go to the registered listeners.
 */
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmABD.h"

#include <fftw3.h>

#include <algorithm>
#include <cstring>

#include "dataprocess/algorithms/DetectStatus250M.h"
#include "dataprocess/math/WindowFunctions.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/processing/RadarRangeScale.h"

namespace {
// Frame numbers start at 1, so the detector runs on frames 4, 8, 12 and so on; the spectra in
// between are overwritten unread.
constexpr int kDetectEveryFrames = 4;
// The FFT path carries at most this many bins per chirp.
constexpr int kCopiedBins = 64;

bool IsRawType(int dataType) { return dataType == RADAR_DATA_RAW || dataType == RADAR_DATA_HAS_RAW; }
bool IsFFTType(int dataType) {
    return dataType == RADAR_DATA_1DFFT || dataType == RADAR_DATA_1DFFT_PADZERO || dataType == RADAR_DATA_HAS_FFT;
}
}  // namespace

CRadarProcessFilter_AlgorithmABD::CRadarProcessFilter_AlgorithmABD()
    : CRadarProcessFilter(GetRadarProcessFilterDescriptor(eRADAR_PROCESS_FILTER_ABD)),
      mWindow(nullptr),
      mGeometry(),
      mCurrentCopy(),
      mAverageCopy() {}

// Must stop here, while the OnFreeAlgorithmState override still exists; the base destructor would
// reach only the empty hook and the window would not be freed.
CRadarProcessFilter_AlgorithmABD::~CRadarProcessFilter_AlgorithmABD() { StopBeforeDestruction(); }

void CRadarProcessFilter_AlgorithmABD::AddListener(IRadarABDResultListener* listener, uint64_t user) {
    mListeners.AddListener(listener, user);
}

void CRadarProcessFilter_AlgorithmABD::DelListener(IRadarABDResultListener* listener) {
    mListeners.DelListener(listener);
}

void CRadarProcessFilter_AlgorithmABD::DelAllListener() { mListeners.DelAllListener(); }

int CRadarProcessFilter_AlgorithmABD::GetListenerCount() { return mListeners.GetCount(); }

// Estimates the memory a start would need. Gives 0 for the sizes OnComputeDerivedValues refuses,
// so the two checks must stay in step.
uint64_t CRadarProcessFilter_AlgorithmABD::StartBytes(const tagRADARPARAMETER& parameter) {
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    if (chip._1DFFTCalcSize < CPresenceDetector::kBinCount || chip.samplesPerChirp < CPresenceDetector::kBinCount)
        return 0;
    // Computed in double so that large settings cannot overflow an int product before the result
    // is saturated.
    const double chirps = chip.chirpsPerFrame;
    const double raw = std::max(chip.rawSampleSize, 0);
    const double fft = chip._1DFFTCalcSize;
    // The transform's input and its spectrum, a row per chirp.
    const double matrices = RadarMatrixBytes(chirps, std::max(raw, fft)) + RadarMatrixBytes(chirps, fft);
    // The last term allows one double per raw sample for the window: 2048 bytes for 256 samples.
    return RadarProcessFilter_WorkBytes(GetRadarProcessFilterDescriptor(eRADAR_PROCESS_FILTER_ABD), parameter) +
           RadarSaturatedBytes(matrices + raw * sizeof(double));
}

const char* CRadarProcessFilter_AlgorithmABD::OnComputeDerivedValues() {
    const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    // The detector reads seven bins of every chirp.
    if (chip._1DFFTCalcSize < CPresenceDetector::kBinCount) return "1DFFTCalcSize";
    if (chip.samplesPerChirp < CPresenceDetector::kBinCount) return "samplesPerChirp";
    // Frames work from this copy and not from the global parameters, so the loops always match the
    // buffers allocated at the start.
    mGeometry.dataType = chip.dataType;
    mGeometry.chirps = chip.chirpsPerFrame;
    mGeometry.samples = chip.samplesPerChirp;
    // A negative size becomes 0, for which no window is created and no samples are read.
    mGeometry.rawSamples = std::max(chip.rawSampleSize, 0);
    mGeometry.fftSize = chip._1DFFTCalcSize;
    mGeometry.windowType = chip._1DFFTWindowType;
    mGeometry.scale = chip._1DFFTScaleEnable;
    return nullptr;
}

void CRadarProcessFilter_AlgorithmABD::OnCreateAlgorithmState() {
    const Geometry& g = mGeometry;
    freeWin(mWindow);
    mWindow = nullptr;
    // A window that cannot be created stays null, and RawSpectrum then takes no samples instead of
    // reading through it.
    if (g.rawSamples > 0 && !CreateWinByType(g.windowType, g.rawSamples, &mWindow)) mWindow = nullptr;
    // Filled with 0: columns past the copied samples or bins must read 0.
    mFFTInput.Init(g.chirps, std::max(g.rawSamples, g.fftSize), 1);
    // Rows are exactly fftSize wide, the stride CopiedSpectrum uses. The input rows may be wider
    // or zero-padded: 200 raw samples with an FFT size of 256 leave columns 200 to 255 at 0.
    mSpectrum.Init(g.chirps, g.fftSize, 1);
    // Planned once here; FFTW_ESTIMATE keeps every frame's transform the same algorithm.
    mFFT.InitRowPlan(mFFTInput, mSpectrum, FFTW_FORWARD, FFTW_ESTIMATE);
    // Detector history and the listener copies start afresh, so nothing from an earlier run
    // reaches the first result.
    mDetector.Reset();
    std::memset(mCurrentCopy, 0, sizeof mCurrentCopy);
    std::memset(mAverageCopy, 0, sizeof mAverageCopy);
}

void CRadarProcessFilter_AlgorithmABD::OnFreeAlgorithmState() {
    freeWin(mWindow);
    mWindow = nullptr;
}

// Reads two planes, so the descriptor row has to provide at least two used queues. A data type in
// neither group returns before the detector, and listeners hear nothing.
void CRadarProcessFilter_AlgorithmABD::ProcessFrame(int64_t frameNumber, int16_t* const* planes) {
    if (IsRawType(mGeometry.dataType))
        RawSpectrum(planes[0], planes[1]);
    else if (IsFFTType(mGeometry.dataType))
        CopiedSpectrum(planes[0], planes[1]);
    else
        return;
    if (frameNumber % kDetectEveryFrames == 0) RunDetector(frameNumber);
}

void CRadarProcessFilter_AlgorithmABD::RawSpectrum(const int16_t* i, const int16_t* q) {
    const Geometry& g = mGeometry;
    // A rawSampleSize beyond the plane's row would read the next chirp (or past the plane).
    const int taken = mWindow != nullptr ? std::min(g.rawSamples, g.samples) : 0;
    tagComplex* input = mFFTInput.buffer.GetArray();
    const size_t inputCols = static_cast<size_t>(mFFTInput.nCols);
    for (int r = 0; r < g.chirps; ++r) {
        const size_t from = static_cast<size_t>(r) * static_cast<size_t>(g.samples);
        tagComplex* row = input + static_cast<size_t>(r) * inputCols;
        for (int k = 0; k < taken; ++k) {
            // The second plane becomes the real part and the first the imaginary part, the reverse
            // of CopiedSpectrum. As q + j*i equals j times the conjugate of i + j*q, the spectrum
            // is mirrored in frequency against the unswapped order.
            row[k].re = q[from + static_cast<size_t>(k)] * mWindow[k];
            row[k].im = i[from + static_cast<size_t>(k)] * mWindow[k];
        }
    }
    mFFT.ExecuteRowPlan();
    // FFTW does not normalise its output, so scaling is a separate division after the transform.
    if (g.scale != 0) mSpectrum /= RadarRangeScaleDivisor(g.fftSize);
}

void CRadarProcessFilter_AlgorithmABD::CopiedSpectrum(const int16_t* i, const int16_t* q) {
    const Geometry& g = mGeometry;
    // Bins beyond 1DFFTCalcSize would run past the spectrum's rows.
    const int bins = std::min({g.samples, kCopiedBins, g.fftSize});
    tagComplex* spectrum = mSpectrum.buffer.GetArray();
    for (int r = 0; r < g.chirps; ++r) {
        // The two strides differ: a plane row is samples wide, a spectrum row fftSize wide.
        const size_t from = static_cast<size_t>(r) * static_cast<size_t>(g.samples);
        tagComplex* row = spectrum + static_cast<size_t>(r) * static_cast<size_t>(g.fftSize);
        for (int k = 0; k < bins; ++k) {
            row[k].re = i[from + static_cast<size_t>(k)];
            row[k].im = q[from + static_cast<size_t>(k)];
        }
    }
}

void CRadarProcessFilter_AlgorithmABD::RunDetector(int64_t frameNumber) {
    // Copies before Decide, which zeroes the average.
    mDetector.Process(mSpectrum, mCurrentCopy, mAverageCopy);
    tagPRESENCE_RESULT result{};
    mDetector.Decide(&result);
    const uint64_t frame = static_cast<uint64_t>(frameNumber);
    const eDETECTSTATUS_250M status = static_cast<eDETECTSTATUS_250M>(result.status);
    // Listeners get pointers to the member arrays, which the next detection fills again, so one
    // that needs the values longer must copy them.
    mListeners.Dispatch<IRadarABDResultListener>([&](IRadarABDResultListener* listener, uint64_t user) {
        listener->OnRadarABDProcessResult_250M(frame, mCurrentCopy, mAverageCopy, status, result.nearBin,
                                               result.nearScore, result.farBin, result.farScore, user);
    });
}
