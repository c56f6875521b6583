#pragma once
// What the two host vital-sign filters share: their listener list, the chunk values both take
// from the record with the limits that keep their buffers sane, the display scales, and the
// reports in the units listeners get.
#include <cstdint>
#include <vector>

#include "dataprocess/acquisition/CRadarListenerDispatcher.h"
#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/filters/IRadarVitalSignFilter.h"
#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/processing/CRadarProcessFilter.h"

extern template class CRadarProcessFilterFrame<IRadarVitalSignFilter>;

class CRadarVitalSignProcessFilter : public CRadarProcessFilterFrame<IRadarVitalSignFilter> {
public:
    void AddVitalSignListener(IRadarVitalSignListener* listener, uint64_t user) override;
    void DelVitalSignListener(IRadarVitalSignListener* listener) override;
    void DelAllVitalSignListener() override;
    int GetVitalSignListenerCount();

protected:
    static constexpr int kChunksPerSecond = 20;

    // The record's chunk values, taken at start so that the process thread never reads the record.
    struct ChunkGeometry {
        int dataType;
        int chirps;  // K, chirps of one chunk
        int samples;
        int rawSamples;  // 0 unless raw chirps come
        int fftSize;
        int outCols;
        int gateMin;
        int gateMax;
    };

    explicit CRadarVitalSignProcessFilter(const tagRADAR_PROCESS_FILTER_DESCRIPTOR& descriptor);

    static bool IsRawType(int dataType);
    static bool IsFFTType(int dataType);
    // The symmetric Hanning window; shorter than rectangularBelow it is all ones.
    static std::vector<double> HanningWindow(int n, int rectangularBelow);
    // As the matrix phase: 0 unless both parts are clearly non-zero.
    static double PhaseOf(const tagComplex& z);

    // The shared values and limits first, then the filter's own (CheckOwnValues), then the scales.
    const char* OnComputeDerivedValues() final;
    virtual ChunkGeometry& Chunk() = 0;
    virtual const char* CheckOwnValues() = 0;

    // Each does nothing without listeners.
    void ReportPhase(int gate, double phase);
    void ReportWaves(int count, double* breath, double* heart);
    void ReportRate(int gate, double breath, double heart, int progress);

    CRadarListenerDispatcher mListeners;
    double mDisplacementScale;
    double mRangeResolution;

private:
    const char* ReadChunkGeometry();
    const char* ReadScales();
};
