/*
 * Takes the home folder from the environment first and asks the password database only when that
 * gives nothing.
 */
#include "common/platform/home_folder_posix.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

std::string PlatformHomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != 0) return home;

    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it knows no limit, hence a fixed size.
    if (size <= 0) size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return std::string();
    return found->pw_dir;
}
