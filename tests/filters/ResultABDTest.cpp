// The presence (ABD) result decoder: big-endian waves, the gate window of the two flags, the
// order of the two calls and the wave buffer's life from start to stop.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dataprocess/filters/CRadarDataFilter_ResultABD.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/RadarResultRecordWriter.h"
#include "tests/support/ResultListenerFakes.h"

using namespace zolt_test;

namespace {

// The flags as the sensor's documentation defines them, written apart from the decoder.
void ModelFlags(const ABDRecord& r, int gateMin, int gateMax, int* flagA, int* flagB) {
    *flagA = 0;
    *flagB = 0;
    for (int g = 0; g < 37; ++g) {
        // Gates 0 to 3 never count, whatever the window. gateMin is inside the window and gateMax
        // outside it, so 10..20 takes gates 10 to 19 and 10..8 takes none. A gateMax of 100 adds
        // nothing, since the loop ends at gate 36.
        if (g < 4 || g < gateMin || g >= gateMax) continue;
        // The comparison is strict: equal waves raise no flag, and one gate in the window is
        // enough to raise it.
        if (r.waves[1][g] < r.waves[0][g]) *flagA = 1;
        if (r.waves[3][g] < r.waves[2][g]) *flagB = 1;
    }
}

ABDRecord RandomRecord(std::mt19937& rng) {
    ABDRecord r;
    // Values stay below 64, so two waves often tie or lie close together and the strict comparison
    // is put to work.
    for (auto& wave : r.waves)
        for (uint16_t& v : wave) v = static_cast<uint16_t>(rng() % 64);
    r.status = static_cast<uint8_t>(rng());
    return r;
}

TEST(ResultABDTest, WavesAreBigEndianAndUpdateComesFirst) {
    ABDRecord r;
    r.waves[0][0] = 258;  // bytes 01 02
    // The last value of the last wave has its top bit set: it must come back as 65518, not as the
    // signed -18.
    r.waves[3][36] = 0xFFEE;
    r.status = 0x5A;
    const std::vector<uint8_t> bytes = EncodeABDRecord(r);
    // Four waves of 37 two-byte values take 296 of the 304 bytes; the first wave starts at offset
    // 4.
    ASSERT_EQ(bytes.size(), 304u);
    EXPECT_EQ(bytes[4], 0x01);
    EXPECT_EQ(bytes[5], 0x02);
    CRadarDataFilter_ResultABD decoder;
    EXPECT_STREQ(decoder.GetName(), "RadarDataFilter_ResultABD");
    ABDListenerFake listener;
    decoder.Add_ABDResultListener(&listener, 8);
    DecoderTestRun run(decoder);
    run.Push(bytes);
    const std::vector<ABDListenerFake::Call> calls = listener.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, 'W');
    EXPECT_EQ(calls[1].kind, 'H');
    EXPECT_EQ(calls[0].count, 37);
    EXPECT_EQ(calls[0].waves[0][0], 258);
    EXPECT_EQ(calls[0].waves[3][36], 0xFFEE);
    EXPECT_EQ(calls[1].status, 0x5A);
    EXPECT_EQ(calls[1].user, 8u);
}

TEST(ResultABDTest, GateWindowDecidesTheFlags) {
    struct Case {
        int gateMin, gateMax, gate;
        int flagA, flagB;
    };
    // A person in one gate: wave 1 below wave 0 (A) and wave 3 below wave 2 (B) there.
    const Case cases[] = {{0, 100, 4, 1, 1}, {0, 100, 36, 1, 1}, {0, 100, 3, 0, 0}, {10, 8, 9, 0, 0},
                          {10, 8, 20, 0, 0}, {10, 20, 19, 1, 1}, {10, 20, 20, 0, 0}, {-5, 37, 4, 1, 1}};
    // Gates 4 and 36 are the first and last that can count, and 3 is just below them. Gate 19 is
    // inside 10..20 while 20 is not, the inverted 10..8 is empty, and a minimum of -5 still admits
    // gate 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gateMin << ".." << c.gateMax << " gate " << c.gate);
        // The window is global state that outlives the test, so it is set for each case before the
        // decoder is built.
        gRadarParameter.objectDetectInfo.rangeGateMin = c.gateMin;
        gRadarParameter.objectDetectInfo.rangeGateMax = c.gateMax;
        ABDRecord r;
        for (int g = 0; g < 37; ++g) {
            // All gates start as ties, which raise nothing, so a flag can come only from the one
            // gate changed below.
            r.waves[0][g] = r.waves[1][g] = 10;
            r.waves[2][g] = r.waves[3][g] = 10;
        }
        r.waves[1][c.gate] = 5;
        r.waves[3][c.gate] = 5;
        CRadarDataFilter_ResultABD decoder;
        ABDListenerFake listener;
        decoder.Add_ABDResultListener(&listener, 1);
        DecoderTestRun run(decoder);
        run.Push(EncodeABDRecord(r));
        const std::vector<ABDListenerFake::Call> h = listener.CallsOf('H');
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(h[0].flagA, c.flagA);
        EXPECT_EQ(h[0].flagB, c.flagB);
    }
}

TEST(ResultABDTest, FlagsOfRandomWavesMatchTheModel) {
    std::mt19937 rng(17);
    // The nine windows include 0..5, which leaves just gate 4, and the empty 6..5, 30..20 and
    // 30..5, where both flags must be 0 whatever the waves hold.
    for (int gateMin : {0, 6, 30}) {
        for (int gateMax : {100, 20, 5}) {
            gRadarParameter.objectDetectInfo.rangeGateMin = gateMin;
            gRadarParameter.objectDetectInfo.rangeGateMax = gateMax;
            std::vector<ABDRecord> records;
            RadarResultRecordWriter w;
            for (int i = 0; i < 40; ++i) {
                records.push_back(RandomRecord(rng));
                w.AddRaw(EncodeABDRecord(records.back()));
            }
            CRadarDataFilter_ResultABD decoder;
            ABDListenerFake listener;
            decoder.Add_ABDResultListener(&listener, 1);
            DecoderTestRun run(decoder);
            run.Push(w.Bytes(), 1000);
            const std::vector<ABDListenerFake::Call> h = listener.CallsOf('H');
            ASSERT_EQ(h.size(), records.size());
            for (size_t i = 0; i < records.size(); ++i) {
                int a, b;
                ModelFlags(records[i], gateMin, gateMax, &a, &b);
                EXPECT_EQ(h[i].flagA, a) << i;
                EXPECT_EQ(h[i].flagB, b) << i;
                EXPECT_EQ(h[i].status, records[i].status);
            }
        }
    }
}

TEST(ResultABDTest, WaveBufferLivesFromStartToStop) {
    CRadarDataFilter_ResultABD decoder;
    EXPECT_FALSE(decoder.HasWaveBuffer());
    DecoderTestRun run(decoder);
    EXPECT_TRUE(decoder.HasWaveBuffer());
    const std::vector<uint8_t> bytes = EncodeABDRecord(ABDRecord());
    // 100 of the 304 bytes are no whole record and wait in the cache. The stop must drop them, or
    // the full record pushed after the restart would follow a stale start.
    run.Push(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100));
    EXPECT_EQ(decoder.GetCacheLength(), 100u);
    run.Stop();
    EXPECT_FALSE(decoder.HasWaveBuffer());
    EXPECT_EQ(decoder.GetCacheLength(), 0u);
    run.Start();
    EXPECT_TRUE(decoder.HasWaveBuffer());
    run.Push(bytes);
    EXPECT_EQ(decoder.GetRecordCounter(), 1u);
    EXPECT_EQ(decoder.HasUnprocessedData(), 0);
}

}  // namespace
