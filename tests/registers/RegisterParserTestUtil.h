#pragma once
// Lists for the register parsers: the chip lists an update made, concatenated, or a list
// written out by hand as (register, value) pairs.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/base/CBaseStringA.h"
#include "common/base/CPtrListCtrl.h"
#include "dataprocess/parameter/RadarRegisterItem.h"
#include "tests/registers/RegisterListTestUtil.h"

using RegisterPairs = std::initializer_list<std::pair<uint32_t, uint32_t>>;

inline void AppendPairs(CPtrCtrl& list, RegisterPairs pairs) {
    for (const auto& [address, value] : pairs) RadarRegister_AppendItem(&list, address, value);
}

// Stop, config and start lists of one chip, in the order a device writes them.
inline void AppendChipLists(tagRADARPARAMETER& record, int chip, CPtrCtrl& out) {
    for (int kind : {RADAR_REGISTER_LIST_CHIPSTOP, RADAR_REGISTER_LIST_CHIPCONFIG, RADAR_REGISTER_LIST_CHIPSTART})
        out.AddPtrCtrl(ChipList(record, kind, chip), -1);
}

inline std::string Text(const CBaseStringA& s) { return s.GetString() != nullptr ? s.GetString() : ""; }

// The report line that starts with key + " = ", without its line end; "" when there is none.
inline std::string ReportLine(const std::string& report, const std::string& key) {
    const std::string want = key + " = ";
    size_t at = report.rfind("\n" + want);
    if (at != std::string::npos) {
        ++at;
    } else if (report.compare(0, want.size(), want) == 0) {
        at = 0;
    } else {
        return "";
    }
    const size_t end = report.find("\r\n", at);
    return report.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The items of a list in order.
inline void RegisterParser_AppendItems(CPtrCtrl* list, std::vector<uint64_t>& out) {
    for (int i = 0; list != nullptr && i < list->GetCount(); ++i) out.push_back(RadarRegister_GetItem(list, i));
}

// Each key's line comes after the one before it.
inline void ExpectKeysInOrder(const std::string& report, std::initializer_list<const char*> keys) {
    const std::string text = "\n" + report;
    size_t at = 0;
    for (const char* key : keys) {
        const size_t found = text.find(std::string("\n") + key + " = ", at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
}
