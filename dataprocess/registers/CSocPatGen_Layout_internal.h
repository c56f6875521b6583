#pragma once
// Where the two sequencer versions put their descriptor fields. Everything the generator
// template needs to know about a version is here, so V1 and V2 share every algorithm.
#include <cstdint>
#include <cstdio>

#include "dataprocess/registers/CSocPatGen_Descriptors_internal.h"

// Fields both versions keep in the same place.
struct tagSOCPATGEN_COMMON_FIELDS {
    static constexpr int POINT_COUNT_FIRST = 0, POINT_COUNT_LAST = 31;
    static constexpr int STEP_CODE_FIRST = 32, STEP_CODE_LAST = 59;
    static constexpr int STEP_MODE_FIRST = 60, STEP_MODE_LAST = 61;
    static constexpr int CHIRP_HEADER_BIT = 62;
    static constexpr int FRAME_HEADER_BIT = 63;
    static constexpr int ITEM_NEXT_FIRST = 0, ITEM_NEXT_LAST = 4;
    static constexpr int ITEM_COUNT_FIRST = 5, ITEM_COUNT_LAST = 9;
    static constexpr int ITEM_FIRST_CONTENT_FIRST = 10;
    static constexpr int ITEM_REPEAT_FIRST = 16, ITEM_REPEAT_LAST = 31;
    // An item's 5-bit next and count fields: 32 items, 31 contents per item.
    static constexpr int MAX_ITEMS = 32;
    static constexpr int MAX_CONTENTS_PER_ITEM = 31;
};

struct tagSOCPATGEN_LAYOUT_V1 : tagSOCPATGEN_COMMON_FIELDS {
    using Content = CSocPatGen_ContentDescriptor_V1;
    using Item = CSocPatGen_ItemDescriptor_V1;
    static constexpr const char* NAME = "V1";

    static constexpr int STEP_WIDTH_FIRST = 64, STEP_WIDTH_LAST = 95;
    static constexpr int START_CODE_FIRST = 96, START_CODE_LAST = 123;
    static constexpr uint32_t START_CODE_MASK = 0x0FFFFFFF;
    static constexpr int ITEM_FIRST_CONTENT_LAST = 14;
    static constexpr int MAX_CONTENTS = 32;  // what the 5-bit first-content field reaches
    static constexpr int WAIT_FLAG_BIT = 126;
    static constexpr int WAIT_MODE_FIRST = 124, WAIT_MODE_LAST = 125;
    static constexpr uint32_t WAIT_MODE_SET = 1;
    // A 16-bit tag: the mark, the position in bits 3-5 and the kind in bits 0-2.
    static constexpr int TAG_FIRST = 144, TAG_LAST = 159;
    static constexpr uint32_t TAG_MARK = 0x8000;

    // Wait mode 1 in bits 124-125, the wait flag in bit 126, status bits 0-5 cleared.
    static void WriteWait(Content& d, int wait) {
        d.SetBits(WAIT_FLAG_BIT, WAIT_FLAG_BIT, wait != 0 ? 1 : 0);
        d.SetBits(WAIT_MODE_FIRST, WAIT_MODE_LAST, WAIT_MODE_SET);
        d.SetBits(128, 133, 0);
    }
    // The status bits as the chip's tools print them: "00" and bits 5 down to 0.
    static void FormatStatus(const Content& d, char* out, size_t size) {
        std::snprintf(out, size, "00%u%u%u%u%u%u", d.GetBits(133, 133), d.GetBits(132, 132), d.GetBits(131, 131),
                      d.GetBits(130, 130), d.GetBits(129, 129), d.GetBits(128, 128));
    }
    static void WriteStatus(Content& d, int bit0, int bit1, int bit2) {
        d.SetBits(128, 130, (bit0 & 1) | (bit1 & 1) << 1 | (bit2 & 1) << 2);
    }
    static void WriteTag(Content& d, int position, int kind) {
        d.SetBits(TAG_FIRST, TAG_LAST, TAG_MARK | static_cast<uint32_t>(position) << 3 | static_cast<uint32_t>(kind));
    }
};

struct tagSOCPATGEN_LAYOUT_V2 : tagSOCPATGEN_COMMON_FIELDS {
    using Content = CSocPatGen_ContentDescriptor_V2;
    using Item = CSocPatGen_ItemDescriptor_V2;
    static constexpr const char* NAME = "V2";

    static constexpr int START_CODE_FIRST = 64, START_CODE_LAST = 95;
    static constexpr int STEP_WIDTH_FIRST = 96, STEP_WIDTH_LAST = 123;
    static constexpr uint32_t START_CODE_MASK = 0xFFFFFFFF;
    static constexpr int ITEM_FIRST_CONTENT_LAST = 15;
    static constexpr int MAX_CONTENTS = 64;
    static constexpr int WAIT_FLAG_BIT = 124;
    static constexpr int WAIT_MODE_FIRST = 125, WAIT_MODE_LAST = 125;
    static constexpr uint32_t WAIT_MODE_SET = 0;
    // An 8-bit tag: the mark, the position in bits 3-5 and the kind in bits 0-2.
    static constexpr int TAG_FIRST = 152, TAG_LAST = 159;
    static constexpr uint32_t TAG_MARK = 0x80;

    // The wait flag in bit 124, wait mode 0 in bit 125, status bits 0-1, 2-7 and 8 cleared.
    static void WriteWait(Content& d, int wait) {
        d.SetBits(WAIT_FLAG_BIT, WAIT_FLAG_BIT, wait != 0 ? 1 : 0);
        d.SetBits(WAIT_MODE_FIRST, WAIT_MODE_LAST, WAIT_MODE_SET);
        d.SetBits(128, 129, 0);
        d.SetBits(136, 141, 0);
        d.SetBits(143, 143, 0);
    }
    // The version has no counterpart of V1's status bit 2.
    static void WriteStatus(Content& d, int bit0, int bit1, int /*bit2*/) {
        d.SetBits(128, 129, (bit0 & 1) | (bit1 & 1) << 1);
    }
    static void WriteTag(Content& d, int position, int kind) {
        d.SetBits(TAG_FIRST, TAG_LAST, TAG_MARK | static_cast<uint32_t>(position) << 3 | static_cast<uint32_t>(kind));
    }
    // The status bits as the chip's tools print them: bits 1-0, "_", bit 15, "0", bits 13-8.
    static void FormatStatus(const Content& d, char* out, size_t size) {
        std::snprintf(out, size, "%u%u_%u0%u%u%u%u%u%u", d.GetBits(129, 129), d.GetBits(128, 128),
                      d.GetBits(143, 143), d.GetBits(141, 141), d.GetBits(140, 140), d.GetBits(139, 139),
                      d.GetBits(138, 138), d.GetBits(137, 137), d.GetBits(136, 136));
    }
};
