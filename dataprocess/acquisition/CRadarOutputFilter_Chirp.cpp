/*
 * Passes each item to OutputData, then offers it to the registered listeners if its channel and
 * subIndex fit limits that OnStart derives from the global radar parameters. The limits are fixed
 * at the start, so a later parameter change has no effect until the next one. The listener methods
 * forward to a dispatcher with its own lock, so they may be called while data flows.
 */
#include "dataprocess/acquisition/CRadarOutputFilter_Chirp.h"

#include <algorithm>

#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr int kMaxChannels = 16;

int ClampChannels(int64_t count) { return static_cast<int>(std::min<int64_t>(std::max<int64_t>(count, 1), kMaxChannels)); }
}  // namespace

CRadarOutputFilter_Chirp::CRadarOutputFilter_Chirp() : mTxLimit(1), mRxLimit(2), mProcessedCount(0) {
    SetName("RadarOutputFilter_Chirp");
}

CRadarOutputFilter_Chirp::~CRadarOutputFilter_Chirp() {
    // ProcessData and the listeners belong to this class: stop before they go.
    if (GetState() != 0) {
        PrepareStop();
        FinishStop();
    }
}

void CRadarOutputFilter_Chirp::OnStart() {
    const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    // 64-bit products: a wild chipCount must not overflow before the clamp.
    const int64_t chips = chip.chipCount;
    int64_t tx;
    if (gRadarParameter.ostrelConfigInfo.useOstrel != 0)
        tx = 4;
    else
        tx = (chip.chipType == 6 ? 3 : 1) * (chip.TxUseTDM != 0 ? chips : 1);
    // Two chips of type 4 give rx = 4 * 2 = 8, so ProcessData accepts subIndex 0 to 15. With type
    // 6, TxUseTDM set and no Ostrel, two chips give tx = 3 * 2 = 6, channels 0 to 5.
    const int64_t rx = (chip.chipType == 4 ? 4 : chip.chipType == 5 ? 3 : 2) * chips;
    mTxLimit = ClampChannels(tx);
    mRxLimit = ClampChannels(rx);
    mProcessedCount = 0;
}

void CRadarOutputFilter_Chirp::ProcessData(tagDATAFOLLOWBUFFER* item) {
    OutputData(item);
    if (item->channel < 0 || item->channel >= mTxLimit) return;
    if (item->subIndex < 0 || item->subIndex >= 2 * mRxLimit) return;
    const CBaseBuffer* block = item->data.GetPtr();
    if (block == nullptr) return;
    const void* samples = block->GetBuffer();
    // A sample takes two bytes; an odd last byte is left out.
    const int count = static_cast<int>(item->GetLength() / 2);
    // Stays false with no listeners, and a row given to several of them counts once.
    bool delivered = false;
    mChannelDataListeners.Dispatch<IRadarChannelDataListener>(
        [&](IRadarChannelDataListener* listener, uint64_t user) {
            listener->OnRadarChannelDataInfo(item->frameIndex, item->channel, item->subIndex, samples, count, user);
            delivered = true;
        });
    if (delivered) ++mProcessedCount;
}

void CRadarOutputFilter_Chirp::GetPerformanceInfo(CBaseStringA* text) {
    if (text != nullptr) text->Format("Processed Count=%lld", static_cast<long long>(mProcessedCount.load()));
}

void CRadarOutputFilter_Chirp::Add_ChannelDataListener(IRadarChannelDataListener* listener, uint64_t user) {
    mChannelDataListeners.AddListener(listener, user);
}

void CRadarOutputFilter_Chirp::Del_ChannelDataListener(IRadarChannelDataListener* listener) {
    mChannelDataListeners.DelListener(listener);
}

void CRadarOutputFilter_Chirp::DelAll_ChannelDataListener() { mChannelDataListeners.DelAllListener(); }

int CRadarOutputFilter_Chirp::GetChannelDataListenerCount() { return mChannelDataListeners.GetCount(); }
