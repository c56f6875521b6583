#pragma once
// Reads a Quillet E register list (chip types 1-3, and the Vorn V board's front chip): 40 ns
// ticks, 100 MHz synthesizer reference. The chip type picks the gain tables the gain registers
// are matched against.
#include "dataprocess/registers/CRadarRegisterParser_internal.h"
#include "dataprocess/registers/QuilletRegisterImage_internal.h"

class CQuilletERegisterParser : public CRadarRegisterParser {
public:
    static constexpr tagREGISTER_PARSER_CLOCKS CLOCKS = {40.0, 100.0, 7};

    explicit CQuilletERegisterParser(int chipType);
    ~CQuilletERegisterParser() override = default;

private:
    void Load(CPtrCtrl* list) override { mImage.Load(list, mMessage); }
    void Decode() override;
    void AppendReport(CBaseStringA* report) const override;
    void Store(tagRADARPARAMETER* record, int chip) const override;
    void DecodeModeWord();
    void DecodeGains();
    int RawOffset() const { return mSettings.rawSampleRate * mSettings.rawOffsetUnit; }

    int mChipType;
    CQuilletRegisterImage mImage;
};
