#pragma once
// The exported functions of the FPGA board device on the Cypress USB controller: the control
// object's own board, boards of the host's own, open, close and the board's settings. A handle of
// another class is a null handle (0 or nothing).
#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/zolt_dataprocess_export.h"

ZOLT_DATAPROCESS_CAPI IRadarDevice* ZOLT_Interface_RadarDevice_DevKX2_GetDefault();
ZOLT_DATAPROCESS_CAPI IRadarDevice* ZOLT_Interface_RadarDevice_DevKX2_Create();
// Deletes a board made by Create; the control object's own devices are left alone.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_DevKX2_Destroy(IRadarDevice* handle);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_DevKX2_Open(IRadarDevice* handle, int chipType);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_DevKX2_Close(IRadarDevice* handle);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_DevKX2_SetDspOutputType(IRadarDevice* handle, int type);
// config_spi (1) gives the window's code 2, config_uart (2) gives 1, anything else 0.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_DevKX2_SetRadarConfigInterface(IRadarDevice* handle,
                                                                                   int configInterface);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_DevKX2_SetCascadingMode(IRadarDevice* handle, int chipCount,
                                                                            int rxChannelCount);
