#pragma once
// The exported functions of the USB adapter device family: the control object's device, devices
// of the host's own, open and close (under the device's lock). A handle of another class acts as
// a null handle (0 or nothing).
#include <cstdint>

#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/zolt_dataprocess_export.h"

ZOLT_DATAPROCESS_CAPI IRadarDevice* ZOLT_Interface_RadarDevice_USBAdapter_GetDefault();
ZOLT_DATAPROCESS_CAPI IRadarDevice* ZOLT_Interface_RadarDevice_USBAdapter_Create();
// Deletes a device made by Create; the control object's own devices are left alone.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_USBAdapter_Destroy(IRadarDevice* handle);
// Opens the adapter with the UART at baudRate; 1 when it opened.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_USBAdapter_Open(IRadarDevice* handle, uint32_t baudRate);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_USBAdapter_Close(IRadarDevice* handle);
