#pragma once
// Reads a Quillet D register list (chip type 0): 5 ns ticks, 800 MHz synthesizer reference.
#include "dataprocess/registers/CRadarRegisterParser_internal.h"
#include "dataprocess/registers/QuilletRegisterImage_internal.h"

class CQuilletDRegisterParser : public CRadarRegisterParser {
public:
    static constexpr tagREGISTER_PARSER_CLOCKS CLOCKS = {5.0, 800.0, 0};

    CQuilletDRegisterParser();
    ~CQuilletDRegisterParser() override = default;

private:
    void Load(CPtrCtrl* list) override { mImage.Load(list, mMessage); }
    void Decode() override;
    void AppendReport(CBaseStringA* report) const override;
    void Store(tagRADARPARAMETER* record, int chip) const override;
    void DecodeModeWord();
    void DecodeGains();

    CQuilletRegisterImage mImage;
};

// The chirp and frame registers 0x41 to 0x5B, which both Quillet chips read alike but for the
// width of the frequency words (Quillet D keeps 12 bits in their high registers).
tagREGISTER_PARSED_CHIRP QuilletRegister_ParseChirp(const CQuilletRegisterImage& r, uint32_t frequencyHighMask);
// Raw sample size (0x04), range output columns (0x05) and range FFT size (0x09); a code the
// chip does not know keeps the setting and adds a message.
void QuilletRegister_ParseSizes(const CQuilletRegisterImage& r, tagREGISTER_PARSED_SETTINGS& s, CBaseStringA& message);
