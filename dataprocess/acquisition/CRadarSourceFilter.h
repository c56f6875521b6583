#pragma once
// The pipeline's source of live and replayed radar data: reads blocks from the current device on
// the reader thread, watches the link through empty reads (once a second: IsConnected while
// connected, ReConnect while not) and reports disconnects, reconnects and the transfer speed to
// the device listener. Queueing, recording and pushing are the push source's.
//
// Device and listener callbacks run on the reader thread, which is a pipeline thread: a listener
// that calls Stop or Pause of this source is refused.
#include <atomic>
#include <cstdint>

#include "common/base/CBaseLock.h"
#include "dataprocess/acquisition/CBaseDataFollowPushSource.h"
#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarSourceFilter : public CBaseDataFollowPushSource {
public:
    CRadarSourceFilter();
    ~CRadarSourceFilter() override;

    // Borrowed; set while the source is stopped. Null: reads nothing.
    void SetRadarDevice(IRadarDevice* device);
    IRadarDevice* GetRadarDevice();
    // Borrowed; null removes it. Once this returns, the previous listener is not called again.
    void SetRadarDeviceListener(IRadarDeviceListener* listener, uint64_t user);
    // Bytes per second over the last full interval of about a second.
    int GetTransferSpeed();

    void OnStart() override;
    void OnStop() override;
    void OnResume() override;
    void OnReadThreadStart() override;
    void OnReadThreadEnd() override;
    int ReadBlock(CBaseBuffer* block) override;
    void OnPrepareStop() override;
    void GetPerformanceInfo(CBaseStringA* text) override;

private:
    void ResetCounters(uint32_t now);
    // On the reader thread: the reset Resume asked for, if any.
    void ApplyCounterReset();
    // Once a second after empty reads: IsConnected while connected, ReConnect while not.
    void WatchLink(IRadarDevice* device);
    // Grows the block to the block size; the bytes a read may ask for (less when the memory
    // could not be had).
    int BlockRoom(CBaseBuffer* block);
    void CountBytes(int length);
    void NotifyDisconnect();
    void NotifyReConnect();
    void NotifySpeed(int bytesPerSecond);

    // Held while the pair changes and while a callback runs.
    CBaseLock mListenerLock;
    IRadarDeviceListener* mDeviceListener;
    uint64_t mDeviceListenerUser;
    std::atomic<IRadarDevice*> mDevice;
    uint32_t mLastConnectTest;
    int mConnected;
    int mBlockSize;
    std::atomic<double> mMegaBytes;
    std::atomic<uint32_t> mStartTick;
    std::atomic<uint32_t> mLastReadTick;
    uint64_t mIntervalBytes;
    std::atomic<int> mSpeed;
    uint32_t mIntervalStart;
    // Resume asks the reader to reset the counters: it owns them while it runs.
    std::atomic<int> mCounterResetPending;
    // Reader thread: when a short block was last reported (0: never).
    uint32_t mLastShortBlockTrace;
};
