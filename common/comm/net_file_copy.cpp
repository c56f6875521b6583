#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/base/PathName.h"
#include "common/comm/net_file_copy_internal.h"
#include "common/platform/file_system.h"
#include "common/platform/process_ids.h"

namespace {

// rand(), which nobody seeds, gave every process the same names, so two programs copying into
// one folder wrote one temporary file. One source per process, seeded from the system's
// entropy, the clock and the process id; a child after fork seeds again rather than repeat
// its parent's names.
class TempNameSource {
public:
    void Draw(char* out, size_t count) {
        static const char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::uniform_int_distribution<size_t> pick(0, sizeof(kCharacters) - 2);
        std::lock_guard<std::mutex> lock(mMutex);
        const int pid = PlatformProcessId();
        if (pid != mPid) Seed(pid);
        for (size_t i = 0; i < count; ++i) out[i] = kCharacters[pick(mEngine)];
        out[count] = '\0';
    }

private:
    void Seed(int pid) {
        std::vector<uint32_t> words{static_cast<uint32_t>(pid)};
        const uint64_t now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        words.push_back(static_cast<uint32_t>(now));
        words.push_back(static_cast<uint32_t>(now >> 32));
        try {
            std::random_device device;
            for (int i = 0; i < 4; ++i) words.push_back(device());
        } catch (...) {
            // no entropy source: the process id and the clock still differ between processes
        }
        std::seed_seq seed(words.begin(), words.end());
        mEngine.seed(seed);
        mPid = pid;
    }

    std::mutex mMutex;
    std::mt19937_64 mEngine;
    int mPid = 0;
};

TempNameSource& TempNames() {
    static TempNameSource source;
    return source;
}

}  // namespace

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
    char random[kNetFileCopyTempRandomLength + 1];
    TempNames().Draw(random, kNetFileCopyTempRandomLength);
    char name[260];
    std::snprintf(name, sizeof(name), "FileCopy_%s.tmp", random);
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
