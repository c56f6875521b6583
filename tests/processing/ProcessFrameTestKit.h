#pragma once
// Shared setup of the process-frame tests: the record fields the frame reads, saved and
// restored around each test, and plane items as the decoders emit them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dataprocess/acquisition/DataFollowBuffer.h"
#include "dataprocess/processing/CRadarProcessFilter.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace zolt_test {

class ProcessFrameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // 1 chip of 1 Tx x 2 Rx, 64 samples, 16 chirps per frame and per Doppler block, 1001 chirps
    // per second, live.
    static void SetGeometry(int samples, int chirpsPerFrame, int calcSize, int chirpsPerSecond);
    // chipCount chips transmitting in turn (Tx = chips, Rx = 2 x chips) or not (Tx 1).
    static void SetChips(int chipCount, int txUseTdm);

private:
    tagRADAR_CHIPCONFIG_INFO mSavedChip;
    tagRADAR_OBJECTDETECT_INFO mSavedObjectDetect;
    tagRADAR_BGREMOVE_INFO mSavedBGRemove;
    tagRADAR_CALIBRATION_INFO mSavedCalibration;
    tagRADAR_GESTURE_INFO mSavedGesture;
    int mSavedReplay = 0;
    int mSavedOstrel = 0;
};

// A plane of n bytes whose content tells (frame, channel, sub) apart.
tagDATAFOLLOWBUFFER MakePlane(uint64_t frame, int channel, int sub, size_t bytes, uint32_t stamp = 0);
std::vector<uint8_t> PlaneBytes(uint64_t frame, int channel, int sub, size_t bytes);

// The (channel, sub) of the items that feed queue q of a started filter.
int ChannelOfQueue(CRadarProcessFilter& filter, int q);
int SubOfQueue(CRadarProcessFilter& filter, int q);
// One plane of the filter's plane size on every used queue but skipQueue (stamp 0: now).
void PushFramePlanes(CRadarProcessFilter& filter, uint64_t frame, int skipQueue = -1, uint32_t stamp = 0);

}  // namespace zolt_test
