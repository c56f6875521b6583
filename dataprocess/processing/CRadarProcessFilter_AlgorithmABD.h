#pragma once
// Host-side human presence: the first transmit channel's first receiver (its I and Q planes) is
// turned into one range spectrum per chirp, and every fourth frame the presence detector runs
// over the seven nearest bins; its result goes to the ABD listeners.
#include <cstdint>

#include "dataprocess/acquisition/CRadarListenerDispatcher.h"
#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/algorithms/CPresenceDetector.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/processing/CRadarProcessFilter.h"
#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/math/CFFTW3Matrix.h"

class CRadarProcessFilter_AlgorithmABD : public CRadarProcessFilter {
public:
    CRadarProcessFilter_AlgorithmABD();
    ~CRadarProcessFilter_AlgorithmABD() override;
    // Bytes OnStart sets up for this record: the work buffers of the frame and the matrices of
    // the algorithm (0 when the filter would stay idle).
    static uint64_t StartBytes(const tagRADARPARAMETER& parameter);

    void AddListener(IRadarABDResultListener* listener, uint64_t user);
    void DelListener(IRadarABDResultListener* listener);
    void DelAllListener();
    int GetListenerCount();

protected:
    const char* OnComputeDerivedValues() override;
    void OnCreateAlgorithmState() override;
    void OnFreeAlgorithmState() override;
    void ProcessFrame(int64_t frameNumber, int16_t* const* planes) override;

private:
    // The record's values, taken at start so that the process thread never reads the record.
    struct Geometry {
        int dataType;
        int chirps;
        int samples;
        int rawSamples;
        int fftSize;
        int windowType;
        int scale;
    };

    // Raw samples windowed (real part from Q, imaginary from I) through the range FFT.
    void RawSpectrum(const int16_t* i, const int16_t* q);
    // Bins straight from the planes (real part from I).
    void CopiedSpectrum(const int16_t* i, const int16_t* q);
    void RunDetector(int64_t frameNumber);

    CRadarListenerDispatcher mListeners;
    double* mWindow;
    CComplexMat mFFTInput;
    CComplexMat mSpectrum;
    CFFTW3Matrix mFFT;
    CPresenceDetector mDetector;
    Geometry mGeometry;
    // What listeners receive: seven values and a closing 0.
    uint32_t mCurrentCopy[CPresenceDetector::kBinCount + 1];
    uint32_t mAverageCopy[CPresenceDetector::kBinCount + 1];
};
