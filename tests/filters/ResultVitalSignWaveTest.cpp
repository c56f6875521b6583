// The "0.A" and "0.B" vital-sign result decoders: scaling, waves, range gate, rates and the
// guards against unusable configuration values. Every case starts from the process-wide values
// of a fresh process, so the cases pass in any order and in one process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestPaths.h"
#include "dataprocess/algorithms/RadarResolution.h"
#include "dataprocess/filters/CRadarDataFilter_ResultVS0A.h"
#include "dataprocess/filters/CRadarDataFilter_ResultVS0B.h"
#include "dataprocess/filters/ResultVitalSignState_internal.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/PeerRun.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarResultRecordWriter.h"
#include "tests/support/ResultListenerFakes.h"

using namespace zolt_test;

namespace {

const std::string kPeer = std::string(zolt_test::TestSourceDir()) + "/vital_sign_record_peer.py";
using Call = VitalSignListenerFake::Call;

// A file that cannot be opened gives an empty vector, so callers notice it through their size or
// content checks.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Joins the encoded records without gaps, so that a test can push many at once or cut the bytes
// into pieces of its own size.
std::vector<uint8_t> Stream(const std::vector<VSRecord>& records) {
    RadarResultRecordWriter w;
    for (const VSRecord& r : records) w.AddVS(r);
    return w.Bytes();
}

std::vector<VSRecord> Repeat(VSRecord r, size_t n) { return std::vector<VSRecord>(n, r); }

// Looks at the three scalar values and both waves of each call. An empty list also counts as
// finite, so a test that relies on this must check the number of calls too.
bool AllFinite(const std::vector<Call>& calls) {
    for (const Call& c : calls) {
        if (!std::isfinite(c.a) || !std::isfinite(c.b) || !std::isfinite(c.c)) return false;
        for (double v : c.first)
            if (!std::isfinite(v)) return false;
        for (double v : c.second)
            if (!std::isfinite(v)) return false;
    }
    return true;
}

// The phase maximum and the accumulated phase belong to the decoder classes, not to one decoder
// object, so a new decoder alone does not give a clean start. SetUp resets both together with the
// radar parameters.
class ResultVitalSignWaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        ResultVitalSignState_ResetPhaseMaximum();
        ResultVitalSignState_ResetAccumulatedPhase();
    }
    // Puts the parameters back for other suites in the same process. The two phase values need no
    // reset here because the next SetUp does it.
    void TearDown() override { ZOLT_Interface_RadarParameter_Init(&gRadarParameter); }
};

// The first record sets the phase maximum to 1000 / 1000 = 1.0, and pi / 1.0 turns its phase into
// 180 degrees. The test below spells out the scale: 180 * 0.29959 * -1.5 gives the expected
// -80.888.
TEST_F(ResultVitalSignWaveTest, VS0AExampleRecordsOnTheDefaults) {
    ASSERT_EQ(CRadarDataFilter_ResultVS0A::GetPhaseMaximum(), 0.0);
    CRadarDataFilter_ResultVS0A decoder;
    EXPECT_STREQ(decoder.GetName(), "RadarDataFilter_ResultVS0A");
    VitalSignListenerFake listener;
    decoder.AddVitalSignListener(&listener, 9);
    DecoderTestRun run(decoder);
    run.Push(EncodeVSRecord({150, 1000, 15, 70}));
    ASSERT_EQ(listener.Kinds(), "PWR");
    std::vector<Call> c = listener.Calls();
    // The gate is still 0 after a single record, although the distance of 1.5 m is already
    // reported next to it.
    EXPECT_EQ(c[0].a, 0.0);
    EXPECT_EQ(c[0].b, 1.5);
    EXPECT_DOUBLE_EQ(c[0].c, -80.88815931258681);
    EXPECT_EQ(c[1].count, 300);
    EXPECT_DOUBLE_EQ(c[1].first[299], 0.0645074435873793);
    EXPECT_DOUBLE_EQ(c[1].second[299], 0.027331856086231197);
    EXPECT_EQ(c[1].first[298], 0.0);
    EXPECT_EQ(c[2].a, 1.5);
    EXPECT_EQ(c[2].b, 15.0);
    EXPECT_EQ(c[2].c, 70.0);
    EXPECT_EQ(c[2].value, 0);
    // Progress is a whole percentage of 600 records, so one record gives 1 * 100 / 600 = 0.
    EXPECT_EQ(c[2].progress, 0);
    // Clearing makes the indices 0 to 2 below refer to the second record's calls alone.
    listener.Clear();
    run.Push(EncodeVSRecord({150, 500, 15, 70}));
    c = listener.Calls();
    ASSERT_EQ(c.size(), 3u);
    // 500 is half the maximum, so the angle is 90 degrees and the result is half of the first one.
    EXPECT_DOUBLE_EQ(c[0].c, -40.444079656293404);
    EXPECT_DOUBLE_EQ(c[1].first[299], 0.2609439722590347);
    // The smaller phase of 0.5 must not pull the maximum down.
    EXPECT_EQ(CRadarDataFilter_ResultVS0A::GetPhaseMaximum(), 1.0);
}

// The maximum is kept by magnitude and outlives the decoder that found it: -4000 gives 4.0 in the
// first decoder, even with no listener attached, and the second decoder scales by it.
TEST_F(ResultVitalSignWaveTest, VS0APhaseMaximumOnlyGrowsAcrossRuns) {
    VitalSignListenerFake listener;
    {
        CRadarDataFilter_ResultVS0A first;
        DecoderTestRun run(first);
        run.Push(EncodeVSRecord({100, -4000, 1, 1}));
    }
    CRadarDataFilter_ResultVS0A second;
    second.AddVitalSignListener(&listener, 1);
    DecoderTestRun run(second);
    run.Push(EncodeVSRecord({100, 1000, 1, 1}));
    EXPECT_EQ(CRadarDataFilter_ResultVS0A::GetPhaseMaximum(), 4.0);
    // q = pi / 4: the accumulated phase in degrees is 45, then scaled.
    const std::vector<Call> p = listener.CallsOf('P');
    ASSERT_EQ(p.size(), 1u);
    // The factor is about 0.29959, so the expected value is 45 * 0.29959 * -1.5, about -20.222.
    // That is a quarter of the value the same phase gives when the maximum is 1.0.
    const double scale = 3e8 / 25.5e9 * 1000 / (6.25 * 2 * 3.141592653589793);
    EXPECT_NEAR(p[0].c, 45 * scale * -1.5, 1e-9);
}

// While the maximum is 0, dividing pi by it would give infinity, and infinity times a zero phase
// is NaN. The decoder must report 0 instead and must not carry a bad value into later records.
TEST_F(ResultVitalSignWaveTest, VS0AFirstPhaseZeroStaysFinite) {
    CRadarDataFilter_ResultVS0A decoder;
    VitalSignListenerFake listener;
    decoder.AddVitalSignListener(&listener, 1);
    DecoderTestRun run(decoder);
    run.Push(Stream({{150, 0, 15, 70}, {150, 0, 15, 70}, {150, 1000, 15, 70}}));
    // Each record makes the three calls P, W and R, so index 6 is the P call of the third record.
    const std::vector<Call> calls = listener.Calls();
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_TRUE(AllFinite(calls));
    EXPECT_EQ(calls[0].c, 0.0);
    EXPECT_EQ(calls[1].first[299], 0.0);
    // The first non-zero phase is scaled as if nothing came before.
    EXPECT_DOUBLE_EQ(calls[6].c, -80.88815931258681);
}

TEST_F(ResultVitalSignWaveTest, VS0ARateEveryRecordAndRangeChange) {
    gRadarParameter.chipConfigInfo.frameTimeUS = 250000.0;  // 4 records a second
    const double res = GetRangeResolution(&gRadarParameter);
    // The distances below are built from this resolution and the expected gates divide by it, so a
    // zero or non-finite value would make the rest meaningless.
    ASSERT_TRUE(std::isfinite(res) && res > 0.0);
    // Records hold whole centimetres, so the distance is rounded and is not exactly 10 bins. The
    // expected values below therefore go back through near / 100.0 / res instead of using 10.
    const int16_t near = static_cast<int16_t>(std::lround(100 * 10 * res));   // 10 bins
    const int16_t far = static_cast<int16_t>(std::lround(100 * 16 * res));    // 16 bins
    const int16_t close = static_cast<int16_t>(std::lround(100 * 13.5 * res));  // 3.5 bins from far
    TraceRecorder traces;
    CRadarDataFilter_ResultVS0A decoder;
    VitalSignListenerFake listener;
    decoder.AddVitalSignListener(&listener, 1);
    DecoderTestRun run(decoder);
    // From nobody (0 bins) to someone: no range change.
    run.Push(Stream(Repeat({0, 100, 1, 1}, 4)));
    run.Push(Stream(Repeat({near, 100, 1, 1}, 40)));
    EXPECT_EQ(traces.Count(2, "Human range change"), 0);
    std::vector<Call> rates = listener.CallsOf('R');
    // This decoder reports a rate with each record: 4 + 40 = 44 calls, not one per second.
    ASSERT_EQ(rates.size(), 44u);
    // Integer division makes this 4400 / 600 = 7 percent. The four records without a person count
    // as well.
    EXPECT_EQ(rates.back().progress, 44 * 100 / 600);
    // The gate is the mean of the last five one-second entries.
    EXPECT_NEAR(listener.CallsOf('P').back().a, near / 100.0 / res, 1e-9);
    // Four records fill one second, enough for the change to show. The step from 10 to 16 bins is
    // over the limit of 4, and it must be traced once, not with each of the four records.
    run.Push(Stream(Repeat({far, 100, 1, 1}, 4)));
    const std::vector<std::string> lines = traces.Messages("Human range change");
    ASSERT_EQ(lines.size(), 1u);
    char expected[96];
    std::snprintf(expected, sizeof(expected), "Human range change, from %.1f to %.1f...\r\n", near / 100.0 / res,
                  far / 100.0 / res);
    EXPECT_EQ(lines[0], expected);
    rates = listener.CallsOf('R');
    // A range change starts the progress again. Without that, 48 records would already give 48 *
    // 100 / 600 = 8.
    EXPECT_EQ(rates.back().progress, 0);
    // Moves of 4 bins or less never count as a change.
    run.Push(Stream(Repeat({far, 100, 1, 1}, 8)));
    run.Push(Stream(Repeat({close, 100, 1, 1}, 8)));
    EXPECT_EQ(traces.Count(2, "Human range change"), 1);
    // The rate calls go on through the change without a gap: 44 before it, 4 with it and 8 + 8
    // after it.
    EXPECT_EQ(listener.CallsOf('R').size(), 44u + 4 + 16);
}

TEST_F(ResultVitalSignWaveTest, VS0BTraceEveryRecordAndRateOnceASecond) {
    gRadarParameter.chipConfigInfo.frameTimeUS = 50000.0;  // 20 records a second
    TraceRecorder traces;
    CRadarDataFilter_ResultVS0B decoder;
    EXPECT_STREQ(decoder.GetName(), "RadarDataFilter_ResultVS0B");
    VitalSignListenerFake listener;
    decoder.AddVitalSignListener(&listener, 3);
    DecoderTestRun run(decoder);
    run.Push(EncodeVSRecord({150, 1000, 15, 70}));
    EXPECT_TRUE(traces.Has(2, "human distance = 150cm, phase diff=0.050, breath=15, heart=70\r\n"));
    // At 20 records a second the first record completes no second, so there is no R call yet.
    EXPECT_EQ(listener.Kinds(), "PW");
    // With the record pushed above this makes 15 * 20 = 300 records, exactly 15 seconds and so 15
    // rate calls.
    run.Push(Stream(Repeat({150, 1000, 15, 70}, 15 * 20 - 1)), 120);
    EXPECT_EQ(traces.Count(2, "human distance = "), 300);
    const std::vector<Call> rates = listener.CallsOf('R');
    ASSERT_EQ(rates.size(), 15u);
    for (size_t s = 0; s < rates.size(); ++s) {
        // Progress covers 15 seconds and is rounded down: the first call gives 100 / 15 = 6, the
        // 14th gives 1400 / 15 = 93 and the last gives 100.
        EXPECT_EQ(rates[s].progress, s + 1 < 15 ? static_cast<int>((s + 1) * 100 / 15) : 100) << s;
        EXPECT_EQ(rates[s].a, 1.5);
        EXPECT_EQ(rates[s].value, 0);
    }
    EXPECT_EQ(listener.CallsOf('P').size(), 300u);
    // The gate is the mean of the last 100 distances in bins.
    const double res = GetRangeResolution(&gRadarParameter);
    // All records have the same distance, so the mean must equal that one distance, 1.5 m, divided
    // by the resolution.
    EXPECT_NEAR(listener.CallsOf('P').back().a, 1.5 / res, 1e-9);
}

TEST_F(ResultVitalSignWaveTest, VS0BAccumulatesOnlyWithListeners) {
    CRadarDataFilter_ResultVS0B decoder;
    DecoderTestRun run(decoder);
    run.Push(EncodeVSRecord({150, 100000, 15, 70}));
    // Nobody listens yet, so this record must leave the sum at 0. If it counted, the final sum
    // would be 4.0 - pi instead of 3.5 - pi.
    EXPECT_EQ(CRadarDataFilter_ResultVS0B::GetAccumulatedPhase(), 0.0);
    VitalSignListenerFake listener;
    decoder.AddVitalSignListener(&listener, 3);
    run.Push(EncodeVSRecord({150, 100000, 15, 70}));  // 0.5 rad
    run.Push(EncodeVSRecord({150, 600000, 15, 70}));  // 3.0 rad: folds to 3.5 - pi
    // The fold takes off pi, not a full turn: 0.5 + 3.0 = 3.5 lies above pi and leaves about
    // 0.358.
    EXPECT_DOUBLE_EQ(CRadarDataFilter_ResultVS0B::GetAccumulatedPhase(), 3.5 - 3.141592653589793);
}

TEST_F(ResultVitalSignWaveTest, RecordRatesOfUnusablePeriodsStayFinite) {
    // A period of 3e6 is one record in three seconds, so the whole number of records per second
    // would be 0. The others give a division by zero, a negative rate and NaN, and none of them
    // may be used as a count or divisor.
    for (double period : {3e6, 0.0, -5.0, std::nan("")}) {
        SCOPED_TRACE(period);
        gRadarParameter.chipConfigInfo.frameTimeUS = period;
        CRadarDataFilter_ResultVS0A a;
        CRadarDataFilter_ResultVS0B b;
        VitalSignListenerFake la, lb;
        a.AddVitalSignListener(&la, 1);
        b.AddVitalSignListener(&lb, 1);
        const std::vector<uint8_t> bytes = Stream(MakeVSRecords(20, 5));
        {
            DecoderTestRun ra(a, false);
            // The period is written again between construction and Start, so that Start works with
            // the value under test. Keep this order for both decoders.
            gRadarParameter.chipConfigInfo.frameTimeUS = period;
            ra.Start();
            ra.Push(bytes, 17);
        }
        gRadarParameter.chipConfigInfo.frameTimeUS = period;
        {
            DecoderTestRun rb(b, false);
            gRadarParameter.chipConfigInfo.frameTimeUS = period;
            rb.Start();
            rb.Push(bytes, 17);
        }
        // Finite values alone would also pass with no calls at all; the two counts of 20 below
        // rule that out.
        EXPECT_TRUE(AllFinite(la.Calls()));
        EXPECT_TRUE(AllFinite(lb.Calls()));
        // One record a second at most: the rate comes with every record.
        EXPECT_EQ(lb.CallsOf('R').size(), 20u);
        EXPECT_EQ(la.CallsOf('R').size(), 20u);
    }
}

// Each unusable value must be traced once per run and then count as zero, so the calls still
// arrive but carry 0 instead of infinity or NaN.
TEST_F(ResultVitalSignWaveTest, ZeroFrequenciesAndSizesAreTracedAndCountAsZero) {
    tagRADAR_CHIPCONFIG_INFO& c = gRadarParameter.chipConfigInfo;
    c.idleFreq = 0.0;
    c.topFreq = 0.0;
    c.rawSampleRate = 0;
    c._1DFFTCalcSize = 0;
    // Makes sure that these settings really break the resolution; otherwise the checks below would
    // prove nothing.
    ASSERT_FALSE(std::isfinite(GetRangeResolution(&gRadarParameter)));
    TraceRecorder traces;
    CRadarDataFilter_ResultVS0A a;
    CRadarDataFilter_ResultVS0B b;
    VitalSignListenerFake la, lb;
    a.AddVitalSignListener(&la, 1);
    b.AddVitalSignListener(&lb, 1);
    const std::vector<uint8_t> bytes = Stream(MakeVSRecords(100, 8));
    {
        DecoderTestRun ra(a);
        ra.Push(bytes);
        // 100 records give just two lines, so the trace does not repeat with each record. The gate
        // and the scaled phase are the two values that the P checks below expect to be 0.
        EXPECT_EQ(traces.Count(3, "RadarDataFilter_ResultVS0A: "), 2);
    }
    // The second decoder starts from the defaults with only the antenna space at zero. Its
    // resolution stays usable, so one line is expected and only the phase value of its P calls has
    // to be 0.
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    gRadarParameter.calibrationInfo.antennaSpace = 0.0;
    {
        DecoderTestRun rb(b);
        rb.Push(bytes);
        EXPECT_EQ(traces.Count(3, "RadarDataFilter_ResultVS0B: "), 1);
    }
    EXPECT_TRUE(AllFinite(la.Calls()));
    EXPECT_TRUE(AllFinite(lb.Calls()));
    for (const Call& p : la.CallsOf('P')) {
        EXPECT_EQ(p.a, 0.0);
        EXPECT_EQ(p.c == 0.0, true);
    }
    for (const Call& p : lb.CallsOf('P')) EXPECT_EQ(p.c == 0.0, true);
}

// The waves of both decoders against scipy's lfilter of the same phase wave.
TEST_F(ResultVitalSignWaveTest, WavesMatchAnOutsideFilter) {
    const std::vector<uint8_t> bytes = Stream(MakeVSRecords(1000, 31));
    // One input file serves both kinds, so the peer filters exactly the bytes that both decoders
    // are given.
    const PeerFile in("vs_records.bin", std::string(bytes.begin(), bytes.end()));
    for (const char* kind : {"0A", "0B"}) {
        SCOPED_TRACE(kind);
        VitalSignListenerFake listener;
        std::unique_ptr<IRadarVitalSignFilter> decoder;
        if (kind[1] == 'A')
            decoder.reset(new CRadarDataFilter_ResultVS0A());
        else
            decoder.reset(new CRadarDataFilter_ResultVS0B());
        decoder->AddVitalSignListener(&listener, 1);
        {
            DecoderTestRun run(*decoder);
            run.Push(bytes, 500);
        }
        const PeerFile out(std::string("vs_waves_") + kind);
        ASSERT_TRUE(PeerOk(RunPeer({kPeer, {"waves", kind, in.Path(), out.Path()}})));
        const std::vector<uint8_t> raw = ReadAll(out.Path());
        // The peer writes two waves of 300 doubles one after the other. The size is asserted first
        // because the copy below would otherwise run past the end of expected or leave part of it
        // at zero.
        ASSERT_EQ(raw.size(), 600 * sizeof(double));
        std::vector<double> expected(600);
        // The file holds plain doubles. Copying the bytes avoids reading doubles through a pointer
        // to bytes that may not be aligned for them.
        std::memcpy(expected.data(), raw.data(), raw.size());
        const std::vector<Call> waves = listener.CallsOf('W');
        // There is one W call per record, and only the last is compared, when the wave has long
        // been full.
        ASSERT_EQ(waves.size(), 1000u);
        for (int i = 0; i < 300; ++i) {
            EXPECT_NEAR(waves.back().first[i], expected[i], 1e-9) << i;
            // The second wave starts at offset 300 in the peer's output.
            EXPECT_NEAR(waves.back().second[i], expected[300 + i], 1e-9) << i;
        }
    }
}

// The record writer against an outside writer of the record tables.
TEST_F(ResultVitalSignWaveTest, RecordWriterMatchesAnOutsideWriter) {
    const PeerFile out("vs_encoded.bin");
    RadarResultRecordWriter w10;
    w10.AddVS10({150, 15708, 15, 70, 5, 0x12345678});
    // The limits of the signed fields show sign or width errors. The 32-bit minimum is written as
    // a difference because 2147483648 by itself does not fit an int.
    w10.AddVS10({-32768, -2147483647 - 1, 32767, -1, -5, 0xFFFFFFFFu});
    // The command and the output path come first. The values then follow record by record, six to
    // a record, in the order of the initializers above.
    std::vector<std::string> words = {"encode10", out.Path()};
    for (const std::string& word :
         PeerWords("150 15708 15 70 5 0x12345678 -32768 -2147483648 32767 -1 -5 0xFFFFFFFF"))
        words.push_back(word);
    ASSERT_TRUE(PeerOk(RunPeer({kPeer, words})));
    EXPECT_EQ(ReadAll(out.Path()), w10.Bytes());
    RadarResultRecordWriter w0;
    w0.AddVS({150, 1000, 15, 70});
    w0.AddVS({-1, -123456789, -300, 400});
    // The negative fields in the second record check that both writers store the sign in the same
    // way.
    ASSERT_TRUE(PeerOk(RunPeer({kPeer, PeerArgs("encode0", out.Path(), 150, 1000, 15, 70, -1, -123456789, -300, 400)})));
    EXPECT_EQ(ReadAll(out.Path()), w0.Bytes());
}

}  // namespace
