#pragma once
// The exported functions of the Ethernet board device: the control object's own board, boards
// of the host's own, opening, closing and probing. A handle of another class is a null handle.
#include <cstdint>

#include "common/base/CBaseStringA.h"
#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/zolt_dataprocess_export.h"

ZOLT_DATAPROCESS_CAPI IRadarDevice* ZOLT_Interface_RadarDevice_DevKX4_GetDefault();
ZOLT_DATAPROCESS_CAPI IRadarDevice* ZOLT_Interface_RadarDevice_DevKX4_Create();
// Deletes a board made by Create; the control object's own devices are left alone.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_DevKX4_Destroy(IRadarDevice* device);
// Sets address and ports and connects (a failure closes again); with updateHWInfo then command
// mode and, when it opens, version and serial number. 1 when it connected.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_DevKX4_Open(IRadarDevice* device, const char* address,
                                                                 int dataPort, int cmdPort,
                                                                 uint32_t supportVersion, int updateHWInfo,
                                                                 uint32_t timeoutMs);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_DevKX4_Close(IRadarDevice* device);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_DevKX4_GetProtocolVersion(IRadarDevice* device);
// Open on a temporary board; with updateHWInfo its version and serial texts are copied out.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_DevKX4_IsRadarDevice(
    const char* address, int dataPort, int cmdPort, uint32_t supportVersion, int updateHWInfo,
    uint32_t timeoutMs, CBaseStringA* version, CBaseStringA* serial);
