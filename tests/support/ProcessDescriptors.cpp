/*
 * Counts the /proc/self/fd entries; the listing's own open descriptor is among them.
 */
#include "ProcessDescriptors.h"

#include <filesystem>

namespace zolt_test {

int ProcessFdCount() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

}  // namespace zolt_test
