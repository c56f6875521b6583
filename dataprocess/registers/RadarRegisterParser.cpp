/*
 * Turns register lists back into a text report and record settings. Each entry point holds a C
 * locale object for the length of the call and builds its parser on the stack, so no parser object
 * outlives the call that made it. The data-path entries hand everything to a single Parse call,
 * while the two chirp-pattern entries share one template that first collects the registers and
 * then describes them.
 */
#include "dataprocess/registers/RadarRegisterParser.h"

#include "dataprocess/parameter/RadarConfigNumbers_internal.h"
#include "dataprocess/registers/CQuilletDRegisterParser_internal.h"
#include "dataprocess/registers/CQuilletERegisterParser_internal.h"
#include "dataprocess/registers/CSocPatGen_Parser_internal.h"
#include "dataprocess/registers/CVornVRegisterParser_internal.h"

void ParserRegister_QuilletD(CPtrCtrl* list, CBaseStringA* report, tagRADARPARAMETER* record, int chip) {
    // Reports show numbers as the configuration text does, whatever the process locale.
    const CRadarConfigCLocale cLocale;
    CQuilletDRegisterParser parser;
    parser.Parse(list, report, record, chip);
}

void ParserRegister_QuilletE(eRADAR_CHIP_TYPE chipType, CPtrCtrl* list, CBaseStringA* report,
                             tagRADARPARAMETER* record, int chip) {
    const CRadarConfigCLocale cLocale;
    // The gain tables are chosen when the parser is built, so the chip type goes to the
    // constructor and not to Parse.
    CQuilletERegisterParser parser(chipType);
    parser.Parse(list, report, record, chip);
}

void ParserRegister_VornV(eRADAR_CHIP_TYPE chipType, CPtrCtrl* list, CBaseStringA* report,
                          tagRADARPARAMETER* record, int chip) {
    const CRadarConfigCLocale cLocale;
    CVornVRegisterParser parser(chipType);
    parser.Parse(list, report, record, chip);
}

namespace {

template <class Parser>
void ParseChirpPattern(eRADAR_CHIP_TYPE chipType, CPtrCtrl* registers, CBaseStringA* text, double refClockMHz,
                       tagRADARPARAMETER* record) {
    // Without a text nothing is parsed, so the record gets no chirp settings either.
    if (text == nullptr) return;
    const CRadarConfigCLocale cLocale;
    Parser parser(refClockMHz);
    // Describe is not given the list and works from what Collect has kept, so this order is fixed.
    parser.Collect(registers);
    parser.Describe(chipType, text, record);
}

}  // namespace

void ParserRegister_SocPatGen_V1(eRADAR_CHIP_TYPE chipType, CPtrCtrl* registers, CBaseStringA* text,
                                 double refClockMHz, tagRADARPARAMETER* record, int /*option*/) {
    ParseChirpPattern<CSocPatGen_Parser_V1>(chipType, registers, text, refClockMHz, record);
}

void ParserRegister_SocPatGen_V2(eRADAR_CHIP_TYPE chipType, CPtrCtrl* registers, CBaseStringA* text,
                                 double refClockMHz, tagRADARPARAMETER* record, int /*option*/) {
    ParseChirpPattern<CSocPatGen_Parser_V2>(chipType, registers, text, refClockMHz, record);
}
