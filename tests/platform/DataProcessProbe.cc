// Readers of the process-wide services, linked into a copy of ZOLT_DataProcess (its own objects,
// its own link line), so that they see exactly what code of that library sees.
#include <cstdint>

#include "common/platform/process_wide/last_error.h"
#include "common/platform/process_wide/tick_count.h"
#include "dataprocess/zolt_dataprocess_export.h"

ZOLT_DATAPROCESS_CAPI uint32_t ProbeDataProcessTickCountMS() { return PlatformTickCountMS(); }
ZOLT_DATAPROCESS_CAPI uint32_t ProbeDataProcessLastError() { return PlatformGetLastError(); }
