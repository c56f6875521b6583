// The V1 chirp-pattern parser on fuzzed descriptor writes, any chip type and any clock: no
// crash, the header first, a walk that ends.
#include <cstddef>
#include <cstdint>

#include "dataprocess/registers/RadarRegisterParser.h"
#include "tests/registers/fuzz/register_parser_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzChirpPatternParser(data, size, ParserRegister_SocPatGen_V1);
}
