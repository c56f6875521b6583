#include <algorithm>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "common/base/FileNameMaker.h"
#include "common/base/MSTime.h"
#include "common/base/PathName.h"
#include "common/comm/net_file_copy_internal.h"
#include "common/platform/file_system.h"

void MakeNetFileCopyTempPath(const char* destination, char out[260]) {
    char folder[260] = "";
    if (destination != nullptr) std::strncat(folder, destination, sizeof(folder) - 1);
    size_t length = std::strlen(folder);
    if (length > 0 && (folder[length - 1] == '\\' || folder[length - 1] == '/')) folder[--length] = '\0';
    char* cut = std::strrchr(folder, '/');
    char* back = std::strrchr(folder, '\\');
    if (back != nullptr && (cut == nullptr || back > cut)) cut = back;
    if (cut == folder) {
        folder[1] = '\0';  // a file at the root
    } else if (cut != nullptr) {
        *cut = '\0';
    } else {
        folder[0] = '\0';
    }
    char name[260];
    GetFileNameByRandomA(name, ".tmp", "FileCopy_", 10);
    CombinePathNameA(out, folder, name);
}

int CommitNetFileCopy(const char* tempPath, const char* destination) {
    if (PlatformRenameNoReplace(tempPath, destination)) return 1;
    PlatformDeleteFile(tempPath);
    return 0;
}

double NetFileCopySpeed(uint64_t bytes, uint32_t milliseconds) {
    return milliseconds == 0 ? 0.0 : static_cast<double>(bytes) / milliseconds;
}

void TraceNetFileCopySpeed(const char* direction, const char* path, uint32_t start, uint64_t done) {
    const uint32_t elapsed = MS_GetTime() - start;
    if (elapsed == 0) return;
    DbgOutputA(DBG_LEVEL_INFO, "%s file %s, used %lldms, speed is %.2f K/s!!\r\n", direction, path,
               static_cast<long long>(elapsed), static_cast<double>(done) / elapsed);
}

void SleepForSpeedLimit(uint64_t limit, uint32_t count, uint32_t startTime) {
    if (limit == 0) return;
    const uint64_t allowed = static_cast<uint64_t>(count) * 1000 / limit;
    // The whole allowed time, not the difference: the rate stays below the limit.
    if (allowed > static_cast<uint32_t>(MS_GetTime() - startTime)) {
        MS_Sleep(static_cast<int>(std::min<uint64_t>(allowed, 0x7FFFFFFF)));
    }
}
