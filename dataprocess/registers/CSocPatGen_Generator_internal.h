#pragma once
// Turns a wave plan into chirp-pattern descriptors for the on-chip sequencer and appends them
// as register items. One template over the descriptor layout, so V1 (Sarvo, Vorn IV) and V2
// (Vorn V) run the same algorithms. The caller fills the plan members, calls one operation and
// drops the object; nothing is kept between calls.
#include "common/base/CPtrCtrl.h"
#include "dataprocess/registers/CSocPatGen_Layout_internal.h"
#include "dataprocess/registers/CSocPatGen_Plan_internal.h"

template <class Layout>
class CSocPatGen_Generator {
public:
    using Content = typename Layout::Content;
    using Item = typename Layout::Item;

    virtual ~CSocPatGen_Generator() = default;

    // The fixed modulation-calibration sequence: up to four contents and two items.
    void GenerateCalibration(double startFreq, double stepCode, double preTime, double rampTime,
                             double returnTime, int points, CPtrCtrl* list);
    // The descriptors of the whole plan. The reached start and stop of the first chirp's up-ramp
    // go through the pointers that are not null; contents that get a transition chirp get their
    // duration rewritten. A plan that does not fit the layout's fields writes nothing (traced).
    void GeneratePattern(double* actualStart, double* actualStop, CPtrCtrl* list);
    // Whether GeneratePattern would write the plan as it stands without wrapping a field.
    bool PatternFits() const;

    // Item fields, each cut to its width (a too large index wraps, as the chip would read it).
    static void EncodeItem(Item& item, int repeat, int firstContent, int contentCount, int next);

    int mChipIndex = 0;  // non-zero: the frame prologue waits
    int mChipType = 0;
    double mRefClockMHz = 0.0;
    tagSOCPATGEN_PLAN_ITEM mItems[SOCPATGEN_PLAN_ITEM_MAX];
    int mItemCount = 0;
};

extern template class CSocPatGen_Generator<tagSOCPATGEN_LAYOUT_V1>;
extern template class CSocPatGen_Generator<tagSOCPATGEN_LAYOUT_V2>;

using CSocPatGen_Generator_V1 = CSocPatGen_Generator<tagSOCPATGEN_LAYOUT_V1>;
using CSocPatGen_Generator_V2 = CSocPatGen_Generator<tagSOCPATGEN_LAYOUT_V2>;
