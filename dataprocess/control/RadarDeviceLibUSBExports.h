#pragma once
// The exported functions of the libusb device family: the control object's device, devices of
// the host's own, enumeration by vendor and product id, open and close. A handle that is not a
// libusb device acts as a null handle (0 or nothing).
#include <cstdint>

#include "common/base/CPtrCtrl.h"
#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/zolt_dataprocess_export.h"

ZOLT_DATAPROCESS_CAPI IRadarDevice* ZOLT_Interface_RadarDevice_LibUSB_GetDefault();
ZOLT_DATAPROCESS_CAPI IRadarDevice* ZOLT_Interface_RadarDevice_LibUSB_Create();
// Deletes a device made by Create; the control object's own devices are left alone.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_LibUSB_Destroy(IRadarDevice* handle);
// Empties out, then appends one item (port << 32 | bus) per device with these ids; the count.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_LibUSB_GetDeviceCount(IRadarDevice* handle, int vendorId,
                                                                           int productId, CPtrCtrl* out);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_LibUSB_Open(IRadarDevice* handle, int bus, int port,
                                                                 int vendorId, int productId, uint32_t supportVersion,
                                                                 int needCmd, int updateHWInfo, uint32_t timeoutMs);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_LibUSB_Close(IRadarDevice* handle);
