/*
 * Checks the text that the dump methods of CComplexMat send to the trace channel: a title line
 * ending in +++, one line for each selected row, and a closing line ending in ---. A TraceCapture
 * is set up before the dump call and its recorded lines are read afterwards. Full dumps are
 * compared line by line on their endings, while RowOf cuts the row line out of a 1 x 1 dump to
 * test number formats.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MatrixTestSupport.h"

namespace {
// The trace lines of one dump, without any prefix the channel may put in front.
std::vector<std::string> Texts(const TraceCapture& trace, const std::vector<std::string>& expected) {
    // The result has as many entries as the trace, not as the expectation, so a missing or surplus
    // line makes the two vectors differ.
    std::vector<std::string> out;
    for (size_t k = 0; k < trace.Lines().size(); ++k) {
        const std::string& line = trace.Lines()[k].text;
        const std::string& want = k < expected.size() ? expected[k] : std::string();
        // A line that ends in the expected text is replaced by that text; otherwise the whole line
        // is kept, so that a failure shows what was really traced.
        out.push_back(line.size() >= want.size() && line.compare(line.size() - want.size(), want.size(), want) == 0
                          ? want
                          : line);
    }
    return out;
}

CComplexMat Pair() {
    CComplexMat m(1, 2);
    m.SetOneValue(0, 0, 1.5, -2.0);
    m.SetOneValue(0, 1, -0.3, 0.0);
    return m;
}

// The row line of DumpR of a 1 x 1 matrix holding v.
std::string RowOf(double v, const char* format) {
    CComplexMat m(1, 1, 1, v, 0.0);
    TraceCapture trace;
    m.DumpR(nullptr, nullptr, format, "x");
    // Title, row and closing line make three; another count gives an empty string, which equals
    // none of the expected rows.
    if (trace.Lines().size() != 3) return "";
    const std::string& line = trace.Lines()[1].text;
    const size_t at = line.find("row[");
    return at == std::string::npos ? line : line.substr(at);
}
} // namespace

TEST(CComplexMatDump, BothPartsWithSigns) {
    const std::vector<std::string> expected = {"Dump(R+I) CComplexMat(m) +++\r\n",
                                               "row[0]: (0: +1.50-2.00j) (1: -0.30+0.00j) \r\n",
                                               "Dump(R+I) CComplexMat(m) ---\r\n"};
    TraceCapture trace;
    Pair().Dump(nullptr, nullptr, "%.2f", "%.2f", "m");
    EXPECT_EQ(expected, Texts(trace, expected));
    for (const auto& line : trace.Lines()) EXPECT_EQ(DBG_LEVEL_INFO, line.level);
}

// For 1.5-2j the modulus is sqrt(2.25 + 4) = 2.5 and the energy 10 * log10(6.25) = 7.96, shown as
// 8.0. For -0.3 they are 0.3 and 10 * log10(0.09) = -10.46. A number without a minus sign gets a
// space in its place, which keeps the columns aligned.
TEST(CComplexMatDump, SingleValues) {
    struct Case {
        void (CComplexMat::*dump)(tagMATRIX_OPERATOR_RANGE*, tagMATRIX_OPERATOR_RANGE*, const char*, const char*) const;
        const char* title;
        const char* row;
    } cases[] = {
        {&CComplexMat::DumpR, "R", "row[0]: (0:  1.5) (1: -0.3) \r\n"},
        {&CComplexMat::DumpI, "I", "row[0]: (0: -2.0) (1:  0.0) \r\n"},
        {&CComplexMat::DumpMod, "Mod", "row[0]: (0:  2.5) (1:  0.3) \r\n"},
        {&CComplexMat::DumpEnergy, "Energy", "row[0]: (0:  8.0) (1: -10.5) \r\n"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> expected = {std::string("Dump(") + c.title + ") CComplexMat(m) +++\r\n", c.row,
                                                   std::string("Dump(") + c.title + ") CComplexMat(m) ---\r\n"};
        TraceCapture trace;
        (Pair().*c.dump)(nullptr, nullptr, "%.1f", "m");
        EXPECT_EQ(expected, Texts(trace, expected)) << c.title;
    }
    // One minus sign for a negative energy.
    CComplexMat tenth(1, 1, 1, 0.1, 0.0);
    TraceCapture trace;
    tenth.DumpEnergy(nullptr, nullptr, "%.2f", "e");
    ASSERT_EQ(3u, trace.Lines().size());
    EXPECT_TRUE(trace.Has(DBG_LEVEL_INFO, "row[0]: (0: -20.00) \r\n"));
}

TEST(CComplexMatDump, LabelWidthsFollowTheLastIndex) {
    CComplexMat wide(11, 12, 1, 1.0, 0.0);
    struct Case {
        int end;
        const char* last;
    } cases[] = {{9, "(9:  1) \r\n"}, {10, "(10:  1) \r\n"}, {11, "(11:  1) \r\n"}, {-1, "(11:  1) \r\n"}};
    for (const Case& c : cases) {
        // Range ends are inclusive, and an end of -1 reaches the last column, 11.
        tagMATRIX_OPERATOR_RANGE rows{0, 0, 1}, cols{0, c.end, 1};
        TraceCapture trace;
        wide.DumpR(&rows, &cols, "%.0f", "w");
        ASSERT_EQ(3u, trace.Lines().size());
        EXPECT_TRUE(trace.Has(DBG_LEVEL_INFO, c.last)) << trace.Lines()[1].text;
        // Labels are zero-padded to the digits of the last selected index: columns 0 to 9 start
        // with 0, columns 0 to 10 with 00.
        const bool twoDigits = c.end != 9;
        EXPECT_NE(std::string::npos, trace.Lines()[1].text.find(twoDigits ? "(00:  1) " : "(0:  1) ")) << c.end;
    }
    TraceCapture trace;
    // Row and column labels have separate widths: row 10 pads row 9 to 09, while the lone column 0
    // keeps one digit.
    tagMATRIX_OPERATOR_RANGE rows{9, 10, 1}, cols{0, 0, 1};
    wide.DumpR(&rows, &cols, "%.0f", "w");
    ASSERT_EQ(4u, trace.Lines().size());
    EXPECT_TRUE(trace.Has(DBG_LEVEL_INFO, "row[09]: (0:  1) \r\n"));
    EXPECT_TRUE(trace.Has(DBG_LEVEL_INFO, "row[10]: (0:  1) \r\n"));
}

TEST(CComplexMatDump, EmptyAndUnnamed) {
    TraceCapture trace;
    // Without cells only the title and closing lines remain, and a null name leaves the brackets
    // empty.
    CComplexMat().Dump(nullptr, nullptr, "%.2f", "%.2f", nullptr);
    ASSERT_EQ(2u, trace.Lines().size());
    EXPECT_TRUE(trace.Has(DBG_LEVEL_INFO, "Dump(R+I) CComplexMat() +++\r\n"));
    EXPECT_TRUE(trace.Has(DBG_LEVEL_INFO, "Dump(R+I) CComplexMat() ---\r\n"));
}

TEST(CComplexMatDump, NumberFormatsOtherThanOneConversionFallBack) {
    // A format is used only if it holds exactly one plain floating-point conversion; literal text
    // and %% around it are kept. The others, such as %s, two conversions, a * width, %Lf or a huge
    // precision, print as 1.500000. The space for the sign stands before the whole formatted text,
    // so %%%.1f%% gives a space and then %1.5%.
    struct Case {
        const char* format;
        const char* row;
    } cases[] = {
        {"%.1f", "row[0]: (0:  1.5) \r\n"},
        {"%8.3e", "row[0]: (0:  1.500e+00) \r\n"},
        {"%-6.2lf|", "row[0]: (0:  1.50  |) \r\n"},
        {"%g", "row[0]: (0:  1.5) \r\n"},
        {"%.f", "row[0]: (0:  2) \r\n"},
        {"%%%.1f%%", "row[0]: (0:  %1.5%) \r\n"},
        {"v=%A", "row[0]: (0:  v=0X1.8P+0) \r\n"},
        {"%s", "row[0]: (0:  1.500000) \r\n"},
        {"%n", "row[0]: (0:  1.500000) \r\n"},
        {"%d", "row[0]: (0:  1.500000) \r\n"},
        {"%f%f", "row[0]: (0:  1.500000) \r\n"},
        {"%*f", "row[0]: (0:  1.500000) \r\n"},
        {"%Lf", "row[0]: (0:  1.500000) \r\n"},
        {"%.9999f", "row[0]: (0:  1.500000) \r\n"},
        {"no conversion", "row[0]: (0:  1.500000) \r\n"},
        {"%", "row[0]: (0:  1.500000) \r\n"},
        {nullptr, "row[0]: (0:  1.500000) \r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.row, RowOf(1.5, c.format)) << (c.format ? c.format : "null");
}
