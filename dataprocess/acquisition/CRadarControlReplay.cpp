/*
 * Hands the file device to the source filter for replay; if there is none, it logs a warning and
 * passes null on.
 */
#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/CRadarControl.h"
#include "dataprocess/acquisition/RadarControlRows_internal.h"

void CRadarControl::PrepareReplayDevice() {
    IRadarDevice* device = mDevices[RADAR_CONTROL_DEVICE_FILE].get();
    if (device == nullptr)
        DbgOutputA(DBG_LEVEL_WARNING, "Device<%s> not available\r\n", RadarControl_DeviceRow(RADAR_CONTROL_DEVICE_FILE).className);
    mSourceFilter.SetRadarDevice(device);
}
