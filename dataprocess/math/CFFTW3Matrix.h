#pragma once
// Row, column and 2-D FFT plans over complex matrices: planned once per size, executed per
// frame straight from the input matrix's cells into the output matrix's cells.
#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/zolt_dataprocess_export.h"

struct fftw_plan_s;  // FFTW's plan, opaque here

class ZOLT_DATAPROCESS_API CFFTW3Matrix {
public:
    CFFTW3Matrix();
    virtual ~CFFTW3Matrix();
    // A plan has exactly one owner.
    CFFTW3Matrix(const CFFTW3Matrix&) = delete;
    CFFTW3Matrix& operator=(const CFFTW3Matrix&) = delete;

    // sign -1 forward, +1 backward (unnormalised); flags go to FFTW unchanged (0 measures).
    // Planning keeps every cell of both matrices.
    void InitRowPlan(CComplexMat in, CComplexMat out, int sign, unsigned flags,
                     tagMATRIX_OPERATOR_RANGE* inRowRange = nullptr, tagMATRIX_OPERATOR_RANGE* inColRange = nullptr,
                     tagMATRIX_OPERATOR_RANGE* outRowRange = nullptr,
                     tagMATRIX_OPERATOR_RANGE* outColRange = nullptr);
    void InitColPlan(CComplexMat in, CComplexMat out, int sign, unsigned flags,
                     tagMATRIX_OPERATOR_RANGE* inRowRange = nullptr, tagMATRIX_OPERATOR_RANGE* inColRange = nullptr,
                     tagMATRIX_OPERATOR_RANGE* outRowRange = nullptr,
                     tagMATRIX_OPERATOR_RANGE* outColRange = nullptr);
    void Init2DPlan(CComplexMat in, CComplexMat out, int sign, unsigned flags);

    void ExecuteRowPlan();
    void ExecuteColPlan();
    void Execute2DPlan();

private:
    void FreeRowPlan();
    void FreeColPlan();
    void Free2DPlan();

    fftw_plan_s* rowPlan;
    fftw_plan_s* colPlan;
    fftw_plan_s* plan2D;
    // The cells each plan reads and writes, kept alive as long as the plan.
    CSmartArray<tagComplex> rowCells[2];
    CSmartArray<tagComplex> colCells[2];
    CSmartArray<tagComplex> cells2D[2];
};
