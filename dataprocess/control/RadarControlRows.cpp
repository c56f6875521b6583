/*
 * Keeps three constant tables from which the control object picks data filters, process filters
 * and devices by number. A caller passes an enum value to one of the row functions, gets a
 * reference to the row and calls its create pointer; no object is built before that. The tables
 * never change after start-up, so the references need no copying or locking.
 */
#include "dataprocess/control/RadarControlRows_internal.h"

#include "dataprocess/acquisition/devices/CRadarDevice_DevKX2.h"
#include "dataprocess/acquisition/devices/CRadarDevice_DevKX4.h"
#include "dataprocess/acquisition/devices/CRadarDevice_File.h"
#include "dataprocess/acquisition/devices/CRadarDevice_NetClient.h"
#include "dataprocess/acquisition/devices/CRadarDevice_LibUSB.h"
#include "dataprocess/acquisition/devices/CRadarDevice_Serial.h"
#include "dataprocess/acquisition/devices/CRadarDevice_USBAdapter.h"
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmABD.h"
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmMPT.h"
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmMTT.h"
#include "dataprocess/processing/CRadarProcessFilter_MOD.h"
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmVS0A.h"
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmVS0B.h"
#include "dataprocess/filters/CRadarDataFilter_Bist.h"
#include "dataprocess/filters/CRadarDataFilter_Quillet_1DFFT.h"
#include "dataprocess/filters/CRadarDataFilter_Quillet_2DFFT.h"
#include "dataprocess/filters/CRadarDataFilter_Quillet_2DFFTPeak.h"
#include "dataprocess/filters/CRadarDataFilter_Raw.h"
#include "dataprocess/filters/CRadarDataFilter_ResultABD.h"
#include "dataprocess/filters/CRadarDataFilter_ResultGR.h"
#include "dataprocess/filters/CRadarDataFilter_ResultMTT.h"
#include "dataprocess/filters/CRadarDataFilter_ResultVS0A.h"
#include "dataprocess/filters/CRadarDataFilter_ResultVS0B.h"
#include "dataprocess/filters/CRadarDataFilter_ResultVS10.h"
#include "dataprocess/filters/CRadarDataFilter_Sarvo.h"
#include "dataprocess/filters/CRadarDataFilter_Vorn.h"
#include "dataprocess/filters/CRadarDataFilter_VornV_1DFFT.h"
#include "dataprocess/filters/CRadarDataFilter_VornV_2DFFT.h"

namespace {
// Gives the rows of a table makers of one plain function type. It returns Base* and not Made*,
// because a pointer to a function returning Made* does not convert to the type of the create
// field, though Made* itself converts to Base*.
template <class Base, class Made>
Base* Make() {
    // Each call makes a new object and keeps no record of it, so the caller of create holds the
    // only pointer.
    return new Made();
}

// Rows stand in the order of eRADAR_CONTROL_DATA_FILTER, as position is the only link between the
// two: RADAR_CONTROL_DATA_VORN is 6 and finds the seventh row, CRadarDataFilter_Vorn. A surplus
// row fails to compile, but a forgotten one leaves a zeroed row at the end, with null names and a
// null maker. The last six rows have a null startBytes, so it must be tested before a call.
const tagRADAR_CONTROL_DATA_FILTER_ROW kDataFilterRows[RADAR_CONTROL_DATA_FILTER_COUNT] = {
    {"RadarDataFilter_Raw", "CRadarDataFilter_Raw",
     &Make<CRadarDataFilter, CRadarDataFilter_Raw>, &CRadarDataFilter_Raw::StartBytes},
    {"RadarDataFilter_Quillet_1DFFT", "CRadarDataFilter_Quillet_1DFFT",
     &Make<CRadarDataFilter, CRadarDataFilter_Quillet_1DFFT>, &CRadarDataFilter_Quillet_1DFFT::StartBytes},
    {"RadarDataFilter_Quillet_2DFFT", "CRadarDataFilter_Quillet_2DFFT",
     &Make<CRadarDataFilter, CRadarDataFilter_Quillet_2DFFT>, &CRadarDataFilter_Quillet_2DFFT::StartBytes},
    {"RadarDataFilter_Quillet_2DFFTPeak", "CRadarDataFilter_Quillet_2DFFTPeak",
     &Make<CRadarDataFilter, CRadarDataFilter_Quillet_2DFFTPeak>, &CRadarDataFilter_Quillet_2DFFTPeak::StartBytes},
    {"RadarDataFilter_VornV_1DFFT", "CRadarDataFilter_VornV_1DFFT",
     &Make<CRadarDataFilter, CRadarDataFilter_VornV_1DFFT>, &CRadarDataFilter_VornV_1DFFT::StartBytes},
    {"RadarDataFilter_VornV_2DFFT", "CRadarDataFilter_VornV_2DFFT",
     &Make<CRadarDataFilter, CRadarDataFilter_VornV_2DFFT>, &CRadarDataFilter_VornV_2DFFT::StartBytes},
    {"RadarDataFilter_Vorn", "CRadarDataFilter_Vorn",
     &Make<CRadarDataFilter, CRadarDataFilter_Vorn>, &CRadarDataFilter_Vorn::StartBytes},
    {"RadarDataFilter_Sarvo", "CRadarDataFilter_Sarvo",
     &Make<CRadarDataFilter, CRadarDataFilter_Sarvo>, &CRadarDataFilter_Sarvo::StartBytes},
    {"RadarDataFilter_Bist", "CRadarDataFilter_Bist",
     &Make<CRadarDataFilter, CRadarDataFilter_Bist>, &CRadarDataFilter_Bist::StartBytes},
    {"RadarDataFilter_ResultMTT", "CRadarDataFilter_ResultMTT",
     &Make<CRadarDataFilter, CRadarDataFilter_ResultMTT>, nullptr},
    {"RadarDataFilter_ResultVS0A", "CRadarDataFilter_ResultVS0A",
     &Make<CRadarDataFilter, CRadarDataFilter_ResultVS0A>, nullptr},
    {"RadarDataFilter_ResultVS0B", "CRadarDataFilter_ResultVS0B",
     &Make<CRadarDataFilter, CRadarDataFilter_ResultVS0B>, nullptr},
    {"RadarDataFilter_ResultVS10", "CRadarDataFilter_ResultVS10",
     &Make<CRadarDataFilter, CRadarDataFilter_ResultVS10>, nullptr},
    {"RadarDataFilter_ResultABD", "CRadarDataFilter_ResultABD",
     &Make<CRadarDataFilter, CRadarDataFilter_ResultABD>, nullptr},
    {"mRadarDataFilter_ResultGR", "CRadarDataFilter_ResultGR",
     &Make<CRadarDataFilter, CRadarDataFilter_ResultGR>, nullptr},
};

// Same order rule, here with eRADAR_CONTROL_PROCESS_FILTER: RADAR_CONTROL_PROCESS_MTT is 3 and
// finds the fourth row. StartBytes has to be a static member function to fit the plain pointer,
// which lets the size be asked for before an object exists.
const tagRADAR_CONTROL_NODE_ROW kProcessFilterRows[RADAR_CONTROL_PROCESS_FILTER_COUNT] = {
    {"RadarProcessFilter_MOD", "CRadarProcessFilter_MOD", &Make<CBaseDataFollowPushOutput, CRadarProcessFilter_MOD>,
     &CRadarProcessFilter_MOD::StartBytes},
    {"RadarProcessFilter_AlgorithmABD", "CRadarProcessFilter_AlgorithmABD",
     &Make<CBaseDataFollowPushOutput, CRadarProcessFilter_AlgorithmABD>, &CRadarProcessFilter_AlgorithmABD::StartBytes},
    {"RadarProcessFilter_AlgorithmMPT", "CRadarProcessFilter_AlgorithmMPT",
     &Make<CBaseDataFollowPushOutput, CRadarProcessFilter_AlgorithmMPT>, &CRadarProcessFilter_AlgorithmMPT::StartBytes},
    {"RadarProcessFilter_AlgorithmMTT", "CRadarProcessFilter_AlgorithmMTT",
     &Make<CBaseDataFollowPushOutput, CRadarProcessFilter_AlgorithmMTT>, &CRadarProcessFilter_AlgorithmMTT::StartBytes},
    {"RadarProcessFilter_AlgorithmVS0A", "CRadarProcessFilter_AlgorithmVS0A",
     &Make<CBaseDataFollowPushOutput, CRadarProcessFilter_AlgorithmVS0A>, &CRadarProcessFilter_AlgorithmVS0A::StartBytes},
    {"RadarProcessFilter_AlgorithmVS0B", "CRadarProcessFilter_AlgorithmVS0B",
     &Make<CBaseDataFollowPushOutput, CRadarProcessFilter_AlgorithmVS0B>, &CRadarProcessFilter_AlgorithmVS0B::StartBytes},
};

// The index is also the record's source type: 4 finds CRadarDevice_DevKX4. Moving a row would make
// an existing configuration select another device.
const tagRADAR_CONTROL_DEVICE_ROW kDeviceRows[RADAR_CONTROL_DEVICE_COUNT] = {
    {"CRadarDevice_File", &Make<IRadarDevice, CRadarDevice_File>},
    {"CRadarDevice_Serial", &Make<IRadarDevice, CRadarDevice_Serial>},
    {"CRadarDevice_LibUSB", &Make<IRadarDevice, CRadarDevice_LibUSB>},
    {"CRadarDevice_DevKX2", &Make<IRadarDevice, CRadarDevice_DevKX2>},
    {"CRadarDevice_DevKX4", &Make<IRadarDevice, CRadarDevice_DevKX4>},
    {"CRadarDevice_USBAdapter", &Make<IRadarDevice, CRadarDevice_USBAdapter>},
    {"CRadarDevice_NetClient", &Make<IRadarDevice, CRadarDevice_NetClient>},
};
}  // namespace

// The index is used as it comes: row must lie from 0 to 14, one below
// RADAR_CONTROL_DATA_FILTER_COUNT.
const tagRADAR_CONTROL_DATA_FILTER_ROW& RadarControl_DataFilterRow(int row) { return kDataFilterRows[row]; }

// Precondition: row from 0 to 5.
const tagRADAR_CONTROL_NODE_ROW& RadarControl_ProcessFilterRow(int row) { return kProcessFilterRows[row]; }

// Precondition: row from 0 to 6, so a source type taken from a record needs its range checked
// first.
const tagRADAR_CONTROL_DEVICE_ROW& RadarControl_DeviceRow(int row) { return kDeviceRows[row]; }
