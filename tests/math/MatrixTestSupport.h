#pragma once
// Small helpers shared by the matrix tests: building matrices, reading cells, capturing traces.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/math/CComplexMat.h"

// A matrix whose cell (r, c) is (r * 100 + c, -(r * 100 + c)): every cell tells where it came from.
inline CComplexMat IndexedMatrix(int rows, int cols) {
    CComplexMat m(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) m.SetOneValue(r, c, r * 100.0 + c, -(r * 100.0 + c));
    return m;
}

// A matrix of real values given row by row (imaginary parts 0).
inline CComplexMat RealMatrix(std::initializer_list<std::initializer_list<double>> rows) {
    CComplexMat m(static_cast<int>(rows.size()), static_cast<int>(rows.begin()->size()));
    int r = 0;
    for (const auto& row : rows) {
        int c = 0;
        for (double v : row) m.SetOneValue(r, c++, v, 0.0);
        ++r;
    }
    return m;
}

inline CComplexMat RandomMatrix(std::mt19937& rng, int rows, int cols) {
    std::uniform_real_distribution<double> dist(-10.0, 10.0);
    CComplexMat m(rows, cols);
    for (int i = 0; i < m.Size(); ++i) m.buffer.GetArray()[i] = tagComplex{dist(rng), dist(rng)};
    return m;
}

inline bool SameCell(const tagComplex& a, const tagComplex& b) { return a.re == b.re && a.im == b.im; }

// Independent copy of every cell, to check later what changed.
inline std::vector<tagComplex> Snapshot(const CComplexMat& m) {
    const tagComplex* cells = m.buffer.GetArray();
    return cells == nullptr ? std::vector<tagComplex>() : std::vector<tagComplex>(cells, cells + m.Size());
}

// Relative agreement: |a - b| <= tol * max(1, largest magnitude of b).
inline ::testing::AssertionResult NearMatrix(const CComplexMat& a, const CComplexMat& b, double tol) {
    if (a.nRows != b.nRows || a.nCols != b.nCols)
        return ::testing::AssertionFailure() << "shape " << a.nRows << "x" << a.nCols << " vs " << b.nRows << "x"
                                             << b.nCols;
    double scale = 1.0;
    for (int i = 0; i < b.Size(); ++i) scale = std::max(scale, std::hypot(b.buffer.GetArray()[i].re, b.buffer.GetArray()[i].im));
    for (int r = 0; r < a.nRows; ++r)
        for (int c = 0; c < a.nCols; ++c) {
            const tagComplex x = a.GetOneValue(r, c), y = b.GetOneValue(r, c);
            if (!(std::fabs(x.re - y.re) <= tol * scale) || !(std::fabs(x.im - y.im) <= tol * scale))
                return ::testing::AssertionFailure() << "cell (" << r << ", " << c << "): (" << x.re << ", " << x.im
                                                     << ") vs (" << y.re << ", " << y.im << ")";
        }
    return ::testing::AssertionSuccess();
}

// Collects the trace lines written while it lives.
class TraceCapture {
public:
    struct Line {
        int level;
        std::string text;
    };

    TraceCapture() { DbgOutputAddCallback(&TraceCapture::OnLine, this); }
    ~TraceCapture() { DbgOutputDelCallback(&TraceCapture::OnLine); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::vector<Line>& Lines() const { return mLines; }

    // Whether some line of this level ends with the message.
    bool Has(int level, const std::string& message) const {
        for (const Line& line : mLines)
            if (line.level == level && line.text.size() >= message.size() &&
                line.text.compare(line.text.size() - message.size(), message.size(), message) == 0)
                return true;
        return false;
    }

private:
    static void OnLine(void* user, int level, const char* line, int length) {
        static_cast<TraceCapture*>(user)->mLines.push_back(Line{level, std::string(line, static_cast<size_t>(length))});
    }

    std::vector<Line> mLines;
};
