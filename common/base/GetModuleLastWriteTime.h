#pragma once
// When the running program's executable was last written.
#include "common/platform/zolt_common_export.h"

// "YYYY/MM/DD_hh:mm:ss" in local time, in a per-thread buffer that the next call overwrites;
// empty when the executable cannot be read.
ZOLT_COMMON_API const char* GetModuleLastWriteTimeA();
