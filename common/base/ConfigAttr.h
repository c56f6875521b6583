#pragma once
// Key/value records in a configuration text: records split by a separator string, a record
// that begins with the key (delimiter included, e.g. "b=") holds the value as its rest.
#include "common/platform/zolt_common_export.h"

class CBaseStringA;

// 1 and value set from the first record that begins with key (case-sensitive); 0 (value
// untouched) when none does or an argument is null.
ZOLT_COMMON_API int GetAttrValueFromConfig(CBaseStringA* config, const char* separator, const char* key,
                                           CBaseStringA* value);
// Replaces the value of the record GetAttrValueFromConfig finds, or appends separator + key +
// value. Nothing for a null argument.
ZOLT_COMMON_API void SetAttrValueToConfig(CBaseStringA* config, const char* separator, const char* key,
                                          const char* value);
