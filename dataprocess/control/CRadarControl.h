#pragma once
// The library's one control object: owns the source filter, a device of every transport and
// every data, process and output filter; chooses which of them take part at each Start, wires
// them into a tree under the source and runs that tree. The exported control functions act on
// the static instance (RadarControl_Get) and on gRadarParameter.
//
// Start, Stop, Pause, Resume, OpenDevice and CloseDevice take turns (RadarControlTurn_internal.h),
// so host threads may call them at once. Stop and Pause reached on a pipeline thread (a listener
// callback) are refused, so a callback can never join its own thread; the others are refused there
// while another thread's call has the turn.
//
// The first Start registers an exit handler that stops the tree: a host that returns from main
// with the tree running has it stopped before the destructors of the static objects it built
// before that Start (its listeners among them), not only when the library unloads, after them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/base/CBaseStringA.h"
#include "common/base/CPtrArrayCtrl.h"
#include "dataprocess/acquisition/CRadarOutputFilter_Chirp.h"
#include "dataprocess/acquisition/CRadarOutputFilter_Net.h"
#include "dataprocess/acquisition/CRadarSourceFilter.h"
#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/acquisition/devices/IRadarProtocol.h"

class CRadarDataFilter;

class CRadarControl {
public:
    CRadarControl();
    // Stops the tree before anything is destroyed, then closes the device.
    virtual ~CRadarControl();
    CRadarControl(const CRadarControl&) = delete;
    CRadarControl& operator=(const CRadarControl&) = delete;

    int LoadConfigFromFile(const char* path);
    int LoadConfigFromBuffer(const char* text, int length);
    int IsConfigLoad() const { return mConfigLoaded; }
    void SetRadarDeviceListener(IRadarDeviceListener* listener, uint64_t user);

    // Opening and configuring the device of the record's source type (CRadarControlDevice.cpp).
    int OpenDevice(CBaseStringA* error);
    void CloseDevice();
    int WriteRadarRegister();
    int WriteFPGARegister();
    // Configuration steps on a board in command mode, for every transport with a command protocol.
    int SetDriverType(IRadarProtocol* protocol);
    int ConfigSysParam(IRadarProtocol* protocol);
    int ConfigOstrel(IRadarProtocol* protocol);
    // One register list to a chip of the current device (address 0xFFFFFFFF kept for chip types 4-6).
    int WriteRegisterList(uint16_t chipAddr, CPtrCtrl* list);
    // Command mode, then the factory result to the serial, libusb or Ethernet board: the exchange's
    // code; 0xA005 for the other source types.
    uint16_t UpdateFactoryResult(int result);
    // The file device in replay, otherwise the device of the record's source type (null: none).
    IRadarDevice* GetCurrentDevice();

    void Start();
    void Stop();
    void Pause();
    void Resume();
    void ResetData();
    int IsStarted();
    int IsPaused();
    int HasIncompleteData();
    void DumpPerformance(const char* indent);

    void EnableProcessFilter_ObjectDetect(int enable) { mObjectDetectEnable = enable; }
    void EnableProcessFilter_AlgorithmABD(int enable) { mAlgorithmABDEnable = enable; }
    void EnableProcessFilter_AlgorithmVS(int enable) { mAlgorithmVSEnable = enable; }
    void SetMCUFunction(uint16_t id, uint32_t value);
    CPtrArrayCtrl* GetMCUFunctionList() { return &mMCUFunctionList; }

    // The exit handler's work: stops the tree and refuses every later Start.
    void StopAtExit();

    void SetReplayFrameSpeed(double framePeriodUs);
    void ResetReplaySpeedCtrl();

    // The data filter or result decoder the record selects now; null when its class is not built.
    CRadarDataFilter* GetCurrentDataFilter();
    // The selection table's row (eRADAR_CONTROL_DATA_FILTER) for the record as it is now.
    static int SelectDataFilterRow();
    // The process filter rows (eRADAR_CONTROL_PROCESS_FILTER) the record and the enable flags put
    // under a data filter, in wiring order.
    std::vector<int> SelectProcessFilterRows() const;
    // Bytes the filters the record selects set up at Start (RadarStartMemory.cpp); *largest
    // (when given) names the filter that takes most.
    uint64_t GetStartBytes(std::string* largest) const;

    CRadarSourceFilter* GetSourceFilter() { return &mSourceFilter; }
    // Members by row; null for a class that is not built yet.
    IRadarDevice* GetDevice(int row) { return mDevices[row].get(); }
    // Whether the device is one of the members (which only the control object may delete).
    bool OwnsDevice(const IRadarDevice* device) const;
    CRadarDataFilter* GetDataFilter(int row) { return mDataFilters[row].get(); }
    CBaseDataFollowPushOutput* GetProcessFilter(int row) { return mProcessFilters[row].get(); }
    CRadarOutputFilter_Chirp* GetChirpOutputFilter() { return &mChirpOutputFilter; }
    CRadarOutputFilter_Net* GetNetOutputFilter() { return &mNetOutputFilter; }

private:
    int OpenSerialDevice(CBaseStringA* error);
    int OpenDevKX2Device(CBaseStringA* error);
    int OpenDevKX4Device(CBaseStringA* error);
    int OpenLibUSBDevice(CBaseStringA* error);
    int OpenUSBAdapterDevice(CBaseStringA* error);
    int ReportDeviceMissing(int row, CBaseStringA* error, const char* text);
    int RunProtocolSteps(IRadarDevice* device, IRadarProtocol* protocol, CBaseStringA* error);
    // One kind of register list (eRADAR_REGISTER_LIST_KIND) over the chips, last chip first.
    int WriteChipRegisterLists(int kind, bool* anyWritten);
    void RegisterStopAtExit();
    // Whether GetStartBytes is within RADAR_START_MAX_BYTES; otherwise *reason says by how much,
    // naming the frame geometry and the filter that takes most.
    bool StartFitsMemory(std::string* reason) const;
    // Rebuilds the tree under the source from the record and the enable flags.
    void ConnectPipeline();
    void AddDataFilterTo(IBaseDataFollowFilter* parent, int row);
    void AddProcessFilterTo(IBaseDataFollowFilter* parent, int row);
    // The replay branch of Start: the file device's folder, list, total and compression.
    void PrepareReplayDevice();
    void PrepareLiveDevice(int sourceType);
    void ApplyRecorderSettings();
    // The network output's servers on DataPort and CmdPort, for the source types that serve them.
    void CreateNetOutputServers(int sourceType);

    CRadarSourceFilter mSourceFilter;
    std::unique_ptr<IRadarDevice> mDevices[7];
    std::unique_ptr<CRadarDataFilter> mDataFilters[15];
    std::unique_ptr<CBaseDataFollowPushOutput> mProcessFilters[6];
    CRadarOutputFilter_Chirp mChirpOutputFilter;
    CRadarOutputFilter_Net mNetOutputFilter;
    int mObjectDetectEnable;
    int mAlgorithmABDEnable;
    int mAlgorithmVSEnable;
    CPtrArrayCtrl mMCUFunctionList;
    int mConfigLoaded;
    // Held by the call whose turn it is (CRadarControlTurn).
    std::recursive_mutex mTurns;
    // Under the turn.
    bool mStopAtExitRegistered = false;
    // Set once the exit handler ran: a Start after it would run the tree into the host's
    // destroyed statics.
    std::atomic<int> mLeaving{0};
};

// The library's instance, built at load after gRadarParameter and destroyed at unload.
CRadarControl* RadarControl_Get();
