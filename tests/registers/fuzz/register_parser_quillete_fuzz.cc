// The quillete register parser on fuzzed register items, any chip type and chip slot: no crash, a
// whole report for a non-empty list, finite times and frequencies in the record.
#include <cstddef>
#include <cstdint>

#include "dataprocess/registers/RadarRegisterParser.h"
#include "tests/registers/fuzz/register_parser_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tagFUZZ_PARSER_INPUT in;
    FuzzReadInput(data, size, FUZZ_QUILLET, in);
    static tagRADARPARAMETER shared;
    tagRADARPARAMETER* record = &shared;
    CBaseStringA report("before");
    ParserRegister_QuilletE(static_cast<eRADAR_CHIP_TYPE>(in.chipType), &in.list, &report, record, in.chip);
    FuzzCheckReport(in, report);
    FuzzCheckChirpFinite(*record);
    return 0;
}
