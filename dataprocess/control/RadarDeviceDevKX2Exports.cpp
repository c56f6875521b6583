/*
 * Exposes the DevKX2 board to a host through IRadarDevice handles. The handle is either the
 * control object's own board from GetDefault or one the host made with Create and must give back
 * to Destroy. Calls taking a handle first pass it through AsDevKX2, so a handle of another class
 * ends there.
 */
#include "dataprocess/control/RadarDeviceDevKX2Exports.h"

#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/acquisition/devices/CRadarDevice_DevKX2.h"

namespace {
// dynamic_cast gives null both for a null handle and for another device class, so callers need
// just one test.
CRadarDevice_DevKX2* AsDevKX2(IRadarDevice* handle) { return dynamic_cast<CRadarDevice_DevKX2*>(handle); }
}  // namespace

IRadarDevice* ZOLT_Interface_RadarDevice_DevKX2_GetDefault() {
    return RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_DEVKX2);
}

IRadarDevice* ZOLT_Interface_RadarDevice_DevKX2_Create() { return new CRadarDevice_DevKX2(); }

void ZOLT_Interface_RadarDevice_DevKX2_Destroy(IRadarDevice* handle) {
    CRadarDevice_DevKX2* board = AsDevKX2(handle);
    // The control object deletes its own members; deleting one here would delete it twice.
    if (board == nullptr || RadarControl_Get()->OwnsDevice(handle)) return;
    delete board;
}

int ZOLT_Interface_RadarDevice_DevKX2_Open(IRadarDevice* handle, int chipType) {
    CRadarDevice_DevKX2* board = AsDevKX2(handle);
    // A handle that is no DevKX2 gives 0, the same value as a failed open.
    return board != nullptr ? board->Open(chipType) : 0;
}

void ZOLT_Interface_RadarDevice_DevKX2_Close(IRadarDevice* handle) {
    if (CRadarDevice_DevKX2* board = AsDevKX2(handle)) board->Close();
}

int ZOLT_Interface_RadarDevice_DevKX2_SetDspOutputType(IRadarDevice* handle, int type) {
    CRadarDevice_DevKX2* board = AsDevKX2(handle);
    // Here too 0 stands for a handle that did not match.
    return board != nullptr ? board->SetDspOutputType(type) : 0;
}

void ZOLT_Interface_RadarDevice_DevKX2_SetRadarConfigInterface(IRadarDevice* handle, int configInterface) {
    if (CRadarDevice_DevKX2* board = AsDevKX2(handle)) board->SetRadarConfigInterface(configInterface);
}

int ZOLT_Interface_RadarDevice_DevKX2_SetCascadingMode(IRadarDevice* handle, int chipCount, int rxChannelCount) {
    CRadarDevice_DevKX2* board = AsDevKX2(handle);
    return board != nullptr ? board->SetCascadingMode(chipCount, rxChannelCount) : 0;
}
