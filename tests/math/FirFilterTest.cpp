/*
 * Tests the design of windowed FIR coefficients and the streaming filter that applies them.
 * Designs are compared with scipy's firwin, and streamed output with numpy's convolution and with
 * fa_conv. The filter carries the last taps - 1 samples from one call to the next, so the way a
 * signal is cut into calls must not change the output. Flush returns what that history still owes
 * and clears it, and uninit releases the filter.
 */
#include "dataprocess/math/FirFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "dataprocess/math/WindowFunctions.h"
#include "tests/math/python_reference.h"

namespace {

std::vector<double> Hamming(int n) {
    double* w = nullptr;
    EXPECT_TRUE(hammingWin(n, &w));
    // The window is copied so that the library's buffer can be released here, with its own
    // freeWin.
    std::vector<double> v(w, w + n);
    freeWin(w);
    return v;
}

std::vector<double> Take(double* h, int n) {
    // Takes over the coefficient array and releases it with free, so the caller's pointer is dead
    // afterwards and must be set by another design call before it is read again.
    std::vector<double> v(h, h + n);
    std::free(h);
    return v;
}

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance) {
    // The size check ends this helper on a mismatch, which keeps the loop from reading past the
    // shorter vector.
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "k=" << k;
}

TEST(FirDesign, MatchesScipyFirwinWithHammingUnscaled) {
    struct Case {
        std::string label;
        std::vector<double> ours;
        std::string scipy;
    };
    std::vector<Case> cases;
    double* h = nullptr;
    for (int n : {10, 11, 31}) {
        // The temporary window lives until the design call returns, which is long enough because
        // the call has finished with it by then. Cutoffs are fractions of half the sampling rate,
        // as in firwin by default.
        int taps = fa_fir_lpf_cof(&h, n, 0.3, Hamming(n).data());
        ASSERT_EQ(taps, n);
        cases.push_back({"lpf " + std::to_string(n), Take(h, taps),
                         "firwin(" + std::to_string(n) + ", 0.3, window=\"hamming\", scale=False)"});
    }
    // Only odd lengths appear here. A symmetric filter of even length has zero gain at half the
    // sampling rate, so it cannot serve as a highpass or bandstop.
    for (int n : {11, 31}) {
        int taps = fa_fir_hpf_cof(&h, n, 0.25, Hamming(n).data());
        ASSERT_EQ(taps, n);
        cases.push_back({"hpf " + std::to_string(n), Take(h, taps),
                         "firwin(" + std::to_string(n) + ", 0.25, window=\"hamming\", pass_zero=False, scale=False)"});
        taps = fa_fir_bandpass_cof(&h, n, 0.2, 0.4, Hamming(n).data());
        cases.push_back({"bandpass " + std::to_string(n), Take(h, taps),
                         "firwin(" + std::to_string(n) +
                             ", [0.2, 0.4], window=\"hamming\", pass_zero=False, scale=False)"});
        taps = fa_fir_bandstop_cof(&h, n, 0.2, 0.4, Hamming(n).data());
        cases.push_back({"bandstop " + std::to_string(n), Take(h, taps),
                         "firwin(" + std::to_string(n) + ", [0.2, 0.4], window=\"hamming\", scale=False)"});
    }
    std::string script = "from scipy.signal import firwin\n";
    // One script prints the coefficients of the cases one after another; repr keeps enough digits
    // to restore each double exactly. The offset next then cuts the flat list back into cases.
    for (const auto& c : cases) script += "for v in " + c.scipy + ": print(repr(float(v)))\n";
    std::vector<double> reference = PythonNumbers(script);
    size_t next = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_LE(next + c.ours.size(), reference.size());
        ExpectNear(c.ours, std::vector<double>(reference.begin() + next, reference.begin() + next + c.ours.size()),
                   1e-14);
        next += c.ours.size();
    }
}

TEST(FirDesign, CentreTapsAndRaisedLengths) {
    // Twelve samples leave room for the raised length: a highpass asked for 10 taps comes out with
    // 11 and reads the window accordingly.
    std::vector<double> win = Hamming(12);
    double* h = nullptr;
    ASSERT_EQ(fa_fir_hpf_cof(&h, 10, 0.3, win.data()), 11);
    auto hp = Take(h, 11);
    // The centre tap is the pass width as a fraction of the band, here 1 - 0.3 = 0.7. It is not
    // scaled by the window, whose twelve samples have no value of 1 at index 5.
    EXPECT_DOUBLE_EQ(hp[5], 0.7);
    // Exact symmetry, although the first eleven samples of a twelve-point window are not symmetric
    // about index 5.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(hp[i], hp[10 - i]);
    ASSERT_EQ(fa_fir_lpf_cof(&h, 11, 0.3, win.data()), 11);
    EXPECT_DOUBLE_EQ(Take(h, 11)[5], 0.3);
    ASSERT_EQ(fa_fir_bandpass_cof(&h, 11, 0.2, 0.4, win.data()), 11);
    // The band is 0.4 - 0.2 = 0.2 wide, and the bandstop below keeps the rest, 1 - 0.2 = 0.8.
    EXPECT_DOUBLE_EQ(Take(h, 11)[5], 0.2);
    ASSERT_EQ(fa_fir_bandstop_cof(&h, 11, 0.2, 0.4, win.data()), 11);
    EXPECT_DOUBLE_EQ(Take(h, 11)[5], 0.8);
}

TEST(FirDesign, BadArgumentsGiveZeroAndLeaveOutUntouched) {
    std::vector<double> win = Hamming(11);
    // The address of a local serves as a recognisable value: if a failed design wrote to h, it
    // would no longer point here.
    double marker = 0;
    double* h = &marker;
    EXPECT_EQ(fa_fir_lpf_cof(&h, 0, 0.3, win.data()), 0);
    EXPECT_EQ(fa_fir_hpf_cof(&h, -3, 0.3, win.data()), 0);
    EXPECT_EQ(fa_fir_bandpass_cof(&h, 11, 0.2, 0.4, nullptr), 0);
    EXPECT_EQ(fa_fir_bandstop_cof(nullptr, 11, 0.2, 0.4, win.data()), 0);
    EXPECT_EQ(h, &marker);
    EXPECT_EQ(fa_fir_filter_lpf_init(0, 11, 0.3, win.data()), nullptr);
    EXPECT_EQ(fa_fir_filter_hpf_init(8, 11, 0.3, nullptr), nullptr);
    EXPECT_EQ(fa_fir_filter_coff_init(8, 0, win.data()), nullptr);
    EXPECT_EQ(fa_fir_filter_coff_init(8, 3, nullptr), nullptr);
    EXPECT_EQ(fa_conv(win.data(), win.data(), 0), 0.0);
}

// Streams x through the filter in calls of the given sizes and returns the outputs.
std::vector<double> Stream(fa_fir_filter_t* f, const std::vector<double>& x, const std::vector<int>& calls) {
    // The call sizes must add up to x.size(), because input and output are both addressed at the
    // running offset.
    std::vector<double> y(x.size());
    size_t at = 0;
    for (int count : calls) {
        EXPECT_EQ(fa_fir_filter(f, x.data() + at, y.data() + at, count), count);
        at += static_cast<size_t>(count);
    }
    EXPECT_EQ(at, x.size());
    return y;
}

TEST(FirStreaming, EqualsConvolutionForFullShortAndOverlongCalls) {
    std::vector<double> h = {0.1, -0.4, 0.7, 0.25, -0.05, 0.3, 0.2};
    std::vector<double> x(60);
    for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.37 * i) + 0.01 * static_cast<double>(i * i % 7);
    std::vector<double> reference = PythonNumbers("import numpy as np\nfor v in np.convolve(" +
                                                  PythonList(x.data(), 60) + ", " + PythonList(h.data(), 7) +
                                                  ")[:60]: print(repr(float(v)))");
    const std::vector<std::vector<int>> plans = {
        std::vector<int>(6, 10),    // every call a full frame
        {3, 10, 1, 7, 10, 9, 10, 10},  // short calls between full ones
        {25, 35},                    // calls longer than a frame
        {60},
    };
    // Bit for bit: each output is fa_conv's sum in its order, however the calls cut the stream.
    std::vector<double> padded(6, 0.0);
    padded.insert(padded.end(), x.begin(), x.end());
    for (const auto& plan : plans) {
        fa_fir_filter_t* f = fa_fir_filter_coff_init(10, 7, h.data());
        ASSERT_NE(f, nullptr);
        const std::vector<double> y = Stream(f, x, plan);
        ExpectNear(y, reference, 1e-12);
        for (size_t k = 0; k < y.size(); ++k) EXPECT_EQ(y[k], fa_conv(&padded[6 + k], h.data(), 7)) << "k=" << k;
        fa_fir_filter_uninit(f);
    }
}

TEST(FirStreaming, FlushGivesTheTailAndLeavesAFreshState) {
    const double h[] = {0.2, 0.5, 0.3};
    fa_fir_filter_t* f = fa_fir_filter_coff_init(8, 3, h);
    std::vector<double> x = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<double> y = Stream(f, x, {8});
    // 0.2 * 8 + 0.5 * 7 + 0.3 * 6 = 6.9. With zeros following, the tail is 0.5 * 8 + 0.3 * 7 = 6.1
    // and then 0.3 * 8 = 2.4.
    EXPECT_NEAR(y[7], 6.9, 1e-12);
    double tail[2];
    ASSERT_EQ(fa_fir_filter_flush(f, tail), 2);
    EXPECT_NEAR(tail[0], 6.1, 1e-12);
    EXPECT_NEAR(tail[1], 2.4, 1e-12);
    // An impulse returns the bare coefficients only from an empty history. Had 7 and 8 remained,
    // the first output would be 0.2 + 0.5 * 8 + 0.3 * 7 = 6.3.
    std::vector<double> impulse(8, 0.0);
    impulse[0] = 1;
    std::vector<double> again = Stream(f, impulse, {8});
    EXPECT_EQ(std::vector<double>(again.begin(), again.begin() + 3), (std::vector<double>{0.2, 0.5, 0.3}));
    ASSERT_EQ(fa_fir_filter_flush(f, tail), 2);
    EXPECT_EQ(tail[0], 0.0);
    fa_fir_filter_uninit(f);
}

TEST(FirStreaming, FlushWithAFrameShorterThanTheHistoryStaysInside) {
    std::vector<double> h = {1, 2, 3, 4, 5, 6};
    // Six taps need five samples of history, more than two whole frames of 2, so the tail cannot
    // be produced as part of a single frame.
    fa_fir_filter_t* f = fa_fir_filter_coff_init(2, 6, h.data());
    std::vector<double> x = {1, 1, 1, 1};
    Stream(f, x, {2, 2});
    double tail[5];
    ASSERT_EQ(fa_fir_filter_flush(f, tail), 5);
    // convolve([1,1,1,1], h) = 1 3 6 10 14 18 15 11 6
    EXPECT_EQ(std::vector<double>(tail, tail + 5), (std::vector<double>{14, 18, 15, 11, 6}));
    fa_fir_filter_uninit(f);

    // A single tap needs no history, so flush has nothing to give and returns 0.
    const double one = 1.0;
    fa_fir_filter_t* pass = fa_fir_filter_coff_init(4, 1, &one);
    std::vector<double> through = Stream(pass, {3, -1, 2}, {3});
    EXPECT_EQ(through, (std::vector<double>{3, -1, 2}));
    EXPECT_EQ(fa_fir_filter_flush(pass, tail), 0);
    fa_fir_filter_uninit(pass);
}

TEST(FirStreaming, DesignedInitsFilterLikeTheirCoefficients) {
    std::vector<double> win = Hamming(9);
    double* h = nullptr;
    int taps = fa_fir_lpf_cof(&h, 9, 0.4, win.data());
    fa_fir_filter_t* f = fa_fir_filter_lpf_init(16, 9, 0.4, win.data());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->taps, taps);
    std::vector<double> impulse(16, 0.0);
    impulse[0] = 1;
    std::vector<double> y = Stream(f, impulse, {16});
    // Each output is one coefficient times 1 plus zeros, so exact equality shows that the init
    // uses the same design as the separate call.
    for (int i = 0; i < taps; ++i) EXPECT_EQ(y[static_cast<size_t>(i)], h[i]);
    std::free(h);
    fa_fir_filter_uninit(f);
    fa_fir_filter_uninit(fa_fir_filter_hpf_init(16, 9, 0.4, win.data()));
    fa_fir_filter_uninit(fa_fir_filter_bandpass_init(16, 9, 0.2, 0.4, win.data()));
    fa_fir_filter_uninit(fa_fir_filter_bandstop_init(16, 9, 0.2, 0.4, win.data()));
    fa_fir_filter_uninit(nullptr);
}

}  // namespace
