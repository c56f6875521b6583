/*
 * Forwards the exported device calls to the control object that RadarControl_Get returns, with
 * arguments and results passed through unchanged. Checks, state and error texts are therefore the
 * control object's business, and a change of behaviour belongs there.
 */
#include "dataprocess/control/RadarCtrlDeviceExports.h"

#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/acquisition/devices/RadarProtocol.h"

int ZOLT_Interface_RadarCtrl_OpenDevice(CBaseStringA* error) { return RadarControl_Get()->OpenDevice(error); }

void ZOLT_Interface_RadarCtrl_CloseDevice() { RadarControl_Get()->CloseDevice(); }

uint16_t ZOLT_Interface_RadarCtrl_UpdateFactoryResult(int result) {
    return RadarControl_Get()->UpdateFactoryResult(result);
}

int ZOLT_Interface_RadarCtrl_WriteRadarRegister() { return RadarControl_Get()->WriteRadarRegister(); }

int ZOLT_Interface_RadarCtrl_WriteFPGARegister() { return RadarControl_Get()->WriteFPGARegister(); }

void ZOLT_Interface_RadarCtrl_SetMCUFunction(uint16_t id, uint32_t value) {
    RadarControl_Get()->SetMCUFunction(id, value);
}
