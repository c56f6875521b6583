// The host vital-sign filter against vs0a_reference.py, which makes the scenes (a breathing
// person as 1-D FFT planes or raw chirps) and computes every report from the written rules.
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/base/DbgOutput.h"
#include "tests/algorithms/PeerScript.h"
#include "tests/algorithms/VS0ATestScene.h"

using namespace zolt_test;

namespace {
constexpr int kWave = 299;
// One record of the script holds 606 doubles: three phase values at 0 to 2, a flag at 3 that tells
// whether the chunk has a wave report, 299 breath values from 4, 299 heart values from 303, then
// three rate values and the progress at 602 to 605.
constexpr int kRecord = 4 + 2 * kWave + 4;

// Scenes are filled by position, so the order of the fields matters. The rates are per minute, and
// at 20 chunks a second 1300 chunks last 65 seconds. The extra text goes at the end of the
// script's settings, so it has to be complete key=value lines.
struct SceneSpec {
    const char* name;
    int dataType;
    double breath, heart;
    double noise;
    int seed;
    int chunks;
    std::string extra;  // more key=value lines
};

// A file that can't be opened gives an empty vector, which the size checks in RunScene then
// report.
std::vector<char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// RunScene must come before ExpectReportsAgree, since it fills mReports with the script's side of
// the comparison and the rig's listener with the filter's side.
class VS0AReference : public VS0AFixture {
protected:
    // Runs the script on the scene, replays its planes through the filter (started on setup)
    // and returns the script's trace lines; mReports holds the script's reports, the rig the
    // filter's.
    std::string RunScene(const SceneSpec& s, const VS0ASetup& setup, VS0ARig& rig) {
        static int sequence = 0;
        // The process id keeps test processes that run at the same time apart, and the counter
        // does so for scenes within one process.
        const std::string base = testing::TempDir() + "vs0a_" + std::to_string(getpid()) + "_" + std::to_string(++sequence);
        std::ostringstream conf;
        conf << "mode=scene\ndataType=" << s.dataType << "\nchirpsPerSecond=" << setup.chirpsPerSecond
             << "\nsamples=" << setup.samples << "\nrawSamples=" << setup.rawSamples << "\nfftSize=" << setup.fftSize
             << "\noutCols=" << setup.outCols << "\ngateMin=" << setup.gateMin << "\ngateMax=" << setup.gateMax
             << "\nalpha=" << setup.alpha << "\nbeta=" << setup.beta
             << "\nidleFreq=59.5e9\ntopFreq=60.5e9\nantennaSpace=6.25\nbin=10\namplitude=2000\nbreathMm=1.0"
             << "\nheartMm=0.05\nbreath=" << s.breath << "\nheart=" << s.heart << "\nnoise=" << s.noise
             << "\nseed=" << s.seed << "\nchunks=" << s.chunks << "\nplanes_out=" << base << ".planes"
             << "\nreports_out=" << base << ".reports\n"
             << s.extra;
        const std::string traces = RunPeerScript("vs0a_reference.py", conf.str());
        const std::vector<char> planes = ReadFile(base + ".planes");
        const std::vector<char> reports = ReadFile(base + ".reports");
        // Both files are already in memory, so they are removed before the size checks, and a
        // failed check leaves nothing behind in the temporary directory.
        std::remove((base + ".planes").c_str());
        std::remove((base + ".reports").c_str());
        // A chunk is a twentieth of a second of chirps, and a plane stores two bytes for each
        // sample of each chirp.
        const size_t planeBytes = static_cast<size_t>(setup.chirpsPerSecond / 20) * setup.samples * 2;
        // An ASSERT can't be used here because the function returns a string, so the sizes are
        // expected first and then tested again to leave before anything is read past the end.
        EXPECT_EQ(planes.size(), planeBytes * 2 * s.chunks) << "python3 peer";
        EXPECT_EQ(reports.size(), sizeof(double) * kRecord * s.chunks);
        if (planes.size() != planeBytes * 2 * s.chunks || reports.size() != sizeof(double) * kRecord * s.chunks)
            return traces;
        mReports.assign(reinterpret_cast<const double*>(reports.data()),
                        reinterpret_cast<const double*>(reports.data()) + kRecord * s.chunks);
        VS0AChunk chunk;
        chunk.i.resize(planeBytes / 2);
        chunk.q.resize(planeBytes / 2);
        for (int n = 0; n < s.chunks; ++n) {
            const char* at = planes.data() + static_cast<size_t>(n) * 2 * planeBytes;
            std::memcpy(chunk.i.data(), at, planeBytes);
            std::memcpy(chunk.q.data(), at + planeBytes, planeBytes);
            rig.Push(static_cast<uint64_t>(n + 1), chunk);
        }
        // The wait comes before Stop so that the listener is read after the filter has dealt with
        // the pushed chunks.
        EXPECT_TRUE(rig.WaitProcessed(s.chunks));
        rig.Stop();
        return traces;
    }

    // The tolerance is absolute up to 1 and relative above it: a value of 72 may differ by
    // 0.000072. A NaN on either side makes the comparison false, so it fails.
    static bool Close(double ours, double theirs) {
        return std::fabs(ours - theirs) <= 1e-6 * std::max(1.0, std::fabs(theirs));
    }

    // Every chunk's phase, wave and rate report equals the script's.
    void ExpectReportsAgree(VitalSignListenerFake& listener, int chunks) {
        const auto phases = listener.CallsOf('P');
        const auto rates = listener.CallsOf('R');
        const auto waves = listener.CallsOf('W');
        ASSERT_EQ(phases.size(), static_cast<size_t>(chunks));
        ASSERT_EQ(rates.size(), static_cast<size_t>(chunks));
        // Waves need their own counter because a chunk without the flag at r[3] has no wave
        // report, while phases and rates come once per chunk.
        size_t wave = 0;
        for (int n = 0; n < chunks; ++n) {
            const double* r = mReports.data() + static_cast<size_t>(n) * kRecord;
            const auto& p = phases[static_cast<size_t>(n)];
            const auto& rate = rates[static_cast<size_t>(n)];
            const double ours[] = {p.a, p.b, p.c, rate.a, rate.b, rate.c, double(rate.progress)};
            const double theirs[] = {r[0], r[1], r[2], r[kRecord - 4], r[kRecord - 3], r[kRecord - 2], r[kRecord - 1]};
            // The last pair is the progress, converted to double so that it can share the loop
            // with the phase and rate values.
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
        // Wave reports left over here would be ones the script did not call for.
        EXPECT_EQ(wave, waves.size());
    }

    std::vector<double> mReports;
};

}  // namespace

TEST_F(VS0AReference, ReportsEqualTheScriptsEveryChunk) {
    const SceneSpec scenes[] = {
        {"1-D FFT planes, no noise", 1, 24, 72, 0, 1, 1300, ""},
        {"1-D FFT planes, noise 20", 1, 15, 72, 20, 2, 1300, ""},
        {"raw chirps, noise 100", 0, 12, 60, 100, 3, 1300, ""},
        {"has_raw chirps, noise 20", 5, 18, 78, 20, 4, 700, ""},
    };
    for (const SceneSpec& s : scenes) {
        SCOPED_TRACE(s.name);
        VS0ASetup setup;
        setup.dataType = s.dataType;
        Configure(setup);
        VS0ARig rig;
        RunScene(s, setup, rig);
        ExpectReportsAgree(rig.listener, s.chunks);
        // The 700-chunk scene ends after 35 seconds, too early to hold its rates against the
        // person's, so it is compared with the script alone.
        if (s.chunks < 1300) continue;
        // After a minute of estimates the rates are the person's.
        const auto rates = rig.listener.CallsOf('R');
        EXPECT_NEAR(rates.back().b, s.breath, 1.0);
        EXPECT_NEAR(rates.back().c, s.heart, 5.0);
    }
}
