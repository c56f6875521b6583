// The V1 chirp-pattern parser on fuzzed descriptor writes, any chip type and any clock: no
// crash, the header first, a walk that ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dataprocess/registers/RadarRegisterParser.h"
#include "tests/registers/fuzz/register_parser_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tagFUZZ_PARSER_INPUT in;
    FuzzReadInput(data, size, FUZZ_SOCPATGEN, in);
    static tagRADARPARAMETER shared;
    CBaseStringA text;
    ParserRegister_SocPatGen_V1(static_cast<eRADAR_CHIP_TYPE>(in.chipType), &in.list, &text, in.clock, &shared,
                                   0);
    const std::string out = FuzzText(text);
    if (out.compare(0, 32, "item/content description info:\r\n") != 0) std::abort();
    // At most 32 item lines: each item is walked once.
    size_t items = 0;
    for (size_t at = out.find("item["); at != std::string::npos; at = out.find("item[", at + 1)) ++items;
    if (items > 32) std::abort();
    return 0;
}
