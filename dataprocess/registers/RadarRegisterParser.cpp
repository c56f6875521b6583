#include "dataprocess/registers/RadarRegisterParser.h"

#include "dataprocess/parameter/RadarConfigNumbers_internal.h"
#include "dataprocess/registers/CQuilletDRegisterParser_internal.h"
#include "dataprocess/registers/CQuilletERegisterParser_internal.h"

void ParserRegister_QuilletD(CPtrCtrl* list, CBaseStringA* report, tagRADARPARAMETER* record, int chip) {
    // Reports show numbers as the configuration text does, whatever the process locale.
    const CRadarConfigCLocale cLocale;
    CQuilletDRegisterParser parser;
    parser.Parse(list, report, record, chip);
}

void ParserRegister_QuilletE(eRADAR_CHIP_TYPE chipType, CPtrCtrl* list, CBaseStringA* report,
                             tagRADARPARAMETER* record, int chip) {
    const CRadarConfigCLocale cLocale;
    CQuilletERegisterParser parser(chipType);
    parser.Parse(list, report, record, chip);
}
