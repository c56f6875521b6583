/*
 * Checks IIRFilter against scipy's lfilter, against hand-computed outputs of a one-step recursion,
 * and on coefficients, lengths and pointers it cannot use. The reference path writes the same
 * input and coefficients into one Python script, runs it once and compares the printed numbers
 * sample by sample. IIRFilter takes a before b, the reverse of lfilter, and may rewrite both
 * arrays, so callers must not expect their coefficients to survive the call.
 */
#include "dataprocess/math/IIRFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/math/python_reference.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(IIRFilter, BreathAndHeartFiltersMatchLfilter) {
    std::vector<double> x(300);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(2 * M_PI * 0.3 * i / 20.0) + 0.4 * std::sin(2 * M_PI * 1.2 * i / 20.0) + 0.1 * std::cos(0.9 * i);
    struct Filter {
        std::vector<double> b, a;
    };
    std::vector<Filter> filters = {
        {{1, 0, -2, 0, 1}, {1, -3.543926344015114, 4.728592991264092, -2.822824764819922, 0.638196418261526}},
        {{1, 0, -3, 0, 3, 0, -1},
         {1, -4.663332797490738, 9.395291741059907, -10.474457166909653, 6.821115558881548, -2.461193315803389,
          0.385010362687355}},
    };
    // Only b carries the gain: a[0] is already 1 in both filters, so scaling a as well would
    // cancel it.
    for (double& v : filters[0].b) v *= 0.0205;
    for (double& v : filters[1].b) v *= 0.0087;

    std::string script = "from scipy.signal import lfilter\nx = " + PythonList(x.data(), 300) + "\n";
    for (const auto& f : filters)
        script += "for v in lfilter(" + PythonList(f.b.data(), static_cast<int>(f.b.size())) + ", " +
                  PythonList(f.a.data(), static_cast<int>(f.a.size())) + ", x): print(repr(float(v)))\n";
    std::vector<double> reference = PythonNumbers(script);
    ASSERT_EQ(reference.size(), 600u);

    for (size_t k = 0; k < filters.size(); ++k) {
        std::vector<double> y(300, kNaN);  // stale output must not leak into the result
        // The filter gets its own copy because IIRFilter normalises the coefficient arrays in
        // place.
        Filter f = filters[k];
        IIRFilter(x.data(), y.data(), 300, f.a.data(), f.b.data(), static_cast<int>(f.a.size()));
        // The script prints all 300 samples of filter 0 first, so filter 1 starts at
        // reference[300].
        for (size_t i = 0; i < 300; ++i) EXPECT_NEAR(y[i], reference[k * 300 + i], 1e-10) << "filter " << k << " i=" << i;
    }
}

TEST(IIRFilter, NormalisesTheCallersArraysInPlace) {
    double a[] = {2, 0.5};
    double b[] = {2, 0};
    const double x[] = {1, 0, 0};
    double y[3];
    // Dividing by a[0] = 2 leaves a = {1, 0.25} and b = {1, 0}, so y[n] = x[n] - 0.25 * y[n-1]: 1,
    // then -0.25, then 0.0625.
    IIRFilter(x, y, 3, a, b, 2);
    EXPECT_EQ(a[0], 1.0);
    EXPECT_EQ(a[1], 0.25);
    EXPECT_EQ(b[0], 1.0);
    EXPECT_EQ(y[0], 1.0);
    EXPECT_EQ(y[1], -0.25);
    EXPECT_EQ(y[2], 0.0625);

    double one[] = {1};
    double copy[] = {1};
    IIRFilter(x, y, 3, one, copy, 1);
    EXPECT_EQ(std::vector<double>(y, y + 3), (std::vector<double>{1, 0, 0}));
}

TEST(IIRFilter, DegenerateCoefficients) {
    const double x[] = {1, 2, 3};
    double y[] = {kNaN, kNaN, kNaN};
    double a[] = {0, 0.5};
    double b[] = {1, 1};
    IIRFilter(x, y, 3, a, b, 2);  // a[0] = 0: no division, arrays untouched
    EXPECT_EQ(std::vector<double>(y, y + 3), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(a[0], 0.0);
    EXPECT_EQ(a[1], 0.5);
    EXPECT_EQ(b[0], 1.0);

    double a0[] = {7};
    double b0[] = {7};
    double z[] = {kNaN, kNaN, kNaN};
    // The output is still cleared, and a0[0] still goes from 7 to 1 although no coefficient is
    // counted.
    IIRFilter(x, z, 3, a0, b0, 0);  // order 0
    EXPECT_EQ(std::vector<double>(z, z + 3), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(a0[0], 1.0);

    // These calls only have to return; with a null pointer or zero length there is no output to
    // check.
    IIRFilter(nullptr, z, 3, a0, b0, 1);
    IIRFilter(x, z, 0, a0, b0, 1);
    IIRFilter(x, nullptr, 3, a0, b0, 1);
}

}  // namespace
