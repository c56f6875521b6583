// A host written in C++20, built with the pkg-config line alone: the packages state no language
// standard, so the host's own choice holds. It runs from its folder without LD_LIBRARY_PATH
// (built with the run path flag the README gives for a prefix the loader does not search).
#include <ZOLT_Common.h>
#include <ZOLT_DataProcess.h>

#include <concepts>
#include <cstdio>
#include <cstring>
#include <memory>

static_assert(__cplusplus >= 202002L, "compiled as C++20");

template <std::integral T>
T Twice(T value) {
    return value * 2;
}

int main() {
    CBaseStringA text;
    text.Format("%d", Twice(21));
    auto record = std::make_unique<tagRADARPARAMETER>();
    ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVKX(record.get(), 0, 0, 1);
    if (std::strcmp(text.GetString(), "42") != 0 || record->chipConfigInfo.chirpsPerFrame <= 0) {
        std::printf("C++20 host: not as expected\n");
        return 1;
    }
    std::printf("C++20 host: ok (%s, %d chirps)\n", text.GetString(), record->chipConfigInfo.chirpsPerFrame);
    return 0;
}
