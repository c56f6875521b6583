#include <cstring>

#include "common/base/DbgOutput.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/acquisition/devices/CRadarDevice_File.h"
#include "dataprocess/parameter/RadarParameter.h"

void CRadarControl::PrepareReplayDevice() {
    auto* device = dynamic_cast<CRadarDevice_File*>(mDevices[RADAR_CONTROL_DEVICE_FILE].get());
    if (device == nullptr) {
        DbgOutputA(DBG_LEVEL_WARNING, "Device<%s> not available\r\n", RadarControl_DeviceRow(RADAR_CONTROL_DEVICE_FILE).className);
        mSourceFilter.SetRadarDevice(nullptr);
        return;
    }
    const tagRADAR_DATASAVE_INFO& save = gRadarParameter.dataSaveInfo;
    char folder[260];
    const size_t length = strnlen(save.dataPath, sizeof folder - 1);
    std::memcpy(folder, save.dataPath, length);
    folder[length] = '\0';
    device->SetDataFolder(folder);
    device->SetCompressData(save.compressData);
    // A registered data source is asked for its list again (it may have changed since it was
    // registered); only when it gives none is the folder listed.
    device->RefreshFileList();
    mSourceFilter.SetRadarDevice(device);
}
