#pragma once
// Reads chirp-pattern descriptors back out of a register list: the register window's data and
// command writes rebuild the content and item slots, then the item chain is walked from item 0.
// One template over the generators' descriptor layouts, so a field is read where it is written.
#include <cstdint>

#include "common/base/CBaseStringA.h"
#include "common/base/CPtrCtrl.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/registers/CSocPatGen_Layout_internal.h"

// One content descriptor's fields, decoded.
struct tagSOCPATGEN_CONTENT_FIELDS {
    uint32_t points = 0;  // N
    int32_t stepCode = 0;  // sign-extended from 28 bits
    uint32_t stepMode = 0;
    uint32_t stepWidth = 0;
    uint32_t startCode = 0;
    uint32_t tag = 0;
    int position = 0;  // tag bits 3-5
    bool chirpOrFrame = false;  // a chirp phase or frame hold, not a transition or calibration
    double startMHz = 0.0;
    double stopMHz = 0.0;
    double timeUS = 0.0;
};

template <class Layout>
class CSocPatGen_Parser {
public:
    using Content = typename Layout::Content;
    using Item = typename Layout::Item;
    static constexpr int SLOT_COUNT = 32;

    explicit CSocPatGen_Parser(double refClockMHz);
    virtual ~CSocPatGen_Parser() = default;

    // Step 1: the slots from the list's writes in order.
    void Collect(CPtrCtrl* registers);
    // Steps 2-5: header, item walk, content lines, record update.
    void Describe(int chipType, CBaseStringA* text, tagRADARPARAMETER* record);

    tagSOCPATGEN_CONTENT_FIELDS DecodeContent(const Content& d) const;

    const Item& GetItem(int i) const { return mItems[i]; }
    const Content& GetContent(int i) const { return mContents[i]; }

private:
    void AppendContentLine(int index, const Content& d, const tagSOCPATGEN_CONTENT_FIELDS& f, double factor,
                           CBaseStringA* text) const;
    static void UpdateRecord(const tagSOCPATGEN_CONTENT_FIELDS& f, int chipType, tagRADARPARAMETER* record);

    double mRefClockMHz;
    double mUnit;
    uint32_t mStaging[4] = {};
    Item mItems[SLOT_COUNT];
    Content mContents[SLOT_COUNT];
};

extern template class CSocPatGen_Parser<tagSOCPATGEN_LAYOUT_V1>;
extern template class CSocPatGen_Parser<tagSOCPATGEN_LAYOUT_V2>;

using CSocPatGen_Parser_V1 = CSocPatGen_Parser<tagSOCPATGEN_LAYOUT_V1>;
using CSocPatGen_Parser_V2 = CSocPatGen_Parser<tagSOCPATGEN_LAYOUT_V2>;
