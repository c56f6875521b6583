/*
 * Designs windowed-sinc FIR filters and runs them over a stream of samples. The cof functions
 * compute coefficients; the init functions wrap these, or a copy of the caller's own, in a state
 * that also holds the most recent samples. fa_fir_filter splits its input into pieces of at most
 * one frame and carries that history from piece to piece and call to call. fa_fir_filter_flush
 * then brings out the tail, and fa_fir_filter_uninit frees the state.
 */
#include "dataprocess/math/FirFilter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr double kPi = 3.141592653589793;

// The limit at zero is given directly, as the division would yield NaN.
double Sinc(double t) { return t == 0.0 ? 1.0 : std::sin(t) / t; }

double* AllocDoubles(int n) { return static_cast<double*>(std::calloc(static_cast<size_t>(n), sizeof(double))); }

// The symmetric odd-length designs: value(d, window) for d != 0, then the centre overwritten.
template <typename Value>
int DesignOdd(double** out, int n, const double* win, double centre, Value value) {
    if (out == nullptr || win == nullptr || n <= 0) return 0;
    // An even length is raised by one, because a symmetric filter of even length has zero gain at
    // half the sampling rate, which high-pass and band-stop must let through. For n = 4 there are
    // 5 taps, and only win[0] and win[1] are read, for d = -2 and -1.
    const int taps = n % 2 == 0 ? n + 1 : n;
    double* h = AllocDoubles(taps);
    if (h == nullptr) return 0;
    const int c = (taps - 1) / 2;
    for (int i = 0; i < c; ++i) {
        double v = value(static_cast<double>(i - c), win[i]);
        h[i] = v;
        h[taps - 1 - i] = v;
    }
    h[c] = centre;  // the window is not applied to the centre tap
    *out = h;
    return taps;
}

fa_fir_filter_t* CreateState(int frameLen, int taps, double* coef) {
    auto* state = static_cast<fa_fir_filter_t*>(std::calloc(1, sizeof(fa_fir_filter_t)));
    // Room for taps - 1 old samples followed by one frame. The zeros from calloc make the stream
    // start as if silence had gone before.
    double* buf = AllocDoubles(frameLen + taps - 1);
    if (state == nullptr || buf == nullptr) {
        std::free(state);
        std::free(buf);
        // This function owns coef from the call on, so it frees it on failure too; the callers
        // only pass the null on.
        std::free(coef);
        return nullptr;
    }
    state->taps = taps;
    state->frame_len = frameLen;
    state->buf_len = frameLen + taps - 1;
    state->coef = coef;
    state->buf = buf;
    return state;
}

template <typename Design>
fa_fir_filter_t* InitDesigned(int frameLen, Design design) {
    // Checked before the design runs, so no coefficients are allocated for a frame length that
    // cannot be used.
    if (frameLen <= 0) return nullptr;
    double* coef = nullptr;
    int taps = design(&coef);
    if (taps <= 0) return nullptr;
    return CreateState(frameLen, taps, coef);
}

// Sum over j < n of x[-j] * h[j], in that order (the results are fixed to the last bit).
inline double Convolve(const double* x, const double* h, int n) {
    double sum = 0.0;
    for (int j = 0; j < n; ++j) sum += x[-j] * h[j];
    return sum;
}

// One piece of at most frame_len samples. The history afterwards is the last taps - 1 samples
// actually received, so calls shorter than a frame keep the stream continuous.
void FilterPiece(fa_fir_filter_t* s, const double* in, double* out, int count) {
    const int history = s->taps - 1;
    // The new samples go right behind the history, so line[-1] is the last sample of the previous
    // piece. Since they are copied before any output is written, in and out may be the same array.
    std::memcpy(s->buf + history, in, static_cast<size_t>(count) * sizeof(double));
    const double* line = s->buf + history;
    const double* h = s->coef;
    const int taps = s->taps;
    // Four outputs at a time: four independent sums, each still added in its own fixed order,
    // instead of one chain of additions waiting on the last.
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const double* x = line + i;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (int j = 0; j < taps; ++j) {
            s0 += x[-j] * h[j];
            s1 += x[1 - j] * h[j];
            s2 += x[2 - j] * h[j];
            s3 += x[3 - j] * h[j];
        }
        out[i] = s0;
        out[i + 1] = s1;
        out[i + 2] = s2;
        out[i + 3] = s3;
    }
    for (; i < count; ++i) out[i] = Convolve(line + i, h, taps);
    // Source and target overlap when the piece is shorter than the history, hence memmove. With 5
    // taps and one new sample, buf[1] to buf[4] move to buf[0] to buf[3].
    if (history > 0)
        std::memmove(s->buf, s->buf + count, static_cast<size_t>(history) * sizeof(double));
}
}  // namespace

// x points at the newest sample, and the n - 1 samples before it must be readable.
double fa_conv(const double* x, const double* h, int n) { return Convolve(x, h, n); }

// fc is a fraction of half the sampling rate. The length is kept even when n is even: for n = 4
// the centre is 1.5, no tap falls on it, and all four are windowed; for n = 5 tap 2 is set to fc
// without the window. The caller frees *out with free.
int fa_fir_lpf_cof(double** out, int n, double fc, const double* win) {
    if (out == nullptr || win == nullptr || n <= 0) return 0;
    double* h = AllocDoubles(n);
    if (h == nullptr) return 0;
    const double c = (n - 1) * 0.5;
    for (int i = 0; i <= c; ++i) {
        double v = i == c ? fc : Sinc((i - c) * fc * kPi) * fc * win[i];
        h[i] = v;
        h[n - 1 - i] = v;
    }
    *out = h;
    return n;
}

int fa_fir_hpf_cof(double** out, int n, double fc, const double* win) {
    // A unit impulse minus the low-pass of the same cutoff: 1 - fc in the centre and negated
    // low-pass taps around it.
    return DesignOdd(out, n, win, 1.0 - fc, [fc](double d, double w) { return -fc * Sinc(kPi * fc * d) * w; });
}

int fa_fir_bandpass_cof(double** out, int n, double f1, double f2, const double* win) {
    // The low-pass at f2 minus the one at f1, which leaves the band between them;
    // fa_fir_bandstop_cof subtracts that band from a unit impulse.
    return DesignOdd(out, n, win, f2 - f1, [f1, f2](double d, double w) {
        return (f2 * Sinc(kPi * f2 * d) - f1 * Sinc(kPi * f1 * d)) * w;
    });
}

int fa_fir_bandstop_cof(double** out, int n, double f1, double f2, const double* win) {
    return DesignOdd(out, n, win, 1.0 - (f2 - f1), [f1, f2](double d, double w) {
        return -(f2 * Sinc(kPi * f2 * d) - f1 * Sinc(kPi * f1 * d)) * w;
    });
}

fa_fir_filter_t* fa_fir_filter_lpf_init(int frameLen, int n, double fc, const double* win) {
    return InitDesigned(frameLen, [&](double** c) { return fa_fir_lpf_cof(c, n, fc, win); });
}

fa_fir_filter_t* fa_fir_filter_hpf_init(int frameLen, int n, double fc, const double* win) {
    return InitDesigned(frameLen, [&](double** c) { return fa_fir_hpf_cof(c, n, fc, win); });
}

fa_fir_filter_t* fa_fir_filter_bandpass_init(int frameLen, int n, double f1, double f2, const double* win) {
    return InitDesigned(frameLen, [&](double** c) { return fa_fir_bandpass_cof(c, n, f1, f2, win); });
}

fa_fir_filter_t* fa_fir_filter_bandstop_init(int frameLen, int n, double f1, double f2, const double* win) {
    return InitDesigned(frameLen, [&](double** c) { return fa_fir_bandstop_cof(c, n, f1, f2, win); });
}

fa_fir_filter_t* fa_fir_filter_coff_init(int frameLen, int taps, const double* coefs) {
    if (frameLen <= 0 || taps <= 0 || coefs == nullptr) return nullptr;
    double* copy = AllocDoubles(taps);
    if (copy == nullptr) return nullptr;
    // The state keeps its own copy, so the caller may change or free coefs afterwards.
    std::memcpy(copy, coefs, static_cast<size_t>(taps) * sizeof(double));
    return CreateState(frameLen, taps, copy);
}

int fa_fir_filter(fa_fir_filter_t* state, const double* in, double* out, int count) {
    if (state == nullptr || in == nullptr || out == nullptr || count <= 0) return 0;
    for (int done = 0; done < count;) {
        // A piece never exceeds frame_len, the room that buf has behind the history.
        int piece = count - done < state->frame_len ? count - done : state->frame_len;
        FilterPiece(state, in + done, out + done, piece);
        done += piece;
    }
    return count;
}

int fa_fir_filter_flush(fa_fir_filter_t* state, double* out) {
    if (state == nullptr || out == nullptr) return 0;
    const int history = state->taps - 1;
    if (history == 0) return 0;
    // History followed by zeros, in a scratch line: the frame may be shorter than the history.
    std::vector<double> line(static_cast<size_t>(2 * history), 0.0);
    std::memcpy(line.data(), state->buf, static_cast<size_t>(history) * sizeof(double));
    // Writes taps - 1 outputs, as if that many zeros had followed. With 3 taps and a single input
    // of 1 on a fresh state, the filter call gives h[0] and the flush h[1] and h[2].
    for (int i = 0; i < history; ++i) out[i] = Convolve(&line[static_cast<size_t>(history + i)], state->coef, state->taps);
    // The history is forgotten, so the state can go on to filter a new, unrelated stream.
    std::memset(state->buf, 0, static_cast<size_t>(state->buf_len) * sizeof(double));
    return history;
}

void fa_fir_filter_uninit(fa_fir_filter_t* state) {
    if (state == nullptr) return;
    // The state holds the only pointers to both arrays, so it has to be freed last.
    std::free(state->coef);
    std::free(state->buf);
    std::free(state);
}
