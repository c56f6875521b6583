/*
 * Lays out a wave plan, or the fixed calibration sweep, as content and item descriptors and
 * appends them to a register list. A builder walks the plan, has the segment encoder make up to
 * four contents per chirp, and collects them with the items that refer to them by index. Only a
 * finished pattern that fits the layout is written, so a plan that is too large leaves the list
 * untouched. The builder works on a copy of the plan, from which the transition durations are
 * copied back after a successful build.
 */
#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/parameter/RadarNumberBounds_internal.h"
#include "dataprocess/registers/CSocPatGen_Generator_internal.h"
#include "dataprocess/registers/CSocPatGen_Segment_internal.h"

namespace {

// One play step: the run of count contents starting at index first, played repeat times, after
// which the item with index next follows.
struct tagPATTERN_ITEM {
    int repeat;
    int first;
    int count;
    int next;
};

// What one operation builds before anything reaches the list: contents in index order, then
// the items that play them.
template <class Layout>
struct tagPATTERN {
    std::vector<typename Layout::Content> contents;
    std::vector<tagPATTERN_ITEM> items;

    // Phases that are not valid are dropped, so a chirp may add fewer than four contents. Callers
    // therefore use the returned count, and must read NextContent before the call to know where
    // the run starts.
    int Add(const typename CSocPatGen_SegmentEncoder<Layout>::ChirpSet& set) {
        int added = 0;
        for (const auto& d : set) {
            if (d.mValid == 0) continue;
            contents.push_back(d);
            ++added;
        }
        return added;
    }

    // Checked on the whole pattern before writing, because EncodeItem cuts values to their field
    // width without reporting it.
    bool Fits() const {
        if (static_cast<int>(contents.size()) > Layout::MAX_CONTENTS) return false;
        if (static_cast<int>(items.size()) > Layout::MAX_ITEMS) return false;
        for (const auto& item : items)
            if (item.count > Layout::MAX_CONTENTS_PER_ITEM) return false;
        return true;
    }
};

// Serves a single Build, since neither mPattern nor mLast is ever reset. mLast points into the
// item array passed to Build, so that array must stay in place while building.
template <class Layout>
class CPatternBuilder {
public:
    using Encoder = CSocPatGen_SegmentEncoder<Layout>;

    CPatternBuilder(double refClockMHz, int chipIndex) : mEncoder(refClockMHz), mChipIndex(chipIndex) {}

    // Plan items and their content counts outside 0..4 are clamped to the arrays.
    void Build(tagSOCPATGEN_PLAN_ITEM* items, int itemCount, double* rampStart, double* rampStop) {
        itemCount = std::clamp(itemCount, 0, SOCPATGEN_PLAN_ITEM_MAX);
        if (itemCount == 0) return;
        for (int j = 0; j < itemCount; ++j)
            items[j].contentCount = std::clamp(items[j].contentCount, 0, SOCPATGEN_PLAN_CONTENT_MAX);

        // When every chirp of the plan is the same, one transition at item 0 is enough. The loop
        // then returns to item 1, so the transition plays once; any other plan loops back to item
        // 0 and repeats its transitions.
        int loopTarget = 0;
        if (IsUniform(items, itemCount)) {
            mLast = &items[0].contents[0];
            const int n = AddTransition(items[0].contents[0]);
            if (n >= 1) {
                mPattern.items.push_back({1, 0, n, 1});
                loopTarget = 1;
            }
        }
        for (int j = 0; j < itemCount; ++j)
            AddPlanItem(items[j], j == 0 ? rampStart : nullptr, j == 0 ? rampStop : nullptr);
        // Closes the loop by replacing the following index that AppendItem stored in the last
        // item.
        if (!mPattern.items.empty()) mPattern.items.back().next = loopTarget;
    }

    tagPATTERN<Layout>& Pattern() { return mPattern; }

private:
    // Item 0 must have a content, as it is the reference for the comparison; later items without
    // contents do not count against uniformity.
    static bool IsUniform(const tagSOCPATGEN_PLAN_ITEM* items, int itemCount) {
        if (items[0].contentCount < 1) return false;
        for (int j = 0; j < itemCount; ++j)
            for (int c = 0; c < items[j].contentCount; ++c)
                if (!SocPatGen_IsSameChirp(&items[j].contents[c], &items[0].contents[0])) return false;
        return true;
    }

    int NextContent() const { return static_cast<int>(mPattern.contents.size()); }

    // Links to the following item, wrapping from 31 to 0. Build later corrects the link of the
    // last one.
    void AppendItem(int repeat, int first, int count) {
        const int next = (static_cast<int>(mPattern.items.size()) + 1) % 32;
        mPattern.items.push_back({repeat, first, count, next});
    }

    // Same ramps as the chirp, but with the first and last phases fixed at 30. The plan's duration
    // is rewritten to match: timeT1 of 100 and timeT2 of 10 give 170. No ramp pointers are passed,
    // so the reached frequencies are not taken from a transition.
    int AddTransition(tagSOCPATGEN_PLAN_CONTENT& p) {
        auto set = mEncoder.MakeChirpSet(p.startFreq, p.stopFreq, 30.0, p.timeT1, p.timeT2, 30.0, p.stepWidth,
                                         p.sawMode, 0, nullptr, nullptr);
        for (int phase = 0; phase < 4; ++phase) {
            Layout::WriteTag(set[phase], SOCPATGEN_POS_T0 + phase, SOCPATGEN_KIND_TRANSITION);
            Layout::WriteStatus(set[phase], 0, 1, 1);
        }
        p.duration = p.timeT1 + 30.0 + p.timeT2 + 30.0;
        return mPattern.Add(set);
    }

    int AddChirp(const tagSOCPATGEN_PLAN_CONTENT& p, double* rampStart, double* rampStop) {
        auto set = mEncoder.MakeChirpSet(p.startFreq, p.stopFreq, p.timeT0, p.timeT1, p.timeT2, p.timeT3,
                                         p.stepWidth, p.sawMode, 0, rampStart, rampStop);
        // The header bit goes on the first valid phase, which is not phase 0 when that one is
        // missing; it must appear once per chirp.
        bool header = true;
        for (int phase = 0; phase < 4; ++phase) {
            Layout::WriteTag(set[phase], SOCPATGEN_POS_T0 + phase, SOCPATGEN_KIND_CHIRP);
            if (set[phase].mValid != 0 && header) {
                set[phase].SetBits(Layout::CHIRP_HEADER_BIT, Layout::CHIRP_HEADER_BIT, 1);
                header = false;
            }
        }
        return mPattern.Add(set);
    }

    // A transition when the chirp differs from the last one played; its contents count.
    int AddTransitionIfNew(tagSOCPATGEN_PLAN_CONTENT& p) {
        // While mLast is still null the comparison is false, so the first chirp of a non-uniform
        // plan gets a transition.
        if (SocPatGen_IsSameChirp(&p, mLast)) return 0;
        mLast = &p;
        return AddTransition(p);
    }

    // A frame prologue or epilogue hold.
    void AddFrameHold(double freq, double time, int wait, int position, bool frameHeader) {
        // Equal start and stop with only the first time set makes this a constant frequency in
        // phase 0; the item below counts on that single content. A hold that comes out invalid
        // adds neither content nor item.
        auto set = mEncoder.MakeChirpSet(freq, freq, time, 0.0, 0.0, 0.0, 1, 0, wait, nullptr, nullptr);
        if (set[0].mValid == 0) return;
        Layout::WriteTag(set[0], position, SOCPATGEN_KIND_CHIRP);
        if (frameHeader) set[0].SetBits(Layout::FRAME_HEADER_BIT, Layout::FRAME_HEADER_BIT, 1);
        const int k = NextContent();
        mPattern.Add(set);
        AppendItem(1, k, 1);
    }

    // Emits, in order, an optional transition, the prologue hold, the chirps and the epilogue
    // hold. If all contents are the same, the transition goes ahead of the prologue, and setting
    // mLast here keeps the chirp loops from adding it again. Mixed contents get theirs next to the
    // chirps instead.
    void AddPlanItem(tagSOCPATGEN_PLAN_ITEM& item, double* rampStart, double* rampStop) {
        if (item.contentCount <= 0) return;
        tagSOCPATGEN_PLAN_CONTENT* contents = item.contents;
        bool allSame = true;
        for (int c = 1; c < item.contentCount; ++c)
            if (!SocPatGen_IsSameChirp(&contents[c], &contents[0])) allSame = false;
        if (allSame && !SocPatGen_IsSameChirp(&contents[0], mLast)) {
            mLast = &contents[0];
            const int k = NextContent();
            const int n = AddTransition(contents[0]);
            if (n >= 1) AppendItem(1, k, n);
        }

        AddFrameHold(item.preFreq, item.preTime, mChipIndex != 0 ? 1 : 0, SOCPATGEN_POS_PRE, true);

        // With contents A and B and a repeat of 64, mode 1 plays A 64 times and then B 64 times,
        // each as its own item, with transitions in separate items played once. Any other mode
        // plays the pair A, B 64 times as one item, and transitions inside that run repeat with
        // it.
        if (item.combineMode == 1) {
            for (int c = 0; c < item.contentCount; ++c) {
                int k = NextContent();
                const int n = AddTransitionIfNew(contents[c]);
                if (n >= 1) AppendItem(1, k, n);
                // Read again because the transition may have moved the start of the chirp's
                // contents.
                k = NextContent();
                const int m =
                    AddChirp(contents[c], c == 0 ? rampStart : nullptr, c == 0 ? rampStop : nullptr);
                if (m >= 1) AppendItem(item.repeat, k, m);
            }
        } else {
            const int k = NextContent();
            int total = 0;
            for (int c = 0; c < item.contentCount; ++c) {
                total += AddTransitionIfNew(contents[c]);
                total += AddChirp(contents[c], c == 0 ? rampStart : nullptr, c == 0 ? rampStop : nullptr);
            }
            if (total > 0) AppendItem(item.repeat, k, total);
        }

        AddFrameHold(item.nopFreq, item.nopTime, 0, SOCPATGEN_POS_NOP, false);
    }

    Encoder mEncoder;
    int mChipIndex;
    const tagSOCPATGEN_PLAN_CONTENT* mLast = nullptr;
    tagPATTERN<Layout> mPattern;
};

// Vector positions become descriptor indices, the same ones the items hold in first and next, so
// neither vector may be reordered. Contents go out before the items that refer to them.
template <class Layout>
void WritePattern(const tagPATTERN<Layout>& pattern, CPtrCtrl* list) {
    for (size_t i = 0; i < pattern.contents.size(); ++i)
        SocPatGen_WriteDescriptor(pattern.contents[i], static_cast<int>(i), SOCPATGEN_COMMAND_CONTENT_FIRST,
                                  SOCPATGEN_COMMAND_CONTENT_LATER, list);
    for (size_t i = 0; i < pattern.items.size(); ++i) {
        typename Layout::Item item;
        const tagPATTERN_ITEM& p = pattern.items[i];
        CSocPatGen_Generator<Layout>::EncodeItem(item, p.repeat, p.first, p.count, p.next);
        SocPatGen_WriteDescriptor(item, static_cast<int>(i), SOCPATGEN_COMMAND_ITEM, SOCPATGEN_COMMAND_ITEM,
                                  list);
    }
}

}  // namespace

// Null matches nothing, not even another null, so that test must stay ahead of the pointer
// comparison. Duration is left out, which lets AddTransition rewrite it without affecting later
// comparisons.
bool SocPatGen_IsSameChirp(const tagSOCPATGEN_PLAN_CONTENT* a, const tagSOCPATGEN_PLAN_CONTENT* b) {
    if (a == nullptr || b == nullptr) return false;
    if (a == b) return true;
    const auto near = [](double x, double y) { return std::fabs(x - y) <= SOCPATGEN_EPSILON; };
    return near(a->startFreq, b->startFreq) && near(a->stopFreq, b->stopFreq) && near(a->timeT0, b->timeT0) &&
           near(a->timeT1, b->timeT1) && near(a->timeT2, b->timeT2) && near(a->timeT3, b->timeT3) &&
           a->stepWidth == b->stepWidth && a->sawMode == b->sawMode;
}

template <class Layout>
void CSocPatGen_Generator<Layout>::EncodeItem(Item& item, int repeat, int firstContent, int contentCount,
                                              int next) {
    item.SetBits(Layout::ITEM_NEXT_FIRST, Layout::ITEM_NEXT_LAST, static_cast<uint32_t>(next));
    item.SetBits(Layout::ITEM_COUNT_FIRST, Layout::ITEM_COUNT_LAST, static_cast<uint32_t>(contentCount));
    item.SetBits(Layout::ITEM_FIRST_CONTENT_FIRST, Layout::ITEM_FIRST_CONTENT_LAST,
                 static_cast<uint32_t>(firstContent));
    item.SetBits(Layout::ITEM_REPEAT_FIRST, Layout::ITEM_REPEAT_LAST, static_cast<uint32_t>(repeat));
    item.mValid = 1;
}

// Builds an optional hold, the stepped ramp, an optional return ramp and an idle hold in fixed
// slots. The item indices below rely on the first hold and the ramp both being present.
template <class Layout>
void CSocPatGen_Generator<Layout>::GenerateCalibration(double startFreq, double stepCode, double preTime,
                                                       double rampTime, double returnTime, int points,
                                                       CPtrCtrl* list) {
    if (list == nullptr) return;
    const double clock = mRefClockMHz;
    const CSocPatGen_SegmentEncoder<Layout> encoder(clock);
    const double unit = encoder.Unit();
    const bool hasReturn = returnTime > 0.0;
    Content slots[4];

    if (preTime > SOCPATGEN_EPSILON) {
        encoder.Hold(slots[0], startFreq, RadarParameter_DoubleToInt(std::round(preTime * clock)), 0,
                     nullptr);
        Layout::WriteStatus(slots[0], 1, 0, 1);
        Layout::WriteTag(slots[0], 0, SOCPATGEN_KIND_CALIBRATION);
        slots[0].mValid = 1;
    }
    // The start is itself a point, so there is one step fewer than points: 101 points with steps
    // of 0.5 end 50 above the start.
    const double stop = startFreq + (points - 1) * (unit * stepCode * 1e6) / 1e6;
    if (rampTime > SOCPATGEN_EPSILON) {
        // Time per point is rounded to a whole unit before it becomes clock cycles: a ramp of 1000
        // over 100 points at 50 MHz gives 10 per point, hence a width of 500.
        const int width =
            RadarParameter_DoubleToInt(std::round(std::round(clock * rampTime) / clock / points) * clock);
        encoder.Ramp(slots[1], startFreq, stop, 0, width, points, 0, nullptr, nullptr);
        Layout::WriteStatus(slots[1], 1, 1, 1);
        Layout::WriteTag(slots[1], 1, SOCPATGEN_KIND_CALIBRATION);
        slots[1].mValid = 1;
    }
    if (returnTime > SOCPATGEN_EPSILON) {
        // Here the width is one cycle and the cycle count serves as the number of steps: a return
        // time of 20 at 50 MHz makes 1000 steps.
        const int cycles =
            RadarParameter_DoubleToInt(std::round(std::round(returnTime * clock) / clock * clock));
        encoder.Ramp(slots[2], stop, startFreq, 0, 1, cycles, 0, nullptr, nullptr);
        Layout::WriteStatus(slots[2], 1, 0, 1);
        Layout::WriteTag(slots[2], 2, SOCPATGEN_KIND_CALIBRATION);
        slots[2].mValid = 1;
    }
    // The idle hold directly follows the last ramp, so its slot matches its content index once
    // empty slots are dropped.
    const int idle = hasReturn ? 3 : 2;
    slots[idle] =
        encoder.MakeChirpSet(startFreq, startFreq, 100.0, 0.0, 0.0, 0.0, 1, 0, 0, nullptr, nullptr)[0];
    Layout::WriteStatus(slots[idle], 1, 0, 1);
    Layout::WriteTag(slots[idle], 3, SOCPATGEN_KIND_CALIBRATION);

    tagPATTERN<Layout> pattern;
    for (const Content& slot : slots)
        if (slot.mValid != 0) pattern.contents.push_back(slot);
    pattern.items.push_back({1, 0, hasReturn ? 3 : 2, 1});
    // This item is number 1 and names itself as next, so the sweep of item 0 runs once and the
    // idle hold then repeats.
    pattern.items.push_back({1, idle, 1, 1});
    WritePattern(pattern, list);
}

// Does a full trial build on a copy, since Build clamps content counts and rewrites durations; the
// null pointers discard the reached frequencies.
template <class Layout>
bool CSocPatGen_Generator<Layout>::PatternFits() const {
    tagSOCPATGEN_PLAN_ITEM items[SOCPATGEN_PLAN_ITEM_MAX];
    std::copy(std::begin(mItems), std::end(mItems), items);
    CPatternBuilder<Layout> builder(mRefClockMHz, mChipIndex);
    builder.Build(items, mItemCount, nullptr, nullptr);
    return builder.Pattern().Fits();
}

template <class Layout>
void CSocPatGen_Generator<Layout>::GeneratePattern(double* actualStart, double* actualStop, CPtrCtrl* list) {
    if (list == nullptr) return;
    // Built on a copy: a plan that does not fit leaves the plan and the outputs as they were.
    tagSOCPATGEN_PLAN_ITEM items[SOCPATGEN_PLAN_ITEM_MAX];
    std::copy(std::begin(mItems), std::end(mItems), items);
    // Seeded with the caller's values so that they come back unchanged if the build sets no ramp
    // frequency.
    double rampStart = actualStart != nullptr ? *actualStart : 0.0;
    double rampStop = actualStop != nullptr ? *actualStop : 0.0;
    CPatternBuilder<Layout> builder(mRefClockMHz, mChipIndex);
    builder.Build(items, mItemCount, &rampStart, &rampStop);
    const tagPATTERN<Layout>& pattern = builder.Pattern();
    if (!pattern.Fits()) {
        DbgOutputA(DBG_LEVEL_ERROR,
                   "SocPatGen: chirp pattern of %d contents and %d items does not fit the %s descriptors, "
                   "nothing written\r\n",
                   static_cast<int>(pattern.contents.size()), static_cast<int>(pattern.items.size()),
                   Layout::NAME);
        return;
    }
    // Only the durations are copied back; content counts clamped during the build stay in the
    // copy.
    for (int j = 0; j < SOCPATGEN_PLAN_ITEM_MAX; ++j)
        for (int c = 0; c < SOCPATGEN_PLAN_CONTENT_MAX; ++c)
            mItems[j].contents[c].duration = items[j].contents[c].duration;
    if (actualStart != nullptr) *actualStart = rampStart;
    if (actualStop != nullptr) *actualStop = rampStop;
    WritePattern(pattern, list);
}

// The template bodies exist only here and the header declares these instances extern, so a further
// layout needs a line in both places.
template class CSocPatGen_Generator<tagSOCPATGEN_LAYOUT_V1>;
template class CSocPatGen_Generator<tagSOCPATGEN_LAYOUT_V2>;
