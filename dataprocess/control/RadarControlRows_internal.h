#pragma once
// The control object's selection table: one row per data filter, process filter and device the
// control object may wire in. A row without a maker names a class that is not built yet;
// selecting it traces "Filter<class> not available" (or "Device<class> ...") and the tree is
// built without it. Building a class means giving its row a maker, nothing else. A filter's
// row also says how many bytes its Start sets up for a record (null: nothing that grows with
// the frame, as the result decoders).
#include <cstdint>

#include "dataprocess/acquisition/CBaseDataFollowPushOutput.h"
#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/parameter/RadarParameter.h"

class CRadarDataFilter;

// Data filters and result decoders, in member order.
enum eRADAR_CONTROL_DATA_FILTER {
    RADAR_CONTROL_DATA_RAW,
    RADAR_CONTROL_DATA_QUILLET_1DFFT,
    RADAR_CONTROL_DATA_QUILLET_2DFFT,
    RADAR_CONTROL_DATA_QUILLET_2DFFTPEAK,
    RADAR_CONTROL_DATA_VORNV_1DFFT,
    RADAR_CONTROL_DATA_VORNV_2DFFT,
    RADAR_CONTROL_DATA_VORN,
    RADAR_CONTROL_DATA_SARVO,
    RADAR_CONTROL_DATA_BIST,
    RADAR_CONTROL_RESULT_MTT,
    RADAR_CONTROL_RESULT_VS0A,
    RADAR_CONTROL_RESULT_VS0B,
    RADAR_CONTROL_RESULT_VS10,
    RADAR_CONTROL_RESULT_ABD,
    RADAR_CONTROL_RESULT_GR,
    RADAR_CONTROL_DATA_FILTER_COUNT
};

// Process filters, in member order.
enum eRADAR_CONTROL_PROCESS_FILTER {
    RADAR_CONTROL_PROCESS_MOD,
    RADAR_CONTROL_PROCESS_ABD,
    RADAR_CONTROL_PROCESS_MPT,
    RADAR_CONTROL_PROCESS_MTT,
    RADAR_CONTROL_PROCESS_VS0A,
    RADAR_CONTROL_PROCESS_VS0B,
    RADAR_CONTROL_PROCESS_FILTER_COUNT
};

// Devices by source type (0 is the file replay device).
enum eRADAR_CONTROL_DEVICE {
    RADAR_CONTROL_DEVICE_FILE,
    RADAR_CONTROL_DEVICE_SERIAL,
    RADAR_CONTROL_DEVICE_LIBUSB,
    RADAR_CONTROL_DEVICE_DEVKX2,
    RADAR_CONTROL_DEVICE_DEVKX4,
    RADAR_CONTROL_DEVICE_USBADAPTER,
    RADAR_CONTROL_DEVICE_NETCLIENT,
    RADAR_CONTROL_DEVICE_COUNT
};

struct tagRADAR_CONTROL_DATA_FILTER_ROW {
    const char* filterName;
    const char* className;
    CRadarDataFilter* (*create)();  // null: not built yet
    uint64_t (*startBytes)(const tagRADARPARAMETER& parameter);
};

struct tagRADAR_CONTROL_NODE_ROW {
    const char* filterName;
    const char* className;
    CBaseDataFollowPushOutput* (*create)();
    uint64_t (*startBytes)(const tagRADARPARAMETER& parameter);
};

struct tagRADAR_CONTROL_DEVICE_ROW {
    const char* className;
    IRadarDevice* (*create)();
};

const tagRADAR_CONTROL_DATA_FILTER_ROW& RadarControl_DataFilterRow(int row);
const tagRADAR_CONTROL_NODE_ROW& RadarControl_ProcessFilterRow(int row);
const tagRADAR_CONTROL_DEVICE_ROW& RadarControl_DeviceRow(int row);
