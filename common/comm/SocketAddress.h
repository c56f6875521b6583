#pragma once
// Dotted IPv4 address text and host-name resolution.
#include "common/platform/zolt_common_export.h"

class CBaseStringA;

// 1 for four dot-separated decimal parts of at most 255 each, the first not 0 (an empty part
// counts as 0).
ZOLT_COMMON_CAPI int IsValidSocketAddrV4(const char* text);
// The first usable IPv4 address of the host as dotted text; 0 leaves ipOut unchanged.
ZOLT_COMMON_CAPI int ResolveHostname(const char* host, CBaseStringA* ipOut);
