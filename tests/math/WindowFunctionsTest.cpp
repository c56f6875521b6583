/*
 * Compares the window generators with scipy over several lengths, then pins chosen values,
 * degenerate lengths and the choice of window by type number. A generator returns a success flag
 * and hands over an array through its output pointer; Make copies that array into a vector and
 * releases it with freeWin. The scipy tests collect their own windows while building one script,
 * then walk through the printed numbers in the same order, so the order of script lines and stored
 * windows must stay in step.
 */
#include "dataprocess/math/WindowFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/math/python_reference.h"

namespace {

using WindowMaker = std::function<bool(int, double**)>;

// Expects success, so it suits only lengths the generator accepts; refusals are tested by calling
// the generator directly. The copy is taken before freeWin because w is not valid afterwards.
std::vector<double> Make(const WindowMaker& make, int n) {
    double* w = nullptr;
    EXPECT_TRUE(make(n, &w));
    std::vector<double> v(w, w + n);
    freeWin(w);
    return v;
}

// The size check returns from this helper only, not from the calling test, and keeps the loop from
// indexing past want.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "k=" << k;
}

// Mixes odd and even lengths, very short ones, and powers of two with their odd neighbours, since
// the centre falls on a sample only for odd symmetric windows.
const int kLengths[] = {3, 4, 5, 8, 16, 17, 64, 65};


TEST(WindowFunctions, AgreeWithScipy) {
    const struct {
        const char* name;
        WindowMaker make;
        std::string scipy;  // a call with {n} for the length
        bool evenToo;
    } windows[] = {
        {"hamming", hammingWin, "hamming({n})", true},
        {"hann", hanningWin, "hann({n})", true},
        {"blackman", blackManWin, "blackman({n})", true},
        {"blackmanharris", blackManHarrisWin, "blackmanharris({n}, sym=False)", true},
        {"nuttall", nuttalWin, "nuttall({n})", true},
        {"flattop", flatTopWin, "flattop({n})", true},
        {"triang", triangularWin, "triang({n})", true},
        {"bartlett", bartLettWin, "bartlett({n})", true},
        {"barthann", bartLettHanningWin, "barthann({n})", true},
        {"bohman", bohmanWin, "bohman({n})", true},
        {"tukey", [](int n, double** o) { return tukeyWin(n, 0.5, o); }, "tukey({n}, 0.5)", true},
        {"chebwin50", [](int n, double** o) { return chebyshevWin(n, 50, o); }, "chebwin({n}, 50)", true},
        {"chebwin-50", [](int n, double** o) { return chebyshevWin(n, -50, o); }, "chebwin({n}, 50)", true},
        {"chebwin100", [](int n, double** o) { return chebyshevWin(n, 100, o); }, "chebwin({n}, 100)", true},
        {"gaussian", [](int n, double** o) { return gaussianWin(n, 2.5, o); }, "gaussian({n}, ({n}-1)/5.0)", false},
        {"parzen", parzenWin, "parzen({n})", false},
    };
    // One Python run for every reference window: starting scipy dominates the cost.
    std::string script = "import scipy.signal.windows as w\n";
    std::vector<std::pair<std::string, std::vector<double>>> ours;
    for (const auto& win : windows) {
        for (int n : kLengths) {
            if (n % 2 == 0 && !win.evenToo) continue;
            std::string call = win.scipy;
            // Repeats until no placeholder is left, as the gaussian call contains {n} twice. The
            // inserted digits never form a new placeholder, so the loop ends.
            for (size_t p; (p = call.find("{n}")) != std::string::npos;) call.replace(p, 3, std::to_string(n));
            script += "for v in w." + call + ": print(repr(float(v)))\n";
            ours.emplace_back(std::string(win.name) + " n=" + std::to_string(n), Make(win.make, n));
        }
    }
    std::vector<double> reference = PythonNumbers(script);
    size_t next = 0;
    for (const auto& [label, values] : ours) {
        SCOPED_TRACE(label);
        // Guards the slice below: if Python printed too few numbers, the iterators would run past
        // the end of reference.
        ASSERT_LE(next + values.size(), reference.size());
        ExpectNear(values, std::vector<double>(reference.begin() + next, reference.begin() + next + values.size()),
                   1e-13);
        next += values.size();
    }
    // Catches surplus output, which would mean the script and the stored windows got out of step.
    EXPECT_EQ(next, reference.size());
}

TEST(WindowFunctions, KaiserAgreesWithScipyForModerateBeta) {
    std::string script = "import scipy.signal.windows as w\n";
    std::vector<std::vector<double>> ours;
    for (double beta : {0.5, 2.0, 3.0}) {
        for (int n : kLengths) {
            // std::to_string writes six decimals, which is exact for these betas. A beta such as
            // 1/3 would reach Python as 0.333333 and no longer match to 1e-12.
            script += "for v in w.kaiser(" + std::to_string(n) + ", " + std::to_string(beta) +
                      "): print(repr(float(v)))\n";
            ours.push_back(Make([beta](int k, double** o) { return kaiserWin(k, beta, o); }, n));
        }
    }
    std::vector<double> reference = PythonNumbers(script);
    size_t next = 0;
    for (const auto& values : ours) {
        ASSERT_LE(next + values.size(), reference.size());
        ExpectNear(values, std::vector<double>(reference.begin() + next, reference.begin() + next + values.size()),
                   1e-12);
        next += values.size();
    }
}

TEST(WindowFunctions, ValuesPinnedByTheDesign) {
    ExpectNear(Make(hanningWin, 5), {0, 0.5, 1, 0.5, 0}, 1e-15);
    ExpectNear(Make(hammingWin, 5), {0.08, 0.54, 1, 0.54, 0.08}, 1e-15);
    // The triangular window stays above zero at its ends, unlike the Bartlett window below, which
    // starts and ends at 0.
    ExpectNear(Make(triangularWin, 5), {1 / 3.0, 2 / 3.0, 1, 2 / 3.0, 1 / 3.0}, 1e-15);
    ExpectNear(Make(triangularWin, 4), {0.25, 0.75, 0.75, 0.25}, 1e-15);
    ExpectNear(Make(bartLettWin, 6), {0, 0.4, 0.8, 0.8, 0.4, 0}, 1e-15);
    ExpectNear(Make(blackManHarrisWin, 4), {0.00006, 0.21747, 1, 0.21747}, 1e-12);
    // The centre value lies slightly above 1 and must not be scaled back.
    EXPECT_NEAR(Make(flatTopWin, 9)[4], 1.000000003, 1e-15);

    // For n = 4 the peak sits at index n / 2 = 2, while distances are divided by (n - 1) / 2 =
    // 1.5. Index 0 gives exp(-0.5 * (2.5 * 2 / 1.5)^2) = 0.00386 and index 3 gives 0.24935.
    auto gauss = Make([](int n, double** o) { return gaussianWin(n, 2.5, o); }, 4);
    EXPECT_DOUBLE_EQ(gauss[2], 1.0);
    EXPECT_NEAR(gauss[0], 0.00386, 1e-5);
    EXPECT_NEAR(gauss[3], 0.24935, 1e-5);

    auto parzen = Make(parzenWin, 8);
    // An even Parzen window is lopsided here, so its even lengths are not compared with scipy.
    EXPECT_GT(parzen[0], parzen[7]);

    auto cheb = Make([](int n, double** o) { return chebyshevWin(n, 50, o); }, 7);
    ExpectNear(cheb, {0.11169, 0.41963, 0.81377, 1, 0.81377, 0.41963, 0.11169}, 5e-6);
    // The taper ratio has two limits: 0 gives a rectangle and 1 gives exactly the Hann window.
    ExpectNear(Make([](int n, double** o) { return tukeyWin(n, 0, o); }, 6), std::vector<double>(6, 1.0), 0);
    ExpectNear(Make([](int n, double** o) { return tukeyWin(n, 1, o); }, 7), Make(hanningWin, 7), 0);
}

TEST(WindowFunctions, DegenerateLengths) {
    const WindowMaker all[] = {
        rectangularWin, triangularWin, bartLettWin, bartLettHanningWin, blackManWin, bohmanWin, flatTopWin,
        hammingWin, hanningWin, nuttalWin, parzenWin,
        [](int n, double** o) { return chebyshevWin(n, 50, o); },
        [](int n, double** o) { return gaussianWin(n, 2.5, o); },
        [](int n, double** o) { return kaiserWin(n, 3, o); },
    };
    for (const auto& make : all) {
        EXPECT_EQ(Make(make, 1), std::vector<double>{1.0});
        // A recognisable pointer that is never dereferenced: on refusal the output pointer must
        // keep it. Length 0, in contrast, succeeds with an empty window.
        double* w = reinterpret_cast<double*>(0x1);
        EXPECT_FALSE(make(-1, &w));
        EXPECT_EQ(w, reinterpret_cast<double*>(0x1));
        EXPECT_TRUE(Make(make, 0).empty());
    }
    EXPECT_NEAR(Make(blackManHarrisWin, 1)[0], 0.00006, 1e-12);  // period n keeps its value
    double* w = reinterpret_cast<double*>(0x1);
    // tukeyWin differs from the generators above in refusing length 0.
    EXPECT_FALSE(tukeyWin(0, 0.5, &w));
    EXPECT_EQ(w, reinterpret_cast<double*>(0x1));
}

TEST(WindowFunctions, CreateWinByTypeRulesAndTheStub) {
    // Length 2 gives ones even for type 2, where the Hann formula would be zero at both ends. An
    // unknown type such as 7 also falls back to ones.
    EXPECT_EQ(Make([](int n, double** o) { return CreateWinByType(2, n, o); }, 2), (std::vector<double>{1, 1}));
    EXPECT_EQ(Make([](int n, double** o) { return CreateWinByType(7, n, o); }, 8), std::vector<double>(8, 1.0));
    EXPECT_EQ(Make([](int n, double** o) { return CreateWinByType(0, n, o); }, 8), std::vector<double>(8, 1.0));
    EXPECT_EQ(Make([](int n, double** o) { return CreateWinByType(1, n, o); }, 8), Make(hammingWin, 8));
    EXPECT_EQ(Make([](int n, double** o) { return CreateWinByType(2, n, o); }, 8), Make(hanningWin, 8));
    EXPECT_EQ(Make([](int n, double** o) { return CreateWinByType(3, n, o); }, 8), Make(blackManWin, 8));

    double marker = 0;
    double* out = &marker;
    EXPECT_TRUE(taylorWin(16, &out));
    EXPECT_EQ(out, &marker);
    freeWin(nullptr);
}

}  // namespace
