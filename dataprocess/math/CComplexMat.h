/*
 * Declares a complex matrix that is a shape plus a handle to shared cells, with cell (r, c) at
 * index r * nCols + c. Init gives it a shape, after which element access, arithmetic, transforms
 * and statistics work on the same buffer. Methods taking range records work on a selection of rows
 * and columns, while the operators work on whole matrices. In-place forms change the cells that
 * sharing copies also see; returning forms put their result in another matrix. Callers that need
 * independent contents must therefore not rely on plain assignment.
 */
#pragma once
// Row-major matrix of double-precision complex cells. Copies share the cells (no copy on
// write); ranged operations normalise the caller's range records in place.
#include <cstdint>

#include "dataprocess/math/CSmartArray.h"
#include "dataprocess/math/MatrixTypes.h"
#include "dataprocess/zolt_dataprocess_export.h"

// The shape belongs to each object but the cells may be shared. Resizing one copy gives it its own
// buffer, whereas writing a cell in it does not.
class ZOLT_DATAPROCESS_API CComplexMat {
public:
    CComplexMat();
    // Costs no cell copy, so passing and returning matrices by value is cheap; the price is that a
    // write to either one reaches both.
    CComplexMat(const CComplexMat& other);
    // With fill left at 0, re and im are ignored and the new cells are unset, so they must be
    // written before they are read.
    CComplexMat(int rows, int cols, int fill = 0, double re = 0.0, double im = 0.0);
    virtual ~CComplexMat();
    // Takes over the other matrix's shape and cells, dropping the previous hold. Nothing is
    // written into the old cells, so earlier copies of this matrix stay as they were.
    CComplexMat& operator=(const CComplexMat& other);

    // Lifetime and shape.
    void Init(int rows, int cols, int fill = 0, double re = 0.0, double im = 0.0);
    // Returns to the 0 x 0 state of a default-constructed matrix; Init can be called again
    // afterwards.
    void Free();
    // Number of cells, not bytes. Zero when either dimension is zero, and also after an Init that
    // failed, which makes it the way to detect such a failure.
    int Size() const;
    // Normalises the records against this shape without touching cells, so a caller can learn the
    // effective range beforehand. A null record is skipped.
    void CheckOperatorRange(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const;

    // Element access.
    tagComplex GetOneValue(int row, int col) const;
    // Indices outside the matrix are ignored without a message.
    void SetOneValue(int row, int col, tagComplex value);
    void SetOneValue(int row, int col, double re, double im);
    // Clears the whole matrix and takes no ranges; SetValue(0, 0, ...) does the same for a
    // selection.
    void ZeroValue();
    void SetValue(double re, double im, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                  tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    // Splits the selection into two caller-owned arrays, row by row. Each non-null array needs
    // room for selected rows times selected columns; passing null leaves that part out.
    void FetchDataArray(double* reals, double* imags, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                        tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
    // A null array leaves that part of the cells unchanged, so real parts can be loaded without
    // disturbing the imaginary ones.
    void FillDataArray(const double* reals, const double* imags, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                       tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    // Suits a rolling history: with 4 rows and a one-row source, rows 1 to 3 move to 0 to 2 and
    // the new row lands in row 3. The ranges select from the source, not from this matrix, and
    // rowRange->start may be moved on when the source has too many rows. A colOffset below 0 or
    // above nCols does nothing.
    void UpdateData(const CComplexMat& source, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                    tagMATRIX_OPERATOR_RANGE* colRange = nullptr, int colOffset = 0);
    void Eye();
    void EyeR();
    void EyeI();
    // Resizes this matrix to the square of the source's column count; a 1 x 3 source gives 3 x 3.
    // The source may be this matrix itself.
    void Diag(const CComplexMat& source);

    // Whole-matrix operators.
    CComplexMat operator+(const tagComplex& z) const;
    CComplexMat operator-(const tagComplex& z) const;
    // Scales both parts by the same real factor.
    CComplexMat operator*(double x) const;
    CComplexMat operator*(const tagComplex& z) const;
    // The divisor is not checked: dividing by 0 puts infinities or NaNs in the cells.
    CComplexMat operator/(double x) const;
    CComplexMat operator/(const tagComplex& z) const;
    // The result has the left operand's shape, so the order matters for unequal sizes: 2 x 3 plus
    // 4 x 2 gives 2 x 3 with column 2 at (0, 0).
    CComplexMat operator+(const CComplexMat& b) const;
    CComplexMat operator-(const CComplexMat& b) const;
    // Multiplies cell by cell; it is not the row-by-column matrix product.
    CComplexMat operator*(const CComplexMat& b) const;
    // The scalar may be a reference to one of this matrix's own cells.
    CComplexMat& operator+=(const tagComplex& z);
    CComplexMat& operator-=(const tagComplex& z);
    CComplexMat& operator*=(double x);
    CComplexMat& operator*=(const tagComplex& z);
    CComplexMat& operator/=(double x);
    CComplexMat& operator/=(const tagComplex& z);
    // Unlike operator+, cells outside the region common to both matrices keep their values instead
    // of becoming zero.
    CComplexMat& operator+=(const CComplexMat& b);
    CComplexMat& operator-=(const CComplexMat& b);
    // Cell by cell, like the returning form.
    CComplexMat& operator*=(const CComplexMat& b);

    // Ranged in-place operations.
    void AddValue(double a, double b, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                  tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    // a is taken from the real parts and b from the imaginary parts.
    void SubValue(double a, double b, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                  tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    // Scales the parts separately, which is not a complex product: (4, 5) with a = 2, b = 3
    // becomes (8, 15), while MulComplex with (2, 3) gives (-7, 22).
    void MulValue(double a, double b, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                  tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void DivValue(double a, double b, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                  tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    // z is taken by value, so a cell of this matrix can be passed.
    void MulComplex(tagComplex z, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                    tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    // Cells beyond the limit are set to value, which need not equal the limit. The test is strict,
    // so a part equal to the limit stays, as does a NaN. The four variants differ in the part
    // tested and the direction; the other part is not changed.
    void Threshold_R_Min(double limit, double value, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                         tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void Threshold_R_Max(double limit, double value, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                         tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void Threshold_I_Min(double limit, double value, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                         tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void Threshold_I_Max(double limit, double value, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                         tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    // user is handed to fn unchanged on each call. A null fn returns at once, before the ranges
    // are normalised.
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
    // Called on the source, yet the destination's ranges come before this matrix's own. The four
    // have the same type, so a swapped pair still compiles.
    void CopyTo(CComplexMat& dst, MatrixCellFunc fn = nullptr, uint64_t user = 0,
                tagMATRIX_OPERATOR_RANGE* dstRowRange = nullptr, tagMATRIX_OPERATOR_RANGE* dstColRange = nullptr,
                tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
    // Neither operand can be const here, unlike in the copying methods above.
    int Compare(CComplexMat& rhs, MatrixCompareFunc fn = nullptr, uint64_t user = 0, double tolerance = 0.0,
                tagMATRIX_OPERATOR_RANGE* rhsRowRange = nullptr, tagMATRIX_OPERATOR_RANGE* rhsColRange = nullptr,
                tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr);

    // Operations returning a new matrix.
    CComplexMat Copy(MatrixCellFunc fn = nullptr, uint64_t user = 0, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                     tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
    CComplexMat CrossMul(const CComplexMat& other) const;

    // Whole-matrix transforms; the To forms write only into a destination of the right size.
    void ConjTo(CComplexMat& dst) const;
    CComplexMat Conj() const;
    void TransTo(CComplexMat& dst) const;
    CComplexMat Trans() const;

    // Ranged cell transforms: a real result per cell into dst.re, dst.im = 0. The destination's
    // ranges come first; the returning forms are sized to the selection.
    void EnergyTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange = nullptr,
                  tagMATRIX_OPERATOR_RANGE* dstColRange = nullptr, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                  tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
    CComplexMat Energy(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
    void ModTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange = nullptr,
               tagMATRIX_OPERATOR_RANGE* dstColRange = nullptr, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
               tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
    CComplexMat Mod(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
    void ModSquareTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange = nullptr,
                     tagMATRIX_OPERATOR_RANGE* dstColRange = nullptr, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                     tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
    CComplexMat ModSquare(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                          tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
    void PhaseTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange = nullptr,
                 tagMATRIX_OPERATOR_RANGE* dstColRange = nullptr, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                 tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
    CComplexMat Phase(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
    void AngleTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange = nullptr,
                 tagMATRIX_OPERATOR_RANGE* dstColRange = nullptr, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                 tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
    CComplexMat Angle(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;

    // Box mean over a columns and b rows around every cell, clipped at the edges.
    void SmoothTo(CComplexMat& dst, int a, int b, eMATRIX_VALUE_TYPE type) const;
    CComplexMat Smooth(int a, int b, eMATRIX_VALUE_TYPE type) const;

    // In place: the k-th selected cell of every selected row (column) times window[k].
    void ApplyRowWindow(const double* window, int count, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                        tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void ApplyColWindow(const double* window, int count, tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                        tagMATRIX_OPERATOR_RANGE* colRange = nullptr);

    // FFT half swaps in place: zero frequency to the middle of the selection, and back.
    void RowShift(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    // For an even length the two swaps are the same operation. For 5 cells they differ: moving
    // cell 0 to the middle rotates by 2, and undoing that takes a further rotation by 3.
    void RowShift_Invert(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void ColShift(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr);
    void ColShift_Invert(tagMATRIX_OPERATOR_RANGE* rowRange = nullptr, tagMATRIX_OPERATOR_RANGE* colRange = nullptr);

    // Inverse of the real-part (imaginary-part) matrix in the real (imaginary) parts; 0 x 0 when
    // this matrix is not square, is empty or that part is singular.
    CComplexMat InvR();
    CComplexMat InvI();

    // Statistics of a selection: one result per selected column, per selected row, or in all.
    // A null key means GetComplexRealPart; index receives the winning matrix indices of the
    // maximum and minimum.
    CComplexMat StatisticsCol(eMATRIX_STATISTICS_TYPE type, MatrixKeyFunc key = nullptr, int* index = nullptr,
                              tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                              tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
    CComplexMat StatisticsRow(eMATRIX_STATISTICS_TYPE type, MatrixKeyFunc key = nullptr, int* index = nullptr,
                              tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                              tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;
    tagComplex StatisticsAll(eMATRIX_STATISTICS_TYPE type, MatrixKeyFunc key = nullptr, int* index = nullptr,
                             tagMATRIX_OPERATOR_RANGE* rowRange = nullptr,
                             tagMATRIX_OPERATOR_RANGE* colRange = nullptr) const;

    // Trace a selection at level 2, one line per row. Each number format is one printf
    // conversion for a double ("%.3f"); anything else prints with "%f".
    void Dump(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* reFormat,
              const char* imFormat, const char* name) const;
    // The ranges have no defaults here, unlike in StatisticsAll, so callers pass both explicitly.
    void DumpR(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* format,
               const char* name) const;
    void DumpI(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* format,
               const char* name) const;
    void DumpMod(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* format,
                 const char* name) const;
    void DumpEnergy(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* format,
                    const char* name) const;

    // The fields are public, and the loops trust them: nRows * nCols must not exceed the number of
    // cells in buffer. Change the shape through Init, not by assignment.
    int nRows;
    int nCols;
    // Holds a null array while the matrix has no cells.
    CSmartArray<tagComplex> buffer;
};
