// Records gzip for ever, one block every 10 ms, until killed. Each block repeats the
// little-endian milliseconds since the recording began, so what survives tells how much was
// lost. Usage: gzip_recorder <base folder>; "<base>/ready" appears once recording runs.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/base/MSTime.h"
#include "dataprocess/acquisition/CRadarDataSaver.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    CRadarDataSaver saver;
    saver.SetBaseFolder(argv[1]);
    saver.SetCompress(1);
    saver.SetCountLimit(0);
    saver.StartSaveToFile();
    const uint32_t start = MS_GetTime();
    std::vector<uint8_t> block(800);
    bool announced = false;
    for (;;) {
        const uint64_t ms = static_cast<uint32_t>(MS_GetTime() - start);
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(ms >> (8 * (i % 8)));
        saver.SaveBlock(block.data(), static_cast<uint32_t>(block.size()));
        if (!announced) {
            announced = true;
            std::FILE* ready = std::fopen((std::string(argv[1]) + "/ready").c_str(), "w");
            if (ready != nullptr) std::fclose(ready);
        }
        MS_Sleep(10);
    }
}
