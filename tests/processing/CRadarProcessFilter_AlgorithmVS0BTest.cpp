// The two-receiver host vital-sign filter fed through a pipeline root: the reporting timeline,
// target tracking, the background and its running column sums, and configurations it refuses.
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmVS0B.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/base/DbgOutput.h"
#include "tests/support/RadarSceneAdc.h"
#include "tests/support/VS0BTestScene.h"

using namespace zolt_test;

namespace {

class VS0BFilter : public VS0BFixture {};

// Planes of random values in every bin of both receivers (deterministic per chunk).
VS0BChunk NoiseChunk(const VS0BSetup& s, int chunk, int spread) {
    std::mt19937 random(static_cast<uint32_t>(chunk) * 7919u + 11u);
    std::uniform_int_distribution<int> value(-spread, spread);
    VS0BChunk c;
    for (std::vector<int16_t>& plane : c.planes) {
        plane.resize(static_cast<size_t>(s.chirpsPerSecond / 20) * s.samples);
        for (int16_t& v : plane) v = static_cast<int16_t>(value(random));
    }
    return c;
}

void ExpectAllFinite(VitalSignListenerFake& listener) {
    for (const auto& call : listener.Calls()) {
        ASSERT_TRUE(std::isfinite(call.a) && std::isfinite(call.b) && std::isfinite(call.c)) << call.kind;
        for (double v : call.first) ASSERT_TRUE(std::isfinite(v));
        for (double v : call.second) ASSERT_TRUE(std::isfinite(v));
    }
}

// The vital-sign scenes' chip: two receivers at 60 GHz, bins of 0.15 m, 50-chirp chunks 50 ms
// apart; range bins (1-D FFT data) or raw chirps of samples samples.
SceneSettings VitalSignSettings(int samples, bool bins) {
    SceneSettings settings;
    settings.samples = samples;
    settings.chirps = 50;
    settings.receivers = 2;
    settings.rangeResolution = 0.15;
    settings.carrierHz = 60e9;
    settings.antennaSpacing = 0.0025;
    settings.chirpPeriodS = 0.001;
    settings.frameTimeS = 0.05;
    settings.noise = 3;
    settings.bins = bins;
    return settings;
}

// Chunks 1..chunks of the scene through the rig; false when they were not all processed.
bool PlayScene(const RadarSceneAdc& scene, VS0BRig& rig, int chunks) {
    for (int n = 1; n <= chunks; ++n) {
        const std::vector<std::vector<int16_t>> planes = scene.Planes(n);
        VS0BChunk chunk;
        for (int p = 0; p < 4; ++p) chunk.planes[p] = planes[static_cast<size_t>(p)];
        rig.Push(static_cast<uint64_t>(n), chunk);
    }
    const bool processed = rig.WaitProcessed(chunks);
    rig.Stop();
    return processed;
}

}  // namespace

TEST_F(VS0BFilter, ReportTimelineOfABreathingPerson) {
    const VS0BSetup setup;
    const VS0BPerson person;
    TraceRecorder traces;
    VS0BRig rig;
    const int chunks = 600;
    for (int n = 0; n < chunks; ++n) rig.Push(static_cast<uint64_t>(n + 1), PersonChunk(setup, person, n));
    ASSERT_TRUE(rig.WaitProcessed(chunks));
    rig.Stop();

    // Phase and waves every chunk, the rates once a second after them.
    std::string expected;
    for (int n = 1; n <= chunks; ++n) expected += n % 20 == 0 ? "PWR" : "PW";
    ASSERT_EQ(rig.listener.Kinds(), expected);

    // The gate starts at 0 and climbs, never back, to the person's bin.
    const auto phases = rig.listener.CallsOf('P');
    EXPECT_EQ(phases.front().a, 0.0);
    for (size_t n = 1; n < phases.size(); ++n) ASSERT_GE(phases[n].a, phases[n - 1].a) << n;
    EXPECT_EQ(phases[200].a, 10.0);
    EXPECT_EQ(phases.back().a, 10.0);
    for (const auto& p : phases) {
        ASSERT_NEAR(p.b, (p.a + 1) * 0.15, 1e-12);
        ASSERT_EQ(p.user, 0x7154u);
    }

    // Start values with a progress over 15 s, then single estimates until second 19, then the
    // means of the 5 newest.
    const auto rates = rig.listener.CallsOf('R');
    ASSERT_EQ(rates.size(), 30u);
    const vs0b::RateHistory h = rig.filter.GetRateHistory();
    constexpr int kNew = 16;  // seconds 15 to 30
    const int first = vs0b::kEstimateCount - kNew;
    for (int k = 0; k < first; ++k) {
        ASSERT_EQ(h.breathEstimates[k], 15.0);
        ASSERT_EQ(h.heartEstimates[k], 70.0);
    }
    for (int second = 1; second <= 30; ++second) {
        SCOPED_TRACE(second);
        const auto& r = rates[static_cast<size_t>(second - 1)];
        EXPECT_EQ(r.value, 0);
        EXPECT_NEAR(r.a, (phases[static_cast<size_t>(second * 20 - 1)].a + 1) * 0.15, 1e-12);
        if (second < 15) {
            EXPECT_EQ(r.progress, second * 100 / 15);
            EXPECT_EQ(r.b, 15.0);
            EXPECT_EQ(r.c, 70.0);
            continue;
        }
        EXPECT_EQ(r.progress, 100);
        const int newest = first + (second - 15);
        double breath = h.breathEstimates[newest];
        double heart = h.heartEstimates[newest];
        if (second >= 20) {
            breath = heart = 0;
            for (int k = newest - 4; k <= newest; ++k) {
                breath += h.breathEstimates[k];
                heart += h.heartEstimates[k];
            }
            breath /= 5;
            heart /= 5;
        }
        EXPECT_DOUBLE_EQ(r.b, breath);
        EXPECT_DOUBLE_EQ(r.c, heart);
        EXPECT_EQ(h.breathOutputs[newest], r.b);
        EXPECT_EQ(h.heartOutputs[newest], r.c);
    }
    EXPECT_EQ(rates[0].progress, 6);
    EXPECT_NEAR(rates.back().b, 24.0, 1.0);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "mDetectSeconds="), 30);
    const std::string firstSecond = "mDetectSeconds=1, gate=" + std::to_string(static_cast<int>(phases[19].a)) +
                                    ", breath:15.00, heart_lowhigh:70.00\r\n";
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, firstSecond), 1);
}

TEST_F(VS0BFilter, TraceEverySecondWithoutListeners) {
    TraceRecorder traces;
    VS0BRig rig(false);
    const VS0BSetup setup;
    for (int n = 0; n < 60; ++n) rig.Push(static_cast<uint64_t>(n + 1), PersonChunk(setup, VS0BPerson{}, n));
    ASSERT_TRUE(rig.WaitProcessed(60));
    rig.Stop();
    const auto lines = traces.Messages("mDetectSeconds=");
    ASSERT_EQ(lines.size(), 3u);
    for (int second = 1; second <= 3; ++second) {
        const std::string& line = lines[static_cast<size_t>(second - 1)];
        EXPECT_EQ(line.rfind("mDetectSeconds=" + std::to_string(second) + ", gate=", 0), 0u) << line;
        EXPECT_NE(line.find(", breath:15.00, heart_lowhigh:70.00\r\n"), std::string::npos) << line;
    }
    EXPECT_EQ(rig.filter.GetDetectSeconds(), 3);
}

TEST_F(VS0BFilter, TrackingStepsPullHarderOnJumpsAndWeakTargets) {
    struct Case {
        const char* name;
        double position;
        int bin;
        double energy;
        bool faster;
    };
    const Case cases[] = {
        {"on the bin", 10.0, 10, 5000, false},
        {"one bin away", 9.0, 10, 5000, false},
        {"8.6 rounds to 9: one bin away", 8.6, 10, 5000, false},
        {"8.4 rounds to 8: two bins away", 8.4, 10, 5000, true},
        {"two bins above", 12.0, 10, 5000, true},
        {"far, from the start", 0.0, 10, 1e6, true},
        {"weak: 1492 is below 0.33 x 1492 + 1000", 10.0, 10, 1492.0, true},
        {"1493 is strong enough", 10.0, 10, 1493.0, false},
        {"silence", 10.0, 5, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double slow = 0.9994 * c.position + 0.0006 * c.bin;
        const double expected = c.faster ? 0.993 * slow + 0.007 * c.bin : slow;
        EXPECT_EQ(CRadarProcessFilter_AlgorithmVS0B::NextTargetPosition(c.position, c.bin, c.energy), expected);
    }
}

// Rates compare each chunk with the one before; the first chunk after a start has none.
TEST_F(VS0BFilter, FirstChunkAfterEachStartHasZeroPhaseRates) {
    const VS0BSetup setup;
    const VS0BPerson person;
    VS0BRig rig;
    auto newestRates = [&](int receiver) { return rig.filter.GetNewestPhaseRates(receiver); };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const int firstChunk = run == 0 ? 0 : 37;
        rig.Push(1, PersonChunk(setup, person, firstChunk));
        ASSERT_TRUE(rig.WaitProcessed(1));
        for (int r = 0; r < 2; ++r) {
            const std::vector<double> rates = newestRates(r);
            ASSERT_EQ(rates.size(), 64u);
            for (double v : rates) EXPECT_EQ(v, 0.0);
        }
        rig.Push(2, PersonChunk(setup, person, firstChunk + 3));
        ASSERT_TRUE(rig.WaitProcessed(2));
        for (int r = 0; r < 2; ++r) {
            const std::vector<double> rates = newestRates(r);
            EXPECT_NE(rates[10], 0.0) << r;
            // Columns below the gate range are never written.
            for (int b = 0; b < setup.gateMin; ++b) EXPECT_EQ(rates[static_cast<size_t>(b)], 0.0);
        }
        StopTree(rig.root);
        rig.root.Start();
    }
}

// The background against a direct model: every chirp the column means over all K rows, summed
// afresh; learning chirps blend with BGMixCoef, later ones with 0.001 only when BGUpdateEnable
// is set. K = 1000 chirps, the size where summing K rows per chirp would cost O(K^2 n).
TEST_F(VS0BFilter, BackgroundEqualsTheDirectMeanModel) {
    struct Case {
        const char* name;
        int remove, update, staticMs;
        int chunks;
    };
    const Case cases[] = {
        {"learning, then kept", 1, 0, 150, 5},
        {"learning, then slow updates", 1, 1, 150, 5},
        {"slow updates only", 1, 1, 0, 3},
        // 20000 x 108000 / 1000 is past 2^31: still learning.
        {"learning past 2^31 chirps", 1, 0, 108000, 2},
        {"background off", 0, 1, 150, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VS0BSetup setup;
        setup.chirpsPerSecond = 20000;
        setup.samples = setup.rawSamples = setup.fftSize = setup.outCols = setup.gateCount = 16;
        setup.gateMax = 15;
        setup.bgRemove = c.remove;
        setup.bgUpdate = c.update;
        setup.bgStaticMs = c.staticMs;
        setup.mixCoef = 0.02;
        Configure(setup);
        const int K = 1000, bins = 16;
        const int64_t learning = int64_t{20000} * c.staticMs / 1000;
        std::vector<tagComplex> rows[2], background[2];
        for (int r = 0; r < 2; ++r) {
            rows[r].assign(static_cast<size_t>(K) * bins, tagComplex{0, 0});
            background[r].assign(bins, tagComplex{0, 0});
        }
        int64_t count = 0;
        VS0BRig rig(false);
        for (int n = 0; n < c.chunks; ++n) {
            const VS0BChunk chunk = NoiseChunk(setup, n, 3000);
            rig.Push(static_cast<uint64_t>(n + 1), chunk);
            if (!c.remove) continue;
            for (int chirp = 0; chirp < K; ++chirp) {
                const bool learn = count < learning;
                for (int r = 0; r < 2; ++r) {
                    for (int j = 0; j < bins; ++j) {
                        const size_t at = static_cast<size_t>(chirp) * bins + j;
                        rows[r][at] = tagComplex{double(chunk.planes[2 * r][at]), double(chunk.planes[2 * r + 1][at])};
                    }
                    if (!learn && !c.update) continue;
                    for (int j = 0; j < bins; ++j) {
                        double re = 0, im = 0;
                        for (int row = 0; row < K; ++row) {
                            re += rows[r][static_cast<size_t>(row) * bins + j].re;
                            im += rows[r][static_cast<size_t>(row) * bins + j].im;
                        }
                        const double mix = learn ? 0.02 : 0.001;
                        tagComplex& b = background[r][static_cast<size_t>(j)];
                        b = tagComplex{(1 - mix) * b.re + mix * (re / K), (1 - mix) * b.im + mix * (im / K)};
                    }
                }
                if (learn) ++count;
            }
        }
        ASSERT_TRUE(rig.WaitProcessed(c.chunks));
        for (int r = 0; r < 2; ++r) {
            const std::vector<tagComplex> ours = rig.filter.GetBackground(r);
            ASSERT_EQ(ours.size(), static_cast<size_t>(bins));
            for (int j = 0; j < bins; ++j) {
                const tagComplex want = background[r][static_cast<size_t>(j)];
                const double scale = std::max(1.0, std::hypot(want.re, want.im));
                EXPECT_LE(std::hypot(ours[j].re - want.re, ours[j].im - want.im), 1e-9 * scale) << r << " bin " << j;
                if (c.remove) {
                    EXPECT_NE(std::hypot(want.re, want.im), 0.0);
                }
            }
        }
        EXPECT_LE(rig.filter.GetColumnSumDrift(), 1e-9);
        rig.Stop();
    }
}

// Raw chirps make profiles that are not whole numbers: the column sums kept chirp by chirp stay
// within 1e-9 of sums made afresh.
TEST_F(VS0BFilter, RunningColumnSumsStayWithTheDirectSums) {
    VS0BSetup setup;
    setup.dataType = 0;
    setup.chirpsPerSecond = 20000;
    setup.bgRemove = 1;
    setup.bgUpdate = 1;
    Configure(setup);
    VS0BRig rig(false);
    const int chunks = 8;
    for (int n = 0; n < chunks; ++n) rig.Push(static_cast<uint64_t>(n + 1), NoiseChunk(setup, n, 20000));
    ASSERT_TRUE(rig.WaitProcessed(chunks));
    rig.Stop();
    EXPECT_LE(rig.filter.GetColumnSumDrift(), 1e-9);
}

TEST_F(VS0BFilter, ConfigurationsItRefuses) {
    struct Case {
        const char* key;
        void (*change)(tagRADARPARAMETER&);
    };
    const Case cases[] = {
        {"rangeGateCount", [](tagRADARPARAMETER& p) { p.objectDetectInfo.rangeGateCount = 0; }},
        {"rangeGateMin", [](tagRADARPARAMETER& p) { p.objectDetectInfo.rangeGateMin = -1; }},
        {"rangeGateMin", [](tagRADARPARAMETER& p) { p.objectDetectInfo.rangeGateMin = 20, p.objectDetectInfo.rangeGateMax = 15; }},
        {"rangeGateMax", [](tagRADARPARAMETER& p) { p.objectDetectInfo.rangeGateMax = 64; }},
        {"rangeGateMax", [](tagRADARPARAMETER& p) { p.objectDetectInfo.rangeGateCount = 32, p.objectDetectInfo.rangeGateMax = 40; }},
        {"rangeGateMax", [](tagRADARPARAMETER& p) { p.chipConfigInfo._1DFFTOutputCols = 32, p.objectDetectInfo.rangeGateMax = 32; }},
        {"chirpsPerSecond", [](tagRADARPARAMETER& p) { p.chipConfigInfo.chirpsPerSecond = 19; }},
        {"antennaSpace", [](tagRADARPARAMETER& p) { p.calibrationInfo.antennaSpace = 0; }},
        {"antennaSpace", [](tagRADARPARAMETER& p) { p.calibrationInfo.antennaSpace = NAN; }},
        {"topFreq", [](tagRADARPARAMETER& p) { p.chipConfigInfo.topFreq = -p.chipConfigInfo.idleFreq; }},
        {"samplesPerSecond", [](tagRADARPARAMETER& p) { p.chipConfigInfo.samplesPerSecond = 0; }},
        {"BGMixCoef", [](tagRADARPARAMETER& p) { p.bgRemoveInfo.BGRemoveEnable = 1, p.bgRemoveInfo.BGMixCoef = NAN; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Configure(VS0BSetup{});
        c.change(gRadarParameter);
        TraceRecorder traces;
        VS0BRig rig;
        const std::string line = std::string("RadarProcessFilter_AlgorithmVS0B: invalid configuration (") + c.key +
                                 "), filter idle\r\n";
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, line), 1);
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "invalid configuration"), 1);
        const VS0BChunk chunk = PersonChunk(VS0BSetup{}, VS0BPerson{}, 0);
        for (int n = 1; n <= 3; ++n) rig.Push(static_cast<uint64_t>(n), chunk);
        rig.Stop();
        EXPECT_EQ(rig.filter.GetProcessedCount(), 0);
        EXPECT_EQ(rig.filter.GetVitalSignListenerCount(), 1);
        EXPECT_TRUE(rig.listener.Calls().empty());
    }
}

// Sizes inside the limits the filter checks but past the planes or the transforms: copies stop
// at the plane and the matrix, the rest stays 0.
TEST_F(VS0BFilter, OversizedCopiesStopAtThePlaneAndTheMatrix) {
    struct Case {
        const char* name;
        VS0BSetup setup;
        int personBin;
        int gate;  // where the gate settles
    };
    auto make = [](int dataType, int samples, int raw, int fft, int gateCount) {
        VS0BSetup s;
        s.dataType = dataType;
        s.samples = samples;
        s.rawSamples = raw;
        s.fftSize = fft;
        s.gateCount = gateCount;
        s.gateMax = 40;
        return s;
    };
    const Case cases[] = {
        // The person beyond the profile is not seen; the gate stays on the first bin of the range.
        {"gate count past the FFT size", make(1, 64, 64, 32, 64), 36, 5},
        {"gate count past the samples", make(1, 32, 64, 64, 64), 20, 20},
        {"raw samples past the samples", make(0, 64, 96, 64, 64), 20, -1},
        {"raw samples past the FFT size", make(0, 64, 64, 32, 64), 20, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.setup);
        TraceRecorder traces;
        VS0BRig rig;
        VS0BPerson person;
        person.bin = c.personBin;
        const int chunks = 240;
        for (int n = 0; n < chunks; ++n) rig.Push(static_cast<uint64_t>(n + 1), PersonChunk(c.setup, person, n));
        ASSERT_TRUE(rig.WaitProcessed(chunks));
        rig.Stop();
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "invalid configuration"), 0);
        EXPECT_EQ(rig.listener.CallsOf('P').size(), static_cast<size_t>(chunks));
        ExpectAllFinite(rig.listener);
        if (c.gate >= 0) {
            EXPECT_EQ(rig.listener.CallsOf('P').back().a, c.gate);
        }
    }
}

// A host thread adds and removes listeners while chunks are processed: the listener that stays
// hears every chunk, and nothing is called after its removal returned.
TEST_F(VS0BFilter, ListenersComeAndGoWhileChunksAreProcessed) {
    VS0BRig rig;
    const VS0BSetup setup;
    VitalSignListenerVisitors<decltype(rig.filter)> visitors(rig.filter);
    const int chunks = 320;
    for (int n = 0; n < chunks; ++n) rig.Push(static_cast<uint64_t>(n + 1), PersonChunk(setup, VS0BPerson{}, n));
    ASSERT_TRUE(rig.WaitProcessed(chunks));
    visitors.Stop();
    rig.Stop();
    EXPECT_EQ(rig.listener.CallsOf('P').size(), static_cast<size_t>(chunks));
    EXPECT_EQ(rig.listener.CallsOf('W').size(), static_cast<size_t>(chunks));
    EXPECT_EQ(rig.listener.CallsOf('R').size(), static_cast<size_t>(chunks / 20));
}

// A person sitting 1.5 m before a 60 GHz board (0.15 m bins) with two receivers, in a room with
// the board's leakage, a cabinet and a wall, as the board's 1-D FFT bins with noise; the
// background is learned over the first 2 s and removed (without it the still wall outshines
// him). The rates he breathes and beats at must come out: a 15 s window resolves 1/15 Hz, 4 per
// minute, and most estimates lie within one such bin once all 60 are of this person (75 s), so
// the start values 15 and 70 cannot pass for a result; so must the reported rates, means of the
// newest estimates. The heart search sums a second harmonic, which a sine-shaped beat lacks: at
// 90 per minute the beat itself falls next to the second-harmonic band and wins there (about 49
// to 65 per minute), so only the breath is checked at that rate.
TEST_F(VS0BFilter, RatesOfABreathingPersonAreHisRates) {
    struct Case {
        double breath, heart;
        bool heartChecked;
    };
    const Case cases[] = {{15, 72, true}, {21, 90, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.breath) + " breaths, " + std::to_string(c.heart) + " beats per minute");
        VS0BSetup setup;
        setup.bgRemove = 1;
        Configure(setup);
        std::vector<SceneTarget> targets = SceneRoom();
        targets.push_back(SceneTarget::Breathing(1.5, 0.1, c.breath, c.heart));
        const RadarSceneAdc scene(VitalSignSettings(64, true), targets);
        scene.ApplyTo(&gRadarParameter);
        VS0BRig rig;
        const int chunks = 1500;
        ASSERT_TRUE(PlayScene(scene, rig, chunks));
        constexpr double kBin = 4.0;
        const vs0b::RateHistory h = rig.filter.GetRateHistory();
        const int count = vs0b::kEstimateCount;
        int breathNear = 0, heartNear = 0;
        for (double b : h.breathEstimates) breathNear += std::fabs(b - c.breath) <= kBin;
        for (double v : h.heartEstimates) heartNear += std::fabs(v - c.heart) <= kBin;
        EXPECT_GE(breathNear * 10, count * 8) << breathNear << " of " << count << " breath estimates near";
        const auto rates = rig.listener.CallsOf('R');
        ASSERT_EQ(rates.size(), static_cast<size_t>(chunks / 20));
        EXPECT_NEAR(rates.back().b, c.breath, kBin);
        if (c.heartChecked) {
            EXPECT_GE(heartNear * 10, count * 8) << heartNear << " of " << count << " heart estimates near";
            EXPECT_NEAR(rates.back().c, c.heart, kBin);
        }
        // The distance, within the bin width.
        EXPECT_NEAR(rates.back().a, 1.5, 0.15 + 1e-9);
    }
}

// Raw chirps of a person sitting at 1.0 and 1.5 m, with the record's range scaling on: the raw
// range transform is scaled as the sensor's FFT, so the breath wave keeps below the estimate's
// absolute limit and the rates are his. Unscaled, the wave (growing with the echo's square)
// passed it and restarted the estimate every second. The person is the one of the 1-D FFT
// scenes: the sensor's FFT of 256 samples under a Hanning window (gain 0.5 x 256) divided by
// 256 x 0.0625 gives 8 times the raw amplitude, so his raw echo is an eighth of those scenes'.
// The breath rates lie on bins of the 15 s wave's spectrum (4 per minute a bin); the estimate,
// a centroid of its peak's three bins, must then lie within half a bin: 2 a minute. Reports
// count from second 20 (the mean of the newest five estimates).
TEST_F(VS0BFilter, RatesOfABreathingPersonOnRawData) {
    struct Case {
        double range, breath;
    };
    const Case cases[] = {{1.0, 16}, {1.5, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.range) + " m, " + std::to_string(c.breath) + " breaths per minute");
        VS0BSetup setup;
        setup.dataType = 0;
        setup.bgRemove = 1;
        setup.rangeScale = 1;
        Configure(setup);
        std::vector<SceneTarget> targets = SceneRoom();
        targets.push_back(SceneTarget::Breathing(c.range, 0.1, c.breath, 72));
        targets.back().amplitude /= 8;
        const RadarSceneAdc scene(VitalSignSettings(256, false), targets);
        scene.ApplyTo(&gRadarParameter);
        ASSERT_EQ(gRadarParameter.chipConfigInfo.dataType, 0);
        ASSERT_EQ(gRadarParameter.chipConfigInfo._1DFFTCalcSize, 256);
        VS0BRig rig;
        const int chunks = 1200;
        ASSERT_TRUE(PlayScene(scene, rig, chunks));
        const auto rates = rig.listener.CallsOf('R');
        ASSERT_EQ(rates.size(), static_cast<size_t>(chunks / 20));
        int checked = 0, near = 0;
        std::string away;
        for (size_t k = 19; k < rates.size(); ++k) {
            ++checked;
            if (std::fabs(rates[k].b - c.breath) <= 2.0)
                ++near;
            else if (away.size() < 200)
                away += " " + std::to_string(k + 1) + " s: " + std::to_string(rates[k].b);
        }
        EXPECT_EQ(near, checked) << near << " of " << checked << " rate reports near; away:" << away;
    }
}
