#pragma once
// Reads the data-path registers of a Vorn V list (32-bit addresses and values). Everything
// else a Vorn V chip is configured with (gains, link, chirp and frame) keeps the defaults below.
#include <cstdint>
#include <unordered_map>

#include "common/base/CPtrArrayCtrl.h"
#include "dataprocess/registers/CRadarRegisterParser_internal.h"

class CVornVRegisterParser : public CRadarRegisterParser {
public:
    static constexpr tagREGISTER_PARSER_CLOCKS CLOCKS = {40.0, 100.0, 7};

    explicit CVornVRegisterParser(int chipType);
    ~CVornVRegisterParser() override = default;

    // The register items by address: the defaults, then each loaded item replacing the item of
    // its address or appended.
    CPtrCtrl& GetItems() { return mItems; }

private:
    void Load(CPtrCtrl* list) override;
    void Decode() override;
    void AppendReport(CBaseStringA* report) const override;
    void Store(tagRADARPARAMETER* record, int chip) const override;
    void SetItem(uint32_t address, uint32_t value);
    uint32_t Value(uint32_t address) const;  // 0 when absent
    int RawOffset() const { return mSettings.rawSampleRate * mSettings.rawOffsetUnit; }

    int mChipType;  // kept; selects nothing
    CPtrArrayCtrl mItems;
    // Address -> index in mItems, so loading stays linear in the list length.
    std::unordered_map<uint32_t, int> mIndex;
};
