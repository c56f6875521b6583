/*
 * Steers file replay by looking up the control object's file device at each call and passing the
 * request on; when the lookup gives null, the request is dropped without a sign to the host.
 */
#include "dataprocess/control/RadarDeviceFileExports.h"

#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/acquisition/devices/CRadarDevice_File.h"

namespace {
// The cast gives null both for an empty slot and for a device of another class, so one null test
// covers both.
CRadarDevice_File* FileDevice() {
    return dynamic_cast<CRadarDevice_File*>(RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_FILE));
}
}  // namespace

IRadarDevice* ZOLT_Interface_RadarDevice_File_GetDefault() { return FileDevice(); }

void ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(IFileRadarDataSource* source, uint64_t user) {
    if (CRadarDevice_File* device = FileDevice()) device->SetFileRadarDataSource(source, user);
}

void ZOLT_Interface_RadarDevice_File_SetLoopReadFile(int loop) {
    if (CRadarDevice_File* device = FileDevice()) device->SetLoopReadFile(loop);
}

void ZOLT_Interface_RadarDevice_File_ForceSwitchFile() {
    CRadarDevice_File* device = FileDevice();
    if (device == nullptr) return;
    device->ForceSwitchFile();
    // Comes after the switch request, so the blocks queued up to that point are dropped too.
    RadarControl_Get()->GetSourceFilter()->ResetData();
}

void ZOLT_Interface_RadarDevice_File_SeekToPercent(int percent) {
    if (CRadarDevice_File* device = FileDevice()) device->SeekToPercent(percent);
}

void ZOLT_Interface_RadarDevice_File_SeekToPos(double megabytes) {
    if (CRadarDevice_File* device = FileDevice()) device->SeekToPos(megabytes);
}
