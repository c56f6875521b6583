// The only file that calls FFTW.
#include "dataprocess/math/CFFTW3Matrix.h"

#include <fftw3.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "dataprocess/math/MatrixRange_internal.h"

// AsFFTW only reinterprets the pointer, and the strides given to the plans count whole cells, so
// both hold only while the two types have the same size.
static_assert(sizeof(tagComplex) == sizeof(fftw_complex), "cells go to FFTW as they are");

namespace {
// FFTW's planner is not thread-safe: every plan creation and destruction takes this lock.
std::mutex& PlannerLock() {
    // One lock serves every CFFTW3Matrix object, because the planner's state is shared by the
    // whole process. As a local static it is constructed by the first caller, even when several
    // threads arrive together.
    static std::mutex lock;
    return lock;
}

fftw_complex* AsFFTW(tagComplex* cells) { return reinterpret_cast<fftw_complex*>(cells); }

// Saves the cells of both matrices, which a measuring planner overwrites, and puts them back.
class CellGuard {
public:
    CellGuard(const CComplexMat& a, const CComplexMat& b) {
        Save(a);
        // An in-place transform passes the same array twice and needs only one copy of it.
        if (b.buffer.GetArray() != a.buffer.GetArray()) Save(b);
    }
    // Writes the copies back through the raw pointers taken in Save, so the matrices' arrays must
    // outlive the guard.
    ~CellGuard() {
        for (Saved& s : mSaved) memcpy(static_cast<void*>(s.cells), s.copy.data(), sizeof(tagComplex) * s.copy.size());
    }
    CellGuard(const CellGuard&) = delete;
    CellGuard& operator=(const CellGuard&) = delete;

private:
    struct Saved {
        tagComplex* cells;
        std::vector<tagComplex> copy;
    };
    void Save(const CComplexMat& m) {
        tagComplex* cells = m.buffer.GetArray();
        if (cells != nullptr && m.Size() > 0) mSaved.push_back(Saved{cells, std::vector<tagComplex>(cells, cells + m.Size())});
    }
    std::vector<Saved> mSaved;
};

// Destroys the plan before letting go of the cells it points into, then gives up this object's
// share of both arrays. Without a plan the lock is not taken, so calling it again is harmless.
void DestroyPlan(fftw_plan_s*& plan, CSmartArray<tagComplex> (&cells)[2]) {
    if (plan != nullptr) {
        std::lock_guard<std::mutex> guard(PlannerLock());
        fftw_destroy_plan(plan);
        plan = nullptr;
    }
    cells[0] = CSmartArray<tagComplex>();
    cells[1] = CSmartArray<tagComplex>();
}

// Cells between neighbours in units of cells; 0 when only one is visited (the value then
// does not matter, and a huge step times the row length would not fit FFTW's int).
int Stride(int count, int64_t step) { return count > 1 ? static_cast<int>(step) : 0; }

enum class Along { kRows, kCols };

fftw_plan PlanMany(Along along, const CComplexMat& in, const CComplexMat& out, int sign, unsigned flags,
                   tagMATRIX_OPERATOR_RANGE* inRowRange, tagMATRIX_OPERATOR_RANGE* inColRange,
                   tagMATRIX_OPERATOR_RANGE* outRowRange, tagMATRIX_OPERATOR_RANGE* outColRange) {
    const CellSelection a = SelectCells(in.buffer.GetArray(), in.nRows, in.nCols, inRowRange, inColRange);
    const CellSelection b = SelectCells(out.buffer.GetArray(), out.nRows, out.nCols, outRowRange, outColRange);
    // An empty selection yields no plan; the Init methods then keep a null pointer and the
    // matching Execute does nothing.
    if (a.Empty() || b.Empty()) return nullptr;

    int n, howmany, inStride, inDist, outStride, outDist;
    if (along == Along::kRows) {
        // Each selected row is one transform; where the selections differ in size, the smaller one
        // decides. For a whole 4 x 8 matrix with steps of 1: n = 8, howmany = 4, stride 1 within a
        // row and distance 8 between rows.
        n = std::min(a.cols, b.cols);
        howmany = std::min(a.rows, b.rows);
        inStride = Stride(n, a.colStep);
        inDist = Stride(howmany, static_cast<int64_t>(a.rowStep) * in.nCols);
        outStride = Stride(n, b.colStep);
        outDist = Stride(howmany, static_cast<int64_t>(b.rowStep) * out.nCols);
    } else {
        // Each selected column is one transform, so stride and distance swap roles: the same 4 x 8
        // matrix gives n = 4, howmany = 8, stride 8 and distance 1.
        n = std::min(a.rows, b.rows);
        howmany = std::min(a.cols, b.cols);
        inStride = Stride(n, static_cast<int64_t>(a.rowStep) * in.nCols);
        inDist = Stride(howmany, a.colStep);
        outStride = Stride(n, static_cast<int64_t>(b.rowStep) * out.nCols);
        outDist = Stride(howmany, b.colStep);
    }
    // Declared before the lock, so it is destroyed after it: the cells are copied and put back
    // while other threads may already plan.
    CellGuard keep(in, out);
    std::lock_guard<std::mutex> guard(PlannerLock());
    // Rank 1 with howmany repetitions: one plan covers all the selected rows or columns, starting
    // at the first selected cell of each matrix.
    return fftw_plan_many_dft(1, &n, howmany, AsFFTW(a.Row(0)), nullptr, inStride, inDist, AsFFTW(b.Row(0)), nullptr,
                              outStride, outDist, sign, flags);
}
}  // namespace

CFFTW3Matrix::CFFTW3Matrix() : rowPlan(nullptr), colPlan(nullptr), plan2D(nullptr) {}

CFFTW3Matrix::~CFFTW3Matrix() {
    FreeRowPlan();
    FreeColPlan();
    Free2DPlan();
}

void CFFTW3Matrix::InitRowPlan(CComplexMat in, CComplexMat out, int sign, unsigned flags,
                               tagMATRIX_OPERATOR_RANGE* inRowRange, tagMATRIX_OPERATOR_RANGE* inColRange,
                               tagMATRIX_OPERATOR_RANGE* outRowRange, tagMATRIX_OPERATOR_RANGE* outColRange) {
    // The old plan goes first, so an Init that fails leaves no plan behind rather than one for the
    // former matrices.
    FreeRowPlan();
    rowPlan = PlanMany(Along::kRows, in, out, sign, flags, inRowRange, inColRange, outRowRange, outColRange);
    // The cells are held only together with a plan, which keeps the raw pointers inside it valid
    // until DestroyPlan.
    if (rowPlan != nullptr) {
        rowCells[0] = in.buffer;
        rowCells[1] = out.buffer;
    }
}

void CFFTW3Matrix::InitColPlan(CComplexMat in, CComplexMat out, int sign, unsigned flags,
                               tagMATRIX_OPERATOR_RANGE* inRowRange, tagMATRIX_OPERATOR_RANGE* inColRange,
                               tagMATRIX_OPERATOR_RANGE* outRowRange, tagMATRIX_OPERATOR_RANGE* outColRange) {
    FreeColPlan();
    colPlan = PlanMany(Along::kCols, in, out, sign, flags, inRowRange, inColRange, outRowRange, outColRange);
    if (colPlan != nullptr) {
        colCells[0] = in.buffer;
        colCells[1] = out.buffer;
    }
}

void CFFTW3Matrix::Init2DPlan(CComplexMat in, CComplexMat out, int sign, unsigned flags) {
    Free2DPlan();
    // FFTW writes in's shape into out: a smaller out would be overrun.
    if (in.Size() == 0 || out.Size() < in.Size()) return;
    CellGuard keep(in, out);
    std::lock_guard<std::mutex> guard(PlannerLock());
    // The output is laid out with in's row length, whatever out's own shape is: a 4 x 8 input
    // fills the first 32 cells of out as 4 rows of 8.
    plan2D = fftw_plan_dft_2d(in.nRows, in.nCols, AsFFTW(in.buffer.GetArray()), AsFFTW(out.buffer.GetArray()), sign,
                              flags);
    if (plan2D != nullptr) {
        cells2D[0] = in.buffer;
        cells2D[1] = out.buffer;
    }
}

void CFFTW3Matrix::ExecuteRowPlan() {
    // The plan is tied to the arrays given at Init, so new input must be written into those same
    // cells. Executing needs no planner lock, unlike making or destroying a plan.
    if (rowPlan != nullptr) fftw_execute(rowPlan);
}

void CFFTW3Matrix::ExecuteColPlan() {
    if (colPlan != nullptr) fftw_execute(colPlan);
}

void CFFTW3Matrix::Execute2DPlan() {
    if (plan2D != nullptr) fftw_execute(plan2D);
}

void CFFTW3Matrix::FreeRowPlan() { DestroyPlan(rowPlan, rowCells); }
void CFFTW3Matrix::FreeColPlan() { DestroyPlan(colPlan, colCells); }
void CFFTW3Matrix::Free2DPlan() { DestroyPlan(plan2D, cells2D); }
