#pragma once
// The modules of another process: the ELF files its /proc/<pid>/maps maps, in address order.
#include <vector>

#include "common/platform/symbolizer_posix.h"

// base is the lowest address mapped from the file and size the span up to its highest; the
// symbol type is left null. Empty when the process is gone or its maps cannot be read.
std::vector<PlatformModule> PlatformProcessModules(int processId);
