// Text dumps of CComplexMat selections to the trace channel, one line per row.
#include <cmath>
#include <cstring>

#include "common/base/CBaseStringA.h"
#include "common/base/DbgOutput.h"
#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/math/ComplexCellFunctions_internal.h"
#include "dataprocess/math/MatrixRange_internal.h"

namespace {
// Skips up to three digits; more would make lines of any length.
bool SkipNumber(const char*& p) {
    // The limit holds for each call, so width and precision are counted apart: "%123.456f" passes,
    // "%1234f" fails at the fourth digit. No digits at all is also a success and leaves p where it
    // was.
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        if (++digits > 3) return false;
        ++p;
    }
    return true;
}

// The caller's number format goes into a printf format that is given one double: only
// %[flags][width][.precision][l] with f F e E g G a A, once, with "%%" anywhere, is let through.
const char* NumberFormat(const char* format) {
    if (format == nullptr) return "%f";
    int conversions = 0;
    for (const char* p = format; *p != '\0';) {
        // The increment steps over the percent sign, so the checks below look at the character
        // after it.
        if (*p++ != '%') continue;
        // "%%" prints a plain percent sign and takes no argument, so it is not counted as a
        // conversion.
        if (*p == '%') {
            ++p;
            continue;
        }
        while (*p != '\0' && strchr("-+ #0", *p) != nullptr) ++p;
        if (!SkipNumber(p)) return "%f";
        if (*p == '.') {
            ++p;
            if (!SkipNumber(p)) return "%f";
        }
        if (*p == 'l') ++p;
        // The end must be tested first: strchr also finds the terminating zero, and the step below
        // would then leave the string. A "*" width is turned down here too, since it would take an
        // int argument that is not passed.
        if (*p == '\0' || strchr("fFeEgGaA", *p) == nullptr) return "%f";
        ++p;
        ++conversions;
    }
    // Two conversions would read a double that is not there, and none would print no value. So
    // "%.2f" is kept while "%f %f" and "abc" become "%f".
    return conversions == 1 ? format : "%f";
}

// Decimal digits of a normalised range's end; an empty selection's end (-1) gives 1.
int LabelWidth(int end) {
    // An end of 9 gives 1, 10 gives 2 and 123 gives 3, so zero-padded labels line up.
    int width = 1;
    for (int v = end; v >= 10; v /= 10) ++width;
    return width;
}

// A null pointer must not reach "%s", so it becomes an empty name.
const char* NameOf(const char* name) { return name != nullptr ? name : ""; }

enum class DumpValue { kReal, kImag, kMod, kEnergy };

double ValueOf(const tagComplex& cell, DumpValue what) {
    switch (what) {
    case DumpValue::kReal:
        return cell.re;
    case DumpValue::kImag:
        return cell.im;
    case DumpValue::kMod:
        return GetComplexModulus(cell);
    case DumpValue::kEnergy:
        break;
    }
    // There is no floor here, unlike EnergyOf in the transforms: modulus 10 gives 20, 0.1 gives
    // -20, and 0 gives minus infinity.
    return 20.0 * std::log10(GetComplexModulus(cell));
}

// Both parts with "+" or "-" (both != nullptr), or one value with " " or "-".
void DumpCells(const CComplexMat& m, tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange,
               const char* reFormat, const char* imFormat, DumpValue what, const char* title, const char* name) {
    // The ranges are resolved into local records first because the label widths below need the
    // normalised ends.
    tagMATRIX_OPERATOR_RANGE rows = ResolveMatrixRange(rowRange, m.nRows);
    tagMATRIX_OPERATOR_RANGE cols = ResolveMatrixRange(colRange, m.nCols);
    const CellSelection sel = SelectCells(m.buffer.GetArray(), m.nRows, m.nCols, &rows, &cols);
    const bool both = imFormat != nullptr;

    CBaseStringA colLabel, item, rowLabel, line;
    // The formats are built in two stages: for an end of 12 this yields the text "%02d", which
    // becomes part of the item format.
    colLabel.Format("%%0%dd", LabelWidth(cols.end));
    // With "%02d" and "%.2f" twice, item becomes "(%02d: %c%.2f%c%.2fj) ", and the cell (3, -4) in
    // column 5 prints as "(05: +3.00-4.00j) ". The arguments of AppendFormat below must keep this
    // order and these types.
    if (both)
        item.Format("(%s: %%c%s%%c%sj) ", colLabel.GetString(), NumberFormat(reFormat), NumberFormat(imFormat));
    else
        item.Format("(%s: %%c%s) ", colLabel.GetString(), NumberFormat(reFormat));
    rowLabel.Format("row[%%0%dd]: ", LabelWidth(rows.end));

    DbgOutputA(DBG_LEVEL_INFO, "Dump(%s) CComplexMat(%s) +++\r\n", title, NameOf(name));
    for (int i = 0; i < sel.rows; ++i) {
        line.Format(rowLabel.GetString(), sel.rowStart + i * sel.rowStep);
        for (int j = 0; j < sel.cols; ++j) {
            const tagComplex& cell = sel.At(i, j);
            // The label shows the column's index in the matrix, not its position in the selection:
            // start 4 and step 2 label the columns 4, 6, 8.
            const int col = sel.colStart + j * sel.colStep;
            if (both) {
                // The sign is printed as a character of its own and the number as a magnitude. A
                // NaN fails the comparison and so gets "-".
                line.AppendFormat(item.GetString(), col, cell.re >= 0 ? '+' : '-', std::fabs(cell.re),
                                  cell.im >= 0 ? '+' : '-', std::fabs(cell.im));
            } else {
                const double v = ValueOf(cell, what);
                line.AppendFormat(item.GetString(), col, v >= 0 ? ' ' : '-', std::fabs(v));
            }
        }
        line.Append("\r\n");
        // The line goes through "%s" because a "%%" in the caller's format has become a bare "%"
        // by now, which must not be read as a format again.
        DbgOutputA(DBG_LEVEL_INFO, "%s", line.GetString());
    }
    DbgOutputA(DBG_LEVEL_INFO, "Dump(%s) CComplexMat(%s) ---\r\n", title, NameOf(name));
}
} // namespace

// kReal is only a filler here, as ValueOf is not called when both parts are printed.
void CComplexMat::Dump(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* reFormat,
                       const char* imFormat, const char* name) const {
    // A null imaginary format still dumps both parts.
    DumpCells(*this, rowRange, colRange, reFormat, imFormat != nullptr ? imFormat : "%f", DumpValue::kReal, "R+I",
              name);
}

void CComplexMat::DumpR(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* format,
                        const char* name) const {
    // The null imaginary format is what makes DumpCells print one value per cell.
    DumpCells(*this, rowRange, colRange, format, nullptr, DumpValue::kReal, "R", name);
}

void CComplexMat::DumpI(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* format,
                        const char* name) const {
    DumpCells(*this, rowRange, colRange, format, nullptr, DumpValue::kImag, "I", name);
}

void CComplexMat::DumpMod(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, const char* format,
                          const char* name) const {
    DumpCells(*this, rowRange, colRange, format, nullptr, DumpValue::kMod, "Mod", name);
}

void CComplexMat::DumpEnergy(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange,
                             const char* format, const char* name) const {
    DumpCells(*this, rowRange, colRange, format, nullptr, DumpValue::kEnergy, "Energy", name);
}
