/*
 * Replays a list of register writes into descriptor slots and turns those slots into text lines
 * and radar parameters. Collect must run before Describe: it gathers data words in mStaging and
 * copies them into mItems or mContents when a command write arrives. Describe then follows the
 * items' next fields from slot 0, decodes and prints their contents and, given a record, passes
 * chirp phases and frame holds to UpdateRecord. Slots are not cleared between calls, so a second
 * Collect builds on what the first one left.
 */
#include "dataprocess/registers/CSocPatGen_Parser_internal.h"

#include <cmath>
#include <cstring>

#include "dataprocess/parameter/RadarParameterEnums.h"
#include "dataprocess/parameter/RadarRegisterItem.h"

namespace {

// Bit 16 belongs neither to this mask nor to the 16-bit slot index, so a command matches whether
// that bit is set or clear.
constexpr uint32_t kCommandMask = 0xFFFE0000;
constexpr uint32_t kCommandItem = SOCPATGEN_COMMAND_ITEM & kCommandMask;
constexpr uint32_t kCommandContentFirst = SOCPATGEN_COMMAND_CONTENT_FIRST & kCommandMask;
constexpr uint32_t kCommandContentLater = SOCPATGEN_COMMAND_CONTENT_LATER & kCommandMask;
constexpr uint32_t kWindowMask = 0xFFF;  // only the low 12 address bits are decoded

const char* PositionName(int position) {
    static const char* const kNames[] = {"T0", "T1", "T2", "T3", "T_Pre", "T_Nop"};
    return position >= 0 && position < 6 ? kNames[position] : "Unknown";
}

// Little-endian bytes of staging words into a descriptor.
template <int Bytes>
void FillBytes(CSocPatGen_Descriptor<Bytes>& d, int offset, const uint32_t* words, int count) {
    // The word 0x11223344 at offset 16 becomes 0x44, 0x33, 0x22, 0x11 in bytes 16 to 19, whatever
    // the host's byte order.
    for (int k = 0; k < count; ++k)
        for (int b = 0; b < 4; ++b) d.mData[offset + 4 * k + b] = static_cast<unsigned char>(words[k] >> (8 * b));
    d.mValid = 1;
}

}  // namespace

// The unit uses the same expression as CSocPatGen_SegmentEncoder, so a start code decodes to the
// start frequency the encoder reports. At 100 MHz one code is 800 / 2^20, about 0.000763 MHz.
template <class Layout>
CSocPatGen_Parser<Layout>::CSocPatGen_Parser(double refClockMHz)
    : mRefClockMHz(refClockMHz), mUnit(refClockMHz * 8.0 * std::ldexp(1.0, -20)) {}

template <class Layout>
void CSocPatGen_Parser<Layout>::Collect(CPtrCtrl* registers) {
    if (registers == nullptr) return;
    const uint32_t dataFirst = SOCPATGEN_DATA_REGISTER & kWindowMask;
    const uint32_t command = SOCPATGEN_COMMAND_REGISTER & kWindowMask;
    const int count = registers->GetCount();
    for (int i = 0; i < count; ++i) {
        const uint64_t item = RadarRegister_SlotToItem(registers->GetAt(i));
        const uint32_t a = RadarRegister_GetItemAddress(item) & kWindowMask;
        const uint32_t v = RadarRegister_GetItemValue(item);
        // Two windows of four data words each; both fill the same staging words.
        if ((a >= dataFirst && a <= dataFirst + 0xC) || (a >= dataFirst + 0x10 && a <= dataFirst + 0x1C)) {
            // Addresses 0x10 apart give the same index. A command leaves the words in place, so a
            // word that is not rewritten carries over into the next descriptor.
            mStaging[(a >> 2) % 4] = v;
        } else if (a == command) {
            const uint32_t index = v & 0xFFFF;
            if (index >= SLOT_COUNT) continue;
            // An item takes one word. A content takes two commands: four words for bytes 0-15,
            // then staging word 0 again for bytes 16-19, so that word has to be rewritten in
            // between.
            switch (v & kCommandMask) {
                case kCommandItem: FillBytes(mItems[index], 0, mStaging, 1); break;
                case kCommandContentFirst: FillBytes(mContents[index], 0, mStaging, 4); break;
                case kCommandContentLater: FillBytes(mContents[index], 16, mStaging, 1); break;
                default: break;
            }
        }
    }
}

template <class Layout>
tagSOCPATGEN_CONTENT_FIELDS CSocPatGen_Parser<Layout>::DecodeContent(const Content& d) const {
    tagSOCPATGEN_CONTENT_FIELDS f;
    f.points = d.GetBits(Layout::POINT_COUNT_FIRST, Layout::POINT_COUNT_LAST);
    const uint32_t step = d.GetBits(Layout::STEP_CODE_FIRST, Layout::STEP_CODE_LAST);
    // Moving bit 27 up to bit 31 and back copies the sign: 0xFFFFFFF becomes -1, while 5 stays 5.
    f.stepCode = static_cast<int32_t>(step << 4) >> 4;
    f.stepMode = d.GetBits(Layout::STEP_MODE_FIRST, Layout::STEP_MODE_LAST);
    f.stepWidth = d.GetBits(Layout::STEP_WIDTH_FIRST, Layout::STEP_WIDTH_LAST);
    f.startCode = d.GetBits(Layout::START_CODE_FIRST, Layout::START_CODE_LAST);
    f.tag = d.GetBits(Layout::TAG_FIRST, Layout::TAG_LAST);
    f.position = static_cast<int>((f.tag >> 3) & 7);
    // Tests the mark and the kind together and ignores the position: in V1 0x8008 (position 1,
    // kind 0) passes and 0x800A (kind 2) fails.
    f.chirpOrFrame = (f.tag & (Layout::TAG_MARK | 7)) == Layout::TAG_MARK;
    f.startMHz = static_cast<double>(f.startCode) * mUnit;
    f.stopMHz = f.startMHz;
    // N points span N - 1 steps, so a single point or a zero step leaves the stop at the start. At
    // 100 MHz, 1001 points of step code 10 rise by about 7.63 MHz.
    if (f.stepCode != 0 && f.points > 1)
        f.stopMHz = (static_cast<double>(f.points) - 1.0) * ((f.stepCode * mUnit * 1e6) / 1e6) + f.startMHz;
    // The product of two 32-bit fields needs 64 bits.
    const uint64_t cycles = uint64_t{f.points} * uint64_t{f.stepWidth};
    // Cycles divided by MHz give microseconds: 1000 points of 4 cycles at 100 MHz last 40.
    f.timeUS = static_cast<double>(cycles) / mRefClockMHz;
    return f;
}

template <class Layout>
void CSocPatGen_Parser<Layout>::AppendContentLine(int index, const Content& d, const tagSOCPATGEN_CONTENT_FIELDS& f,
                                                  double factor, CBaseStringA* text) const {
    char status[24];
    Layout::FormatStatus(d, status, sizeof status);
    // The text shows 1 when the field holds the layout's own set value, which is 1 for V1 but 0
    // for V2.
    const uint32_t waitMode = d.GetBits(Layout::WAIT_MODE_FIRST, Layout::WAIT_MODE_LAST);
    text->AppendFormat(
        "content[%d], %s, wait=(%u, %d), fheader=%u, cheader=%u, status=%s, start_freq=%.2fMHz, "
        "stop_freq=%.2fMHz, time=%.2fus, stepmode=%u, stepwidth=%u\r\n",
        index, PositionName(f.position), d.GetBits(Layout::WAIT_FLAG_BIT, Layout::WAIT_FLAG_BIT),
        waitMode == Layout::WAIT_MODE_SET ? 1 : 0, d.GetBits(Layout::FRAME_HEADER_BIT, Layout::FRAME_HEADER_BIT),
        d.GetBits(Layout::CHIRP_HEADER_BIT, Layout::CHIRP_HEADER_BIT), status, factor * f.startMHz,
        factor * f.stopMHz, f.timeUS, f.stepMode, f.stepWidth);
}

template <class Layout>
void CSocPatGen_Parser<Layout>::UpdateRecord(const tagSOCPATGEN_CONTENT_FIELDS& f, int chipType,
                                             tagRADARPARAMETER* record) {
    tagRADAR_CHIPCONFIG_INFO& config = record->chipConfigInfo;
    // The Vorn chips' plans hold a third of the radio frequency.
    const double factor = chipType == RADAR_CHIP_SENSOR_VORNIV || chipType == RADAR_CHIP_SENSOR_VORNV ? 3.0 : 1.0;
    // A later content with the same position overwrites an earlier one, so the record keeps the
    // last chirp of the walk.
    switch (f.position) {
        case 0: config.chirpStartTimeUS = f.timeUS; break;
        case 1:
            config.idleFreq = f.startMHz * 1e6 * factor;
            config.topFreq = f.stopMHz * 1e6 * factor;
            config.chirpUpTimeUS = f.timeUS;
            break;
        case 2: config.chirpDownTimeUS = f.timeUS; break;
        case 3: config.chirpStopTimeUS = f.timeUS; break;
        case 4: config.framePreTimeUS = f.timeUS; break;
        case 5: config.frameNOPTimeUS = f.timeUS; break;
        default: break;
    }
}

template <class Layout>
void CSocPatGen_Parser<Layout>::Describe(int chipType, CBaseStringA* text, tagRADARPARAMETER* record) {
    text->Append("item/content description info:\r\n");
    // Times and frequencies of a clock that is not a positive number would be infinite or NaN.
    if (!(mRefClockMHz > 0.0) || !std::isfinite(mRefClockMHz)) return;
    const double factor = chipType == RADAR_CHIP_SENSOR_SARVO ? 1.0 : 3.0;
    bool visited[SLOT_COUNT] = {};
    int current = 0;
    // The walk ends at an unfilled slot or before an item it has already visited: a chain 0, 1, 2,
    // 0 prints three items and stops.
    while (mItems[current].mValid != 0) {
        const Item& item = mItems[current];
        visited[current] = true;
        const int repeat = static_cast<int>(item.GetBits(Layout::ITEM_REPEAT_FIRST, Layout::ITEM_REPEAT_LAST));
        const int count = static_cast<int>(item.GetBits(Layout::ITEM_COUNT_FIRST, Layout::ITEM_COUNT_LAST));
        const int first =
            static_cast<int>(item.GetBits(Layout::ITEM_FIRST_CONTENT_FIRST, Layout::ITEM_FIRST_CONTENT_LAST));
        const int next = static_cast<int>(item.GetBits(Layout::ITEM_NEXT_FIRST, Layout::ITEM_NEXT_LAST));
        text->AppendFormat("item[%d], rpt=%d, content[%d~%d], next=%d\r\n", current, repeat, first,
                           first + count - 1, next);
        for (int c = first; c < first + count; ++c) {
            // First plus count can run past the last slot, in V2 up to 63 + 30 = 93, so the bound
            // is tested before the slot is read.
            if (c >= SLOT_COUNT || mContents[c].mValid == 0) continue;
            const tagSOCPATGEN_CONTENT_FIELDS f = DecodeContent(mContents[c]);
            AppendContentLine(c, mContents[c], f, factor, text);
            if (record != nullptr && f.chirpOrFrame) UpdateRecord(f, chipType, record);
        }
        text->Append("\r\n");
        if (next >= SLOT_COUNT || visited[next]) break;
        current = next;
    }
}

// The member bodies live in this file and the header declares these instantiations extern, so a
// new layout needs a line in both places.
template class CSocPatGen_Parser<tagSOCPATGEN_LAYOUT_V1>;
template class CSocPatGen_Parser<tagSOCPATGEN_LAYOUT_V2>;
