/*
 * Builds chirp plans, runs them through the V1 and V2 pattern generators and checks the register
 * writes they append to a list. The helpers make a plan, copy it into a generator, generate, and
 * return the list as 64-bit entries; DecodePattern then turns these back into content and item
 * descriptors whose bit fields the tests read. One test compares whole outputs with a reference
 * script, while the others pin single fields, loop targets, limits and the handling of plans that
 * do not fit. Times are in microseconds and frequencies in MHz, with a 100 MHz reference clock, so
 * 1 us is 100 cycles.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CSocPatGen_TestSupport.h"
#include "dataprocess/registers/CSocPatGen_Generator_internal.h"

namespace {

// Sets only the fields that describe the ramp. duration, lowPower and phaseMask keep their
// defaults, and duration is filled in later by GeneratePattern.
tagSOCPATGEN_PLAN_CONTENT Chirp(double start, double stop, double t0, double t1, double t2, double t3,
                                int width = 1, int saw = 1) {
    tagSOCPATGEN_PLAN_CONTENT c;
    c.startFreq = start;
    c.stopFreq = stop;
    c.timeT0 = t0;
    c.timeT1 = t1;
    c.timeT2 = t2;
    c.timeT3 = t3;
    c.stepWidth = width;
    c.sawMode = saw;
    return c;
}

// Copies at most four contents, the size of the array, but takes the count from the whole vector.
// An empty vector leaves the count at 0, and the caller must then set contents and contentCount
// itself. preFreq serves as the hold frequency both before and after the chirps.
tagSOCPATGEN_PLAN_ITEM Item(std::vector<tagSOCPATGEN_PLAN_CONTENT> contents, int repeat, double preFreq,
                            double preTime, double nopTime, int combineMode = 0) {
    tagSOCPATGEN_PLAN_ITEM item;
    for (size_t i = 0; i < contents.size() && i < 4; ++i) item.contents[i] = contents[i];
    item.contentCount = int(contents.size());
    item.repeat = repeat;
    item.preFreq = item.nopFreq = preFreq;
    item.preTime = preTime;
    item.nopTime = nopTime;
    item.combineMode = combineMode;
    return item;
}

using Plan = std::vector<tagSOCPATGEN_PLAN_ITEM>;

// Overwrites the plan held by the generator, so a generator used twice starts from the given plan
// again. Item slots past the end of the plan keep their earlier content, but the item count leaves
// them out.
template <class Generator>
void Fill(Generator& g, const Plan& plan, int chipIndex) {
    g.mChipIndex = chipIndex;
    g.mRefClockMHz = 100.0;
    for (size_t i = 0; i < plan.size() && i < 4; ++i) g.mItems[i] = plan[i];
    g.mItemCount = int(plan.size());
}

// Pass keep to look at the generator after the run, for instance at the durations written back
// into its plan; otherwise a local one is used and dropped. start and stop may stay null when the
// reached frequencies are of no interest.
template <class Generator>
std::vector<uint64_t> Pattern(const Plan& plan, int chipIndex = 0, double* start = nullptr,
                              double* stop = nullptr, Generator* keep = nullptr) {
    Generator local;
    Generator& g = keep != nullptr ? *keep : local;
    Fill(g, plan, chipIndex);
    CPtrListCtrl list;
    g.GeneratePattern(start, stop, &list);
    return ListItems(list);
}

// The fixed arguments are a step of 16384 and a 144000 us ramp of 240 points, so each point lasts
// 144000 / 240 = 600 us. A ret of 0 leaves out the return ramp.
template <class Generator>
std::vector<uint64_t> Calibration(double fcal, double pre, double ret) {
    Generator g;
    g.mRefClockMHz = 100.0;
    CPtrListCtrl list;
    g.GenerateCalibration(fcal, 16384.0, pre, 144000.0, ret, 240, &list);
    return ListItems(list);
}

Plan SarvoDefault() { return {Item({Chirp(23500.0, 27500.0, 20, 420, 150, 407)}, 32, 23500.0, 20, 76)}; }
Plan VornDefault() {
    // Dividing by 3 gives start codes that are not whole: 23500 / 3 MHz is about 10267306.67 units
    // of 800 / 2^20 MHz, so rounding is exercised. The undivided 23500 MHz is exactly 30801920
    // units.
    const double s = 23500.0 / 3, e = 27500.0 / 3;
    return {Item({Chirp(s, e, 20, 420, 150, 407)}, 32, s, 20, 75)};
}
// The second chirp has no T0 and therefore yields three contents instead of four. It also differs
// in step width and saw mode, so the two need transitions between them.
Plan TwoWaves(int combine) {
    return {Item({Chirp(23500.0, 27500.0, 20, 420, 150, 407), Chirp(24000.0, 24250.0, 0, 220, 60, 579, 3, 0)},
                 16, 23500.0, 1000, 1000, combine)};
}
// The first item's hold of 5e6 us is 5e8 cycles, more than a 28-bit step width can hold, while the
// second item's is only 3 us.
Plan Alternate() {
    return {Item({Chirp(24000.0, 24250.0, 15, 40, 20, 30, 2)}, 64, 24000.0, 100, 5e6),
            Item({Chirp(24100.0, 24200.0, 15, 40, 20, 30, 2)}, 64, 24100.0, 100, 3)};
}

// The generators against the reference script, which packs the same descriptors from the
// layout tables on its own.
struct ReferenceCase {
    const char* name;
    // Returns the generated entries and fills its argument with the reached start and stop
    // frequencies. Calibration cases leave the argument untouched.
    std::function<std::vector<uint64_t>(std::vector<double>&)> run;
};

// Takes the plan as a function without arguments and calls it when the case runs. The -1.0 values
// would show up in the comparison if the generator failed to set the outputs.
template <class Generator>
std::function<std::vector<uint64_t>(std::vector<double>&)> PatternCase(Plan (*plan)(), int chip) {
    return [plan, chip](std::vector<double>& out) {
        double start = -1.0, stop = -1.0;
        auto regs = Pattern<Generator>(plan(), chip, &start, &stop);
        out = {start, stop};
        return regs;
    };
}

template <class Generator>
std::function<std::vector<uint64_t>(std::vector<double>&)> CalibrationCase(double fcal, double pre,
                                                                           double ret) {
    // Captures by value because the function object outlives the parameters of this call.
    return [=](std::vector<double>&) { return Calibration<Generator>(fcal, pre, ret); };
}

// Wrappers without arguments, since PatternCase cannot take TwoWaves with its combine parameter.
Plan TwoWavesCombine0() { return TwoWaves(0); }
Plan TwoWavesCombine1() { return TwoWaves(1); }

TEST(CSocPatGen_Generator, MatchesReferenceWordForWord) {
    using V1 = CSocPatGen_Generator_V1;
    using V2 = CSocPatGen_Generator_V2;
    // The name is also the key that RunReference uses to choose the case, so both sides must
    // change together.
    const ReferenceCase cases[] = {
        {"cal_sarvo_v1", CalibrationCase<V1>(23400.0, 100000.0, 200.0)},
        {"cal_vorn_v1", CalibrationCase<V1>(7737.5, 10000.0, 200.0)},
        {"cal_vorn_v2", CalibrationCase<V2>(7737.5, 10000.0, 200.0)},
        {"cal_noreturn_v2", CalibrationCase<V2>(7737.5, 10000.0, 0.0)},
        {"pat_sarvo_v1", PatternCase<V1>(SarvoDefault, 0)},
        {"pat_sarvo_v2", PatternCase<V2>(SarvoDefault, 0)},
        {"pat_vorn_v1_chip1", PatternCase<V1>(VornDefault, 1)},
        {"pat_vorn_v2_chip1", PatternCase<V2>(VornDefault, 1)},
        {"pat_two_combine0_v1", PatternCase<V1>(TwoWavesCombine0, 0)},
        {"pat_two_combine1_v2", PatternCase<V2>(TwoWavesCombine1, 0)},
        {"pat_alternate_v1", PatternCase<V1>(Alternate, 2)},
        {"pat_alternate_v2", PatternCase<V2>(Alternate, 2)},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint64_t> expected;
        std::vector<double> expectedOut;
        ASSERT_TRUE(RunReference(c.name, expected, expectedOut));
        std::vector<double> out;
        const std::vector<uint64_t> actual = c.run(out);
        // A failed ASSERT leaves the whole test, so later cases do not run; the scoped trace tells
        // which case stopped it. The size check also keeps the loop below inside expected.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            ASSERT_EQ(actual[i], expected[i])
                << "item " << i << std::hex << ": " << actual[i] << " vs " << expected[i];
        // Calibration cases have no reached frequencies to compare. For patterns the doubles must
        // match exactly, without a tolerance.
        if (!expectedOut.empty()) {
            EXPECT_EQ(out, expectedOut);
        }
    }
}

TEST(CSocPatGen_Generator, CalibrationWords) {
    const auto sarvo = DecodePattern(Calibration<CSocPatGen_Generator_V1>(23400.0, 100000.0, 200.0));
    ASSERT_TRUE(sarvo.wellFormed);
    ASSERT_EQ(sarvo.contents.size(), 4u);
    ASSERT_EQ(sarvo.items.size(), 2u);
    // Word 2 is 0x989680 = 10,000,000 cycles, the 100000 us hold at 100 MHz. The low 28 bits of
    // word 3 are the start code: 23400 / 800 = 29.25, times 2^20 is 0x1D40000. The leading 1 lies
    // in the separate field at bits 124-125.
    const uint32_t content0[] = {0x00000001, 0x00000000, 0x00989680, 0x11D40000, 0x80010005};
    // 0xF0 is the 240 points, 0x4000 the step of 16384, and 0xEA60 = 60000 cycles the 600 us per
    // point.
    const uint32_t content1[] = {0x000000F0, 0x00004000, 0x0000EA60, 0x11D40000, 0x80090007};
    for (int w = 0; w < 5; ++w) {
        EXPECT_EQ(sarvo.Field(0, 32 * w, 32 * w + 31), content0[w]) << "word " << w;
        EXPECT_EQ(sarvo.Field(1, 32 * w, 32 * w + 31), content1[w]) << "word " << w;
    }
    // Reads as repeat 1 (bits 16-31), first content 0 (from bit 10), count 3 (bits 5-9) and next
    // item 1 (bits 0-4).
    EXPECT_EQ(sarvo.items[0], 0x00010061u);
    EXPECT_EQ(sarvo.items[1], 0x00010C21u);  // item 1 loops on the idle content by itself

    const auto vorn = DecodePattern(Calibration<CSocPatGen_Generator_V2>(7737.5, 10000.0, 200.0));
    // V2 puts the start code in word 2 and the step width in word 3, the reverse of V1. 7737.5 /
    // 800 x 2^20 = 0x9AC000, and 10000 us is 0xF4240 = 1,000,000 cycles.
    const uint32_t vornContent0[] = {0x00000001, 0x00000000, 0x009AC000, 0x000F4240, 0x81000001};
    for (int w = 0; w < 5; ++w)
        EXPECT_EQ(vorn.Field(0, 32 * w, 32 * w + 31), vornContent0[w]) << "word " << w;

    // Without a return ramp the idle hold is content 2 and item 0 plays two contents.
    const auto noReturn = DecodePattern(Calibration<CSocPatGen_Generator_V1>(23400.0, 100000.0, 0.0));
    ASSERT_EQ(noReturn.contents.size(), 3u);
    EXPECT_EQ(noReturn.Field(2, 144, 159), 0x8019u);
    EXPECT_EQ(noReturn.items[0], 0x00010041u);
    EXPECT_EQ(noReturn.items[1], 0x00010821u);
}

TEST(CSocPatGen_Generator, DefaultPlanItemsAndDurations) {
    CSocPatGen_Generator_V1 g;
    const auto regs = Pattern<CSocPatGen_Generator_V1>(SarvoDefault(), 0, nullptr, nullptr, &g);
    EXPECT_EQ(regs.size(), 102u);
    const auto p = DecodePattern(regs);
    ASSERT_TRUE(p.wellFormed);
    // Each row is repeat, first content, content count, next item: the four lead-in transitions,
    // the prologue, 32 chirps of four contents, the epilogue. The epilogue returns to item 1, so
    // the lead-in plays once.
    const int expected[][4] = {{1, 0, 4, 1}, {1, 4, 1, 2}, {32, 5, 4, 3}, {1, 9, 1, 1}};
    ASSERT_EQ(p.items.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const auto item = p.Item(i, 1);
        EXPECT_EQ(item.repeat, expected[i][0]);
        EXPECT_EQ(item.first, expected[i][1]);
        EXPECT_EQ(item.count, expected[i][2]);
        EXPECT_EQ(item.next, expected[i][3]) << "the last item loops past the lead-in";
    }
    // The generator writes the duration into its own copy of the plan, which is why g is passed as
    // keep.
    EXPECT_EQ(g.mItems[0].contents[0].duration, 420.0 + 150.0 + 60.0);
    // Prologue: frame header, tag T_Pre; chirp T0 carries the chirp header; epilogue T_Nop.
    EXPECT_EQ(p.Field(4, 63, 63), 1u);
    EXPECT_EQ(p.Field(4, 144, 159), 0x8020u);
    EXPECT_EQ(p.Field(5, 62, 62), 1u);
    EXPECT_EQ(p.Field(6, 62, 62), 0u);
    EXPECT_EQ(p.Field(9, 144, 159), 0x8028u);
    // Transition contents: status 0, 1, 1 and the transition tags.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(p.Field(k, 128, 133), 6u);
        EXPECT_EQ(p.Field(k, 144, 159), 0x8002u + 8u * k);
    }
}

TEST(CSocPatGen_Generator, StartCodeAndReachedFrequency) {
    // The zero times produce no contents: prologue, epilogue, T0, T2 and T3 all drop out, which
    // leaves three transition contents and one ramp.
    const Plan plan = {Item({Chirp(1000.0, 1100.0, 0, 100, 0, 0)}, 1, 1000.0, 0, 0)};
    double start = 0.0, stop = 0.0;
    auto v1 = DecodePattern(Pattern<CSocPatGen_Generator_V1>(plan, 0, &start, &stop));
    // Lead-in transition (T0, T1, T3; no T2) first, then the chirp of one content: T1 only.
    ASSERT_EQ(v1.contents.size(), 4u);
    // 1000 MHz / (800 / 2^20) = 1.25 x 2^20 = 1310720.
    EXPECT_EQ(v1.Field(3, 96, 123), 1310720u);
    EXPECT_EQ(v1.Field(3, 64, 95), 1u);
    EXPECT_EQ(start, 1000.0);
    // 10000 points: the step truncates to 13 units, so the ramp stops short of 1100 MHz.
    const double unit = 100.0 * 8.0 / 1048576.0;
    EXPECT_EQ(v1.Field(3, 0, 31), 10000u);
    EXPECT_EQ(v1.Field(3, 32, 59), 13u);
    // 100 MHz over 10000 points is about 13.1 units per step, cut to 13. The 9999 steps then reach
    // about 1099.17 MHz. EXPECT_EQ compares doubles exactly, so another order of operations here
    // could fail through rounding alone.
    EXPECT_EQ(stop, 9999.0 * (13 * unit * 1e6) / 1e6 + 1000.0);
    // With t0 = 0 the up-ramp is the first content of the chirp and carries the header.
    EXPECT_EQ(v1.Field(3, 62, 62), 1u);
    EXPECT_EQ(v1.Field(3, 144, 159), 0x8008u);
    EXPECT_EQ(v1.Field(3, 60, 61), 3u);

    auto v2 = DecodePattern(Pattern<CSocPatGen_Generator_V2>(plan));
    // Start code and step width trade places in V2: bits 64-95 hold the code and bits 96-123 the
    // width.
    EXPECT_EQ(v2.Field(3, 64, 95), 1310720u);
    EXPECT_EQ(v2.Field(3, 96, 123), 1u);
    EXPECT_EQ(v2.Field(3, 152, 159), 0x88u);
}

TEST(CSocPatGen_Generator, LongHoldUsesOneCyclePoints) {
    // 3 s at 100 MHz = 3e8 cycles, beyond the 28-bit step width.
    const Plan plan = {Item({Chirp(24000.0, 24100.0, 10, 40, 20, 10)}, 1, 24000.0, 3e6, 50)};
    for (int version : {1, 2}) {
        const auto p = DecodePattern(version == 1 ? Pattern<CSocPatGen_Generator_V1>(plan)
                                                  : Pattern<CSocPatGen_Generator_V2>(plan));
        // V1 has 32 bits for the width and could hold 3e8, yet both versions are expected to
        // switch to one-cycle points. Content 4 is the prologue, after the four transition
        // contents, and content 9 is the epilogue.
        const int widthFirst = version == 1 ? 64 : 96, widthLast = version == 1 ? 95 : 123;
        EXPECT_EQ(p.Field(4, 0, 31), 300000000u);
        EXPECT_EQ(p.Field(4, widthFirst, widthLast), 1u);
        EXPECT_EQ(p.Field(4, 32, 59), 0u);
        // The 50 us epilogue stays one point of 5000 cycles.
        EXPECT_EQ(p.Field(9, 0, 31), 1u);
        EXPECT_EQ(p.Field(9, widthFirst, widthLast), 5000u);
    }
}

TEST(CSocPatGen_Generator, LoopTargetAndCombineModes) {
    // Two different chirps: no lead-in, the last item loops to item 0.
    const auto mode0 = DecodePattern(Pattern<CSocPatGen_Generator_V1>(TwoWaves(0)));
    ASSERT_EQ(mode0.items.size(), 3u);
    // With combineMode 0 one item holds both chirps with their transitions, 4 + 4 + 4 + 3 = 15
    // contents, and the 16 repeats alternate between the chirps.
    const int items0[][4] = {{1, 0, 1, 1}, {16, 1, 15, 2}, {1, 16, 1, 0}};  // second chirp has no T0
    for (int i = 0; i < 3; ++i) {
        const auto item = mode0.Item(i, 1);
        EXPECT_EQ((std::vector<int>{item.repeat, item.first, item.count, item.next}),
                  (std::vector<int>{items0[i][0], items0[i][1], items0[i][2], items0[i][3]}))
            << "item " << i;
    }
    // combineMode 1: transition and chirp items in turn, the chirps repeated.
    const auto mode1 = DecodePattern(Pattern<CSocPatGen_Generator_V1>(TwoWaves(1)));
    // Each chirp now plays 16 times before the next one starts. The 17 contents are the same in
    // number as in mode 0; only the grouping into items differs.
    const int items1[][4] = {{1, 0, 1, 1}, {1, 1, 4, 2},   {16, 5, 4, 3},
                             {1, 9, 4, 4}, {16, 13, 3, 5}, {1, 16, 1, 0}};
    ASSERT_EQ(mode1.items.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const auto item = mode1.Item(i, 1);
        EXPECT_EQ((std::vector<int>{item.repeat, item.first, item.count, item.next}),
                  (std::vector<int>{items1[i][0], items1[i][1], items1[i][2], items1[i][3]}))
            << "item " << i;
    }
    EXPECT_TRUE(ItemsStayInside(mode0, 1));
    EXPECT_TRUE(ItemsStayInside(mode1, 1));
}

TEST(CSocPatGen_Generator, VersionsWriteTheSameItemOrder) {
    for (const Plan& plan : {SarvoDefault(), TwoWaves(0), TwoWaves(1), Alternate()}) {
        const auto v1 = Pattern<CSocPatGen_Generator_V1>(plan, 1);
        const auto v2 = Pattern<CSocPatGen_Generator_V2>(plan, 1);
        ASSERT_EQ(v1.size(), v2.size());
        for (size_t i = 0; i < v1.size(); ++i) {
            // The upper half of an entry must match at each position, but the lower half may
            // differ because the two versions lay out their contents differently. Entries with the
            // upper half 0x6000F104 must agree in full.
            EXPECT_EQ(v1[i] >> 32, v2[i] >> 32) << "item " << i;
            if ((v1[i] >> 32) == 0x6000F104) {
                EXPECT_EQ(v1[i], v2[i]) << "item " << i;
            }
        }
    }
}

TEST(CSocPatGen_Generator, WaitFlagOnlyOnLaterChipsPrologue) {
    for (int chip : {0, 1}) {
        const auto v1 = DecodePattern(Pattern<CSocPatGen_Generator_V1>(SarvoDefault(), chip));
        const auto v2 = DecodePattern(Pattern<CSocPatGen_Generator_V2>(SarvoDefault(), chip));
        for (size_t k = 0; k < v1.contents.size(); ++k) {
            // Content 4 is the prologue, behind the four lead-in transitions. Chip 0 never gets
            // the flag. V1 keeps it in bit 126 and V2 in bit 124, so the neighbouring bits are
            // checked as well.
            const uint32_t wait = k == 4 && chip != 0 ? 1u : 0u;
            EXPECT_EQ(v1.Field(int(k), 126, 126), wait);
            EXPECT_EQ(v1.Field(int(k), 124, 125), 1u);
            EXPECT_EQ(v2.Field(int(k), 124, 124), wait);
            EXPECT_EQ(v2.Field(int(k), 125, 125), 0u);
        }
    }
}

TEST(CSocPatGen_Generator, ItemFirstContentFieldWidth) {
    CSocPatGen_ItemDescriptor_V1 v1;
    CSocPatGen_ItemDescriptor_V2 v2;
    // Values too wide for a field are cut to its low bits, not limited to its maximum: 40 in V1's
    // five bits becomes 40 - 32 = 8, while V2's six bits keep 40. In the same way 33 becomes 1 and
    // 70000 becomes 4464.
    CSocPatGen_Generator_V1::EncodeItem(v1, 70000, 40, 33, 33);
    CSocPatGen_Generator_V2::EncodeItem(v2, 70000, 40, 33, 33);
    EXPECT_EQ(v1.GetBits(10, 14), 8u);
    EXPECT_EQ(v1.GetBits(15, 15), 0u);
    EXPECT_EQ(v2.GetBits(10, 15), 40u);
    for (auto* item :
         {static_cast<CSocPatGen_Descriptor<4>*>(&v1), static_cast<CSocPatGen_Descriptor<4>*>(&v2)}) {
        EXPECT_EQ(item->GetBits(0, 4), 1u);
        EXPECT_EQ(item->GetBits(5, 9), 1u);
        EXPECT_EQ(item->GetBits(16, 31), 70000u & 0xFFFF);
    }
}

TEST(CSocPatGen_Generator, PlansOutsideTheArraysAreClamped) {
    CSocPatGen_Generator_V1 g;
    CPtrListCtrl list;
    g.mRefClockMHz = 100.0;
    g.mItemCount = 0;
    g.GeneratePattern(nullptr, nullptr, &list);
    EXPECT_EQ(list.GetCount(), 0) << "an empty plan writes nothing";

    for (int i = 0; i < 4; ++i) g.mItems[i] = SarvoDefault()[0];
    // Both counts are far above the four array slots. The generator must limit them before it
    // walks the arrays, and the resulting items must still point inside the contents written.
    g.mItems[0].contentCount = 1000;
    g.mItemCount = 1000;
    g.GeneratePattern(nullptr, nullptr, &list);
    const auto p = DecodePattern(ListItems(list));
    EXPECT_TRUE(p.wellFormed);
    EXPECT_TRUE(ItemsStayInside(p, 1));

    // The generator appends to the list, so the entries of the previous run have to go before a
    // count of 0 can prove that a negative item count writes nothing.
    list.DeleteAll();
    g.mItemCount = -5;
    g.GeneratePattern(nullptr, nullptr, &list);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(CSocPatGen_Generator, StepWidthZeroCountsAsOne) {
    Plan plan = SarvoDefault();
    plan[0].contents[0].stepWidth = 0;
    Plan one = SarvoDefault();
    EXPECT_EQ(Pattern<CSocPatGen_Generator_V1>(plan), Pattern<CSocPatGen_Generator_V1>(one));
    // A negative width must also count as one, checked here with V2 where the zero case used V1.
    plan[0].contents[0].stepWidth = -7;
    EXPECT_EQ(Pattern<CSocPatGen_Generator_V2>(plan), Pattern<CSocPatGen_Generator_V2>(one));
}

TEST(CSocPatGen_Generator, PlanBeyondTheFieldsWritesNothing) {
    // Four items of different chirps: 40 contents, past V1's 32, within V2's 64.
    Plan plan;
    // Each item needs 4 transition, 1 prologue, 4 chirp and 1 epilogue contents, so four items
    // need 40.
    for (int i = 0; i < 4; ++i)
        plan.push_back(Item({Chirp(24000.0 + 10 * i, 24200.0, 10, 40, 20, 10)}, 8, 24000.0 + 10 * i, 10, 10));
    CSocPatGen_Generator_V1 v1;
    Fill(v1, plan, 0);
    EXPECT_FALSE(v1.PatternFits());
    // The capture has to exist before the generating call, because the error is traced during that
    // call.
    CSocPatGen_TraceCapture trace;
    double start = -1.0;
    EXPECT_TRUE(Pattern<CSocPatGen_Generator_V1>(plan, 0, &start, nullptr, &v1).empty());
    EXPECT_EQ(trace.Count(DBG_LEVEL_ERROR, "does not fit"), 1);
    // Refusal comes before any output: the -1.0 is still there and no duration has been written
    // into the plan.
    EXPECT_EQ(start, -1.0);
    EXPECT_EQ(v1.mItems[0].contents[0].duration, 0.0) << "the plan is left as it was";

    CSocPatGen_Generator_V2 v2;
    Fill(v2, plan, 0);
    EXPECT_TRUE(v2.PatternFits());
    const auto p = DecodePattern(Pattern<CSocPatGen_Generator_V2>(plan));
    EXPECT_EQ(p.contents.size(), 40u);
    EXPECT_TRUE(ItemsStayInside(p, 2));

    // One item of four different chirps with combineMode 0: 32 contents in one item.
    Plan combined = {Item({}, 4, 24000.0, 10, 10)};
    for (int i = 0; i < 4; ++i) combined[0].contents[i] = Chirp(24000.0 + 10 * i, 24200.0, 10, 40, 20, 10);
    combined[0].contentCount = 4;
    Fill(v2, combined, 0);
    EXPECT_FALSE(v2.PatternFits());
    EXPECT_TRUE(Pattern<CSocPatGen_Generator_V2>(combined).empty());
}

TEST(CSocPatGen_Generator, SameChirp) {
    const tagSOCPATGEN_PLAN_CONTENT a = Chirp(24000.0, 24200.0, 1, 2, 3, 4);
    tagSOCPATGEN_PLAN_CONTENT b = a;
    // These three fields are not part of the comparison, so changing them must keep the chirps
    // equal.
    b.duration = 99.0;
    b.lowPower = 1;
    b.phaseMask = 0xF;
    EXPECT_TRUE(SocPatGen_IsSameChirp(&a, &b));
    EXPECT_TRUE(SocPatGen_IsSameChirp(&a, &a));
    EXPECT_FALSE(SocPatGen_IsSameChirp(&a, nullptr));
    // Two null pointers do not count as the same chirp.
    EXPECT_FALSE(SocPatGen_IsSameChirp(nullptr, nullptr));
    // Times are compared without a tolerance: a difference of 1e-12 us is enough to make the
    // chirps different.
    b.timeT3 = 4.0 + 1e-12;
    EXPECT_FALSE(SocPatGen_IsSameChirp(&a, &b));
    b = a;
    b.sawMode = 0;
    EXPECT_FALSE(SocPatGen_IsSameChirp(&a, &b));
}

}  // namespace
