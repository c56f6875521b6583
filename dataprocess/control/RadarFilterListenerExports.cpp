/*
 * Connects a host's listeners to four points of the processing chain: the raw source, the data
 * filter, the algorithm filters and the chirp output. Each call finds its node through the control
 * object and hands the listener, with the host's user value, to that node. The data filter and the
 * vital-sign filter depend on the current settings, so a listener has to be removed under the same
 * settings it was added with. For these two a missing node is logged as a warning and the call
 * does nothing.
 */
#include "dataprocess/control/RadarFilterListenerExports.h"

#include "common/base/DbgOutput.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmABD.h"
#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/filters/IRadarVitalSignFilter.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
// Chooses the row at each call and does not remember it. When the selection changes between Add
// and Del, Del goes to the newly selected filter and the listener stays registered with the
// earlier one.
CRadarDataFilter* CurrentDataFilter() {
    const int row = CRadarControl::SelectDataFilterRow();
    CRadarDataFilter* filter = RadarControl_Get()->GetDataFilter(row);
    if (filter == nullptr)
        DbgOutputA(DBG_LEVEL_WARNING, "Filter<%s> not available\r\n", RadarControl_DataFilterRow(row).className);
    return filter;
}

CRadarProcessFilter_AlgorithmABD* AlgorithmABD() {
    return static_cast<CRadarProcessFilter_AlgorithmABD*>(
        RadarControl_Get()->GetProcessFilter(RADAR_CONTROL_PROCESS_ABD));
}

// Both host vital-sign rows make IRadarVitalSignFilter nodes.
IRadarVitalSignFilter* AlgorithmVS() {
    // Version 1 takes the VS0B row; any other value, such as 0 or 2, takes VS0A. After a change of
    // version, Del and DelAll reach the other node, so remove listeners before changing it.
    const int row = gRadarParameter.vitalSignInfo.version == 1 ? RADAR_CONTROL_PROCESS_VS0B : RADAR_CONTROL_PROCESS_VS0A;
    CBaseDataFollowPushOutput* node = RadarControl_Get()->GetProcessFilter(row);
    if (node == nullptr)
        DbgOutputA(DBG_LEVEL_WARNING, "Filter<%s> not available\r\n", RadarControl_ProcessFilterRow(row).className);
    // A null node stays null through static_cast, so callers can test the result. The cast itself
    // checks nothing: a new row chosen above must also make an IRadarVitalSignFilter node.
    return static_cast<IRadarVitalSignFilter*>(node);
}

CRadarOutputFilter_Chirp* ChirpOutput() { return RadarControl_Get()->GetChirpOutputFilter(); }
}  // namespace

// The source filter does not depend on a selected row, so listeners added here can be removed
// whatever data filter is in use.
void ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(IRadarSourceDataListener* listener, uint64_t user) {
    RadarControl_Get()->GetSourceFilter()->AddSourceDataListener(listener, user);
}

void ZOLT_Interface_RadarSourceFilter_Del_SourceDataListener(IRadarSourceDataListener* listener) {
    RadarControl_Get()->GetSourceFilter()->DelSourceDataListener(listener);
}

void ZOLT_Interface_RadarSourceFilter_DelAll_SourceDataListener() {
    RadarControl_Get()->GetSourceFilter()->DelAllSourceDataListener();
}

void ZOLT_Interface_RadarDataFilter_Add_RadarDataParseResultListener(IRadarDataParseResultListener* listener,
                                                                     uint64_t user) {
    if (CRadarDataFilter* filter = CurrentDataFilter()) filter->Add_RadarDataParseResultListener(listener, user);
}

void ZOLT_Interface_RadarDataFilter_Del_RadarDataParseResultListener(IRadarDataParseResultListener* listener) {
    if (CRadarDataFilter* filter = CurrentDataFilter()) filter->Del_RadarDataParseResultListener(listener);
}

// Clears the listeners of the currently selected data filter only; those added to another row's
// filter stay there.
void ZOLT_Interface_RadarDataFilter_DelAll_RadarDataParseResultListener() {
    if (CRadarDataFilter* filter = CurrentDataFilter()) filter->DelAll_RadarDataParseResultListener();
}

void ZOLT_Interface_RadarProcessFilter_Add_AlgorithmABDListener(IRadarABDResultListener* listener, uint64_t user) {
    AlgorithmABD()->AddListener(listener, user);
}

void ZOLT_Interface_RadarProcessFilter_Del_AlgorithmABDListener(IRadarABDResultListener* listener) {
    AlgorithmABD()->DelListener(listener);
}

void ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmABDListener() { AlgorithmABD()->DelAllListener(); }

void ZOLT_Interface_RadarProcessFilter_Add_AlgorithmVS_VitalSignListener(IRadarVitalSignListener* listener,
                                                                         uint64_t user) {
    if (IRadarVitalSignFilter* filter = AlgorithmVS()) filter->AddVitalSignListener(listener, user);
}

void ZOLT_Interface_RadarProcessFilter_Del_AlgorithmVS_VitalSignListener(IRadarVitalSignListener* listener) {
    if (IRadarVitalSignFilter* filter = AlgorithmVS()) filter->DelVitalSignListener(listener);
}

void ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmVS_VitalSignListener() {
    if (IRadarVitalSignFilter* filter = AlgorithmVS()) filter->DelAllVitalSignListener();
}

// user is passed along with the listener at Add, while Del names the listener by its pointer
// alone, so the host keeps that pointer for the removal.
void ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(IRadarChannelDataListener* listener, uint64_t user) {
    ChirpOutput()->Add_ChannelDataListener(listener, user);
}

void ZOLT_Interface_RadarOutputFilter_Del_ChannelDataListener(IRadarChannelDataListener* listener) {
    ChirpOutput()->Del_ChannelDataListener(listener);
}

void ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener() { ChirpOutput()->DelAll_ChannelDataListener(); }
