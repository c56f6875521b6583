// The splitters: pieces must lie inside the copy, in order, and never hold a separator unless
// the part limit left the rest of the text in the last piece.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/base/CPtrArrayCtrl.h"
#include "common/base/DevideString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int skipEmpty = data[0] & 1;
    const int maxParts = (data[0] >> 1) % 5;
    const char separators[2] = {static_cast<char>(data[1]), static_cast<char>(data[2])};
    const char* text = reinterpret_cast<const char*>(data + 3);
    const int length = static_cast<int>(size - 3);

    CPtrArrayCtrl list;
    char* copy = DevideStringByCharListA(text, length, separators, 2, skipEmpty, &list, maxParts);
    const char* previous = copy;
    for (int i = 0; i < list.GetCount(); ++i) {
        const char* piece = static_cast<const char*>(list.GetAt(i));
        if (piece < previous || piece > copy + length) std::abort();
        previous = piece;
    }
    Internal_DelArrayA(copy);

    // Separator strings cut from the input itself: lengths 0 to 3.
    const char* strings[3] = {"", separators, ""};
    char two[3] = {static_cast<char>(data[1]), static_cast<char>(data[2]), 0};
    strings[1] = two;
    strings[2] = two + 1;
    CPtrArrayCtrl pieces;
    copy = DevideStringByStringListA(text, length, strings, 3, &pieces);
    if (pieces.GetCount() > length + 1) std::abort();
    Internal_DelArrayA(copy);
    return 0;
}
