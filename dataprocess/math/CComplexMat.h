#pragma once
// Row-major matrix of double-precision complex cells. Copies share the cells (no copy on
// write); ranged operations normalise the caller's range records in place.
#include <cstdint>

#include "dataprocess/math/CSmartArray.h"
#include "dataprocess/math/MatrixTypes.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CComplexMat {
public:
    CComplexMat();
    CComplexMat(const CComplexMat& other);
    CComplexMat(int rows, int cols, int fill = 0, double re = 0.0, double im = 0.0);
    virtual ~CComplexMat();
    CComplexMat& operator=(const CComplexMat& other);

    // Lifetime and shape.
    void Init(int rows, int cols, int fill = 0, double re = 0.0, double im = 0.0);
    void Free();
    int Size() const;
    void CheckOperatorRange(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const;

    // Element access.
    tagComplex GetOneValue(int row, int col) const;
    void SetOneValue(int row, int col, tagComplex value);
    void SetOneValue(int row, int col, double re, double im);
    void ZeroValue();
    void SetValue(double re, double im, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                  tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void FetchDataArray(double* reals, double* imags, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                        tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
    void FillDataArray(const double* reals, const double* imags, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                       tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void UpdateData(const CComplexMat& source, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                    tagMATRIX_OPERATOR_RANGE* colRange = nullptr, int colOffset = 0);
    void Eye();
    void EyeR();
    void EyeI();
    void Diag(const CComplexMat& source);

    // Whole-matrix operators.
    CComplexMat operator+(const tagComplex& z) const;
    CComplexMat operator-(const tagComplex& z) const;
    CComplexMat operator*(double x) const;
    CComplexMat operator*(const tagComplex& z) const;
    CComplexMat operator/(double x) const;
    CComplexMat operator/(const tagComplex& z) const;
    CComplexMat operator+(const CComplexMat& b) const;
    CComplexMat operator-(const CComplexMat& b) const;
    CComplexMat operator*(const CComplexMat& b) const;
    CComplexMat& operator+=(const tagComplex& z);
    CComplexMat& operator-=(const tagComplex& z);
    CComplexMat& operator*=(double x);
    CComplexMat& operator*=(const tagComplex& z);
    CComplexMat& operator/=(double x);
    CComplexMat& operator/=(const tagComplex& z);
    CComplexMat& operator+=(const CComplexMat& b);
    CComplexMat& operator-=(const CComplexMat& b);
    CComplexMat& operator*=(const CComplexMat& b);

    // Ranged in-place operations.
    void AddValue(double a, double b, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                  tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void SubValue(double a, double b, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                  tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void MulValue(double a, double b, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                  tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void DivValue(double a, double b, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                  tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void MulComplex(tagComplex z, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                    tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void Threshold_R_Min(double limit, double value, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                         tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void Threshold_R_Max(double limit, double value, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                         tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void Threshold_I_Min(double limit, double value, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                         tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void Threshold_I_Max(double limit, double value, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                         tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void CustomOperator(MatrixCellFunc fn, uint64_t user, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                        tagMATRIX_OPERATOR_RANGE* colRange = nullptr);

    // Operations pairing a selection of another matrix (its ranges first) with one of this.
    void AddComplex(const CComplexMat& src, tagMATRIX_OPERATOR_RANGE* srcRowRange = nullptr,
                    tagMATRIX_OPERATOR_RANGE* srcColRange = nullptr, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                    tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void SubComplex(const CComplexMat& src, tagMATRIX_OPERATOR_RANGE* srcRowRange = nullptr,
                    tagMATRIX_OPERATOR_RANGE* srcColRange = nullptr, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                    tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void AddComplexComponent(const CComplexMat& src, eMATRIX_VALUE_TYPE srcPart, eMATRIX_VALUE_TYPE dstPart,
                             tagMATRIX_OPERATOR_RANGE* srcRowRange = nullptr,
                             tagMATRIX_OPERATOR_RANGE* srcColRange = nullptr,
                             tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                             tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void SubComplexComponent(const CComplexMat& src, eMATRIX_VALUE_TYPE srcPart, eMATRIX_VALUE_TYPE dstPart,
                             tagMATRIX_OPERATOR_RANGE* srcRowRange = nullptr,
                             tagMATRIX_OPERATOR_RANGE* srcColRange = nullptr,
                             tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                             tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void CopyTo(CComplexMat& dst, MatrixCellFunc fn = nullptr, uint64_t user = 0,
                tagMATRIX_OPERATOR_RANGE* dstRowRange = nullptr, tagMATRIX_OPERATOR_RANGE* dstColRange = nullptr,
                tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
    int Compare(CComplexMat& rhs, MatrixCompareFunc fn = nullptr, uint64_t user = 0, double tolerance = 0.0,
                tagMATRIX_OPERATOR_RANGE* rhsRowRange = nullptr, tagMATRIX_OPERATOR_RANGE* rhsColRange = nullptr,
                tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr);

    // Operations returning a new matrix.
    CComplexMat Copy(MatrixCellFunc fn = nullptr, uint64_t user = 0, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                     tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
    CComplexMat CrossMul(const CComplexMat& other) const;

    int nRows;
    int nCols;
    CSmartArray<tagComplex> buffer;
};
