// CGifDecoder on arbitrary bytes: load, up to 64 frames with either colour order, rewind, again.
#include <cstddef>
#include <cstdint>

#include "common/imaging/CGifDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // Screens up to the decoder's cap clear 64 MiB canvases per loop; keep the fuzzer fast on
    // small ones (the cap itself is a unit test).
    if (size >= 10 && long{data[6] | data[7] << 8} * (data[8] | data[9] << 8) > 4096) return 0;
    CGifDecoder decoder;
    if (!decoder.LoadFromGifData(data, static_cast<int>(size))) return 0;
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < 64 && decoder.IsLoad(); ++k) decoder.DecNextFrame(((k + round) & 1) != 0);
        decoder.ResetGifFrameIndex();
    }
    return 0;
}
