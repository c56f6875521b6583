/*
 * Tests the chirp output filter against the global radar parameters. The first test sets chip
 * type, chip count and two switches and reads back the transmit and receive limits after a start.
 * The second pushes rows with indexes inside and outside the accepted range and checks what the
 * listeners got and what was counted. The parameters are filled in before the filter is built and
 * started, and the results are read after both stop calls.
 */
#include "dataprocess/acquisition/CRadarOutputFilter_Chirp.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;

namespace {

// Copies the samples during the callback, so the recorded rows do not depend on the pushed buffer.
// The mutex lets callbacks and Rows run on different threads, and Rows hands out a copy.
class RowRecorder : public IRadarChannelDataListener {
public:
    struct Row {
        uint64_t frame;
        int tx;
        int rx;
        std::vector<int16_t> values;
        uint64_t user;
    };
    void OnRadarChannelDataInfo(uint64_t frame, int tx, int rx, const void* samples, int count,
                                uint64_t user) override {
        const int16_t* values = static_cast<const int16_t*>(samples);
        std::lock_guard<std::mutex> guard(mMutex);
        mRows.push_back({frame, tx, rx, std::vector<int16_t>(values, values + count), user});
    }
    std::vector<Row> Rows() {
        std::lock_guard<std::mutex> guard(mMutex);
        return mRows;
    }

private:
    std::mutex mMutex;
    std::vector<Row> mRows;
};

// The parameters are one global shared by all tests in the process, so they are reset before and
// after each test.
class ChirpOutput : public ::testing::Test {
protected:
    void SetUp() override { ZOLT_Interface_RadarParameter_Init(&gRadarParameter); }
    void TearDown() override { ZOLT_Interface_RadarParameter_Init(&gRadarParameter); }
};

TEST_F(ChirpOutput, ChannelLimitsFollowTheChips) {
    struct Case {
        int chipType, chipCount, tdm, ostrel;
        int tx, rx;
    };
    // Receive channels grow with the chip count: 2 per chip for types 0 and 6, 4 for type 4 and 3
    // for type 5. Transmit stays at one chip's share unless tdm is set, so two type 6 chips give 2
    // x 3 = 6, and ostrel fixes it at 4. Results are held within 1 to 16: eight type 4 chips would
    // give 32 receive channels but report 16, and counts of 0 or -3 give 1. The largest int checks
    // that multiplying does not overflow past the cap.
    const Case cases[] = {
        {0, 1, 0, 0, 1, 2}, {0, 2, 0, 0, 1, 4}, {0, 2, 1, 0, 2, 4},  {6, 1, 0, 0, 3, 2},
        {6, 2, 1, 0, 6, 4}, {4, 1, 0, 0, 1, 4}, {5, 3, 0, 0, 1, 9},  {0, 1, 0, 1, 4, 2},
        {6, 4, 1, 1, 4, 8}, {4, 8, 1, 0, 8, 16}, {6, 9, 1, 0, 16, 16}, {0, 0, 0, 0, 1, 1},
        {0, -3, 1, 0, 1, 1}, {0, 0x7FFFFFFF, 1, 0, 16, 16},
    };
    for (const Case& c : cases) {
        gRadarParameter.chipConfigInfo.chipType = c.chipType;
        gRadarParameter.chipConfigInfo.chipCount = c.chipCount;
        gRadarParameter.chipConfigInfo.TxUseTDM = c.tdm;
        gRadarParameter.ostrelConfigInfo.useOstrel = c.ostrel;
        CRadarOutputFilter_Chirp filter;
        filter.Start();
        EXPECT_EQ(filter.GetTxLimit(), c.tx) << c.chipType << "/" << c.chipCount << "/" << c.tdm << "/" << c.ostrel;
        EXPECT_EQ(filter.GetRxLimit(), c.rx) << c.chipType << "/" << c.chipCount << "/" << c.tdm << "/" << c.ostrel;
        filter.PrepareStop();
        filter.FinishStop();
    }
}

TEST_F(ChirpOutput, OnlyRowsInsideTheLimitsReachTheListeners) {
    gRadarParameter.chipConfigInfo.chipType = 0;
    gRadarParameter.chipConfigInfo.chipCount = 1;
    RowRecorder first, second;
    CRadarOutputFilter_Chirp filter;
    filter.Add_ChannelDataListener(&first, 11);
    filter.Add_ChannelDataListener(&second, 22);
    filter.Start();
    const std::vector<uint8_t> row = {1, 0, 2, 0, 0xFF, 0x7F, 0x00, 0x80};  // 1, 2, 32767, -32768
    for (int tx = -1; tx <= 1; ++tx)
        for (int sub = -1; sub <= 5; ++sub) {
            // The frame number carries tx, so a row let through with tx -1 or 1 would show up as
            // frame 39 or 41.
            tagDATAFOLLOWBUFFER item = MakeItem(row, 40 + tx, tx, sub);
            filter.PushData(&item, 0);
        }
    filter.PrepareStop();
    filter.FinishStop();
    const std::vector<RowRecorder::Row> rows = first.Rows();
    // Of the 3 x 7 = 21 pushes only tx 0 with sub 0 to 3 gets through.
    ASSERT_EQ(rows.size(), 4u);
    for (int sub = 0; sub < 4; ++sub) {
        EXPECT_EQ(rows[sub].frame, 40u);
        EXPECT_EQ(rows[sub].tx, 0);
        EXPECT_EQ(rows[sub].rx, sub);
        EXPECT_EQ(rows[sub].values, (std::vector<int16_t>{1, 2, 32767, -32768}));
        EXPECT_EQ(rows[sub].user, 11u);
    }
    EXPECT_EQ(second.Rows().size(), 4u);
    EXPECT_EQ(second.Rows()[0].user, 22u);
    // Counts rows and not callbacks: four rows sent to two listeners make 4, and the 17 rejected
    // rows add nothing.
    EXPECT_EQ(filter.GetProcessedCount(), 4);
    CBaseStringA text;
    filter.GetPerformanceInfo(&text);
    EXPECT_STREQ(text.GetString(), "Processed Count=4");
    // A new start counts from 0; without listeners nothing counts.
    filter.DelAll_ChannelDataListener();
    filter.Start();
    // This row would pass the limits, so the count stays at 0 only because nobody listens.
    tagDATAFOLLOWBUFFER item = MakeItem(row, 50, 0, 0);
    filter.PushData(&item, 0);
    EXPECT_EQ(filter.GetProcessedCount(), 0);
    filter.PrepareStop();
    filter.FinishStop();
}

}  // namespace
