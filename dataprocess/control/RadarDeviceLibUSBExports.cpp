/*
 * Gives a host libusb devices, either the one the control object holds or ones it creates itself.
 * A device from Create goes through Open and Close and ends with Destroy, which the host must call
 * since nothing here keeps a list of created devices.
 */
#include "dataprocess/control/RadarDeviceLibUSBExports.h"

#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/acquisition/devices/CRadarDevice_LibUSB.h"

namespace {
// The run-time cast turns null and handles of other classes into null, which the callers test
// before using the device.
CRadarDevice_LibUSB* AsLibUSB(IRadarDevice* handle) { return dynamic_cast<CRadarDevice_LibUSB*>(handle); }
}  // namespace

IRadarDevice* ZOLT_Interface_RadarDevice_LibUSB_GetDefault() {
    return RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_LIBUSB);
}

IRadarDevice* ZOLT_Interface_RadarDevice_LibUSB_Create() { return new CRadarDevice_LibUSB(); }

void ZOLT_Interface_RadarDevice_LibUSB_Destroy(IRadarDevice* handle) {
    CRadarDevice_LibUSB* device = AsLibUSB(handle);
    // The control object deletes its own members; deleting one here would delete it twice.
    if (device == nullptr || RadarControl_Get()->OwnsDevice(handle)) return;
    delete device;
}

// On a handle that is not a libusb device, out is not emptied, so a caller goes by the returned 0
// and not by the items still in it.
int ZOLT_Interface_RadarDevice_LibUSB_GetDeviceCount(IRadarDevice* handle, int vendorId, int productId,
                                                     CPtrCtrl* out) {
    CRadarDevice_LibUSB* device = AsLibUSB(handle);
    return device != nullptr ? device->GetDeviceCount(vendorId, productId, out) : 0;
}

int ZOLT_Interface_RadarDevice_LibUSB_Open(IRadarDevice* handle, int bus, int port, int vendorId, int productId,
                                           uint32_t supportVersion, int needCmd, int updateHWInfo,
                                           uint32_t timeoutMs) {
    CRadarDevice_LibUSB* device = AsLibUSB(handle);
    if (device == nullptr) return 0;
    return device->Open(bus, port, vendorId, productId, supportVersion, needCmd, updateHWInfo, timeoutMs);
}

void ZOLT_Interface_RadarDevice_LibUSB_Close(IRadarDevice* handle) {
    if (CRadarDevice_LibUSB* device = AsLibUSB(handle)) device->Close();
}
