// The gesture result decoder: code mapping under the horizontal angle scale, the combiner and
// the callback's arguments.
#include <gtest/gtest.h>

#include <vector>

#include "dataprocess/filters/CRadarDataFilter_ResultGR.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/RadarResultRecordWriter.h"
#include "tests/support/ResultListenerFakes.h"

using namespace zolt_test;

namespace {

std::vector<uint8_t> Codes(const std::vector<uint16_t>& codes) {
    RadarResultRecordWriter w;
    // Every record carries 0.5, which float and double both hold exactly, so the value can later
    // be compared with EXPECT_EQ.
    for (uint16_t c : codes) w.AddRaw(EncodeGestureRecord({c, 0.5f}));
    return w.Bytes();
}

std::vector<int> Gestures(GestureListenerFake& l) {
    std::vector<int> out;
    for (const auto& c : l.Calls()) out.push_back(c.gesture);
    return out;
}

std::vector<int> Combined(GestureListenerFake& l) {
    std::vector<int> out;
    for (const auto& c : l.Calls()) out.push_back(c.combined);
    return out;
}

TEST(ResultGestureTest, ExampleRecordGivesTheCallback) {
    const std::vector<uint8_t> example = {0xAA, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x88, 0xCC};
    // Twelve bytes: AA FF, the code as 01 00 with the low byte first, the float 1.0 as 00 00 80
    // 3F, two zero bytes and the tail 88 CC.
    EXPECT_EQ(EncodeGestureRecord({1, 1.0f}), example);
    CRadarDataFilter_ResultGR decoder;
    EXPECT_STREQ(decoder.GetName(), "mRadarDataFilter_ResultGR");
    GestureListenerFake listener;
    decoder.Add_GestureRecognizeListener(&listener, 5);
    DecoderTestRun run(decoder);
    run.Push(example);
    const std::vector<GestureListenerFake::Call> calls = listener.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].gesture, 3);
    EXPECT_EQ(calls[0].combined, 0);
    EXPECT_EQ(calls[0].a, 0.0);
    EXPECT_EQ(calls[0].b, -1.0);
    EXPECT_EQ(calls[0].c, 0.0);
    EXPECT_EQ(calls[0].value, 1.0);
    EXPECT_EQ(calls[0].user, 5u);
}

TEST(ResultGestureTest, CodeMapFollowsTheHorizontalScale) {
    struct Case {
        int sensor;
        double scale;
        int gesture;
    };
    // A negative scale swaps the results of codes 3 and 4: code 3 gives 2 at 1.0 but 1 at -1.0,
    // and code 4 the reverse. At -1e-17 code 3 still gives 2, so a tiny negative scale does not
    // swap them. Codes 0, 7 and 65535 map to 0 and still cause one callback.
    const Case cases[] = {{1, 1.0, 3}, {2, 1.0, 4}, {3, 1.0, 2}, {3, -1.0, 1}, {4, 1.0, 1},
                          {4, -1.0, 2}, {7, 1.0, 0}, {0, 1.0, 0}, {3, -1e-17, 2}, {65535, -1.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sensor);
        gRadarParameter.calibrationInfo.horzAngleScale = c.scale;
        CRadarDataFilter_ResultGR decoder;
        GestureListenerFake listener;
        decoder.Add_GestureRecognizeListener(&listener, 1);
        DecoderTestRun run(decoder);
        run.Push(Codes({static_cast<uint16_t>(c.sensor)}));
        ASSERT_EQ(listener.Calls().size(), 1u);
        EXPECT_EQ(listener.Calls()[0].gesture, c.gesture);
        EXPECT_EQ(listener.Calls()[0].value, 0.5);
    }
}

TEST(ResultGestureTest, CombinerRunsOverRecordsAndIsClearedAtStartAndReset) {
    gRadarParameter.calibrationInfo.horzAngleScale = 1.0;
    CRadarDataFilter_ResultGR decoder;
    GestureListenerFake listener;
    decoder.Add_GestureRecognizeListener(&listener, 1);
    DecoderTestRun run(decoder);
    run.Push(Codes({3, 4, 3}));
    EXPECT_EQ(Gestures(listener), (std::vector<int>{2, 1, 2}));
    // The combined value depends on earlier records too, and only the one delivered with the last
    // record is checked.
    EXPECT_EQ(Combined(listener).back(), 1);
    run.Stop();
    gRadarParameter.calibrationInfo.horzAngleScale = 1.0;
    run.Start();
    run.Push(Codes({2, 1}));
    // The listener keeps the calls of the first run, so the list has five entries, although the
    // decoder was stopped and started in between.
    EXPECT_EQ(Gestures(listener), (std::vector<int>{2, 1, 2, 4, 3}));
    EXPECT_EQ(Combined(listener).back(), 3);
    // After a reset a lone "out" has no "in" before it.
    decoder.OnResetData();
    run.Push(Codes({1}));
    // The same code 1 gave 3 when code 2 came before it; alone after the reset it gives 0.
    EXPECT_EQ(Combined(listener).back(), 0);
}

}  // namespace
