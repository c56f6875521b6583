#pragma once
// Fuzz bytes as a parser's arguments: byte 0 the chip type (signed), bytes 1-8 the reference
// clock (any double), byte 9 the chip slot (signed), then 8 bytes per register item, shaped so
// that items with the top address bit set land on the registers the parser decodes; other
// items are taken as they are.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/base/CBaseStringA.h"
#include "common/base/CPtrListCtrl.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/parameter/RadarParameterEnums.h"
#include "dataprocess/parameter/RadarRegisterItem.h"

enum eFUZZ_ADDRESS_SHAPE { FUZZ_QUILLET, FUZZ_VORNV, FUZZ_SOCPATGEN };

struct tagFUZZ_PARSER_INPUT {
    int chipType = 0;
    double clock = 0.0;
    int chip = 0;
    CPtrListCtrl list;
};

inline uint32_t FuzzWord(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline void FuzzReadInput(const uint8_t* data, size_t size, eFUZZ_ADDRESS_SHAPE shape, tagFUZZ_PARSER_INPUT& in) {
    if (size < 10) return;
    in.chipType = static_cast<int8_t>(data[0]);
    std::memcpy(&in.clock, data + 1, sizeof in.clock);
    in.chip = static_cast<int8_t>(data[9]);
    static const uint32_t kVornV[] = {0x60001000, 0x60001004, 0x60005040, 0x60005054, 0x60005058, 0x60005060,
                                      0x60005064, 0x60005094, 0x600050E0, 0x600050E4, 0x600050E8, 0x600050C4,
                                      0x600050C8, 0x600050F0, 0x600050F4, 0x600050F8};
    static const uint32_t kCommands[] = {0x10010000, 0x01010000, 0x02010000, 0};
    for (size_t at = 10; at + 8 <= size; at += 8) {
        const uint32_t a = FuzzWord(data + at);
        uint32_t v = FuzzWord(data + at + 4);
        uint32_t address = a;
        switch (shape) {
            case FUZZ_QUILLET:
                if ((a & 0x80000000u) != 0) address = a & 0xFF;
                break;
            case FUZZ_VORNV:
                if ((a & 0x80000000u) != 0) address = kVornV[a % 16];
                break;
            case FUZZ_SOCPATGEN:
                if ((a & 0x80000000u) != 0) {
                    address = 0x6000F100u + 4 * (a % 12);
                    if (address == 0x6000F108) address = 0x6000F104;
                    if (address == 0x6000F104 && (a & 0x100) == 0) v = kCommands[(v >> 16) & 3] | (v & 0x3F);
                }
                break;
        }
        RadarRegister_AppendItem(&in.list, address, v);
    }
}

inline std::string FuzzText(const CBaseStringA& s) { return s.GetString() != nullptr ? s.GetString() : ""; }

// A decoded time or frequency that is not finite means a conversion went wrong.
inline void FuzzCheckChirpFinite(const tagRADARPARAMETER& r) {
    const tagRADAR_CHIPCONFIG_INFO& c = r.chipConfigInfo;
    const double values[] = {c.idleFreq,        c.topFreq,         c.chirpStartTimeUS, c.chirpUpTimeUS,
                             c.chirpDownTimeUS, c.chirpStopTimeUS, c.framePreTimeUS,   c.frameNOPTimeUS,
                             c.frame2PDTimeUS};
    for (double v : values)
        if (!std::isfinite(v)) std::abort();
}

// A report of a non-empty list is whole: it ends with the empty line.
inline void FuzzCheckReport(const tagFUZZ_PARSER_INPUT& in, const CBaseStringA& report) {
    const std::string text = FuzzText(report);
    const bool listed = const_cast<CPtrListCtrl&>(in.list).GetCount() > 0;
    if (listed && (text.size() < 4 || text.compare(text.size() - 4, 4, "\r\n\r\n") != 0)) std::abort();
    if (!listed && text != "before") std::abort();
}

// A chirp-pattern parser on the input: the header first, at most 32 item lines (each item is
// walked once).
template <class Parse>
int FuzzChirpPatternParser(const uint8_t* data, size_t size, Parse parse) {
    tagFUZZ_PARSER_INPUT in;
    FuzzReadInput(data, size, FUZZ_SOCPATGEN, in);
    static tagRADARPARAMETER shared;
    CBaseStringA text;
    parse(static_cast<eRADAR_CHIP_TYPE>(in.chipType), &in.list, &text, in.clock, &shared, 0);
    const std::string out = FuzzText(text);
    if (out.compare(0, 32, "item/content description info:\r\n") != 0) std::abort();
    size_t items = 0;
    for (size_t at = out.find("item["); at != std::string::npos; at = out.find("item[", at + 1)) ++items;
    if (items > 32) std::abort();
    return 0;
}
