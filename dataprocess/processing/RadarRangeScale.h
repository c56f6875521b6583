#pragma once
// The sensor's range FFT divides its output by 1DFFTCalcSize x 0.0625 when 1DFFTScaleEnable is
// set. The raw-data paths divide their own range transform by the same, so the filters'
// thresholds mean the same on raw and on 1-D FFT data.

inline double RadarRangeScaleDivisor(double fftSize) { return fftSize * 0.0625; }
