#pragma once
// The exported detection functions: which serial port a radar board answers on, and whether the
// board of the record's source type is there. Both work on temporary devices, closed and deleted
// before they return, and take their settings from gRadarParameter. Null text and port pointers
// are skipped.
#include "common/base/CBaseStringA.h"
#include "dataprocess/zolt_dataprocess_export.h"

// The configured COMPort first, then every listed port in order: the first whose board answers
// (and, with UpdateHWInfo, reports a known version) gives its number. The number is stored in
// COMPort and returned (0: none).
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_DetectSerialRadarPort(CBaseStringA* version,
                                                                           CBaseStringA* serial);
// By source type: 1 serial (a port found), 2 libusb, 3 Cypress-USB board, 4 Ethernet board, 5 USB
// adapter (opened); the type on success, else 0. Types 2 to 5 clear COMPort on success; *port
// receives COMPort.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_DetectRadarDevice(CBaseStringA* version, CBaseStringA* serial,
                                                                       int* port);
