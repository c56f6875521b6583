// The once-a-second estimation of the two-receiver host vital-sign filter, called without its
// thread, against vs0b_reference.py and hand-made tables.
#include "dataprocess/algorithms/VS0BVitalSignEstimation.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dataprocess/math/WindowFunctions.h"
#include "tests/support/PeerRun.h"

using namespace vs0b;

namespace {

bool Close(double ours, double theirs) {
    // NaN compares unequal to itself, so without this line a NaN that both sides agree on would
    // count as a difference.
    if (std::isnan(theirs)) return std::isnan(ours);
    return std::fabs(ours - theirs) <= 1e-6 * std::max(1.0, std::fabs(theirs));
}

// A sine of the given rate per minute at 20 samples per second with some noise.
std::vector<double> Tone(double perMinute, double amplitude, double noise, std::mt19937& random) {
    // Noise is drawn from the caller's generator, so successive tones get different noise. At 24
    // per minute a cycle takes 50 samples, so the 300 samples hold 6 cycles and the peak falls in
    // bin 6.
    std::normal_distribution<double> gauss(0.0, noise);
    std::vector<double> v(kWaveLength);
    for (int i = 0; i < kWaveLength; ++i)
        v[static_cast<size_t>(i)] = amplitude * std::sin(2 * M_PI * perMinute / 60 * i / 20.0 + 0.4) + gauss(random);
    return v;
}

// The first wave is taken by value and serves as the result. The second must be at least as long,
// since the loop runs over the first.
std::vector<double> Plus(std::vector<double> a, const std::vector<double>& b) {
    for (size_t i = 0; i < a.size(); ++i) a[i] += b[i];
    return a;
}

// The spectrum plan and matrices the filter keeps.
struct SpectrumRig {
    SpectrumRig() {
        // The matrices get their size before the plan is made on them, and Magnitude passes the
        // same pair along with that plan.
        row.Init(1, kWaveLength, 1);
        out.Init(1, kWaveLength, 1);
        plan.InitRowPlan(row, out, FFTW_FORWARD, 0);
        double* w = nullptr;
        EXPECT_TRUE(hanningWin(kWaveLength, &w));
        // The window is copied into a vector so that the allocated buffer can be freed at once and
        // the rig needs no destructor for it.
        window.assign(w, w + kWaveLength);
        freeWin(w);
    }
    // The result is a new vector each time, so spectra from earlier calls stay valid although the
    // matrices are shared.
    std::vector<double> Magnitude(const std::vector<double>& values) {
        std::vector<double> m(kWaveLength);
        SpectrumMagnitude(values.data(), window.data(), row, out, plan, m.data());
        return m;
    }
    CComplexMat row, out;
    CFFTW3Matrix plan;
    std::vector<double> window;
};

}  // namespace

TEST(VS0BEstimation, ProductsPeaksAndEstimatesAgreeWithTheScript) {
    struct Case {
        const char* name;
        double breath, heart;  // per minute
        double noise;
    };
    // With 4 per minute to a bin, 4.2 and 40 put the breath at the two ends of the band, bins 1
    // and 10, while 15 falls between bins 3 and 4.
    const Case cases[] = {
        {"24 and 72", 24, 72, 0.01},
        {"15 and 72", 15, 72, 0.05},
        {"12 and 60, noisy", 12, 60, 0.3},
        {"breath in bin 1", 4.2, 80, 0.01},
        {"breath in bin 10", 40, 66, 0.01},
        {"18 and 78", 18, 78, 0.1},
    };
    SpectrumRig rig;
    std::mt19937 random(38);
    // One script run for all cases: python's start costs more than a case.
    struct Waves {
        std::vector<double> breath0, breath1, low0, low1;
    };
    std::vector<Waves> all;
    std::ostringstream conf;
    // 17 significant digits bring a double back unchanged from text, so the script works on the
    // same numbers as the code here.
    conf.precision(17);
    for (const Case& c : cases) {
        // Both breath waves carry the same weak, noise-free heart tone, while their breath tones
        // differ in amplitude and noise like two receivers watching one person.
        const std::vector<double> heart0 = Tone(c.heart, 0.05, 0, random);
        Waves w;
        w.breath0 = Plus(Tone(c.breath, 2.0, c.noise, random), heart0);
        w.breath1 = Plus(Tone(c.breath, 1.5, c.noise, random), heart0);
        w.low0 = Plus(Tone(c.breath, 3.0, c.noise, random), Tone(c.heart, 0.2, 0, random));
        w.low1 = Plus(Tone(c.breath, 2.5, c.noise, random), Tone(c.heart, 0.3, 0, random));
        conf << "mode=estimate\n";
        const std::pair<const char*, const std::vector<double>*> waves[] = {
            {"breath0", &w.breath0}, {"breath1", &w.breath1}, {"low0", &w.low0}, {"low1", &w.low1}};
        for (auto [key, values] : waves) {
            conf << key << '=';
            for (double v : *values) conf << v << ' ';
            conf << '\n';
        }
        // This line ends a job, and the outputs come back one per job in the order of the cases.
        conf << "---\n";
        all.push_back(w);
    }
    const std::vector<std::string> outputs =
        zolt_test::PeerJobOutputs(zolt_test::RunPeerScript("vs0b_reference.py", conf.str()));
    ASSERT_EQ(outputs.size(), std::size(cases)) << "python3 peer";
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.name);
        const std::vector<double>& breath0 = all[n].breath0;
        const std::vector<double>& breath1 = all[n].breath1;
        const std::vector<double>& low0 = all[n].low0;
        const std::vector<double>& low1 = all[n].low1;
        const std::vector<double> peer = zolt_test::PeerNumbers(outputs[n]);
        // The script returns the breath products, then the low products, then the peak bin, the
        // breath estimate and the heart estimate.
        ASSERT_EQ(peer.size(), 2u * kSpectrumBins + 3) << "python3 peer";

        const std::vector<double> sb0 = rig.Magnitude(breath0), sb1 = rig.Magnitude(breath1);
        const std::vector<double> sl0 = rig.Magnitude(low0), sl1 = rig.Magnitude(low1);
        std::vector<double> pb(kSpectrumBins), pl(kSpectrumBins);
        for (size_t k = 0; k < pb.size(); ++k) {
            // Multiplying the receivers' magnitudes keeps a line that both of them see and holds
            // down one that is strong in just one.
            pb[k] = sb0[k] * sb1[k];
            pl[k] = sl0[k] * sl1[k];
            ASSERT_PRED2(Close, pb[k], peer[k]) << k;
            ASSERT_PRED2(Close, pl[k], peer[kSpectrumBins + k]) << k;
        }
        const int peak = BreathPeak(pb.data());
        EXPECT_EQ(peak, static_cast<int>(peer[2 * kSpectrumBins]));
        EXPECT_PRED2(Close, BreathEstimate(pb.data(), peak), peer[2 * kSpectrumBins + 1]);
        EXPECT_PRED2(Close, HeartEstimate(pl.data(), peak), peer[2 * kSpectrumBins + 2]);
        // This checks against the true rate and not the script. Half a bin is 2 per minute, so the
        // weighting by neighbours has to place rates that fall between bins.
        EXPECT_NEAR(BreathEstimate(pb.data(), peak), c.breath, 2.0);
    }
}

TEST(VS0BEstimation, HarmonicDampingOfTheBreathPeak) {
    struct Case {
        const char* name;
        int peak;
        std::vector<std::pair<int, double>> factors;  // bin, factor of steps 6 and 7 together
    };
    // Harmonic n of peak P covers four bins, n * P - 2 to n * P + 1. Harmonics 2 and 3 take the
    // factor 0.7, and harmonics 2 to 15 / P take 0.3 as well. For peak 1, bin 4 lies in harmonics
    // 3 to 6, which gives 0.7 once and 0.3 four times. The remaining factors are the taper, which
    // rises by 0.02 a bin from 0.80 at bin 11 and by 0.01 a bin from 0.80 at bin 24.
    const Case cases[] = {
        // Peak 1: harmonics 2 to 15 cover bins 0 to 16; 2 and 3 are damped twice.
        {"peak 1",
         1,
         {{0, 0.7 * 0.3}, {1, 0.7 * 0.7 * 0.3 * 0.3}, {2, 0.7 * 0.7 * 0.3 * 0.3 * 0.3}, {3, 0.7 * 0.7 * 0.3 * 0.3 * 0.3 * 0.3},
          {4, 0.7 * 0.3 * 0.3 * 0.3 * 0.3}, {11, 0.3 * 0.3 * 0.3 * 0.3 * 0.8}, {16, 0.3}, {17, 1.0}, {24, 0.80}}},
        // Peak 6: 15 / 6 = 2, so only harmonic 2 gets the 0.3 as well.
        {"peak 6", 6, {{9, 1.0}, {10, 0.7 * 0.3}, {13, 0.7 * 0.3 * 0.84}, {14, 0.86}, {16, 0.7}, {19, 0.7}, {20, 1.0}}},
        // Peak 8: 15 / 8 = 1, no 0.3 at all.
        {"peak 8", 8, {{14, 0.7 * 0.86}, {15, 0.7 * 0.88}, {17, 0.7}, {18, 1.0}, {22, 0.7}, {25, 0.7 * 0.81}, {26, 0.82}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from all ones leaves in each bin the product of the factors applied to it.
        std::vector<double> h(kSpectrumBins, 1.0);
        DampBreathHarmonics(h.data(), c.peak);
        TaperHeartBands(h.data());
        // The factors are multiplied in another order than in the code under test, so the last
        // digit may differ.
        for (auto [bin, factor] : c.factors) EXPECT_NEAR(h[static_cast<size_t>(bin)], factor, 1e-15) << bin;
    }
    // The second-harmonic band: harmonics from 24 / P + 0.5 up to 30 / P.
    std::vector<double> h(kSpectrumBins, 1.0);
    DampSecondHarmonicBand(h.data(), 5);  // harmonics 5 and 6: bins 23..26 and 28..31
    for (int bin = 20; bin < 34; ++bin) {
        // Bin 27 lies between the two harmonics' ranges and must stay untouched.
        const bool damped = (bin >= 23 && bin <= 26) || (bin >= 28 && bin <= 31);
        EXPECT_EQ(h[static_cast<size_t>(bin)], damped ? 0.7 : 1.0) << bin;
    }
    std::vector<double> none(kSpectrumBins, 1.0);
    DampSecondHarmonicBand(none.data(), 7);  // 24 / 7 + 0.5 = 3.9 -> 3, 30 / 7 = 4: harmonics 3 and 4
    // Harmonic 3 covers bins 19 to 22 and harmonic 4 covers 26 to 29, so these three checks look
    // at the outer edges, with bin 30 the first one past them.
    EXPECT_EQ(none[19], 0.7);
    EXPECT_EQ(none[29], 0.7);
    EXPECT_EQ(none[30], 1.0);
}

TEST(VS0BEstimation, OutputsOverTheSeconds) {
    // From second 15 the estimate itself, from 20 the mean of the 5 newest; the start values
    // never reach a mean because six estimates come first.
    RateHistory h;
    ResetRates(h);
    EXPECT_EQ(BreathRate(h), 15.0);
    EXPECT_EQ(HeartRate(h), 70.0);
    const double breaths[] = {20, 22, 24, 26, 28, 30, 32};
    const double hearts[] = {60, 62, 64, 66, 68, 70, 72};
    // The loop crosses the switch at second 20. There the breath mean is (22 + 24 + 26 + 28 + 30)
    // / 5 = 26, which already leaves out the 20 of second 15.
    for (int second = 15; second <= 21; ++second) {
        SCOPED_TRACE(second);
        AppendBreath(h, breaths[second - 15], second);
        AppendHeart(h, hearts[second - 15], second);
        const double breath = second < 20 ? breaths[second - 15] : (breaths[second - 19] + breaths[second - 18] + breaths[second - 17] + breaths[second - 16] + breaths[second - 15]) / 5;
        const double heart = second < 20 ? hearts[second - 15] : (hearts[second - 19] + hearts[second - 18] + hearts[second - 17] + hearts[second - 16] + hearts[second - 15]) / 5;
        EXPECT_DOUBLE_EQ(BreathRate(h), breath);
        EXPECT_DOUBLE_EQ(HeartRate(h), heart);
    }
    // A breath mean of 5 or less is no breath; the heart has no such floor.
    struct Case {
        double estimate;
        double breath;
    };
    // The limit itself counts as no breath: a mean of 5.0 gives 0, while 5.05 is reported as it
    // is.
    const Case lows[] = {{5.0, 0.0}, {5.05, 5.05}, {1.0, 0.0}};
    for (const Case& c : lows) {
        RateHistory low;
        ResetRates(low);
        // Five appends fill the whole mean, so the start values of 15 and 70 have no part in it.
        for (int i = 0; i < 5; ++i) {
            AppendBreath(low, c.estimate, 25);
            AppendHeart(low, 3.0, 25);
        }
        EXPECT_DOUBLE_EQ(BreathRate(low), c.breath) << c.estimate;
        EXPECT_DOUBLE_EQ(HeartRate(low), 3.0);
    }
    // A restart reports no rate and keeps the estimates.
    ClearRates(h);
    EXPECT_EQ(BreathRate(h), 0.0);
    EXPECT_EQ(HeartRate(h), 0.0);
    EXPECT_EQ(h.breathEstimates[kEstimateCount - 1], 32.0);
}

TEST(VS0BEstimation, SilenceGivesNoRateAndNoNumberOfNothing) {
    // No target: both products 0, so 0/0 for breath and log10(0) for heart.
    const std::vector<double> zero(kSpectrumBins, 0.0);
    // With nothing above 0 the search stays at the first bin of the band, so the peak is still a
    // usable bin number.
    const int peak = BreathPeak(zero.data());
    EXPECT_EQ(peak, 1);
    EXPECT_TRUE(std::isnan(BreathEstimate(zero.data(), peak)));
    EXPECT_TRUE(std::isnan(HeartEstimate(zero.data(), peak)));
    // An empty bin beside the strongest harmonic sum is minus infinity decibels in the mean.
    std::vector<double> holed(kSpectrumBins, 3.0);
    holed[40] = 50.0;
    EXPECT_TRUE(std::isfinite(HeartEstimate(holed.data(), 5)));
    holed[41] = 0.0;
    EXPECT_TRUE(std::isnan(HeartEstimate(holed.data(), 5)));
    // Second 16 takes the path that reports the estimate itself, second 24 the path that reports
    // the mean. Both must turn a NaN into a rate of 0.
    for (int second : {16, 24}) {
        RateHistory h;
        ResetRates(h);
        for (int i = 0; i < 5; ++i) AppendBreath(h, 24.0, second);
        AppendBreath(h, BreathEstimate(zero.data(), peak), second);
        AppendHeart(h, HeartEstimate(zero.data(), peak), second);
        EXPECT_EQ(BreathRate(h), 0.0) << second;
        EXPECT_EQ(HeartRate(h), 0.0) << second;
        // Nothing entered the estimates.
        EXPECT_EQ(h.breathEstimates[kEstimateCount - 1], 24.0);
        // The heart gets no real estimate in this loop, so its newest entry is still the start
        // value.
        EXPECT_EQ(h.heartEstimates[kEstimateCount - 1], 70.0);
        // The next second's mean is of real estimates only.
        AppendBreath(h, 30.0, second);
        // At second 24 the mean is (96 + 30) / 5 = 25.2. Had the failed second taken a place in
        // the history, there would be fewer than four 24s to add.
        EXPECT_DOUBLE_EQ(BreathRate(h), second < 20 ? 30.0 : (24.0 * 4 + 30.0) / 5);
    }
}

TEST(VS0BEstimation, PlausibilityOfTheLastSecond) {
    struct Case {
        const char* name;
        int oldIndex, newIndex;  // entries 80..89 and 90..99
        double resolution;
        double breathPeak;  // largest of the last 20 wave values
        bool plausible;
        double previous;
    };
    // The position is compared with the mean of the last 20 entries. Going from 10 to 12 gives a
    // mean of 11, one bin or 0.15 m away, and going to 14 gives 12, which is 0.3 m away. A
    // distance of 0.25 m still passes and 0.3 m does not. The breath limit of 8 is itself allowed.
    const Case cases[] = {
        {"steady", 10, 10, 0.15, 3.0, true, 10.0},
        {"moved 2 bins of 0.15 m: 0.15 m from the mean", 10, 12, 0.15, 3.0, true, 11.0},
        {"moved 4 bins of 0.15 m: 0.3 m from the mean", 10, 14, 0.15, 3.0, false, 12.0},
        {"moved 3 bins of 0.2 m: 0.3 m from the mean", 7, 10, 0.2, 3.0, false, 8.5},
        {"moved 2 bins of 0.25 m", 7, 9, 0.25, 3.0, true, 8.0},
        {"breath wave 8", 10, 10, 0.15, 8.0, true, 10.0},
        {"breath wave above 8", 10, 10, 0.15, 8.01, false, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int index[kRangeIndexCount] = {};
        // The older index fills everything before entry 90. A mean over all 100 entries would give
        // 10.2 for the second case instead of 11, so the expected value also fixes the span of the
        // mean.
        for (int i = 0; i < kRangeIndexCount; ++i) index[i] = i < 90 ? c.oldIndex : c.newIndex;
        std::vector<double> wave(kWaveLength, 100.0);  // earlier values do not count
        // The signs alternate, and place 6 is even, so the peak under test is positive and lands
        // at 286 among values of magnitude 1.
        for (int i = 0; i < 20; ++i) wave[static_cast<size_t>(280 + i)] = (i % 2 ? -1.0 : 1.0) * (i == 6 ? c.breathPeak : 1.0);
        const Plausibility p = CheckPlausibility(index, wave.data(), c.resolution);
        EXPECT_EQ(p.plausible, c.plausible);
        EXPECT_EQ(p.lastIndex, c.newIndex);
        EXPECT_DOUBLE_EQ(p.previousIndex, c.previous);
    }
    // The largest value is checked, not the deepest: a dip to -20 passes, a wave that stays
    // at -20 does not.
    int steady[kRangeIndexCount];
    std::fill(std::begin(steady), std::end(steady), 10);
    std::vector<double> wave(kWaveLength, -20.0);
    // One value of 2 among the -20s becomes the largest of the last second, and its magnitude is
    // below 8.
    wave[290] = 2.0;
    const Plausibility dip = CheckPlausibility(steady, wave.data(), 0.15);
    EXPECT_TRUE(dip.plausible);
    EXPECT_EQ(dip.breathMax, 2.0);
    wave[290] = -20.0;
    const Plausibility low = CheckPlausibility(steady, wave.data(), 0.15);
    EXPECT_FALSE(low.plausible);
    // The largest value is -20 here and is reported by its magnitude, 20, which is above 8. A wave
    // that never moves has variance 0.
    EXPECT_EQ(low.breathMax, 20.0);
    EXPECT_EQ(low.breathVariance, 0.0);
    // The squared distances from the mean 9.5 add up to 665, and 665 / 19 = 35, so the variance
    // divides by one less than the number of values. Dividing by 20 would give 33.25.
    for (int i = 0; i < 20; ++i) wave[static_cast<size_t>(280 + i)] = i;  // 0..19: variance 35
    const Plausibility ramp = CheckPlausibility(steady, wave.data(), 0.15);
    EXPECT_FALSE(ramp.plausible);
    EXPECT_EQ(ramp.breathMax, 19.0);
    EXPECT_DOUBLE_EQ(ramp.breathVariance, 35.0);
}
