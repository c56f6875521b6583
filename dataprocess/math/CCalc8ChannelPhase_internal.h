#pragma once
// Arrival angle of one target from the complex values of eight virtual receive channels: the
// values zero-padded to 64, transformed, centred, and the strongest bin's offset from the
// centre turned into an angle.
#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/math/CFFTW3Matrix.h"

class CCalc8ChannelPhase {
public:
    CCalc8ChannelPhase();
    virtual ~CCalc8ChannelPhase();

    // Makes the zeroed 1 x 64 matrices and the forward row plan; may be called again.
    void Init();
    // The angle in radians of samples[0] ... samples[7]; 0 before Init or without samples.
    double CalcAngle(const tagComplex* samples);

    CFFTW3Matrix mFFT;
    CComplexMat mInput;
    CComplexMat mOutput;
};
