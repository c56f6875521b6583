#pragma once
// The serial ports present on the machine, by their port names "COM<n>".
#include <cwchar>

#include "common/platform/zolt_common_export.h"

class CPtrCtrl;

// Appends one new[] string per present port ("COM3"), ascending by number, leaving out
// Bluetooth ports and names the list already holds. -1 when the ports cannot be listed.
ZOLT_COMMON_CAPI int EnumSerialPortNameA(CPtrCtrl* out);
ZOLT_COMMON_CAPI int EnumSerialPortNameW(CPtrCtrl* out);
// delete[] every string of the list and empty it.
ZOLT_COMMON_CAPI void FreeSerialPortNameA(CPtrCtrl* list);
ZOLT_COMMON_CAPI void FreeSerialPortNameW(CPtrCtrl* list);
// 1 when a present port has that name (case-insensitive), or the path names a character device.
ZOLT_COMMON_CAPI int IsSerialPortNameExistA(const char* name);
ZOLT_COMMON_CAPI int IsSerialPortNameExistW(const wchar_t* name);
