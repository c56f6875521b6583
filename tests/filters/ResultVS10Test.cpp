// The "1.0" vital-sign result decoder: field decoding, trace line, the phase wave and the three
// listener calls per record.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dataprocess/filters/CRadarDataFilter_ResultVS10.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarResultRecordWriter.h"
#include "tests/support/ResultListenerFakes.h"

using namespace zolt_test;

namespace {

// The writer call in the first test ties these bytes to field values, so a change here needs the
// same change there.
const std::vector<uint8_t> kExample = {0xAA, 0x55, 0x96, 0x00, 0x5C, 0x3D, 0x00, 0x00, 0x0F,
                                       0x00, 0x46, 0x00, 0x05, 0x00, 0x78, 0x56, 0x34, 0x12};

// One record must cause the calls P, W and R in that order, and the checks index the calls by that
// order.
TEST(ResultVS10Test, ExampleRecordGivesTraceAndThreeCalls) {
    EXPECT_EQ(EncodeVS10Record({150, 15708, 15, 70, 5, 0x12345678}), kExample);
    TraceRecorder traces;
    CRadarDataFilter_ResultVS10 decoder;
    EXPECT_STREQ(decoder.GetName(), "RadarDataFilter_ResultVS10");
    VitalSignListenerFake listener;
    decoder.AddVitalSignListener(&listener, 42);
    DecoderTestRun run(decoder);
    run.Push(kExample);
    // The trace prints the distance in whole centimetres and rounds the phase to three digits
    // (15708 / 10000 = 1.5708 becomes 1.571), while the listener gets metres and the unrounded
    // phase.
    EXPECT_TRUE(traces.Has(2, "human distance = gate5(150cm), phase=1.571, breath=15, heart=70, "
                              "uExtraInfo=0x12345678\r\n"));
    ASSERT_EQ(listener.Kinds(), "PWR");
    const std::vector<VitalSignListenerFake::Call> calls = listener.Calls();
    EXPECT_EQ(calls[0].a, 5.0);
    EXPECT_EQ(calls[0].b, 1.5);
    EXPECT_DOUBLE_EQ(calls[0].c, 90.0002104591497);
    // This compares exactly, so the decoder has to multiply by 180 before it divides by pi;
    // another order may differ in the last bit.
    EXPECT_EQ(calls[0].c, 1.5708 * 180 / 3.141592653589793);
    EXPECT_EQ(calls[1].count, 300);
    EXPECT_EQ(calls[1].firstWave, calls[1].secondWave);
    // New phases enter at index 299 and older ones move towards 0. After one record the entry
    // before it still holds its starting zero.
    EXPECT_EQ(calls[1].first[299], 1.5708);
    EXPECT_EQ(calls[1].first[298], 0.0);
    EXPECT_EQ(calls[2].a, 1.5);
    EXPECT_EQ(calls[2].b, 15.0);
    EXPECT_EQ(calls[2].c, 70.0);
    // 305419896 is 0x12345678 in decimal.
    EXPECT_EQ(calls[2].value, 305419896);
    EXPECT_EQ(calls[2].progress, 100);
    for (const auto& c : calls) EXPECT_EQ(c.user, 42u);
}

// Each signed field has to keep its sign while it is widened and scaled: -150 cm becomes -1.5 m
// and a raw phase of -31416 becomes -3.1416 rad, just beyond -180 degrees.
TEST(ResultVS10Test, NegativeFieldsStayNegative) {
    CRadarDataFilter_ResultVS10 decoder;
    VitalSignListenerFake listener;
    decoder.AddVitalSignListener(&listener, 1);
    DecoderTestRun run(decoder);
    run.Push(EncodeVS10Record({-150, -31416, -1, -2, -3, 0xFFFFFFFFu}));
    const std::vector<VitalSignListenerFake::Call> calls = listener.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].a, -3.0);
    EXPECT_EQ(calls[0].b, -1.5);
    EXPECT_LT(calls[0].c, -179.9);
    EXPECT_EQ(calls[1].first[299], -3.1416);
    EXPECT_EQ(calls[2].b, -1.0);
    EXPECT_EQ(calls[2].c, -2.0);
    // The extra word is written as 0xFFFFFFFF but reaches the listener as a signed int, hence -1.
    EXPECT_EQ(calls[2].value, -1);
}

TEST(ResultVS10Test, PhaseWaveSurvivesStopAndStart) {
    CRadarDataFilter_ResultVS10 decoder;
    VitalSignListenerFake listener;
    RadarResultRecordWriter w;
    // 305 records are five more than the wave holds, so the oldest must already drop out before
    // the stop.
    const std::vector<VS10Record> records = MakeVS10Records(305, 4);
    for (const VS10Record& r : records) w.AddVS10(r);
    DecoderTestRun run(decoder);
    // Without listeners the wave is still kept.
    run.Push(w.Bytes(), 100);
    run.Stop();
    decoder.AddVitalSignListener(&listener, 1);
    run.Start();
    run.Push(EncodeVS10Record({100, 12345, 1, 2, 3, 4}));
    const std::vector<VitalSignListenerFake::Call> waves = listener.CallsOf('W');
    ASSERT_EQ(waves.size(), 1u);
    // One more record after the restart pushes out the sixth old one. Index 0 is therefore
    // records[6] and index 298 is records[304], with the new phase behind them at 299.
    for (int i = 0; i < 299; ++i) EXPECT_EQ(waves[0].first[i], records[6 + i].phase / 10000.0) << i;
    EXPECT_EQ(waves[0].first[299], 1.2345);
    // The record counter starts again with the run although the wave is kept, so only the record
    // after the restart counts.
    EXPECT_EQ(decoder.GetRecordCounter(), 1u);
}

TEST(ResultVS10Test, ListenersAreAddedReplacedAndRemoved) {
    CRadarDataFilter_ResultVS10 decoder;
    VitalSignListenerFake a, b;
    decoder.AddVitalSignListener(&a, 1);
    decoder.AddVitalSignListener(&b, 2);
    // Adding a known listener again replaces its user value 1 with 3. A second entry would show as
    // "PWRPWR" in the count of a's calls below.
    decoder.AddVitalSignListener(&a, 3);
    DecoderTestRun run(decoder);
    run.Push(kExample);
    EXPECT_EQ(a.Calls().back().user, 3u);
    EXPECT_EQ(b.Kinds(), "PWR");
    decoder.DelVitalSignListener(&a);
    run.Push(kExample);
    EXPECT_EQ(a.Kinds(), "PWR");
    EXPECT_EQ(b.Kinds(), "PWRPWR");
    decoder.DelAllVitalSignListener();
    run.Push(kExample);
    EXPECT_EQ(b.Kinds(), "PWRPWR");
    // All three pushed records count, including the one decoded after the last listener was
    // removed.
    EXPECT_EQ(decoder.GetRecordCounter(), 3u);
}

}  // namespace
