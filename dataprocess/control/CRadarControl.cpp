/*
 * Builds each available device and filter once from row tables, then at every Start picks those
 * the global configuration record asks for, links them under the source filter and runs them.
 * Loading a configuration only fills that record; the wiring follows it at the next Start. Start
 * runs its checks, prepares the device, opens the network servers, wires the tree and starts the
 * source last, while Stop halts the source before it cuts the links. These calls take turns on one
 * mutex, and the source filter's state tells whether the tree is stopped (0) or paused (2).
 */
#include "dataprocess/control/CRadarControl.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/base/DbgOutput.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarControlTurn_internal.h"
#include "dataprocess/acquisition/devices/CRadarDevice_NetClient.h"
#include "dataprocess/acquisition/pipeline_thread_mark_internal.h"
#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/parameter/RadarConfigFile.h"
#include "dataprocess/parameter/RadarFrameBounds_internal.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr int kSourceTypeNetClient = 6;
constexpr int kMaxPathChars = 259;

bool IsReplay() { return gRadarParameter.fileReplayMode != 0; }

bool IsResultDriver(int driverType) { return driverType >= 10 && driverType <= 13; }

uint16_t McuFunctionId(const void* item) {
    // The list stores numbers in its pointers, with the id above the 32-bit value: id 0x12 with
    // value 5 is 0x1200000005. Such an entry must never be dereferenced, and the packing needs
    // 64-bit pointers.
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(item) >> 32);
}

void StopControlAtExit() { RadarControl_Get()->StopAtExit(); }
}  // namespace

CRadarControl::CRadarControl()
    : mObjectDetectEnable(0), mAlgorithmABDEnable(0), mAlgorithmVSEnable(0), mConfigLoaded(0) {
    // The array sizes in the header are plain numbers; these checks stop the build when a row is
    // added to a table without enlarging its array.
    static_assert(sizeof(mDevices) / sizeof(mDevices[0]) == RADAR_CONTROL_DEVICE_COUNT, "device rows");
    static_assert(sizeof(mDataFilters) / sizeof(mDataFilters[0]) == RADAR_CONTROL_DATA_FILTER_COUNT, "data rows");
    static_assert(sizeof(mProcessFilters) / sizeof(mProcessFilters[0]) == RADAR_CONTROL_PROCESS_FILTER_COUNT,
                  "process rows");
    for (int row = 0; row < RADAR_CONTROL_DEVICE_COUNT; ++row) {
        const tagRADAR_CONTROL_DEVICE_ROW& entry = RadarControl_DeviceRow(row);
        // A row without a create function leaves a null member, so every user of these arrays has
        // to test for null.
        if (entry.create != nullptr) mDevices[row].reset(entry.create());
    }
    for (int row = 0; row < RADAR_CONTROL_DATA_FILTER_COUNT; ++row) {
        const tagRADAR_CONTROL_DATA_FILTER_ROW& entry = RadarControl_DataFilterRow(row);
        if (entry.create != nullptr) mDataFilters[row].reset(entry.create());
    }
    for (int row = 0; row < RADAR_CONTROL_PROCESS_FILTER_COUNT; ++row) {
        const tagRADAR_CONTROL_NODE_ROW& entry = RadarControl_ProcessFilterRow(row);
        if (entry.create != nullptr) mProcessFilters[row].reset(entry.create());
    }

    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    mConfigLoaded = 0;

    mSourceFilter.SetName("RadarSourceFilter");
    for (int row = 0; row < RADAR_CONTROL_DATA_FILTER_COUNT; ++row)
        if (mDataFilters[row]) mDataFilters[row]->SetName(RadarControl_DataFilterRow(row).filterName);
    for (int row = 0; row < RADAR_CONTROL_PROCESS_FILTER_COUNT; ++row)
        if (mProcessFilters[row]) mProcessFilters[row]->SetName(RadarControl_ProcessFilterRow(row).filterName);
    mChirpOutputFilter.SetName("RadarOutputFilter_Chirp");
    mNetOutputFilter.SetName("RadarOutputFilter_Net");
}

CRadarControl::~CRadarControl() {
    DbgOutputA(DBG_LEVEL_INFO, "CRadarControl::~CRadarControl()\r\n");
    // A control call of another host thread ends first.
    CRadarControlTurn turn(mTurns, mSourceFilter.GetName(), "Destroy");
    if (!turn.Held()) return;
    // The writer pushes into the filters until the source has stopped: stop before anything
    // below it is destroyed. On a pipeline thread (exit from a callback) the join is impossible.
    if (mSourceFilter.GetState() != 0 && !IsPipelineThread()) mSourceFilter.Stop();
    if (mSourceFilter.GetState() == 0) {
        // Members are destroyed in reverse order of declaration, so the source filter outlives the
        // devices and filters it points to. Its links are cut here, while both ends still exist.
        mSourceFilter.DelAllOutput();
        CloseDevice();
        mSourceFilter.SetRadarDevice(nullptr);
    }
}

int CRadarControl::LoadConfigFromFile(const char* path) {
    // The record is initialised again before parsing, so a load does not build on the previous
    // configuration; that one is given up even when the load fails.
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    mConfigLoaded = ZOLT_Interface_RadarParameter_LoadFromFile(path, &gRadarParameter);
    return mConfigLoaded;
}

int CRadarControl::LoadConfigFromBuffer(const char* text, int length) {
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    mConfigLoaded = ZOLT_Interface_RadarParameter_LoadFromBuffer(text, length, &gRadarParameter);
    return mConfigLoaded;
}

void CRadarControl::SetRadarDeviceListener(IRadarDeviceListener* listener, uint64_t user) {
    mSourceFilter.SetRadarDeviceListener(listener, user);
}

void CRadarControl::Start() {
    CRadarControlTurn turn(mTurns, mSourceFilter.GetName(), "Start");
    if (!turn.Held()) return;
    // Checked only once the turn is held: a Start that waited behind the exit handler's Stop then
    // sees the flag and does not revive the tree.
    if (mLeaving) {
        DbgOutputA(DBG_LEVEL_WARNING, "Radar Control Start refused: the process is leaving\r\n");
        return;
    }
    // A second Start would take the running tree apart under the writer.
    if (mSourceFilter.GetState() != 0) {
        DbgOutputA(DBG_LEVEL_INFO, "<%s> Already Start!\r\n", mSourceFilter.GetName());
        return;
    }
    // The filters set up their planes and matrices at Start: a geometry from elsewhere that no
    // chip makes would hold the host for minutes and gigabytes, and then decode nothing.
    std::string beyond;
    // The unsigned cast lets only driver types 0 and 1 in, since negative ones become huge. Memory
    // is estimated only for a geometry that passed the bounds check, and whichever check fails
    // writes the reason into beyond.
    if (static_cast<unsigned>(gRadarParameter.chipConfigInfo.driverType) <= 1 &&
        (!RadarParameter_FrameWithinBounds(gRadarParameter, &beyond) || !StartFitsMemory(&beyond))) {
        DbgOutputA(DBG_LEVEL_WARNING, "Radar Control Start refused: %s\r\n", beyond.c_str());
        return;
    }
    RegisterStopAtExit();
    DbgOutputA(DBG_LEVEL_INFO, "Radar Control Start\r\n");
    const int sourceType = gRadarParameter.chipConfigInfo.sourceType;
    if (IsReplay())
        PrepareReplayDevice();
    else
        PrepareLiveDevice(sourceType);
    CreateNetOutputServers(sourceType);
    // Has to follow the device choice and precede the source's Start, because from then on the
    // writer pushes through these links.
    ConnectPipeline();
    mSourceFilter.Start();
    DbgOutputA(DBG_LEVEL_INFO, "Radar Control Start Complete\r\n");
}

void CRadarControl::RegisterStopAtExit() {
    // Read and written under Start's turn, so two Starts cannot both register. After a failure the
    // flag stays false and the next Start tries again.
    if (mStopAtExitRegistered) return;
    // Registered during main, after the host's statics of that moment were built: exit runs it
    // before their destructors. Once is enough for them, and a handler per Start would pile up.
    if (std::atexit(&StopControlAtExit) == 0)
        mStopAtExitRegistered = true;
    else
        DbgOutputA(DBG_LEVEL_WARNING, "Radar Control: no exit handler, the tree stops only at unload\r\n");
}

void CRadarControl::StopAtExit() {
    // Set before Stop, so that no Start can slip in once Stop has given up its turn. A Start
    // already past its check finishes first and is then stopped.
    mLeaving = 1;
    DbgOutputA(DBG_LEVEL_INFO, "Radar Control Stop at exit\r\n");
    Stop();
}

void CRadarControl::PrepareLiveDevice(int sourceType) {
    // An unknown source type leaves the source filter's device and the recorder settings as they
    // were.
    if (sourceType < RADAR_CONTROL_DEVICE_SERIAL || sourceType > RADAR_CONTROL_DEVICE_NETCLIENT) return;
    IRadarDevice* device = mDevices[sourceType].get();
    if (device == nullptr)
        DbgOutputA(DBG_LEVEL_WARNING, "Device<%s> not available\r\n", RadarControl_DeviceRow(sourceType).className);
    // The cast gives null for a null device as well as for other device classes, so the
    // missing-device case needs no branch of its own.
    if (auto* client = dynamic_cast<CRadarDevice_NetClient*>(device)) {
        const tagRADAR_NETDATA_INFO& net = gRadarParameter.netDataInfo;
        // One byte longer than the field and zeroed, so an address that fills ServerAddr
        // completely still ends in a terminator.
        char address[sizeof net.ServerAddr + 1] = {};
        std::memcpy(address, net.ServerAddr, sizeof net.ServerAddr);
        client->SetServerInfo(address, net.DataPort, net.CmdPort);
    }
    ApplyRecorderSettings();
    // A missing device is handed over as null too, which keeps the source from running on with the
    // device of an earlier Start.
    mSourceFilter.SetRadarDevice(device);
}

void CRadarControl::CreateNetOutputServers(int sourceType) {
    // Not for the network client (it would serve its own peer's stream back) nor unknown types.
    if (sourceType < RADAR_CONTROL_DEVICE_SERIAL || sourceType >= kSourceTypeNetClient) return;
    const tagRADAR_NETDATA_INFO& net = gRadarParameter.netDataInfo;
    if (net.EnableOutput == 0) return;
    // A wrapped number would serve on some other port without a word.
    if (net.DataPort < 1 || net.DataPort > 0xFFFF || net.CmdPort < 1 || net.CmdPort > 0xFFFF) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: port out of range (DataPort=%d, CmdPort=%d)\r\n",
                   mNetOutputFilter.GetName(), net.DataPort, net.CmdPort);
        return;
    }
    mNetOutputFilter.CreateServers(static_cast<uint16_t>(net.DataPort), static_cast<uint16_t>(net.CmdPort));
}

void CRadarControl::ApplyRecorderSettings() {
    const tagRADAR_DATASAVE_INFO& save = gRadarParameter.dataSaveInfo;
    char folder[kMaxPathChars + 1];
    // The length is bounded because the path may fill its field without a terminator; at most 259
    // characters are copied and the terminator is added here.
    const size_t length = strnlen(save.dataPath, kMaxPathChars);
    std::memcpy(folder, save.dataPath, length);
    folder[length] = '\0';
    CRadarDataSaver* saver = mSourceFilter.GetDataSaver();
    saver->SetBaseFolder(folder);
    saver->SetSizeLimitMB(save.dataSizeLimitMB);
    saver->SetCountLimit(save.dataCountLimit);
    saver->SetCompress(save.compressData);
    saver->SetOverrideMode(save.useOverrideMode);
    saver->SetFileNameUseSystemTime(save.fileNameUseSystemTime);
}

void CRadarControl::ConnectPipeline() {
    // Without this the source would keep the branch of an earlier wiring and feed it beside the
    // new one.
    mSourceFilter.DelAllOutput();
    const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    // The network output hangs directly under the source, beside the data filter, so it is fed
    // even when no data filter can be wired below.
    if (chip.sourceType != kSourceTypeNetClient && gRadarParameter.netDataInfo.EnableOutput != 0)
        mSourceFilter.AddOutput(&mNetOutputFilter);

    const int driverType = chip.driverType;
    if (static_cast<unsigned>(driverType) <= 1) {
        const int row = SelectDataFilterRow();
        CRadarDataFilter* filter = mDataFilters[row].get();
        if (filter == nullptr) {
            // Only the processing branch is lost here: Start goes on, and the source runs with the
            // outputs it already has.
            DbgOutputA(DBG_LEVEL_WARNING, "Filter<%s> not available\r\n", RadarControl_DataFilterRow(row).className);
            return;
        }
        mSourceFilter.AddOutput(filter);
        // Process filters hang under the data filter, not the source, because they work on what it
        // decodes.
        for (int row : SelectProcessFilterRows()) AddProcessFilterTo(filter, row);
        // The listener count is read while wiring; with no listener registered by then, the chirp
        // output is left out of this run.
        if (mChirpOutputFilter.GetChannelDataListenerCount() > 0) filter->AddOutput(&mChirpOutputFilter);
    } else if (IsResultDriver(driverType)) {
        // Result drivers get a decoder row straight under the source and no process filters,
        // whatever the enable flags say. For any other driver type nothing is added here.
        AddDataFilterTo(&mSourceFilter, SelectDataFilterRow());
    }
}

std::vector<int> CRadarControl::SelectProcessFilterRows() const {
    std::vector<int> rows;
    // Each group adds at most one row. Detection type 2 with all three flags set and version 1
    // gives MPT, ABD, VS0B, in that order.
    if (mObjectDetectEnable != 0) {
        switch (gRadarParameter.objectDetectInfo.objectDetectType) {
            case 0:
            case 1: rows.push_back(RADAR_CONTROL_PROCESS_MOD); break;
            case 2: rows.push_back(RADAR_CONTROL_PROCESS_MPT); break;
            case 3: rows.push_back(RADAR_CONTROL_PROCESS_MTT); break;
            default: break;
        }
    }
    if (mAlgorithmABDEnable != 0) rows.push_back(RADAR_CONTROL_PROCESS_ABD);
    if (mAlgorithmVSEnable != 0)
        rows.push_back(gRadarParameter.vitalSignInfo.version == 1 ? RADAR_CONTROL_PROCESS_VS0B
                                                                  : RADAR_CONTROL_PROCESS_VS0A);
    return rows;
}

void CRadarControl::AddDataFilterTo(IBaseDataFollowFilter* parent, int row) {
    if (mDataFilters[row])
        parent->AddOutput(mDataFilters[row].get());
    else
        DbgOutputA(DBG_LEVEL_WARNING, "Filter<%s> not available\r\n", RadarControl_DataFilterRow(row).className);
}

void CRadarControl::AddProcessFilterTo(IBaseDataFollowFilter* parent, int row) {
    if (mProcessFilters[row])
        parent->AddOutput(mProcessFilters[row].get());
    else
        DbgOutputA(DBG_LEVEL_WARNING, "Filter<%s> not available\r\n", RadarControl_ProcessFilterRow(row).className);
}

void CRadarControl::Stop() {
    // Refused before the tree is touched: a callback's thread would join itself.
    if (IsPipelineThread()) {
        DbgOutputA(DBG_LEVEL_WARNING, "<%s> Stop refused on a pipeline thread!\r\n", mSourceFilter.GetName());
        return;
    }
    CRadarControlTurn turn(mTurns, mSourceFilter.GetName(), "Stop");
    // The source has to be stopped before its outputs are removed, since the writer uses them
    // until then.
    mSourceFilter.Stop();
    mSourceFilter.DelAllOutput();
}

void CRadarControl::Pause() {
    if (IsPipelineThread()) {
        DbgOutputA(DBG_LEVEL_WARNING, "<%s> Pause refused on a pipeline thread!\r\n", mSourceFilter.GetName());
        return;
    }
    CRadarControlTurn turn(mTurns, mSourceFilter.GetName(), "Pause");
    // The outputs stay linked, so Resume can carry on without a new wiring.
    mSourceFilter.Pause();
}

void CRadarControl::Resume() {
    CRadarControlTurn turn(mTurns, mSourceFilter.GetName(), "Resume");
    if (!turn.Held()) return;
    // Live: the backlog gathered while paused is stale.
    if (!IsReplay()) mSourceFilter.ResetData();
    mSourceFilter.Resume();
}

void CRadarControl::ResetData() { mSourceFilter.ResetData(); }

// A paused tree counts as started too.
int CRadarControl::IsStarted() { return mSourceFilter.GetState() != 0 ? 1 : 0; }

int CRadarControl::IsPaused() { return mSourceFilter.GetState() == 2 ? 1 : 0; }

int CRadarControl::HasIncompleteData() { return mSourceFilter.HasIncompleteData(); }

void CRadarControl::DumpPerformance(const char* indent) { mSourceFilter.DumpPerformance(indent, 0); }

void CRadarControl::SetMCUFunction(uint16_t id, uint32_t value) {
    // The id is widened before the shift, as shifting a promoted 16-bit value by 32 is undefined.
    const void* item = reinterpret_cast<const void*>((static_cast<uintptr_t>(id) << 32) | value);
    for (int i = 0; i < mMCUFunctionList.GetCount(); ++i) {
        if (McuFunctionId(mMCUFunctionList.GetAt(i)) == id) {
            // An id that is already listed gets its new value in the same place, so the list holds
            // each id once and keeps its order.
            mMCUFunctionList.Set(i, item);
            return;
        }
    }
    mMCUFunctionList.AddData(item);
}

void CRadarControl::SetReplayFrameSpeed(double framePeriodUs) {
    // Acts on the filter the record selects at this moment, which differs from the wired one if
    // the record changed after Start.
    CRadarDataFilter* filter = GetCurrentDataFilter();
    if (filter != nullptr) filter->SetReplayFrameSpeed(framePeriodUs);
}

void CRadarControl::ResetReplaySpeedCtrl() {
    CRadarDataFilter* filter = GetCurrentDataFilter();
    if (filter != nullptr) filter->ResetReplaySpeedCtrl();
}

CRadarDataFilter* CRadarControl::GetCurrentDataFilter() { return mDataFilters[SelectDataFilterRow()].get(); }

// Each path ends in a valid row, falling back to QUILLET_1DFFT for unknown types, so the result
// can index mDataFilters unchecked; the entry found there may still be null.
int CRadarControl::SelectDataFilterRow() {
    const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    const int chipType = chip.chipType;
    const bool vorn = chipType == 5 || chipType == 6;
    if (static_cast<unsigned>(chip.driverType) <= 1) {
        switch (chip.dataType) {
            case 0:
                // Chip type 4 is settled before dspOutputType is looked at, so that setting has no
                // effect on it.
                if (chipType == 4) return RADAR_CONTROL_DATA_SARVO;
                if (chip.dspOutputType != 0) {
                    if (chipType >= 0 && chipType <= 3) return RADAR_CONTROL_DATA_QUILLET_1DFFT;
                    if (chipType == 6) return RADAR_CONTROL_DATA_VORNV_1DFFT;
                    // Reached by chip type 5 among others: with dspOutputType set it reads raw
                    // data, and bistData is not consulted.
                    return RADAR_CONTROL_DATA_RAW;
                }
                if (vorn && chip.bistData != 0) return RADAR_CONTROL_DATA_BIST;
                return RADAR_CONTROL_DATA_RAW;
            case 1: return chipType == 6 ? RADAR_CONTROL_DATA_VORNV_1DFFT : RADAR_CONTROL_DATA_QUILLET_1DFFT;
            case 2: return RADAR_CONTROL_DATA_QUILLET_1DFFT;
            case 3: return chipType == 6 ? RADAR_CONTROL_DATA_VORNV_2DFFT : RADAR_CONTROL_DATA_QUILLET_2DFFT;
            case 4: return RADAR_CONTROL_DATA_QUILLET_2DFFTPEAK;
            case 5:
            case 6:
            case 7:
                // For data types 5 to 7 the chip alone decides: 5 and 6 take VORN, 4 takes SARVO
                // and the rest the 1DFFT filter.
                if (vorn) return RADAR_CONTROL_DATA_VORN;
                if (chipType == 4) return RADAR_CONTROL_DATA_SARVO;
                return RADAR_CONTROL_DATA_QUILLET_1DFFT;
            default: return RADAR_CONTROL_DATA_QUILLET_1DFFT;
        }
    }
    // Here the rows are result decoders, and dataType and chipType play no part. Driver type 11
    // with version 2 gives VS10, with version 0 VS0A.
    switch (chip.driverType) {
        case 10: return RADAR_CONTROL_RESULT_MTT;
        case 11:
            switch (gRadarParameter.vitalSignInfo.version) {
                case 1: return RADAR_CONTROL_RESULT_VS0B;
                case 2: return RADAR_CONTROL_RESULT_VS10;
                default: return RADAR_CONTROL_RESULT_VS0A;
            }
        case 12: return RADAR_CONTROL_RESULT_ABD;
        case 13: return RADAR_CONTROL_RESULT_GR;
        default: return RADAR_CONTROL_DATA_QUILLET_1DFFT;
    }
}

namespace {
// Default priority: built after gRadarParameter, whose defaults its constructor sets.
CRadarControl gRadarControl;
}  // namespace

CRadarControl* RadarControl_Get() { return &gRadarControl; }
