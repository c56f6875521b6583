// The two-receiver host vital-sign filter against vs0b_reference.py, which makes the scenes (a
// breathing person seen by both receivers, as 1-D FFT planes or raw chirps) and computes every
// report and trace line from the written rules.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/base/DbgOutput.h"
#include "tests/support/PeerRun.h"
#include "tests/support/VS0BTestScene.h"

using namespace zolt_test;

namespace {
constexpr int kWave = vs0b::kWaveLength;
constexpr int kReport = 3 + 2 * kWave;  // gate, distance, phase, breath wave, heart wave
constexpr int kRate = 4;                // distance, breath, heart, progress

// What a scene must show besides agreeing with the script.
enum class Expect {
    kPersonsRates,  // from second 20 breath within 1 of the truth, heart within heartSlack
    kRestart,       // the plausibility line, then a rate report of 0 and 0 with progress 0
    kNoRate,        // from second 15 every rate report carries 0 and 0
    kNothingMore,
};

struct Scene {
    const char* name;
    int dataType;
    double breath, heart;  // per minute
    double noise;
    int bgRemove, bgUpdate;
    int chunks;
    Expect expect;
    double heartSlack;  // 0: the heart rate is not checked
    int bin = 10;
    int gateMin = 5;
    int gateMax = 63;
    std::string extra = "";  // more key=value lines for the script
    int rangeScale = 0;      // 1DFFTScaleEnable
};

void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

std::vector<char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Close(double ours, double theirs) { return std::fabs(ours - theirs) <= 1e-6 * std::max(1.0, std::fabs(theirs)); }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class VS0BReference : public VS0BFixture, public ::testing::WithParamInterface<Scene> {
protected:
    // Runs the script on the scene; the planes, reports, rates and trace lines it gives.
    bool RunScript(const Scene& s, const VS0BSetup& setup) {
        static int sequence = 0;
        const std::string base =
            testing::TempDir() + "vs0b_" + std::to_string(getpid()) + "_" + std::to_string(++sequence);
        std::ostringstream conf;
        conf << "mode=scene\ndataType=" << s.dataType << "\nchirpsPerSecond=" << setup.chirpsPerSecond
             << "\nsamples=" << setup.samples << "\nrawSamples=" << setup.rawSamples << "\nfftSize=" << setup.fftSize
             << "\noutCols=" << setup.outCols << "\nrangeGateCount=" << setup.gateCount
             << "\ngateMin=" << setup.gateMin << "\ngateMax=" << setup.gateMax
             << "\nBGRemoveEnable=" << setup.bgRemove << "\nBGUpdateEnable=" << setup.bgUpdate
             << "\nBGStaticTimeMS=" << setup.bgStaticMs << "\nBGMixCoef=" << setup.mixCoef
             << "\nrangeScale=" << setup.rangeScale
             << "\nidleFreq=59.5e9\ntopFreq=60.5e9\nantennaSpace=6.25\nbin=" << s.bin
             << "\namplitude=1000\nbreathMm=1.0\nheartMm=0.05\nrxOffset=0.3\nbreath=" << s.breath
             << "\nheart=" << s.heart << "\nnoise=" << s.noise << "\nseed=38\nchunks=" << s.chunks
             << "\nplanes_out=" << base << ".planes\nreports_out=" << base << ".reports\nrates_out=" << base
             << ".rates\n"
             << s.extra;
        const std::vector<std::string> jobs = PeerJobOutputs(RunPeerScript("vs0b_reference.py", conf.str()));
        mScriptTraces = Lines(jobs.empty() ? std::string() : jobs[0]);
        const std::vector<char> planes = ReadFile(base + ".planes");
        const std::vector<char> reports = ReadFile(base + ".reports");
        const std::vector<char> rates = ReadFile(base + ".rates");
        for (const char* ext : {".planes", ".reports", ".rates"}) std::remove((base + ext).c_str());
        mPlaneSamples = static_cast<size_t>(setup.chirpsPerSecond / 20) * setup.samples;
        const size_t chunks = static_cast<size_t>(s.chunks);
        EXPECT_EQ(planes.size(), mPlaneSamples * 2 * 4 * chunks) << "python3 peer";
        EXPECT_EQ(reports.size(), sizeof(double) * kReport * chunks);
        EXPECT_EQ(rates.size(), sizeof(double) * kRate * (chunks / 20));
        if (planes.size() != mPlaneSamples * 2 * 4 * chunks || reports.size() != sizeof(double) * kReport * chunks ||
            rates.size() != sizeof(double) * kRate * (chunks / 20))
            return false;
        mPlanes.resize(planes.size() / 2);
        std::memcpy(mPlanes.data(), planes.data(), planes.size());
        mReports.resize(reports.size() / sizeof(double));
        std::memcpy(mReports.data(), reports.data(), reports.size());
        mRates.resize(rates.size() / sizeof(double));
        std::memcpy(mRates.data(), rates.data(), rates.size());
        return true;
    }

    void Replay(VS0BRig& rig, int chunks) {
        for (int n = 0; n < chunks; ++n) {
            const int16_t* at = mPlanes.data() + static_cast<size_t>(n) * 4 * mPlaneSamples;
            const int16_t* planes[] = {at, at + mPlaneSamples, at + 2 * mPlaneSamples, at + 3 * mPlaneSamples};
            rig.PushPlanes(static_cast<uint64_t>(n + 1), planes, 4, mPlaneSamples);
        }
        EXPECT_TRUE(rig.WaitProcessed(chunks));
        rig.Stop();
    }

    std::vector<int16_t> mPlanes;
    size_t mPlaneSamples = 0;
    std::vector<double> mReports;
    std::vector<double> mRates;
    std::vector<std::string> mScriptTraces;
};

}  // namespace

// Every chunk's phase and wave report, every second's rate report and both trace lines equal
// the script's; where the scene is a steady person, the rates from second 20 are the person's.
TEST_P(VS0BReference, ReportsAndTracesEqualTheScripts) {
    const Scene& s = GetParam();
    VS0BSetup setup;
    setup.dataType = s.dataType;
    setup.bgRemove = s.bgRemove;
    setup.bgUpdate = s.bgUpdate;
    setup.gateMin = s.gateMin;
    setup.gateMax = s.gateMax;
    setup.rangeScale = s.rangeScale;
    Configure(setup);
    ASSERT_TRUE(RunScript(s, setup));
    TraceRecorder traces;
    VS0BRig rig;
    Replay(rig, s.chunks);

    const auto phases = rig.listener.CallsOf('P');
    const auto waves = rig.listener.CallsOf('W');
    const auto rates = rig.listener.CallsOf('R');
    ASSERT_EQ(phases.size(), static_cast<size_t>(s.chunks));
    ASSERT_EQ(waves.size(), static_cast<size_t>(s.chunks));
    ASSERT_EQ(rates.size(), static_cast<size_t>(s.chunks / 20));
    for (size_t n = 0; n < phases.size(); ++n) {
        const double* r = mReports.data() + n * kReport;
        const auto& p = phases[n];
        ASSERT_EQ(p.a, r[0]) << "chunk " << n + 1;
        ASSERT_PRED2(Close, p.b, r[1]) << "chunk " << n + 1;
        ASSERT_PRED2(Close, p.c, r[2]) << "chunk " << n + 1;
        const auto& w = waves[n];
        ASSERT_EQ(w.count, kWave);
        for (int k = 0; k < kWave; ++k) {
            ASSERT_PRED2(Close, w.first[static_cast<size_t>(k)], r[3 + k]) << "chunk " << n + 1 << " breath " << k;
            ASSERT_PRED2(Close, w.second[static_cast<size_t>(k)], r[3 + kWave + k]) << "chunk " << n + 1 << " heart " << k;
        }
    }
    for (size_t t = 0; t < rates.size(); ++t) {
        const double* r = mRates.data() + t * kRate;
        const auto& rate = rates[t];
        ASSERT_PRED2(Close, rate.a, r[0]) << "second " << t + 1;
        ASSERT_PRED2(Close, rate.b, r[1]) << "second " << t + 1;
        ASSERT_PRED2(Close, rate.c, r[2]) << "second " << t + 1;
        ASSERT_EQ(rate.value, 0);
        ASSERT_EQ(rate.progress, static_cast<int>(r[3])) << "second " << t + 1;
        ASSERT_TRUE(std::isfinite(rate.b) && std::isfinite(rate.c));
    }

    std::vector<std::string> ours;
    for (const std::string& line : traces.Messages()) {
        if (line.rfind("mDetectSeconds=", 0) != 0 && line.rfind("mRangeIndexArray[99]=", 0) != 0) continue;
        ASSERT_GE(line.size(), 2u);
        EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
        ours.push_back(line.substr(0, line.size() - 2));
    }
    EXPECT_EQ(ours, mScriptTraces);

    switch (s.expect) {
        case Expect::kPersonsRates:
            for (size_t t = 19; t < rates.size(); ++t) {
                SCOPED_TRACE("second " + std::to_string(t + 1));
                EXPECT_NEAR(rates[t].b, s.breath, 1.0);
                if (s.heartSlack > 0) {
                    EXPECT_NEAR(rates[t].c, s.heart, s.heartSlack);
                }
            }
            break;
        case Expect::kRestart: {
            const auto restart = std::find_if(ours.begin(), ours.end(), [](const std::string& line) {
                return line.rfind("mRangeIndexArray[99]=", 0) == 0;
            });
            ASSERT_NE(restart, ours.end());
            // The restart's own second reports it.
            const auto after = std::next(restart);
            ASSERT_NE(after, ours.end());
            EXPECT_EQ(after->rfind("mDetectSeconds=0, ", 0), 0u) << *after;
            const size_t second = static_cast<size_t>(std::count_if(ours.begin(), restart, [](const std::string& line) {
                return line.rfind("mDetectSeconds=", 0) == 0;
            }));
            ASSERT_LT(second, rates.size());
            EXPECT_EQ(rates[second].b, 0.0);
            EXPECT_EQ(rates[second].c, 0.0);
            EXPECT_EQ(rates[second].progress, 0);
            break;
        }
        case Expect::kNoRate:
            for (size_t t = 14; t < rates.size(); ++t) {
                EXPECT_EQ(rates[t].b, 0.0) << "second " << t + 1;
                EXPECT_EQ(rates[t].c, 0.0) << "second " << t + 1;
            }
            break;
        case Expect::kNothingMore:
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, VS0BReference,
    ::testing::Values(
        Scene{"fft_24_72_quiet_no_background", 1, 24, 72, 0, 0, 0, 600, Expect::kPersonsRates, 8},
        Scene{"fft_15_72_noisy_learned_background", 1, 15, 72, 50, 1, 0, 600, Expect::kPersonsRates, 8},
        // Raw chirps of amplitude 32 and noise 8 give about the planes' 1000 and 40 after the
        // windowed range FFT (x 31.5 and x 4.9).
        Scene{"raw_12_60_noisy_updated_background", 0, 12, 60, 8, 1, 1, 600, Expect::kPersonsRates, 8, 10, 5, 63,
              "amplitude=32\n"},
        Scene{"has_raw_18_78_quiet_updated_background", 5, 18, 78, 0, 1, 1, 600, Expect::kPersonsRates, 0, 10, 5,
              63, "amplitude=32\n"},
        // Scaled as the sensor's FFT (divided by 64 x 0.0625 = 4): four times the amplitude and
        // the noise give the same profiles.
        Scene{"raw_scaled_12_60_noisy_updated_background", 0, 12, 60, 32, 1, 1, 600, Expect::kPersonsRates, 8, 10,
              5, 63, "amplitude=128\n", 1},
        Scene{"fft_18_78_noisy_no_background", 1, 18, 78, 50, 0, 0, 600, Expect::kPersonsRates, 0},
        // The gate settles on the first or the last bin of the range: the missing neighbour is
        // zeros, and no column beyond the range is read.
        Scene{"gate_at_range_max", 1, 24, 72, 0, 0, 0, 400, Expect::kNothingMore, 0, 63, 5, 63},
        Scene{"gate_at_range_min", 1, 24, 72, 0, 0, 0, 400, Expect::kNothingMore, 0, 10, 10, 40},
        // Plausibility: a jump of 10 bins, a breath wave above 8.
        Scene{"person_moves", 1, 24, 72, 0, 0, 0, 600, Expect::kRestart, 0, 10, 5, 63, "moves=410:20\n"},
        Scene{"breath_wave_too_strong", 1, 24, 72, 0, 0, 0, 400, Expect::kRestart, 0, 10, 5, 63, "amplitude=3000\n"},
        // No target signal: 0/0 breath and log10(0) heart give no rate, never NaN.
        Scene{"silent_room", 1, 24, 72, 0, 1, 1, 400, Expect::kNoRate, 0, 10, 5, 63, "quiet_from=0\n"},
        Scene{"gate_on_empty_bins", 1, 24, 72, 0, 0, 0, 400, Expect::kNoRate, 0, 10, 30, 63}),
    [](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });
