/*
 * Answers questions about processes from their /proc entries and ends one by signal. Each call
 * reads the current state afresh, so a process may be gone between two calls; the lookups then
 * return false and leave their output untouched.
 */
#include "common/platform/process_table.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
std::string ProcPath(uint32_t pid, const char* entry) {
    return "/proc/" + std::to_string(pid) + "/" + entry;
}
}  // namespace

std::vector<uint32_t> PlatformListProcessIds() {
    std::vector<uint32_t> ids;
    DIR* dir = opendir("/proc");
    if (dir == nullptr) return ids;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        unsigned long value = std::strtoul(entry->d_name, &end, 10);
        // Accepts a name only if it is a number to its last character, which drops entries such as
        // "self" and "meminfo".
        if (end != entry->d_name && *end == '\0' && value <= UINT32_MAX) ids.push_back(static_cast<uint32_t>(value));
    }
    closedir(dir);
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool PlatformGetParentProcessId(uint32_t pid, uint32_t* parent) {
    std::ifstream in(ProcPath(pid, "stat"));
    std::string line;
    if (!std::getline(in, line)) return false;
    // The command name may hold blanks and parentheses: the fields start after the last ")".
    size_t close = line.rfind(')');
    if (close == std::string::npos) return false;
    // For "42 (a) b) S 1 ..." the cut leaves " S 1 ...", so the state is S and the parent 1. A
    // parent of 0 is accepted too.
    std::istringstream fields(line.substr(close + 1));
    std::string state;
    long long ppid = -1;
    if (!(fields >> state >> ppid) || ppid < 0) return false;
    *parent = static_cast<uint32_t>(ppid);
    return true;
}

bool PlatformGetProcessImagePath(uint32_t pid, std::string& out) {
    std::string link = ProcPath(pid, "exe");
    std::string buffer(4096, '\0');
    ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
    // readlink cuts a long path without an error, so a result that fills the buffer is refused.
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return false;
    buffer.resize(static_cast<size_t>(n));
    static const std::string kDeleted = " (deleted)";
    if (buffer.size() > kDeleted.size() && buffer.compare(buffer.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        buffer.resize(buffer.size() - kDeleted.size());
    out = buffer;
    return true;
}

bool PlatformTerminateProcess(uint32_t pid) {
    // kill treats 0 as the caller's process group, and values above INT32_MAX would turn negative
    // and address groups or, as -1, nearly every process.
    if (pid == 0 || pid > static_cast<uint32_t>(INT32_MAX)) return false;
    return kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}
