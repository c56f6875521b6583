/*
 * Provides the common base of the vital-sign filters: it checks and copies the record's chunk
 * values at start and later turns gates, phases and rates into listener reports.
 * OnComputeDerivedValues fixes the order of the start: the shared chunk values, then the derived
 * filter's own check, then the scales. The derived class owns the chunk storage and supplies it
 * through Chunk(). The report methods depend on the two scales stored at start, so they are
 * meaningful only after it has succeeded.
 */
#include "dataprocess/processing/CRadarVitalSignProcessFilter.h"

#include <algorithm>
#include <cmath>

#include "dataprocess/processing/VitalSignScales.h"
#include "dataprocess/math/WindowFunctions.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr double kPi = 3.141592653589793;
// Beyond these the histories, chunk matrices and transforms would ask for hundreds of megabytes.
constexpr int kMaxOutputCols = 4096;
constexpr int kMaxTransformSize = 65536;
}  // namespace

CRadarVitalSignProcessFilter::CRadarVitalSignProcessFilter(const tagRADAR_PROCESS_FILTER_DESCRIPTOR& descriptor)
    : CRadarProcessFilterFrame(descriptor), mDisplacementScale(0.0), mRangeResolution(0.0) {}

void CRadarVitalSignProcessFilter::AddVitalSignListener(IRadarVitalSignListener* listener, uint64_t user) {
    mListeners.AddListener(listener, user);
}

void CRadarVitalSignProcessFilter::DelVitalSignListener(IRadarVitalSignListener* listener) {
    mListeners.DelListener(listener);
}

void CRadarVitalSignProcessFilter::DelAllVitalSignListener() { mListeners.DelAllListener(); }

int CRadarVitalSignProcessFilter::GetVitalSignListenerCount() { return mListeners.GetCount(); }

bool CRadarVitalSignProcessFilter::IsRawType(int t) { return t == RADAR_DATA_RAW || t == RADAR_DATA_HAS_RAW; }

bool CRadarVitalSignProcessFilter::IsFFTType(int t) {
    return t == RADAR_DATA_1DFFT || t == RADAR_DATA_1DFFT_PADZERO || t == RADAR_DATA_HAS_FFT;
}

std::vector<double> CRadarVitalSignProcessFilter::HanningWindow(int n, int rectangularBelow) {
    double* w = nullptr;
    // A failed window creation falls back to all ones just like a short length, so callers get a
    // usable window of n entries either way; a negative n gives an empty one.
    if (n < rectangularBelow || !hanningWin(n, &w)) return std::vector<double>(static_cast<size_t>(std::max(n, 0)), 1.0);
    std::vector<double> window(w, w + n);
    freeWin(w);
    return window;
}

double CRadarVitalSignProcessFilter::PhaseOf(const tagComplex& z) {
    // Both parts must exceed the threshold, so a value on an axis also yields 0: -5 + 0i gives 0
    // and not pi, and 0 + 3i gives 0 and not pi / 2.
    return std::fabs(z.re) > 1e-16 && std::fabs(z.im) > 1e-16 ? std::atan2(z.im, z.re) : 0.0;
}

// Fills the derived filter's chunk first and checks afterwards, so a refused record still leaves
// its values there; the returned key, not the chunk, tells whether they may be used.
const char* CRadarVitalSignProcessFilter::ReadChunkGeometry() {
    const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    ChunkGeometry& g = Chunk();
    g.dataType = chip.dataType;
    // Integer division drops the remainder: 1000 chirps per second give 50 per chunk, and so do
    // 1010.
    g.chirps = chip.chirpsPerSecond / kChunksPerSecond;
    g.samples = chip.samplesPerChirp;
    // Only raw chirps are windowed and transformed.
    g.rawSamples = IsRawType(chip.dataType) ? chip.rawSampleSize : 0;
    g.fftSize = chip._1DFFTCalcSize;
    g.outCols = chip._1DFFTOutputCols;
    g.gateMin = gRadarParameter.objectDetectInfo.rangeGateMin;
    g.gateMax = gRadarParameter.objectDetectInfo.rangeGateMax;
    if (g.outCols < 1 || g.outCols > kMaxOutputCols) return "1DFFTOutputCols";
    if (g.fftSize < 1 || g.fftSize > kMaxTransformSize) return "1DFFTCalcSize";
    if (IsRawType(g.dataType) && (g.rawSamples < 1 || g.rawSamples > kMaxTransformSize)) return "rawSampleSize";
    return nullptr;
}

// Both scales are stored even when a key is returned, so the caller has to look at the key before
// relying on them.
const char* CRadarVitalSignProcessFilter::ReadScales() {
    tagVITALSIGN_SCALES scales{};
    const char* key = ComputeVitalSignScales(gRadarParameter, &scales);
    mRangeResolution = scales.rangeResolution;
    mDisplacementScale = scales.displacementScale;
    return key;
}

const char* CRadarVitalSignProcessFilter::OnComputeDerivedValues() {
    if (const char* key = ReadChunkGeometry()) return key;
    // Runs after the shared check, so an override can rely on a filled chunk whose sizes are
    // within the limits.
    if (const char* key = CheckOwnValues()) return key;
    return ReadScales();
}

void CRadarVitalSignProcessFilter::ReportPhase(int gate, double phase) {
    if (mListeners.GetCount() == 0) return;
    // The phase is converted from radians to degrees, then scaled and inverted: pi / 2 becomes 90
    // degrees and gives -135 times mDisplacementScale.
    const double displacement = phase * 180 / kPi * mDisplacementScale * -1.5;
    // Gates count from 0 but distances start at one resolution step: gate 9 at a resolution of
    // 0.05 is reported as 0.5.
    const double distance = (gate + 1) * mRangeResolution;
    mListeners.Dispatch<IRadarVitalSignListener>([&](IRadarVitalSignListener* listener, uint64_t user) {
        listener->OnRadarVitalSignResultPhase(gate, distance, displacement, user);
    });
}

// The arrays are passed on without a copy and are writable, so all listeners share them and a
// change made by one is seen by those called later.
void CRadarVitalSignProcessFilter::ReportWaves(int count, double* breath, double* heart) {
    if (mListeners.GetCount() == 0) return;
    mListeners.Dispatch<IRadarVitalSignListener>([&](IRadarVitalSignListener* listener, uint64_t user) {
        listener->OnRadarVitalSignResultUpdateWave(count, breath, heart, user);
    });
}

void CRadarVitalSignProcessFilter::ReportRate(int gate, double breath, double heart, int progress) {
    if (mListeners.GetCount() == 0) return;
    const double distance = (gate + 1) * mRangeResolution;
    mListeners.Dispatch<IRadarVitalSignListener>([&](IRadarVitalSignListener* listener, uint64_t user) {
        listener->OnRadarVitalSignResultRate(distance, breath, heart, 0, progress, user);
    });
}
