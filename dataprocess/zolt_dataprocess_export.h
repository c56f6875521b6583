#pragma once
// Export macros of ZOLT_DataProcess (hidden visibility everywhere else).
#include "common/platform/zolt_common_export.h"

#define ZOLT_DATAPROCESS_API __attribute__((visibility("default")))
#define ZOLT_DATAPROCESS_CAPI ZOLT_EXTERN_C ZOLT_DATAPROCESS_API
// A member of an exported class that stays out of the export table.
#define ZOLT_DATAPROCESS_LOCAL __attribute__((visibility("hidden")))
