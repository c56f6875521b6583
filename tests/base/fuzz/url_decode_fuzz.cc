// DecodeURL on texts of exact length, and the encode/decode round trip.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/base/CBaseStringA.h"
#include "common/base/URLCoding.h"

// Any input must survive encoding and decoding unchanged, whether or not it is itself a valid
// encoded text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    CBaseStringA decoded;
    DecodeURL(text, static_cast<int>(size), &decoded);
    // Decoding cannot lengthen a text: "%41" shrinks from three characters to one, and "+" stays
    // one.
    if (static_cast<size_t>(decoded.GetLength()) > size) std::abort();
    CBaseStringA encoded, back;
    EncodeURL(text, static_cast<int>(size), &encoded);
    DecodeURL(encoded.GetString(), encoded.GetLength(), &back);
    if (static_cast<size_t>(back.GetLength()) != size || std::memcmp(back.GetString(), text, size) != 0) std::abort();
    return 0;
}
