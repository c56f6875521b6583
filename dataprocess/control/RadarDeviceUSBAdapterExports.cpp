/*
 * Gives a host the control object's USB adapter device or adapters of its own. A created one is
 * used through Open and Close and has to be handed to Destroy by the host.
 */
#include "dataprocess/control/RadarDeviceUSBAdapterExports.h"

#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/acquisition/devices/CRadarDevice_USBAdapter.h"

namespace {
// Null and handles of other families both come out as null, so each caller needs a single test.
CRadarDevice_USBAdapter* AsAdapter(IRadarDevice* handle) { return dynamic_cast<CRadarDevice_USBAdapter*>(handle); }
}  // namespace

IRadarDevice* ZOLT_Interface_RadarDevice_USBAdapter_GetDefault() {
    return RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_USBADAPTER);
}

IRadarDevice* ZOLT_Interface_RadarDevice_USBAdapter_Create() { return new CRadarDevice_USBAdapter(); }

void ZOLT_Interface_RadarDevice_USBAdapter_Destroy(IRadarDevice* handle) {
    CRadarDevice_USBAdapter* device = AsAdapter(handle);
    // The control object deletes its own members; deleting one here would delete it twice.
    if (device == nullptr || RadarControl_Get()->OwnsDevice(handle)) return;
    delete device;
}

// The 0 for a handle of the wrong class looks the same as a 0 from the device's own Open.
int ZOLT_Interface_RadarDevice_USBAdapter_Open(IRadarDevice* handle, uint32_t baudRate) {
    CRadarDevice_USBAdapter* device = AsAdapter(handle);
    return device != nullptr ? device->Open(baudRate) : 0;
}

void ZOLT_Interface_RadarDevice_USBAdapter_Close(IRadarDevice* handle) {
    if (CRadarDevice_USBAdapter* device = AsAdapter(handle)) device->Close();
}
