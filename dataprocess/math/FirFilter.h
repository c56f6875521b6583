#pragma once
// Windowed-sinc FIR design and a streaming FIR filter that keeps its history between frames.
// Frequencies are normalised to Nyquist (1.0 is half the sampling rate).
#include "dataprocess/zolt_dataprocess_export.h"

struct fa_fir_filter_t {
    int taps;
    int frame_len;
    int buf_len;   // frame_len + taps - 1
    double* coef;  // taps coefficients
    double* buf;   // history (taps - 1 cells), then one frame
};

// Designs return the number of coefficients and store a new malloc'ed array in *out; 0 (and
// *out untouched) for bad arguments. win is read up to its centre.
ZOLT_DATAPROCESS_CAPI int fa_fir_lpf_cof(double** out, int n, double fc, const double* win);
ZOLT_DATAPROCESS_CAPI int fa_fir_hpf_cof(double** out, int n, double fc, const double* win);
ZOLT_DATAPROCESS_CAPI int fa_fir_bandpass_cof(double** out, int n, double f1, double f2, const double* win);
ZOLT_DATAPROCESS_CAPI int fa_fir_bandstop_cof(double** out, int n, double f1, double f2, const double* win);

ZOLT_DATAPROCESS_CAPI fa_fir_filter_t* fa_fir_filter_lpf_init(int frameLen, int n, double fc, const double* win);
ZOLT_DATAPROCESS_CAPI fa_fir_filter_t* fa_fir_filter_hpf_init(int frameLen, int n, double fc, const double* win);
ZOLT_DATAPROCESS_CAPI fa_fir_filter_t* fa_fir_filter_bandpass_init(int frameLen, int n, double f1, double f2,
                                                                   const double* win);
ZOLT_DATAPROCESS_CAPI fa_fir_filter_t* fa_fir_filter_bandstop_init(int frameLen, int n, double f1, double f2,
                                                                   const double* win);
ZOLT_DATAPROCESS_CAPI fa_fir_filter_t* fa_fir_filter_coff_init(int frameLen, int taps, const double* coefs);

// Filters count samples (longer inputs are taken frame by frame); returns count.
ZOLT_DATAPROCESS_CAPI int fa_fir_filter(fa_fir_filter_t* state, const double* in, double* out, int count);
// Writes the taps - 1 outputs the history still owes, as if zeros followed; returns taps - 1.
ZOLT_DATAPROCESS_CAPI int fa_fir_filter_flush(fa_fir_filter_t* state, double* out);
ZOLT_DATAPROCESS_CAPI void fa_fir_filter_uninit(fa_fir_filter_t* state);
// Sum over j < n of x[-j] * h[j]: x points at the newest sample, older ones at lower addresses.
ZOLT_DATAPROCESS_CAPI double fa_conv(const double* x, const double* h, int n);
