/*
 * Turns register lists into text sections and back. When reading,
 * RadarParameter_ProcessRegisterInfo matches a header to one list, and
 * RadarParameter_ParseRegisterItem empties that list and refills it line by line. When writing,
 * the two generate functions append to the caller's string and keep what it already holds. Both
 * directions take a chip list's index from the same sum, kind * CHIP_COUNT + chip, so the order of
 * the header formats ties text and lists together.
 */
#include "dataprocess/parameter/RadarRegisterSection.h"

#include <cstring>

#include "common/base/CPtrArrayCtrl.h"
#include "common/base/DevideString.h"
#include "common/base/HexString.h"
#include "dataprocess/parameter/RadarRegisterItem.h"

namespace {

// The position in this table is the kind in the list index, so reordering the entries would send
// sections to other lists. With 4 chips, kind 2 of chip 1 is list 2 * 4 + 1 = 9.
const char* const kChipSectionFormat[4] = {
    "[MODCALIBRATIONREGISTER%d]",
    "[CHIPSTOPREGISTER%d]",
    "[CHIPCONFIGREGISTER%d]",
    "[CHIPSTARTREGISTER%d]",
};
const char kFPGASection[] = "[FPGACONFIGREGISTER]";

void ParseLine(const char* line, CPtrCtrl* list) {
    if (line[0] == '#') return;
    const char* equals = std::strchr(line, '=');
    // The split is at the first '=', so a second one stays in the value part.
    if (equals == nullptr || equals == line || equals[1] == '\0') return;
    const uint32_t address = HexStringToUint32A(line, static_cast<int>(equals - line));
    const uint32_t value = HexStringToUint32A(equals + 1, -1);
    RadarRegister_AppendItem(list, address, value);
}

// Nothing is written between items, so itemFormat has to bring its own line end; the closing CR-LF
// then makes the empty line after the section. An empty list still gives its header and the empty
// line.
void AppendSection(const char* header, CPtrListCtrl* list, const char* itemFormat, CBaseStringA* out) {
    out->Append(header);
    out->Append("\r\n");
    const int count = list->GetCount();
    for (int i = 0; i < count; ++i) {
        const uint64_t item = RadarRegister_GetItem(list, i);
        // The format is the caller's; it takes two unsigned ints.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        out->AppendFormat(itemFormat, static_cast<unsigned>(RadarRegister_GetItemAddress(item)),
                          static_cast<unsigned>(RadarRegister_GetItemValue(item)));
#pragma GCC diagnostic pop
    }
    out->Append("\r\n");
}

}  // namespace

int RadarParameter_ParseRegisterItem(const char* text, int length, CPtrCtrl* list) {
    if (list == nullptr) return 1;
    if (text == nullptr) {
        text = "";
        length = 0;
    }
    if (length < 0) length = static_cast<int>(std::strlen(text));
    list->DeleteAll();

    CPtrArrayCtrl lines;
    // The entries of lines are read in the loop below, so copy is released only after it.
    char* copy = DevideStringByCharListA(text, length, "\r\n", 2, 1, &lines, 0);
    const int count = lines.GetCount();
    for (int i = 0; i < count; ++i) ParseLine(static_cast<const char*>(lines.GetAt(i)), list);
    Internal_DelArrayA(copy);
    return 1;
}

void RadarParameter_ProcessRegisterInfo(const char* header, int headerLength, const char* body,
                                        int bodyLength, tagRADAR_REGISTER_INFO* info) {
    if (info == nullptr) return;
    if (header == nullptr) {
        header = "";
        headerLength = 0;
    }
    // The whole header must match: an empty or cut header names no list.
    const CBaseStringA fpga(kFPGASection);
    // This header carries no chip number, so it is tested apart from the formatted ones.
    if (fpga.Equal(header, headerLength, 1)) {
        RadarParameter_ParseRegisterItem(body, bodyLength,
                                         info->GetList(tagRADAR_REGISTER_INFO::FPGA_LIST_INDEX));
        return;
    }
    CBaseStringA name;
    // Formats and compares up to 16 headers; the first match ends the search.
    for (int chip = 0; chip < tagRADAR_REGISTER_INFO::CHIP_COUNT; ++chip) {
        for (int kind = 0; kind < 4; ++kind) {
            name.Format(kChipSectionFormat[kind], chip);
            if (name.Equal(header, headerLength, 1)) {
                RadarParameter_ParseRegisterItem(
                    body, bodyLength, info->GetList(kind * tagRADAR_REGISTER_INFO::CHIP_COUNT + chip));
                return;
            }
        }
    }
}

void RadarParameter_GenerateChipRegisterInfo(int chip, tagRADAR_REGISTER_INFO* info, const char* itemFormat,
                                             CBaseStringA* out) {
    // Only chips 0..3 have lists.
    if (chip < 0 || chip >= tagRADAR_REGISTER_INFO::CHIP_COUNT) return;
    if (info == nullptr || itemFormat == nullptr || out == nullptr) return;
    CBaseStringA header;
    for (int kind = 0; kind < 4; ++kind) {
        header.Format(kChipSectionFormat[kind], chip);
        AppendSection(header.GetString(), info->GetList(kind * tagRADAR_REGISTER_INFO::CHIP_COUNT + chip),
                      itemFormat, out);
    }
}

void RadarParameter_GenerateFPGARegisterInfo(tagRADAR_REGISTER_INFO* info, const char* itemFormat,
                                             CBaseStringA* out) {
    if (info == nullptr || itemFormat == nullptr || out == nullptr) return;
    AppendSection(kFPGASection, info->GetList(tagRADAR_REGISTER_INFO::FPGA_LIST_INDEX), itemFormat, out);
}

void RadarParameter_SetRegisterItem(CPtrCtrl* list, uint32_t address, uint32_t value) {
    if (list == nullptr) return;
    // Built once, since replacing and appending store the same slot.
    const void* slot = RadarRegister_ItemToSlot(RadarRegister_MakeItem(address, value));
    const int count = list->GetCount();
    for (int i = 0; i < count; ++i) {
        // With items 0x10=1 and 0x10=2, setting 0x10 to 5 gives 0x10=5 and 0x10=2, because the
        // search stops at the first match.
        if (RadarRegister_GetItemAddress(RadarRegister_GetItem(list, i)) == address) {
            list->Set(i, slot);
            return;
        }
    }
    list->AddData(slot, -1);
}
