#pragma once
// 16-bit test waveforms for the host application.
#include "dataprocess/zolt_dataprocess_export.h"

// Writes sampleCount x channels interleaved samples of one waveform (0 sine, 1 cosine, 2 square,
// 3 triangle, 4 sawtooth) of sampleRate / frequency samples per period; any other type, or
// arguments that give no whole sample per period, write nothing.
ZOLT_DATAPROCESS_API void MakeWaveData(int type, int frequency, double amplitude, int sampleCount, int channels,
                                       int sampleRate, short* out);
