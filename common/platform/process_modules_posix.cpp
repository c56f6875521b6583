/*
 * Builds a module list from the text of /proc/<pid>/maps. A file usually appears on several lines,
 * one per mapped segment, so the lines are first merged into one address span per path. Only then
 * is each path opened once to check for the ELF magic, and the survivors are returned in the order
 * in which they first appeared.
 */
#include "common/platform/process_modules_posix.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>

namespace {
// Data files are mapped too (locale archives, shared memory): only ELF images are modules.
bool IsElfFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rbe");
    if (f == nullptr) return false;
    char magic[4] = {};
    const bool elf =
        std::fread(magic, 1, sizeof magic, f) == sizeof magic && std::memcmp(magic, "\177ELF", 4) == 0;
    std::fclose(f);
    return elf;
}
}  // namespace

std::vector<PlatformModule> PlatformProcessModules(int processId) {
    std::vector<PlatformModule> modules;
    char mapsPath[64];
    std::snprintf(mapsPath, sizeof mapsPath, "/proc/%d/maps", processId);
    FILE* maps = std::fopen(mapsPath, "re");
    if (maps == nullptr) return modules;
    struct Span {
        uint64_t low = UINT64_MAX;
        uint64_t high = 0;
    };
    std::map<std::string, Span> spans;
    // The map sorts by path, so the order of first appearance is kept separately.
    std::vector<std::string> order;
    char line[4096 + 256];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        uint64_t low = 0;
        uint64_t high = 0;
        int pathAt = 0;
        // Skipped fields and %n are not counted, so a good line yields 2. Anonymous memory has no
        // path and entries such as [heap] do not start with a slash; both are passed over.
        if (std::sscanf(line, "%" SCNx64 "-%" SCNx64 " %*s %*s %*s %*s %n", &low, &high, &pathAt) < 2 ||
            pathAt <= 0 || line[pathAt] != '/')
            continue;
        std::string path(line + pathAt);
        while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
        auto [at, added] = spans.try_emplace(path);
        if (added) order.push_back(path);
        // Mappings at 0x1000-0x3000 and 0x5000-0x6000 of one file give base 0x1000 and size
        // 0x5000, gaps included.
        at->second.low = std::min(at->second.low, low);
        at->second.high = std::max(at->second.high, high);
    }
    std::fclose(maps);
    for (const std::string& path : order) {
        if (!IsElfFile(path)) continue;
        const Span& span = spans[path];
        const char* slash = std::strrchr(path.c_str(), '/');
        modules.push_back(PlatformModule{path, slash != nullptr ? slash + 1 : path, span.low,
                                         static_cast<uint32_t>(span.high - span.low), nullptr});
    }
    return modules;
}
