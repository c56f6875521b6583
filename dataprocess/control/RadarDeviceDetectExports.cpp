/*
 * Finds out whether a radar board answers, using the connection settings in gRadarParameter.
 * Serial detection probes ports one by one and writes its result back to COMPort; the other kinds
 * each open a temporary device, read its texts and close it. DetectRadarDevice picks among them by
 * source type and then brings COMPort into line with the outcome. COMPort is thus both an input
 * and a result, and a later detection starts from what an earlier one left.
 */
#include "dataprocess/control/RadarDeviceDetectExports.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "common/base/CPtrArrayCtrl.h"
#include "common/base/DbgOutput.h"
#include "common/comm/SerialPortName.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/acquisition/devices/CRadarDevice_DevKX2.h"
#include "dataprocess/acquisition/devices/CRadarDevice_DevKX4.h"
#include "dataprocess/acquisition/devices/CRadarDevice_LibUSB.h"
#include "dataprocess/acquisition/devices/CRadarDevice_Serial.h"
#include "dataprocess/acquisition/devices/CRadarDevice_USBAdapter.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr uint32_t kCmdModeMsPerChip = 150;
constexpr int kMaxChips = 4;

// The time allowed grows with the number of chips, clamped to 1 to 4 so that an unset or odd count
// still gives a usable wait: 0 chips give 150 ms, 2 give 300 ms, 9 give 600 ms.
uint32_t CmdModeTimeoutMs() {
    return static_cast<uint32_t>(std::clamp(gRadarParameter.chipConfigInfo.chipCount, 1, kMaxChips)) *
           kCmdModeMsPerChip;
}

// Matches the whole text in any letter case: "UNKNOWN" counts, "unknown 1" does not, because the
// length is compared first.
bool IsUnknownText(const CBaseStringA& text) {
    const char* s = text.GetString();
    const char kUnknown[] = "unknown";
    if (std::strlen(s) != sizeof kUnknown - 1) return false;
    // The cast matters because tolower is undefined for a negative char other than EOF.
    for (size_t i = 0; i < sizeof kUnknown - 1; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != kUnknown[i]) return false;
    return true;
}

void CopyText(CBaseStringA* out, const CBaseStringA& text) {
    if (out != nullptr) out->Set(&text);
}

// One port as detection probes it: no command steps; with UpdateHWInfo the board must tell a
// version. The texts reach the caller only from an accepted port.
bool ProbePort(const char* name, CBaseStringA* version, CBaseStringA* serial) {
    const tagRADAR_PROTOCOL_INFO& flags = gRadarParameter.protocolInfo;
    // Local texts keep a rejected port from overwriting the caller's strings.
    CBaseStringA foundVersion, foundSerial;
    if (!ProbeSerialRadarDevice(name, static_cast<uint32_t>(gRadarParameter.peripheralDeviceInfo.Baudrate),
                                static_cast<uint32_t>(flags.SupportVersion), 0, flags.UpdateHWInfo,
                                CmdModeTimeoutMs(), &foundVersion, &foundSerial))
        return false;
    // Without UpdateHWInfo an answer alone is enough, and the caller's texts stay as they were.
    if (flags.UpdateHWInfo != 0) {
        if (IsUnknownText(foundVersion)) return false;
        CopyText(version, foundVersion);
        CopyText(serial, foundSerial);
    }
    return true;
}

// The number after "COM" (0 when the name has none).
int PortNumberOf(const char* name) {
    if (name == nullptr || std::strncmp(name, "COM", 3) != 0) return 0;
    int number = 0;
    // The bound stops the loop once the number has six digits, so a long digit string cannot
    // overflow: "COM12" gives 12, "COM1234567" gives 123456.
    for (const char* p = name + 3; *p >= '0' && *p <= '9' && number < 100000; ++p) number = number * 10 + (*p - '0');
    return number;
}

void CopyDeviceTexts(IRadarDevice* device, CBaseStringA* version, CBaseStringA* serial) {
    if (version != nullptr) device->GetVersion(version);
    if (serial != nullptr) device->GetSerialNumber(serial);
}

int DetectLibUSB(CBaseStringA* version, CBaseStringA* serial) {
    const tagRADAR_PERIPHERALDEVICE_INFO& usb = gRadarParameter.peripheralDeviceInfo;
    const tagRADAR_PROTOCOL_INFO& flags = gRadarParameter.protocolInfo;
    // The unique_ptr deletes the device on the failure return as well.
    auto device = std::make_unique<CRadarDevice_LibUSB>();
    if (!device->Open(usb.USBBus, usb.USBPort, usb.USBVID, usb.USBPID, static_cast<uint32_t>(flags.SupportVersion), 0,
                      flags.UpdateHWInfo, CmdModeTimeoutMs()))
        return 0;
    // The texts are read while the device is still open, before Close.
    CopyDeviceTexts(device.get(), version, serial);
    device->Close();
    return RADAR_CONTROL_DEVICE_LIBUSB;
}

int DetectDevKX4(CBaseStringA* version, CBaseStringA* serial) {
    const tagRADAR_NETDATA_INFO& net = gRadarParameter.netDataInfo;
    const tagRADAR_PROTOCOL_INFO& flags = gRadarParameter.protocolInfo;
    // One byte longer than ServerAddr and zeroed, so the copy ends in a null even when the address
    // fills its whole field.
    char address[sizeof net.ServerAddr + 1] = {};
    std::memcpy(address, net.ServerAddr, sizeof net.ServerAddr);
    auto device = std::make_unique<CRadarDevice_DevKX4>();
    if (!device->Open(address, net.DataPort, net.CmdPort, static_cast<uint32_t>(flags.SupportVersion),
                      flags.UpdateHWInfo, CmdModeTimeoutMs()))
        return 0;
    CopyDeviceTexts(device.get(), version, serial);
    device->Close();
    return RADAR_CONTROL_DEVICE_DEVKX4;
}

int DetectUSBAdapter(CBaseStringA* version, CBaseStringA* serial) {
    auto device = std::make_unique<CRadarDevice_USBAdapter>();
    if (!device->Open(static_cast<uint32_t>(gRadarParameter.chipConfigInfo.UARTBaudrate))) return 0;
    CopyDeviceTexts(device.get(), version, serial);
    device->Close();
    return RADAR_CONTROL_DEVICE_USBADAPTER;
}

int DetectDevKX2(CBaseStringA* version, CBaseStringA* serial) {
    auto device = std::make_unique<CRadarDevice_DevKX2>();
    if (device->Open(gRadarParameter.chipConfigInfo.chipType) == 0) return 0;
    CopyDeviceTexts(device.get(), version, serial);
    device->Close();
    return RADAR_CONTROL_DEVICE_DEVKX2;
}
}  // namespace

int ZOLT_Interface_RadarDevice_DetectSerialRadarPort(CBaseStringA* version, CBaseStringA* serial) {
    tagRADAR_PERIPHERALDEVICE_INFO& peripheral = gRadarParameter.peripheralDeviceInfo;
    if (peripheral.COMPort != 0) {
        CBaseStringA name;
        name.Format("COM%d", peripheral.COMPort);
        // On success COMPort already holds this number, so nothing is stored.
        if (ProbePort(name.GetString(), version, serial)) return peripheral.COMPort;
    }
    // From here the configured port counts as failed. If COMPort was 5 and the list holds COM3 and
    // COM7, of which only COM7 answers, the function stores and returns 7.
    peripheral.COMPort = 0;
    CPtrArrayCtrl names;
    int found = 0;
    if (EnumSerialPortNameA(&names) > 0) {
        for (int i = 0; i < names.GetCount() && found == 0; ++i) {
            const char* name = static_cast<const char*>(names.GetAt(i));
            const int number = PortNumberOf(name);
            // Names without a number are skipped before any probe, since 0 would read as nothing
            // found.
            if (number != 0 && ProbePort(name, version, serial)) found = number;
        }
    }
    // The names point into this list, so it is freed only after the loop; found is a plain number
    // and outlives it.
    FreeSerialPortNameA(&names);
    peripheral.COMPort = found;
    return found;
}

int ZOLT_Interface_RadarDevice_DetectRadarDevice(CBaseStringA* version, CBaseStringA* serial, int* port) {
    int detected = 0;
    switch (gRadarParameter.chipConfigInfo.sourceType) {
        case RADAR_CONTROL_DEVICE_SERIAL:
            // Reduces the port number to the type code 1; the number itself leaves through *port.
            // A board on COM7 gives 1 with *port 7.
            detected = ZOLT_Interface_RadarDevice_DetectSerialRadarPort(version, serial) != 0 ? 1 : 0;
            break;
        case RADAR_CONTROL_DEVICE_LIBUSB:
            detected = DetectLibUSB(version, serial);
            break;
        case RADAR_CONTROL_DEVICE_DEVKX2:
            detected = DetectDevKX2(version, serial);
            break;
        case RADAR_CONTROL_DEVICE_DEVKX4:
            detected = DetectDevKX4(version, serial);
            break;
        case RADAR_CONTROL_DEVICE_USBADAPTER:
            detected = DetectUSBAdapter(version, serial);
            break;
        // The file and net client types are not probed and give 0.
        default:
            break;
    }
    // Only a detected non-serial device clears COMPort. After a failed libusb detection the old
    // number stays and is what *port receives.
    if (detected > RADAR_CONTROL_DEVICE_SERIAL) gRadarParameter.peripheralDeviceInfo.COMPort = 0;
    if (port != nullptr) *port = gRadarParameter.peripheralDeviceInfo.COMPort;
    return detected;
}
