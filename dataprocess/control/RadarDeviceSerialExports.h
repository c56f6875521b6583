#pragma once
// The exported functions of the serial device family: the control object's device, devices of the
// host's own, opening by port number or name, closing and probing a port. A handle of another class
// acts as a null handle (0 or nothing).
#include <cstdint>

#include "common/base/CBaseStringA.h"
#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/zolt_dataprocess_export.h"

ZOLT_DATAPROCESS_CAPI IRadarDevice* ZOLT_Interface_RadarDevice_Serial_GetDefault();
ZOLT_DATAPROCESS_CAPI IRadarDevice* ZOLT_Interface_RadarDevice_Serial_Create();
// Deletes a device made by Create; the control object's own devices are left alone.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_Serial_Destroy(IRadarDevice* handle);
// Opens the port ("COM%d", or by name), then the open check (command mode when needCmd or
// updateHWInfo asks for it); 1 when both passed.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Serial_OpenByPortNum(IRadarDevice* handle, int port,
                                                                          uint32_t baudRate, uint32_t supportVersion,
                                                                          int needCmd, int updateHWInfo,
                                                                          uint32_t timeoutMs);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Serial_OpenByPortName(IRadarDevice* handle, const char* name,
                                                                           uint32_t baudRate,
                                                                           uint32_t supportVersion, int needCmd,
                                                                           int updateHWInfo, uint32_t timeoutMs);
// Stops the device and closes its port.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_Serial_Close(IRadarDevice* handle);
// Probes the port with a temporary device; with updateHWInfo the texts go to version and serial
// (each skipped when null). 1 when a board answered.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Serial_IsRadarDevice_ByPortNum(
    int port, uint32_t baudRate, uint32_t supportVersion, int needCmd, int updateHWInfo, uint32_t timeoutMs,
    CBaseStringA* version, CBaseStringA* serial);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Serial_IsRadarDevice_ByPortName(
    const char* name, uint32_t baudRate, uint32_t supportVersion, int needCmd, int updateHWInfo,
    uint32_t timeoutMs, CBaseStringA* version, CBaseStringA* serial);
