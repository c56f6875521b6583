// The configuration loader on any text: load, save, load, save gives one text, so whatever a
// file held, the saved file reloads to the values it was saved from.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/base/CBaseStringA.h"
#include "common/base/DbgOutput.h"
#include "dataprocess/parameter/RadarConfigFile.h"

namespace {
void SaveLoaded(const char* text, int length, CBaseStringA& out) {
    auto record = std::make_unique<tagRADARPARAMETER>();
    ZOLT_Interface_RadarParameter_LoadFromBuffer(text, length, record.get());
    ZOLT_Interface_RadarParameter_SaveToBuffer(&out, record.get());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        DbgOutputSetDisplayType(2);  // unknown lines trace; nothing needs to see them here
        return true;
    }();
    (void)quiet;
    if (size > (1u << 20)) return 0;
    CBaseStringA first;
    SaveLoaded(reinterpret_cast<const char*>(data), static_cast<int>(size), first);
    CBaseStringA second;
    SaveLoaded(first.GetString(), first.GetLength(), second);
    if (first.GetLength() != second.GetLength() ||
        std::memcmp(first.GetString(), second.GetString(), static_cast<size_t>(first.GetLength())) != 0)
        std::abort();
    return 0;
}
