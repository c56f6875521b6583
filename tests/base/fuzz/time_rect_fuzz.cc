// The time, calendar, rectangle and integer-list parsers.
#include <cstdint>
#include <string>

#include "common/base/SmallParsers.h"
#include "common/base/TimeText.h"

// The first two parsers get the raw bytes with their length, the others a terminated copy.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);
    TimeStringToInt_HMS(text, length);
    TimeStringToInt_MS(text, length);
    // The copy may hold zero bytes inside; the parsers that take c_str() get no length and see
    // such a text end there.
    const std::string terminated(text, size);
    SYSTEMTIME t{};
    StringToSystemTimeA(terminated.c_str(), &t);
    const std::wstring wide(terminated.begin(), terminated.end());
    StringToSystemTimeW(wide.c_str(), &t);
    RECT r;
    ParseRectFromString(terminated.c_str(), &r);
    int values[4];
    ParseIntValues(terminated.c_str(), values, 4);
    return 0;
}
