#pragma once
// Reads a Quillet D register list (chip type 0): 5 ns ticks, 800 MHz synthesizer reference.
#include "dataprocess/registers/CRadarRegisterParser_internal.h"
#include "dataprocess/registers/QuilletRegisterImage_internal.h"

class CQuilletDRegisterParser : public CRadarRegisterParser {
public:
    static constexpr tagREGISTER_PARSER_CLOCKS CLOCKS = {5.0, 800.0, 0};

    CQuilletDRegisterParser();
    ~CQuilletDRegisterParser() override = default;

    void Parse(CPtrCtrl* list, CBaseStringA* report, tagRADARPARAMETER* record, int chip) override;

private:
    void Decode();
    void DecodeModeWord();
    void DecodeGains();
    void AppendReport(CBaseStringA* report) const;
    void Store(tagRADARPARAMETER* record, int chip) const;

    CQuilletRegisterImage mImage;
};

// The chirp and frame registers 0x41 to 0x5B, which both Quillet chips read alike but for the
// width of the frequency words (Quillet D keeps 12 bits in their high registers).
tagREGISTER_PARSED_CHIRP QuilletRegister_ParseChirp(const CQuilletRegisterImage& r, uint32_t frequencyHighMask);
// Bits 8-10 of register 0x04; an unknown code keeps `size` and adds a message.
void QuilletRegister_ParseRawSize(const CQuilletRegisterImage& r, int& size, CBaseStringA& message);
