#pragma once
// The radar parameter record: the whole configuration of the data-processing library, and its
// one process-wide instance gRadarParameter. Field order and widths are binding.
#include <cstdint>
#include <cstring>

#include "common/base/CPtrListCtrl.h"
#include "dataprocess/parameter/OstrelTable.h"
#include "dataprocess/parameter/RadarParameterEnums.h"
#include "dataprocess/parameter/RadarParameterSections.h"
#include "dataprocess/parameter/RadarRegisterInfo.h"
#include "dataprocess/zolt_dataprocess_export.h"

static_assert(sizeof(void*) == 8 && sizeof(double) == 8, "a double travels in a pointer slot");

// [OSTREL_CONFIG_INFO]: the phased-array companion chip; its words come from OstrelTable_*.
struct tagRADAR_OSTREL_CONFIG_INFO {
    int useOstrel = 0;
    int txRotation = 0;
    int channelEnable[OSTREL_CHANNEL_COUNT] = {};
    double txGain[OSTREL_CHANNEL_COUNT] = {};
    double phase[OSTREL_CHANNEL_COUNT] = {};
    uint16_t channelRegister[OSTREL_CHANNEL_COUNT][OSTREL_CHANNEL_REGISTER_COUNT] = {};
    uint16_t globalRegister[OSTREL_GLOBAL_REGISTER_COUNT] = {};
    int phaseShiftEnable = 0;
    // Phase table, 4 doubles per line, each held in the pointer slot (RadarParameter_PhaseToItem).
    CPtrListCtrl channelPhase;

    tagRADAR_OSTREL_CONFIG_INFO() = default;
    tagRADAR_OSTREL_CONFIG_INFO(const tagRADAR_OSTREL_CONFIG_INFO&) = delete;
    tagRADAR_OSTREL_CONFIG_INFO& operator=(const tagRADAR_OSTREL_CONFIG_INFO&) = delete;
};

struct tagRADARPARAMETER {
    int fileReplayMode = 0;  // non-zero: data comes from recorded files
    char configFilePath[260] = {};
    tagRADAR_PROTOCOL_INFO protocolInfo;
    tagRADAR_NETDATA_INFO netDataInfo;
    tagRADAR_PERIPHERALDEVICE_INFO peripheralDeviceInfo;
    tagRADAR_DATASAVE_INFO dataSaveInfo;
    tagRADAR_BGREMOVE_INFO bgRemoveInfo;
    tagRADAR_OBJECTDETECT_INFO objectDetectInfo;
    tagRADAR_GESTURE_INFO gestureInfo;
    tagRADAR_VITALSIGN_INFO vitalSignInfo;
    tagRADAR_CALIBRATION_INFO calibrationInfo;
    tagRADAR_OSTREL_CONFIG_INFO ostrelConfigInfo;
    tagRADAR_EXTRA_WAVE_INFO extraWaveInfo;
    tagRADAR_CHIPCONFIG_INFO chipConfigInfo;
    tagRADAR_REGISTER_INFO registerInfo;

    tagRADARPARAMETER() = default;
    // Copying by value would share list nodes; ZOLT_Interface_RadarParameter_Copy copies.
    tagRADARPARAMETER(const tagRADARPARAMETER&) = delete;
    tagRADARPARAMETER& operator=(const tagRADARPARAMETER&) = delete;
};

inline const void* RadarParameter_PhaseToItem(double value) {
    const void* item;
    std::memcpy(&item, &value, sizeof item);
    return item;
}

inline double RadarParameter_ItemToPhase(const void* item) {
    double value;
    std::memcpy(&value, &item, sizeof value);
    return value;
}

// The process-wide record; it holds its defaults once the library is loaded.
extern ZOLT_DATAPROCESS_API tagRADARPARAMETER gRadarParameter;
// Default on-chip peak threshold per range segment (Quillet D).
extern ZOLT_DATAPROCESS_API const int g_QuilletD_Default_2DFFTPeakThreshold_Value[16];

// Every field to its default, every list emptied. A null record is ignored.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_Init(tagRADARPARAMETER* parameter);
// The destination becomes equal to the source, lists item by item; the two share nothing
// afterwards. Null or identical records: nothing happens.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_Copy(tagRADARPARAMETER* destination,
                                                              tagRADARPARAMETER* source);

// The eRADAR_DATA_TYPE word of 0..7, "Unknown" for any other value.
ZOLT_DATAPROCESS_API const char* RadarParameter_GetDataTypeName(int dataType);
