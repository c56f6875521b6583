#pragma once
// Exported device opening and configuration of the control object (the record's source type).
#include <cstdint>

#include "common/base/CBaseStringA.h"
#include "dataprocess/zolt_dataprocess_export.h"

// 1: opened and configured (replay: at once); 0: failed, the device closed and the reason in *error.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarCtrl_OpenDevice(CBaseStringA* error);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarCtrl_CloseDevice();
// Serial, libusb and Ethernet boards: command mode, then the factory result (command 0x25); the
// exchange's code is returned (0 success). Other source types have no such board: 0xA005.
ZOLT_DATAPROCESS_CAPI uint16_t ZOLT_Interface_RadarCtrl_UpdateFactoryResult(int result);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarCtrl_WriteRadarRegister();
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarCtrl_WriteFPGARegister();
// Adds or replaces (same id) an MCU function sent during configuration.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarCtrl_SetMCUFunction(uint16_t id, uint32_t value);
