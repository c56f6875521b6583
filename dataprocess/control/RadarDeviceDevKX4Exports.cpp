/*
 * Exposes the DevKX4 board to a host, as a handle from GetDefault or Create, plus a probe that
 * needs no handle. Calls on a handle check its class through AsDevKX4 before they touch the board.
 * Boards from Create belong to the host and end in Destroy, while the control object's own device
 * is recognised there and left alone.
 */
#include "dataprocess/control/RadarDeviceDevKX4Exports.h"

#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/acquisition/devices/CRadarDevice_DevKX4.h"

namespace {
// Null in or a device of another class gives null out; the callers turn that into 0 or no action.
CRadarDevice_DevKX4* AsDevKX4(IRadarDevice* device) { return dynamic_cast<CRadarDevice_DevKX4*>(device); }

// The control object deletes its members itself: a host's Destroy of one would free it twice.
bool IsControlDevice(const IRadarDevice* device) {
    // Compares the pointer with each device row, 0 to 6, so the answer rests on identity and not
    // on class.
    for (int row = 0; row < RADAR_CONTROL_DEVICE_COUNT; ++row)
        if (RadarControl_Get()->GetDevice(row) == device) return true;
    return false;
}
}  // namespace

IRadarDevice* ZOLT_Interface_RadarDevice_DevKX4_GetDefault() {
    return RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_DEVKX4);
}

IRadarDevice* ZOLT_Interface_RadarDevice_DevKX4_Create() { return new CRadarDevice_DevKX4(); }

void ZOLT_Interface_RadarDevice_DevKX4_Destroy(IRadarDevice* device) {
    CRadarDevice_DevKX4* board = AsDevKX4(device);
    // The class test comes first, so a null handle never reaches the row comparison.
    if (board == nullptr || IsControlDevice(device)) return;
    delete board;
}

int ZOLT_Interface_RadarDevice_DevKX4_Open(IRadarDevice* device, const char* address, int dataPort,
                                           int cmdPort, uint32_t supportVersion, int updateHWInfo,
                                           uint32_t timeoutMs) {
    CRadarDevice_DevKX4* board = AsDevKX4(device);
    // Gives the same 0 as an open that failed, so a host cannot tell the two apart by the result.
    if (board == nullptr) return 0;
    return board->Open(address, dataPort, cmdPort, supportVersion, updateHWInfo, timeoutMs);
}

void ZOLT_Interface_RadarDevice_DevKX4_Close(IRadarDevice* device) {
    if (CRadarDevice_DevKX4* board = AsDevKX4(device)) board->Close();
}

int ZOLT_Interface_RadarDevice_DevKX4_GetProtocolVersion(IRadarDevice* device) {
    CRadarDevice_DevKX4* board = AsDevKX4(device);
    return board != nullptr ? board->GetProtocolVersion() : 0;
}

// Works from the address alone, so a host can ask before it creates a board.
int ZOLT_Interface_RadarDevice_DevKX4_IsRadarDevice(const char* address, int dataPort, int cmdPort,
                                                    uint32_t supportVersion, int updateHWInfo,
                                                    uint32_t timeoutMs, CBaseStringA* version,
                                                    CBaseStringA* serial) {
    return ProbeDevKX4RadarDevice(address, dataPort, cmdPort, supportVersion, updateHWInfo, timeoutMs,
                                  version, serial);
}
