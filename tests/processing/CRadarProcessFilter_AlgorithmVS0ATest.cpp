// The host vital-sign filter fed through a pipeline root: what reaches its listeners chunk by
// chunk, gate tracking and restarts, and configurations it must refuse.
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmVS0A.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/base/DbgOutput.h"
#include "tests/support/RadarSceneAdc.h"
#include "tests/support/VS0ATestScene.h"

using namespace zolt_test;

namespace {

class VS0AFilter : public VS0AFixture {};

// The kinds of the calls of one chunk, chunk by chunk ("PR", "PWR").
std::vector<std::string> KindsPerChunk(VitalSignListenerFake& listener) {
    std::vector<std::string> chunks;
    std::string current;
    for (char k : listener.Kinds()) {
        current += k;
        if (k == 'R') {
            chunks.push_back(current);
            current.clear();
        }
    }
    return chunks;
}

}  // namespace

TEST_F(VS0AFilter, ReportTimelineOfABreathingPerson) {
    const VS0ASetup setup;
    VS0APerson person;
    person.bin = 12;
    VS0ARig rig;
    const int chunks = 640;
    for (int n = 0; n < chunks; ++n) rig.Push(static_cast<uint64_t>(n + 1), PersonChunk(setup, person, n));
    ASSERT_TRUE(rig.WaitProcessed(chunks));
    rig.Stop();

    const std::vector<std::string> kinds = KindsPerChunk(rig.listener);
    ASSERT_EQ(kinds.size(), static_cast<size_t>(chunks));
    for (int n = 1; n <= chunks; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(kinds[static_cast<size_t>(n - 1)], n < 300 ? "PR" : "PWR");
    }
    const auto phases = rig.listener.CallsOf('P');
    const auto rates = rig.listener.CallsOf('R');
    const auto waves = rig.listener.CallsOf('W');
    for (const auto& w : waves) {
        ASSERT_EQ(w.count, 299);
        ASSERT_EQ(w.first.size(), 299u);
    }
    for (int n = 1; n <= chunks; ++n) {
        SCOPED_TRACE(n);
        const auto& p = phases[static_cast<size_t>(n - 1)];
        const auto& r = rates[static_cast<size_t>(n - 1)];
        EXPECT_EQ(p.user, 0x7154u);
        // The gate range's middle until the first tracking (chunk 20, after its phase report),
        // then the person's bin.
        EXPECT_EQ(p.a, n <= 20 ? 10.0 : 12.0);
        EXPECT_NEAR(p.b, (p.a + 1) * 0.15, 1e-12);
        EXPECT_NEAR(r.a, (n < 20 ? 11 : 13) * 0.15, 1e-12);
        EXPECT_EQ(r.value, 0);
        EXPECT_EQ(r.progress, std::min(n * 100 / 600, 100));
        if (n < 600) {
            EXPECT_EQ(r.b, 0.0);
            EXPECT_EQ(r.c, 0.0);
        } else if (n < 620) {
            // Start values still dominate the trimmed means.
            EXPECT_NEAR(r.b, 15.30, 0.3);
            EXPECT_NEAR(r.c, 70.07, 0.3);
        }
    }
    EXPECT_EQ(rig.filter.GetTrackedGate(), 12);
}

TEST_F(VS0AFilter, PhaseIsReportedAsDisplacement) {
    // A quarter turn at bin 10: one chirp's I of 1 keeps the real part above the phase's zero
    // limit (atan2 of a near-zero real part).
    VS0ARig rig;
    VS0AChunk chunk;
    chunk.i.assign(50 * 64, 0);
    chunk.q.assign(50 * 64, 0);
    chunk.i[10] = 1;
    for (int c = 0; c < 50; ++c) chunk.q[static_cast<size_t>(c) * 64 + 10] = 32767;
    rig.Push(1, chunk);
    ASSERT_TRUE(rig.WaitProcessed(1));
    rig.Stop();
    const auto phases = rig.listener.CallsOf('P');
    ASSERT_EQ(phases.size(), 1u);
    EXPECT_EQ(phases[0].a, 10.0);
    EXPECT_NEAR(phases[0].c, -17.18873, 1e-5);
}

TEST_F(VS0AFilter, ConfigurationsItRefuses) {
    struct Case {
        const char* key;
        void (*change)(tagRADARPARAMETER&);
    };
    const Case cases[] = {
        {"rangeGateMax", [](tagRADARPARAMETER& p) { p.objectDetectInfo.rangeGateMax = 64; }},
        {"rangeGateMin", [](tagRADARPARAMETER& p) { p.objectDetectInfo.rangeGateMin = -1; }},
        {"rangeGateMin", [](tagRADARPARAMETER& p) { p.objectDetectInfo.rangeGateMin = 16; }},
        {"1DFFTOutputCols", [](tagRADARPARAMETER& p) { p.chipConfigInfo._1DFFTOutputCols = 0; }},
        {"1DFFTCalcSize", [](tagRADARPARAMETER& p) { p.chipConfigInfo._1DFFTCalcSize = 0; }},
        {"chirpsPerSecond", [](tagRADARPARAMETER& p) { p.chipConfigInfo.chirpsPerSecond = 19; }},
        {"antennaSpace", [](tagRADARPARAMETER& p) { p.calibrationInfo.antennaSpace = 0; }},
        {"antennaSpace", [](tagRADARPARAMETER& p) { p.calibrationInfo.antennaSpace = NAN; }},
        {"topFreq", [](tagRADARPARAMETER& p) { p.chipConfigInfo.topFreq = -p.chipConfigInfo.idleFreq; }},
        {"samplesPerSecond", [](tagRADARPARAMETER& p) { p.chipConfigInfo.samplesPerSecond = 0; }},
        {"BGClusterAlpha", [](tagRADARPARAMETER& p) { p.bgRemoveInfo.BGClusterAlpha = INFINITY; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Configure(VS0ASetup{});
        c.change(gRadarParameter);
        TraceRecorder traces;
        VS0ARig rig;
        const std::string line = std::string("RadarProcessFilter_AlgorithmVS0A: invalid configuration (") + c.key +
                                 "), filter idle\r\n";
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, line), 1);
        const VS0AChunk chunk = PersonChunk(VS0ASetup{}, VS0APerson{}, 0);
        for (int n = 1; n <= 3; ++n) rig.Push(static_cast<uint64_t>(n), chunk);
        rig.Stop();
        EXPECT_EQ(rig.filter.GetProcessedCount(), 0);
        EXPECT_TRUE(rig.listener.Calls().empty());
    }
}

TEST_F(VS0AFilter, StaticReflectorsAndSilenceReportNoNumbersOfNothing) {
    struct Case {
        const char* name;
        bool person;
        int reflectorBin;  // -1: none
        int gate;          // tracked gate at the end
    };
    // The gate follows the moving person even past a stronger still reflector, and whatever
    // BGClusterRemoveEnable says; silent input gives no NaN or infinity.
    const Case cases[] = {
        {"person at 12, still reflector at 6", true, 6, 12},
        {"silence", false, -1, 5},
        {"still reflector only", false, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(VS0ASetup{});
        gRadarParameter.bgRemoveInfo.BGClusterRemoveEnable = 0;
        VS0ARig rig;
        VS0APerson person;
        person.bin = 12;
        const VS0ASetup setup;
        for (int n = 0; n < 700; ++n) {
            VS0AChunk chunk = c.person ? PersonChunk(setup, person, n) : VS0AChunk{};
            chunk.i.resize(50 * 64);
            chunk.q.resize(50 * 64);
            if (c.reflectorBin >= 0)
                for (int r = 0; r < 50; ++r) chunk.i[static_cast<size_t>(r) * 64 + c.reflectorBin] = 12000;
            rig.Push(static_cast<uint64_t>(n + 1), chunk);
        }
        ASSERT_TRUE(rig.WaitProcessed(700));
        rig.Stop();
        EXPECT_EQ(rig.filter.GetTrackedGate(), c.gate);
        for (const auto& call : rig.listener.Calls()) {
            ASSERT_TRUE(std::isfinite(call.a) && std::isfinite(call.b) && std::isfinite(call.c)) << call.kind;
            for (double v : call.first) ASSERT_TRUE(std::isfinite(v));
            for (double v : call.second) ASSERT_TRUE(std::isfinite(v));
        }
        for (double v : rig.filter.GetBreathEstimates()) EXPECT_TRUE(std::isfinite(v));
        for (double v : rig.filter.GetHeartEstimates()) EXPECT_TRUE(std::isfinite(v));
    }
}

// A host thread adds and removes listeners while chunks are processed: the listener that stays
// hears every chunk, and nothing is called after its removal returned.
TEST_F(VS0AFilter, ListenersComeAndGoWhileChunksAreProcessed) {
    VS0ARig rig;
    const VS0ASetup setup;
    VitalSignListenerVisitors<decltype(rig.filter)> visitors(rig.filter);
    const int chunks = 300;
    for (int n = 0; n < chunks; ++n) rig.Push(static_cast<uint64_t>(n + 1), PersonChunk(setup, VS0APerson{}, n));
    ASSERT_TRUE(rig.WaitProcessed(chunks));
    visitors.Stop();
    rig.Stop();
    EXPECT_EQ(rig.listener.CallsOf('R').size(), static_cast<size_t>(chunks));
}

// A person sitting 1.5 m before a 60 GHz board (0.15 m bins) in a room with the board's leakage,
// a cabinet inside the gate and a wall beyond it, as raw chirps with noise: the rates he breathes
// and beats at must come out. A 15 s window resolves 1/15 Hz, 4 per minute: most breath
// estimates made once the window is full lie within one such bin, and so do the reported rates
// once their 60 estimates are all of this person (1500 chunks), so the start values 15 and 70
// cannot pass for a result. Single heart estimates stray further (the noise decides between
// neighbouring bins of the harmonic sum); the trimmed mean the filter reports does not.
TEST_F(VS0AFilter, RatesOfABreathingPersonAreHisRates) {
    struct Case {
        double breath, heart;
    };
    const Case cases[] = {{15, 72}, {21, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.breath) + " breaths, " + std::to_string(c.heart) + " beats per minute");
        VS0ASetup setup;
        setup.dataType = 0;
        Configure(setup);
        SceneSettings settings;
        settings.samples = 64;
        settings.chirps = 50;
        settings.receivers = 1;
        settings.rangeResolution = 0.15;
        settings.carrierHz = 60e9;
        settings.chirpPeriodS = 0.001;
        settings.frameTimeS = 0.05;
        settings.noise = 3;
        std::vector<SceneTarget> targets = SceneRoom();
        targets.push_back(SceneTarget::Breathing(1.5, 0.0, c.breath, c.heart));
        const RadarSceneAdc scene(settings, targets);
        scene.ApplyTo(&gRadarParameter);
        VS0ARig rig;
        const int chunks = 1500;
        for (int n = 1; n <= chunks; ++n) {
            const std::vector<std::vector<int16_t>> planes = scene.Planes(n);
            rig.Push(static_cast<uint64_t>(n), VS0AChunk{planes[0], planes[1]});
        }
        ASSERT_TRUE(rig.WaitProcessed(chunks));
        rig.Stop();
        constexpr double kBin = 4.0;
        int breathNear = 0;
        const std::vector<double> breath = rig.filter.GetBreathEstimates();
        for (double b : breath) breathNear += std::fabs(b - c.breath) <= kBin;
        EXPECT_GE(breathNear * 10, static_cast<int>(breath.size()) * 8) << breathNear << " breath estimates near";
        const auto rates = rig.listener.CallsOf('R');
        ASSERT_EQ(rates.size(), static_cast<size_t>(chunks));
        EXPECT_NEAR(rates.back().b, c.breath, kBin);
        EXPECT_NEAR(rates.back().c, c.heart, kBin);
        // The distance, within the bin width.
        EXPECT_NEAR(rates.back().a, 1.5, 0.15 + 1e-9);
    }
}
