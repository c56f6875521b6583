/*
 * Opens, closes and probes serial devices for a host. Opening has two stages: the port itself, by
 * number or by name, and then a check of the device on it, whose result the host gets. Probing
 * works without a handle and leaves the control object's device and the host's own devices out of
 * it. Devices from Create belong to the host until it passes them to Destroy.
 */
#include "dataprocess/control/RadarDeviceSerialExports.h"

#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/acquisition/devices/CRadarDevice_Serial.h"

namespace {
// A handle of another family becomes null here, so the serial methods are never called on an
// object of the wrong class.
CRadarDevice_Serial* AsSerial(IRadarDevice* handle) { return dynamic_cast<CRadarDevice_Serial*>(handle); }

// Joins the two stages for both ways of opening. opened is the result of OpenSerial, which has
// already run when this body starts; on 0 the check is skipped, since there is no open port to
// check.
int OpenChecked(CRadarDevice_Serial* device, int opened, uint32_t supportVersion, int needCmd, int updateHWInfo,
                uint32_t timeoutMs) {
    if (!opened) return 0;
    return device->OpenCheck(supportVersion, needCmd, updateHWInfo, timeoutMs);
}
}  // namespace

IRadarDevice* ZOLT_Interface_RadarDevice_Serial_GetDefault() {
    return RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_SERIAL);
}

IRadarDevice* ZOLT_Interface_RadarDevice_Serial_Create() { return new CRadarDevice_Serial(); }

void ZOLT_Interface_RadarDevice_Serial_Destroy(IRadarDevice* handle) {
    // A null handle also ends at the test below: the cast gives null, and the control object is
    // not asked.
    CRadarDevice_Serial* device = AsSerial(handle);
    // The control object deletes its own members; deleting one here would delete it twice.
    if (device == nullptr || RadarControl_Get()->OwnsDevice(handle)) return;
    delete device;
}

int ZOLT_Interface_RadarDevice_Serial_OpenByPortNum(IRadarDevice* handle, int port, uint32_t baudRate,
                                                    uint32_t supportVersion, int needCmd, int updateHWInfo,
                                                    uint32_t timeoutMs) {
    CRadarDevice_Serial* device = AsSerial(handle);
    if (device == nullptr) return 0;
    // OpenSerial runs while the arguments are evaluated, so the port is opened before the check
    // begins. supportVersion and the later arguments matter only to the check; the port number and
    // baud rate only to the opening.
    return OpenChecked(device, device->OpenSerial(port, baudRate), supportVersion, needCmd, updateHWInfo, timeoutMs);
}

int ZOLT_Interface_RadarDevice_Serial_OpenByPortName(IRadarDevice* handle, const char* name, uint32_t baudRate,
                                                     uint32_t supportVersion, int needCmd, int updateHWInfo,
                                                     uint32_t timeoutMs) {
    CRadarDevice_Serial* device = AsSerial(handle);
    if (device == nullptr) return 0;
    return OpenChecked(device, device->OpenSerial(name, baudRate), supportVersion, needCmd, updateHWInfo, timeoutMs);
}

void ZOLT_Interface_RadarDevice_Serial_Close(IRadarDevice* handle) {
    if (CRadarDevice_Serial* device = AsSerial(handle)) device->CloseSerial();
}

int ZOLT_Interface_RadarDevice_Serial_IsRadarDevice_ByPortNum(int port, uint32_t baudRate, uint32_t supportVersion,
                                                              int needCmd, int updateHWInfo, uint32_t timeoutMs,
                                                              CBaseStringA* version, CBaseStringA* serial) {
    CBaseStringA name;
    // Builds the port name from the number: port 3 gives "COM3". The string is a local that lives
    // until the probe has returned, so the pointer handed over stays valid throughout.
    name.Format("COM%d", port);
    return ProbeSerialRadarDevice(name.GetString(), baudRate, supportVersion, needCmd, updateHWInfo, timeoutMs,
                                  version, serial);
}

int ZOLT_Interface_RadarDevice_Serial_IsRadarDevice_ByPortName(const char* name, uint32_t baudRate,
                                                               uint32_t supportVersion, int needCmd,
                                                               int updateHWInfo, uint32_t timeoutMs,
                                                               CBaseStringA* version, CBaseStringA* serial) {
    return ProbeSerialRadarDevice(name, baudRate, supportVersion, needCmd, updateHWInfo, timeoutMs, version,
                                  serial);
}
