#pragma once
// Register lists as text "reg=value reg=value" (hex), so expected lists read like the chip's
// register maps and a difference shows the register that moved.
#include <cstdint>
#include <sstream>
#include <string>

#include "common/base/CPtrCtrl.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/parameter/RadarRegisterItem.h"

inline std::string RegisterListText(CPtrCtrl* list) {
    std::ostringstream text;
    for (int i = 0; i < list->GetCount(); ++i) {
        const uint64_t item = RadarRegister_GetItem(list, i);
        char pair[40];
        snprintf(pair, sizeof pair, "%s%02X=%04X", i ? " " : "", static_cast<unsigned>(item >> 32),
                 static_cast<unsigned>(item & 0xFFFFFFFF));
        text << pair;
    }
    return text.str();
}

// The value of the n-th write (0 first) to register reg, or -1 when there is none.
inline int64_t RegisterValue(CPtrCtrl* list, uint32_t reg, int n = 0) {
    for (int i = 0; i < list->GetCount(); ++i) {
        const uint64_t item = RadarRegister_GetItem(list, i);
        if ((item >> 32) == reg && n-- == 0) return static_cast<int64_t>(item & 0xFFFFFFFF);
    }
    return -1;
}

inline CPtrCtrl* ChipList(tagRADARPARAMETER& record, int kind, int chip) {
    return record.registerInfo.GetList(kind * 4 + chip);
}

// A record with the library's defaults; the parameter tests run on their own copy.
struct RecordWithDefaults {
    tagRADARPARAMETER record;
    RecordWithDefaults() { ZOLT_Interface_RadarParameter_Init(&record); }
    tagRADAR_CHIPCONFIG_INFO& config() { return record.chipConfigInfo; }
    std::string Text(int kind, int chip) { return RegisterListText(ChipList(record, kind, chip)); }
    int64_t Value(int kind, int chip, uint32_t reg, int n = 0) {
        return RegisterValue(ChipList(record, kind, chip), reg, n);
    }
};
