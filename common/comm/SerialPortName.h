#pragma once
// The serial ports present on the machine, by their port names "COM<n>".
#include <cwchar>

#include "common/platform/zolt_common_export.h"

// 1 when a present port has that name (case-insensitive), or the path names a character device.
ZOLT_COMMON_CAPI int IsSerialPortNameExistA(const char* name);
ZOLT_COMMON_CAPI int IsSerialPortNameExistW(const wchar_t* name);
