// The hex and binary parsers on texts of exact length.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/base/CBaseBuffer.h"
#include "common/base/CBaseStringA.h"
#include "common/base/HexString.h"
#include "common/base/NumberDigits.h"

// The single-value parsers run for their memory accesses alone and their results are ignored; the
// buffer parsers are also checked for size and content.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);
    IsHexStringA(text, length);
    HexStringToByteA(text, length);
    HexStringToUint32A(text, length);
    HexStringToUint64A(text, length);
    BinStringToByteA(text, length);
    BinStringToUINT64A(text, length);
    CBaseBuffer buffer;
    HexStringToBufferA(text, length, &buffer);
    // Two digits make one byte, so five characters may yield at most two bytes.
    if (buffer.GetAvailSize() > size / 2) std::abort();
    CBaseStringA s;
    HexStringToStringA(text, length, &s);
    std::vector<uint8_t> out(size / 2 + 1);
    StringFromHexA(text, length, out.data());
    const std::wstring wide(text, text + size);
    HexStringToUint64W(wide.data(), length);
    HexStringToBufferW(wide.data(), length, &buffer);
    // Bytes written as hex read back unchanged.
    CBaseStringA hex;
    // The buffer still holds the result of the wide parse, so the size check below also fails if
    // the next parse appends instead of replacing.
    BufferToHexStringA(data, length, &hex);
    HexStringToBufferA(hex.GetString(), hex.GetLength(), &buffer);
    // For empty input the size decides alone and GetBuffer is not read.
    if (buffer.GetAvailSize() != size || (size > 0 && std::string(reinterpret_cast<const char*>(buffer.GetBuffer()), size) != std::string(text, size)))
        std::abort();
    return 0;
}
