// Sum, mean, maximum and minimum of CComplexMat selections, per column, per row or in all.
#include <cmath>
#include <type_traits>
#include <vector>

#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/math/ComplexCellFunctions_internal.h"
#include "dataprocess/math/MatrixRange_internal.h"

namespace {
bool IsSum(eMATRIX_STATISTICS_TYPE type) { return type == MATRIX_STATISTICS_SUM || type == MATRIX_STATISTICS_MEAN; }

bool KnownType(eMATRIX_STATISTICS_TYPE type) {
    return IsSum(type) || type == MATRIX_STATISTICS_MAX || type == MATRIX_STATISTICS_MIN;
}

// The default key read in place; a caller's key through its pointer.
struct RealPartKey {
    double operator()(const tagComplex& cell) const { return cell.re; }
};
struct CallerKey {
    MatrixKeyFunc fn;
    double operator()(const tagComplex& cell) const { return fn(cell); }
};

// Runs body with the key as a callable: the default one inlined, a caller's through its pointer.
template <class Body>
void WithKey(MatrixKeyFunc key, Body&& body) {
    if (key == nullptr || key == GetComplexRealPart) {
        body(RealPartKey{});
    } else {
        body(CallerKey{key});
    }
}

// (0, 0) for no cells; the mean divides the sum by the count.
tagComplex SumResult(tagComplex sum, int count, eMATRIX_STATISTICS_TYPE type) {
    if (type == MATRIX_STATISTICS_MEAN && count > 0) return tagComplex{sum.re / count, sum.im / count};
    return sum;
}

// Whether a key takes the place of the best so far. Among equal keys the first cell stays; a
// NaN key never wins, not even as the first cell: any number replaces it.
template <bool kMax>
bool Replaces(double key, double best) {
    if (kMax ? key > best : key < best) return true;
    return std::isnan(best) && !std::isnan(key);
}

// Calls fn(j, cell) for the n cells of a line, step cells apart.
template <class Fn>
void ForLine(const tagComplex* line, ptrdiff_t step, int n, Fn&& fn) {
    if (step == 1) {
        for (int j = 0; j < n; ++j) fn(j, line[j]);
    } else {
        for (int j = 0; j < n; ++j) fn(j, line[j * step]);
    }
}

// The best cell of a line of n > 0 cells and its position in the line.
template <bool kMax, class Step, class Key>
int BestOfLineWith(const tagComplex* line, Step step, int n, Key keyOf, tagComplex* out) {
    int at = 0;
    double bestKey = keyOf(line[0]);
    int j = 1;
    // A NaN first key gives way to the first number; past that the best is never NaN again.
    if (std::isnan(bestKey)) {
        for (; j < n; ++j) {
            const double key = keyOf(line[j * step]);
            if (std::isnan(key)) continue;
            bestKey = key;
            at = j++;
            break;
        }
    }
    // A new best is rare: eight comparisons against the best so far, independent of each other,
    // and only a block that holds a better key is walked again in order. One comparison after
    // another would wait on each update of the best.
    auto better = [](double key, double best) { return kMax ? key > best : key < best; };
    for (; j + 8 <= n; j += 8) {
        bool any = false;
        for (int t = 0; t < 8; ++t) any |= better(keyOf(line[(j + t) * step]), bestKey);
        if (!any) continue;
        for (int t = 0; t < 8; ++t) {
            const double key = keyOf(line[(j + t) * step]);
            if (!better(key, bestKey)) continue;
            bestKey = key;
            at = j + t;
        }
    }
    for (; j < n; ++j) {
        const double key = keyOf(line[j * step]);
        if (!better(key, bestKey)) continue;
        bestKey = key;
        at = j;
    }
    *out = line[at * step];
    return at;
}

// The same with the common step of 1 known to the compiler.
template <bool kMax, class Key>
int BestOfLine(const tagComplex* line, ptrdiff_t step, int n, Key keyOf, tagComplex* out) {
    if (step == 1) return BestOfLineWith<kMax>(line, std::integral_constant<ptrdiff_t, 1>{}, n, keyOf, out);
    return BestOfLineWith<kMax>(line, step, n, keyOf, out);
}

// Runs body with the maximum flag as a constant.
template <class Body>
void WithDirection(eMATRIX_STATISTICS_TYPE type, Body&& body) {
    if (type == MATRIX_STATISTICS_MAX) {
        body(std::true_type{});
    } else {
        body(std::false_type{});
    }
}

CellSelection Select(const CComplexMat& m, tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
    return SelectCells(m.buffer.GetArray(), m.nRows, m.nCols, rowRange, colRange);
}

tagComplex SumOfLine(const tagComplex* line, ptrdiff_t step, int n) {
    tagComplex sum{0.0, 0.0};
    ForLine(line, step, n, [&](int, const tagComplex& cell) {
        sum.re += cell.re;
        sum.im += cell.im;
    });
    return sum;
}
}  // namespace

// The type is checked before anything else reads it: a caller may pass a value outside the
// enumeration, which is only compared.
CComplexMat CComplexMat::StatisticsCol(eMATRIX_STATISTICS_TYPE type, MatrixKeyFunc key, int* index,
                                       tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const {
    const CellSelection sel = Select(*this, rowRange, colRange);
    CComplexMat result(1, sel.cols, 1, 0.0, 0.0);
    if (!KnownType(type) || sel.rows == 0) return result;
    tagComplex* out = result.buffer.GetArray();
    const ptrdiff_t step = sel.colStep;
    // Row by row, one running result per column: the cells are read in memory order, and each
    // column still sees its cells top to bottom.
    if (IsSum(type)) {
        for (int i = 0; i < sel.rows; ++i) {
            ForLine(sel.Row(i), step, sel.cols, [&](int k, const tagComplex& cell) {
                out[k].re += cell.re;
                out[k].im += cell.im;
            });
        }
        for (int k = 0; k < sel.cols; ++k) out[k] = SumResult(out[k], sel.rows, type);
        return result;
    }
    std::vector<double> best(static_cast<size_t>(sel.cols));
    std::vector<int> bestRow(static_cast<size_t>(sel.cols), sel.rowStart);
    WithDirection(type, [&](auto wantMax) {
        WithKey(key, [&](auto keyOf) {
            ForLine(sel.Row(0), step, sel.cols, [&](int k, const tagComplex& cell) {
                out[k] = cell;
                best[static_cast<size_t>(k)] = keyOf(cell);
            });
            constexpr bool kMax = decltype(wantMax)::value;
            // A column's best stops being NaN at its first number and never becomes NaN again:
            // once no column holds one, the plain comparison is all that is left to make.
            bool anyNaN = true;
            for (int i = 1; i < sel.rows; ++i) {
                const int rowIndex = sel.rowStart + i * sel.rowStep;
                if (anyNaN) {
                    anyNaN = false;
                    for (double b : best) anyNaN = anyNaN || std::isnan(b);
                }
                ForLine(sel.Row(i), step, sel.cols, [&](int k, const tagComplex& cell) {
                    const double candidate = keyOf(cell);
                    double& b = best[static_cast<size_t>(k)];
                    if (anyNaN ? !Replaces<kMax>(candidate, b) : !(kMax ? candidate > b : candidate < b)) return;
                    out[k] = cell;
                    b = candidate;
                    bestRow[static_cast<size_t>(k)] = rowIndex;
                });
            }
        });
    });
    if (index != nullptr)
        for (int k = 0; k < sel.cols; ++k) index[k] = bestRow[static_cast<size_t>(k)];
    return result;
}

CComplexMat CComplexMat::StatisticsRow(eMATRIX_STATISTICS_TYPE type, MatrixKeyFunc key, int* index,
                                       tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const {
    const CellSelection sel = Select(*this, rowRange, colRange);
    CComplexMat result(1, sel.rows, 1, 0.0, 0.0);
    if (!KnownType(type) || sel.cols == 0) return result;
    tagComplex* out = result.buffer.GetArray();
    const ptrdiff_t step = sel.colStep;
    if (IsSum(type)) {
        for (int i = 0; i < sel.rows; ++i) out[i] = SumResult(SumOfLine(sel.Row(i), step, sel.cols), sel.cols, type);
        return result;
    }
    WithDirection(type, [&](auto wantMax) {
        WithKey(key, [&](auto keyOf) {
            for (int i = 0; i < sel.rows; ++i) {
                const int at = BestOfLine<decltype(wantMax)::value>(sel.Row(i), step, sel.cols, keyOf, &out[i]);
                if (index != nullptr) index[i] = sel.colStart + at * sel.colStep;
            }
        });
    });
    return result;
}

tagComplex CComplexMat::StatisticsAll(eMATRIX_STATISTICS_TYPE type, MatrixKeyFunc key, int* index,
                                      tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const {
    const CellSelection sel = Select(*this, rowRange, colRange);
    if (!KnownType(type) || sel.Empty()) return tagComplex{0.0, 0.0};
    const ptrdiff_t step = sel.colStep;
    if (IsSum(type)) {
        tagComplex sum{0.0, 0.0};
        for (int i = 0; i < sel.rows; ++i) {
            ForLine(sel.Row(i), step, sel.cols, [&](int, const tagComplex& cell) {
                sum.re += cell.re;
                sum.im += cell.im;
            });
        }
        return SumResult(sum, sel.rows * sel.cols, type);
    }
    // The best of each row, then the best of those in row order: the first of equal keys
    // still wins, and a NaN still only stays when nothing else comes.
    tagComplex best{0.0, 0.0};
    int bestRow = 0, bestCol = 0;
    WithDirection(type, [&](auto wantMax) {
        WithKey(key, [&](auto keyOf) {
            double bestKey = 0.0;
            for (int i = 0; i < sel.rows; ++i) {
                tagComplex cell;
                const int at = BestOfLine<decltype(wantMax)::value>(sel.Row(i), step, sel.cols, keyOf, &cell);
                const double candidate = keyOf(cell);
                if (i > 0 && !Replaces<decltype(wantMax)::value>(candidate, bestKey)) continue;
                best = cell;
                bestKey = candidate;
                bestRow = sel.rowStart + i * sel.rowStep;
                bestCol = sel.colStart + at * sel.colStep;
            }
        });
    });
    if (index != nullptr) {
        index[0] = bestRow;
        index[1] = bestCol;
    }
    return best;
}
