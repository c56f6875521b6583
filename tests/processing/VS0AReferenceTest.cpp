// The host vital-sign filter against vs0a_reference.py, which makes the scenes (a breathing
// person as 1-D FFT planes or raw chirps) and computes every report from the written rules.
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/base/DbgOutput.h"
#include "tests/support/PeerRun.h"
#include "tests/support/VS0ATestScene.h"

using namespace zolt_test;

namespace {
constexpr int kWave = 299;
// Doubles per chunk in the script's report file: 4 + 2 x 299 + 4 = 606. Indices 0 to 2 hold the
// phase report, 3 tells whether a wave report follows, 4 to 302 are the breath wave, 303 to 601
// the heart wave and 602 to 605 the rate report, progress last.
constexpr int kRecord = 4 + 2 * kWave + 4;

struct SceneSpec {
    const char* name;
    // The script reads the data type from here but the filter reads it from the setup, so the two
    // must agree in every run.
    int dataType;
    double breath, heart;
    double noise;
    int seed;
    // Twenty chunks make a second, so 1300 chunks are 65 s and 700 are 35 s.
    int chunks;
    // Each line must end in a newline, because the scene's closing "---" is written directly after
    // this text.
    std::string extra;  // more key=value lines
};

struct SceneRun {
    SceneSpec scene;
    VS0ASetup setup;
};

class VS0AReference : public VS0AFixture {
protected:
    // Runs the script once on all scenes (one python start: its imports cost more than a scene)
    // and returns each scene's trace lines; ReplayScene then takes each scene's files.
    std::vector<std::string> RunScript(const std::vector<SceneRun>& runs) {
        std::ostringstream conf;
        // Scene k owns files 2k (planes) and 2k + 1 (reports). Clearing first makes that numbering
        // start at zero for each call.
        mFiles.clear();
        for (const SceneRun& run : runs) {
            const SceneSpec& s = run.scene;
            const VS0ASetup& setup = run.setup;
            mFiles.push_back(std::make_unique<PeerFile>("vs0a.planes"));
            mFiles.push_back(std::make_unique<PeerFile>("vs0a.reports"));
            conf << "mode=scene\ndataType=" << s.dataType << "\nchirpsPerSecond=" << setup.chirpsPerSecond
                 << "\nsamples=" << setup.samples << "\nrawSamples=" << setup.rawSamples << "\nfftSize=" << setup.fftSize
                 << "\noutCols=" << setup.outCols << "\ngateMin=" << setup.gateMin << "\ngateMax=" << setup.gateMax
                 << "\nalpha=" << setup.alpha << "\nbeta=" << setup.beta
                 << "\nidleFreq=59.5e9\ntopFreq=60.5e9\nantennaSpace=6.25\nbin=10\namplitude=2000\nbreathMm=1.0"
                 << "\nheartMm=0.05\nbreath=" << s.breath << "\nheart=" << s.heart << "\nnoise=" << s.noise
                 << "\nseed=" << s.seed << "\nchunks=" << s.chunks << "\nplanes_out=" << mFiles[mFiles.size() - 2]->Path()
                 << "\nreports_out=" << mFiles.back()->Path() << "\n"
                 << s.extra << "---\n";
        }
        std::vector<std::string> traces = PeerJobOutputs(RunPeerScript("vs0a_reference.py", conf.str()));
        EXPECT_EQ(traces.size(), runs.size()) << "python3 peer";
        // A short answer from the script is already recorded as a failure; padding with empty
        // strings lets callers index one trace per run all the same.
        traces.resize(runs.size());
        return traces;
    }

    // Replays the planes the script wrote for runs[k] through the filter of rig (started on
    // setup); mReports then holds the script's reports, the rig the filter's.
    void ReplayScene(size_t k, const SceneRun& run, VS0ARig& rig) {
        const SceneSpec& s = run.scene;
        const std::string planes = mFiles[2 * k]->Read();
        const std::string reports = mFiles[2 * k + 1]->Read();
        const size_t planeBytes = static_cast<size_t>(run.setup.chirpsPerSecond / 20) * run.setup.samples * 2;
        ASSERT_EQ(planes.size(), planeBytes * 2 * s.chunks) << "python3 peer";
        ASSERT_EQ(reports.size(), sizeof(double) * kRecord * s.chunks);
        mReports.resize(static_cast<size_t>(kRecord) * s.chunks);
        std::memcpy(mReports.data(), reports.data(), reports.size());
        VS0AChunk chunk;
        chunk.i.resize(planeBytes / 2);
        chunk.q.resize(planeBytes / 2);
        for (int n = 0; n < s.chunks; ++n) {
            const char* at = planes.data() + static_cast<size_t>(n) * 2 * planeBytes;
            std::memcpy(chunk.i.data(), at, planeBytes);
            std::memcpy(chunk.q.data(), at + planeBytes, planeBytes);
            // Frame indices start at 1, so the chunk at file offset 0 is pushed as frame 1.
            rig.Push(static_cast<uint64_t>(n + 1), chunk);
        }
        // All chunks must be through before Stop, or the listener could lack the last reports.
        // EXPECT rather than ASSERT lets Stop run even when the wait fails.
        EXPECT_TRUE(rig.WaitProcessed(s.chunks));
        rig.Stop();
    }

    // The tolerance is absolute up to a magnitude of 1 and relative above it: 1e-6 around 0, but
    // 2.4e-5 around 24. A NaN on either side makes the comparison false, so it counts as a
    // mismatch.
    static bool Close(double ours, double theirs) {
        return std::fabs(ours - theirs) <= 1e-6 * std::max(1.0, std::fabs(theirs));
    }

    // Every chunk's phase, wave and rate report equals the script's.
    void ExpectReportsAgree(VitalSignListenerFake& listener, int chunks) {
        const auto phases = listener.CallsOf('P');
        const auto rates = listener.CallsOf('R');
        const auto waves = listener.CallsOf('W');
        // Phase and rate reports come once per chunk. Waves are not counted here because some
        // chunks have none.
        ASSERT_EQ(phases.size(), static_cast<size_t>(chunks));
        ASSERT_EQ(rates.size(), static_cast<size_t>(chunks));
        // Runs separately from n, since chunks without a wave report do not advance it. If the
        // first two records have no wave, chunk 3 is compared with waves[0].
        size_t wave = 0;
        for (int n = 0; n < chunks; ++n) {
            const double* r = mReports.data() + static_cast<size_t>(n) * kRecord;
            const auto& p = phases[static_cast<size_t>(n)];
            const auto& rate = rates[static_cast<size_t>(n)];
            // Both arrays must keep the same order. In a failure message values 0 to 2 are the
            // phase report, 3 to 5 the rates and 6 the progress.
            const double ours[] = {p.a, p.b, p.c, rate.a, rate.b, rate.c, double(rate.progress)};
            const double theirs[] = {r[0], r[1], r[2], r[kRecord - 4], r[kRecord - 3], r[kRecord - 2], r[kRecord - 1]};
            for (size_t k = 0; k < std::size(ours); ++k)
                ASSERT_PRED2(Close, ours[k], theirs[k]) << "chunk " << n + 1 << " value " << k;
            if (r[3] == 0) continue;
            ASSERT_LT(wave, waves.size()) << "chunk " << n + 1;
            const auto& w = waves[wave++];
            ASSERT_EQ(w.count, kWave);
            for (int k = 0; k < kWave; ++k) {
                ASSERT_PRED2(Close, w.first[static_cast<size_t>(k)], r[4 + k]) << "chunk " << n + 1 << " breath " << k;
                ASSERT_PRED2(Close, w.second[static_cast<size_t>(k)], r[4 + kWave + k]) << "chunk " << n + 1 << " heart " << k;
            }
        }
        // Catches waves the filter reported beyond those the script has.
        EXPECT_EQ(wave, waves.size());
    }

    // Holds the records of the scene replayed last, so ExpectReportsAgree has to run before the
    // next ReplayScene.
    std::vector<double> mReports;
    // Keeps the script's output files in place from RunScript until ReplayScene has read them.
    std::vector<std::unique_ptr<PeerFile>> mFiles;
};

}  // namespace

TEST_F(VS0AReference, ReportsEqualTheScriptsEveryChunk) {
    const SceneSpec scenes[] = {
        {"1-D FFT planes, no noise", 1, 24, 72, 0, 1, 1300, ""},
        {"1-D FFT planes, noise 20", 1, 15, 72, 20, 2, 1300, ""},
        {"raw chirps, noise 100", 0, 12, 60, 100, 3, 1300, ""},
        {"has_raw chirps, noise 20", 5, 18, 78, 20, 4, 700, ""},
    };
    std::vector<SceneRun> runs;
    for (const SceneSpec& s : scenes) {
        runs.push_back({s, VS0ASetup()});
        runs.back().setup.dataType = s.dataType;
    }
    RunScript(runs);
    for (size_t k = 0; k < runs.size(); ++k) {
        const SceneSpec& s = runs[k].scene;
        SCOPED_TRACE(s.name);
        // The rig starts its filter on the current configuration, so this has to come before the
        // rig is constructed.
        Configure(runs[k].setup);
        VS0ARig rig;
        ReplayScene(k, runs[k], rig);
        ExpectReportsAgree(rig.listener, s.chunks);
        // The 35 s scene is too short for the check on settled rates; its reports have still been
        // compared with the script's.
        if (s.chunks < 1300) continue;
        // After a minute of estimates the rates are the person's.
        const auto rates = rig.listener.CallsOf('R');
        EXPECT_NEAR(rates.back().b, s.breath, 1.0);
        EXPECT_NEAR(rates.back().c, s.heart, 5.0);
    }
}

TEST_F(VS0AReference, RestartsAndGateMovesAgreeWithTheScript) {
    struct Case {
        const char* name;
        SceneSpec scene;
        int gateMax;
        const char* trace;  // the one restart line expected, or null
        int restarts;       // times the progress falls back
    };
    // The first two cases sit on either side of the restart limit: from bin 10, a move to 15 is 5
    // bins and restarts the measurement, while a move to 14 is 4 bins and does not. The last two
    // restart without a range change, so only the falling progress shows it.
    const Case cases[] = {
        {"5-bin move", {"", 1, 24, 72, 0, 5, 700, "moves=400:15\n"}, 20, "Human range change, from 10 to 15...", 1},
        {"4-bin move", {"", 1, 24, 72, 0, 6, 700, "moves=400:14\n"}, 20, nullptr, 0},
        {"quiet target", {"", 1, 24, 72, 0, 7, 700, "quiet_from=0\n"}, 15, nullptr, 2},
        {"strong motion", {"", 1, 24, 72, 0, 8, 700, "breathMm=5.0\n"}, 15, nullptr, 2},
    };
    std::vector<SceneRun> runs;
    for (const Case& c : cases) {
        runs.push_back({c.scene, VS0ASetup()});
        runs.back().setup.gateMax = c.gateMax;
    }
    // The scene's extra lines come last and replace the script's defaults.
    const std::vector<std::string> scripts = RunScript(runs);
    for (size_t k = 0; k < runs.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        Configure(runs[k].setup);
        TraceRecorder traces;
        VS0ARig rig;
        const SceneSpec& scene = c.scene;
        const std::string& script = scripts[k];
        ReplayScene(k, runs[k], rig);
        ExpectReportsAgree(rig.listener, scene.chunks);
        const int ranges = traces.Count(DBG_LEVEL_INFO, "Human range change");
        if (c.trace != nullptr) {
            EXPECT_NE(script.find(c.trace), std::string::npos) << script;
            // The filter ends its trace with "\r\n", which the expected text leaves out. Exactly
            // one such line may appear.
            EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, std::string(c.trace) + "\r\n"), 1);
        } else {
            EXPECT_EQ(ranges, 0);
            EXPECT_EQ(script, "");
        }
        const auto rates = rig.listener.CallsOf('R');
        int restarts = 0;
        // Adds 1 for each report whose progress is below the one before; equal values add nothing.
        // A progress of 3, 4, 0, 1 counts as one restart.
        for (size_t n = 1; n < rates.size(); ++n) restarts += rates[n].progress < rates[n - 1].progress;
        EXPECT_EQ(restarts, c.restarts);
    }
}

TEST_F(VS0AReference, ListenerAddedLateGetsTheSameRates) {
    VS0AChunk chunk;
    VS0ARig rig;
    VitalSignListenerFake late;
    const VS0ASetup setup;
    for (int n = 0; n < 900; ++n) {
        if (n == 700) {
            // All 700 chunks pushed so far must be processed first, which fixes the point in the
            // stream where the second listener joins.
            ASSERT_TRUE(rig.WaitProcessed(700));
            // The 7 comes back as the user value of each call to this listener and is checked
            // below.
            rig.filter.AddVitalSignListener(&late, 7);
        }
        rig.Push(static_cast<uint64_t>(n + 1), PersonChunk(setup, VS0APerson{}, n));
    }
    ASSERT_TRUE(rig.WaitProcessed(900));
    rig.Stop();
    const auto early = rig.listener.CallsOf('R');
    const auto after = late.CallsOf('R');
    // The 700th chunk counts as processed just before its report goes out, so the late listener
    // may get that report too.
    ASSERT_GE(after.size(), 200u);
    ASSERT_LE(after.size(), 201u);
    ASSERT_EQ(early.size(), 900u);
    // Lines the two lists up by their ends: with 200 late reports the comparison starts at
    // early[700], with 201 at early[699].
    const size_t first = early.size() - after.size();
    for (size_t k = 0; k < after.size(); ++k) {
        EXPECT_EQ(after[k].b, early[first + k].b);
        EXPECT_EQ(after[k].c, early[first + k].c);
        EXPECT_EQ(after[k].user, 7u);
    }
    // Rules out that the equalities above hold merely because every rate is 0.
    EXPECT_GT(after.back().b, 15.5);
}

TEST_F(VS0AReference, BreathPeaksAndHarmonicDampingAgreeWithTheScript) {
    struct Case {
        const char* name;
        // Pairs of bin and magnitude that overwrite the rippled background.
        std::vector<std::pair<int, double>> bins;
    };
    const Case cases[] = {
        {"bin 9 above bins 1 to 8", {{3, 40}, {8, 30}, {9, 90}, {10, 20}, {19, 12}, {28, 9}, {40, 6}}},
        {"bin 1 peak", {{1, 50}, {2, 20}, {3, 18}, {4, 15}, {5, 9}, {26, 7}, {36, 11}}},
        {"bin 6 peak, harmonics in the heart band", {{5, 30}, {6, 80}, {7, 20}, {13, 25}, {19, 33}, {30, 14}}},
    };
    std::vector<std::vector<double>> spectra;
    std::ostringstream conf;
    // 17 significant digits carry a double through text unchanged. The default of 6 could shift
    // the script's input by more than the 1e-6 that Close allows.
    conf.precision(17);
    for (const Case& c : cases) {
        std::vector<double> m(vs0a::kMotionLength);
        // The background ripples between 0.63 and 1.37, below the smallest magnitude set by the
        // cases, 6, so the listed bins stand out. It has to be written before they are.
        for (size_t k = 0; k < m.size(); ++k) m[k] = 1.0 + 0.37 * std::sin(0.9 * static_cast<double>(k));
        for (auto [bin, value] : c.bins) m[static_cast<size_t>(bin)] = value;
        conf << "mode=spectrum\nm=";
        for (double v : m) conf << v << ' ';
        conf << "\n---\n";
        spectra.push_back(m);
    }
    const std::vector<std::string> outputs = PeerJobOutputs(RunPeerScript("vs0a_reference.py", conf.str()));
    ASSERT_EQ(outputs.size(), std::size(cases)) << "python3 peer";
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n].name);
        const std::vector<double>& m = spectra[n];
        const std::vector<double> peer = PeerNumbers(outputs[n]);
        // One peak bin, one breath estimate, 60 damped bins and one heart estimate make 63
        // numbers, at indices 0, 1, 2 to 61 and 62.
        ASSERT_EQ(peer.size(), 63u) << "python3 peer";
        const int peak = vs0a::BreathPeak(m.data());
        EXPECT_EQ(peak, static_cast<int>(peer[0]));
        EXPECT_PRED2(Close, vs0a::BreathEstimate(m.data(), peak), peer[1]);
        // Damping works in place, so it gets a copy. The breath estimate is taken from the
        // undamped spectrum and the heart estimate from the damped one, which is why HeartEstimate
        // comes last.
        std::vector<double> h = m;
        vs0a::DampBreathHarmonics(h.data(), peak);
        for (int k = 0; k < 60; ++k) EXPECT_PRED2(Close, h[static_cast<size_t>(k)], peer[2 + static_cast<size_t>(k)]) << k;
        EXPECT_PRED2(Close, vs0a::HeartEstimate(h.data()), peer[62]);
    }
}
