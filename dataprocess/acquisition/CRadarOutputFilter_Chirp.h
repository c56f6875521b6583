#pragma once
// Hands the decoded channel rows of a data filter to the host's channel-data listeners. A sink
// under the data filter, placed there at Start only while it has listeners. Rows of channels
// the record's chips cannot have are ignored.
#include <atomic>
#include <cstdint>

#include "dataprocess/acquisition/CBaseDataFollowPushOutput.h"
#include "dataprocess/acquisition/CRadarListenerDispatcher.h"
#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarOutputFilter_Chirp : public CBaseDataFollowPushOutput {
public:
    CRadarOutputFilter_Chirp();
    ~CRadarOutputFilter_Chirp() override;

    void OnStart() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;
    // "Processed Count=<rows handed to the listeners since the start>".
    void GetPerformanceInfo(CBaseStringA* text) override;

    void Add_ChannelDataListener(IRadarChannelDataListener* listener, uint64_t user);
    void Del_ChannelDataListener(IRadarChannelDataListener* listener);
    void DelAll_ChannelDataListener();
    int GetChannelDataListenerCount();

    int GetTxLimit() const { return mTxLimit; }
    int GetRxLimit() const { return mRxLimit; }
    int64_t GetProcessedCount() const { return mProcessedCount; }

private:
    CRadarListenerDispatcher mChannelDataListeners;
    std::atomic<int> mTxLimit;
    std::atomic<int> mRxLimit;
    std::atomic<int64_t> mProcessedCount;
};
