/*
 * Gives process-frame tests a known global parameter record and planes whose bytes can be computed
 * again for comparison. The fixture saves the sections it may change, sets a small live geometry
 * and puts the sections back afterwards. PushFramePlanes maps each used queue to its channel and
 * sub, builds a patterned plane and pushes it into the filter.
 */
#include "tests/processing/ProcessFrameTestKit.h"

#include "common/base/MSTime.h"
#include "tests/support/PipelineTestKit.h"

namespace zolt_test {

void ProcessFrameFixture::SetUp() {
    // Saving comes before the first write below. Whole sections are copied, so a test may change
    // any field in them; a change elsewhere in the record is not undone here.
    mSavedChip = gRadarParameter.chipConfigInfo;
    mSavedObjectDetect = gRadarParameter.objectDetectInfo;
    mSavedBGRemove = gRadarParameter.bgRemoveInfo;
    mSavedCalibration = gRadarParameter.calibrationInfo;
    mSavedGesture = gRadarParameter.gestureInfo;
    mSavedReplay = gRadarParameter.fileReplayMode;
    mSavedOstrel = gRadarParameter.ostrelConfigInfo.useOstrel;
    gRadarParameter.fileReplayMode = 0;
    gRadarParameter.ostrelConfigInfo.useOstrel = 0;
    gRadarParameter.chipConfigInfo.chipType = 0;
    SetChips(1, 0);
    SetGeometry(64, 16, 16, 1001);
}

void ProcessFrameFixture::TearDown() {
    gRadarParameter.chipConfigInfo = mSavedChip;
    gRadarParameter.objectDetectInfo = mSavedObjectDetect;
    gRadarParameter.bgRemoveInfo = mSavedBGRemove;
    gRadarParameter.calibrationInfo = mSavedCalibration;
    gRadarParameter.gestureInfo = mSavedGesture;
    gRadarParameter.fileReplayMode = mSavedReplay;
    gRadarParameter.ostrelConfigInfo.useOstrel = mSavedOstrel;
}

void ProcessFrameFixture::SetGeometry(int samples, int chirpsPerFrame, int calcSize, int chirpsPerSecond) {
    tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    chip.samplesPerChirp = samples;
    chip.chirpsPerFrame = chirpsPerFrame;
    chip._2DFFTCalcSize = calcSize;
    chip.chirpsPerSecond = chirpsPerSecond;
}

void ProcessFrameFixture::SetChips(int chipCount, int txUseTdm) {
    gRadarParameter.chipConfigInfo.chipCount = chipCount;
    gRadarParameter.chipConfigInfo.TxUseTDM = txUseTdm;
}

std::vector<uint8_t> PlaneBytes(uint64_t frame, int channel, int sub, size_t bytes) {
    // Frame 1, channel 0, sub 0 gives 7919 + 131 + 1 = 8051; sub 1 gives 8052 and channel 1 gives
    // 8182. Subs must stay below 131 apart, or they run into the next channel's seeds.
    const uint32_t seed = static_cast<uint32_t>(frame * 7919u + static_cast<uint32_t>(channel + 1) * 131u +
                                                static_cast<uint32_t>(sub + 1));
    return PatternBytes(bytes, seed);
}

tagDATAFOLLOWBUFFER MakePlane(uint64_t frame, int channel, int sub, size_t bytes, uint32_t stamp) {
    tagDATAFOLLOWBUFFER item = MakeItem(PlaneBytes(frame, channel, sub, bytes), frame, channel, sub);
    // Zero stands for the current time, so it can't be passed as a literal stamp.
    item.timeStamp = stamp != 0 ? stamp : MS_GetTime();
    return item;
}

int ChannelOfQueue(CRadarProcessFilter& filter, int q) {
    // With 4 receivers a channel spans 8 queues, so queue 9 is channel 1, sub 1.
    return filter.GetDescriptor().queuesByChannels ? q / (2 * filter.GetRxCount()) : 0;
}

int SubOfQueue(CRadarProcessFilter& filter, int q) {
    return filter.GetDescriptor().queuesByChannels ? q % (2 * filter.GetRxCount()) : q;
}

void PushFramePlanes(CRadarProcessFilter& filter, uint64_t frame, int skipQueue, uint32_t stamp) {
    const size_t plane = static_cast<size_t>(filter.GetPlaneSize());
    for (int q = 0; q < filter.GetUsedQueueCount(); ++q) {
        // The default of -1 matches no queue, so every used queue gets a plane.
        if (q == skipQueue) continue;
        tagDATAFOLLOWBUFFER item = MakePlane(frame, ChannelOfQueue(filter, q), SubOfQueue(filter, q), plane, stamp);
        filter.PushData(&item, 0);
    }
}

}  // namespace zolt_test
