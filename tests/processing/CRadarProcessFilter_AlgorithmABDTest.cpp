// The ABD filter fed through a pipeline root: planes of I and Q in, presence results out, each
// run checked against the python peer that computes spectrum and detector from the planes.
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmABD.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/base/DbgOutput.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarFilterListenerExports.h"
#include "tests/support/PeerRun.h"
#include "tests/processing/ProcessFrameTestKit.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarSceneAdc.h"
#include "tests/support/RadarSceneSampler.h"
#include "tests/support/RadarStreamGenerator.h"

using namespace zolt_test;

namespace {
// The result arrays have one entry more than there are bins; the worked-values test expects 0 in
// that last one.
constexpr int kEntries = CPresenceDetector::kBinCount + 1;

// A copy of one callback's arguments. The arrays are held by value, so a record stays valid after
// the callback has returned.
struct AbdCall {
    uint64_t frame;
    uint32_t current[kEntries];
    uint32_t average[kEntries];
    int status, nearBin, nearScore, farBin, farScore;
    uint64_t user;
};

// Records the results. The callbacks come from the filter's thread while the test thread polls
// Count, so both sides go through the mutex.
class AbdListenerFake : public IRadarABDResultListener {
public:
    void OnRadarABDProcessResult_250M(uint64_t frame, unsigned int* const current, unsigned int* const average,
                                      eDETECTSTATUS_250M status, int nearBin, int nearScore, int farBin, int farScore,
                                      uint64_t user) override {
        AbdCall call{frame, {}, {}, status, nearBin, nearScore, farBin, farScore, user};
        // The callback hands over bare pointers, so kEntries values are copied from each at once
        // and nothing relies on how long the filter keeps its arrays.
        std::memcpy(call.current, current, sizeof call.current);
        std::memcpy(call.average, average, sizeof call.average);
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back(call);
    }
    // Returns a copy made under the lock, so a test can walk through the results while new ones
    // arrive.
    std::vector<AbdCall> Calls() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }
    size_t Count() { return Calls().size(); }

private:
    std::mutex mMutex;
    std::vector<AbdCall> mCalls;
};

// The tests fill this by position, so the order of the fields matters: {0, 32, 64, 40, 128, 3, 1}
// is data type 0, 32 chirps of 64 samples, 40 of them raw, 128 FFT points, window 3 and scaling
// on.
struct Scene {
    int dataType;
    int chirps;
    int samples;
    int rawSamples;
    int fftSize;
    int windowType;
    int scale;
};

// Sample of (frame, plane 0 = I or 1 = Q, chirp, sample).
using SampleFunc = std::function<int16_t(int frame, int plane, int chirp, int sample)>;

class AbdFilter : public ProcessFrameFixture {
protected:
    // Run pushes frame f once frame f - 4 has been processed, so at most four frames, f itself
    // included, are on their way.
    static constexpr int kFramesAhead = 4;

    // Must come before the filter starts. It writes the scene into the global configuration and
    // keeps it in mScene, from which Plane takes its size and Run the peer's header, so that
    // filter and peer work on the same numbers.
    void Configure(const Scene& s) {
        tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
        SetGeometry(s.samples, s.chirps, 16, 1000);
        chip.dataType = s.dataType;
        chip.rawSampleSize = s.rawSamples;
        chip._1DFFTCalcSize = s.fftSize;
        chip._1DFFTWindowType = s.windowType;
        chip._1DFFTScaleEnable = s.scale;
        mScene = s;
    }

    // Builds a plane chirp after chirp: sample k of chirp r is at r x samples + k, so with 64
    // samples chirp 2, sample 5 is element 133.
    std::vector<int16_t> Plane(int frame, int plane, const SampleFunc& sample) const {
        std::vector<int16_t> v(static_cast<size_t>(mScene.chirps) * static_cast<size_t>(mScene.samples));
        for (int r = 0; r < mScene.chirps; ++r)
            for (int k = 0; k < mScene.samples; ++k)
                v[static_cast<size_t>(r) * static_cast<size_t>(mScene.samples) + static_cast<size_t>(k)] =
                    sample(frame, plane, r, k);
        return v;
    }

    static tagDATAFOLLOWBUFFER PlaneItem(const std::vector<int16_t>& plane, int frame, int sub) {
        std::vector<uint8_t> bytes(plane.size() * 2);
        std::memcpy(bytes.data(), plane.data(), bytes.size());
        return MakeItem(bytes, static_cast<uint64_t>(frame), 0, sub);
    }

    // Pushes frames 1..frames through the root and waits for every fourth frame's callback.
    // Keeps the planes for the peer.
    std::vector<AbdCall> Run(int frames, const SampleFunc& sample) {
        // Declared before the filter and so destroyed after it: the filter never holds a pointer
        // to a dead listener.
        AbdListenerFake listener;
        CRadarProcessFilter_AlgorithmABD filter;
        // The user value must come back unchanged with each result, which is checked at the end of
        // the run.
        filter.AddListener(&listener, 0xAB0D);
        TestRootNode root("Root");
        root.AddOutput(&filter);
        root.Start();
        mPeerInput = "planes " + std::to_string(mScene.dataType) + ' ' + std::to_string(mScene.chirps) + ' ' +
                     std::to_string(mScene.samples) + ' ' + std::to_string(mScene.rawSamples) + ' ' +
                     std::to_string(mScene.fftSize) + ' ' + std::to_string(mScene.windowType) + ' ' +
                     std::to_string(mScene.scale) + ' ' + std::to_string(frames) + '\n';
        for (int f = 1; f <= frames; ++f) {
            // Live, a queue that spans half a second is thrown away: frames go in only a little
            // ahead of the filter, however slow the machine.
            if (!WaitUntil([&] { return filter.GetProcessedCount() >= f - kFramesAhead; }, 60000)) {
                ADD_FAILURE() << "frame " << f - kFramesAhead << " was never processed";
                break;
            }
            for (int plane = 0; plane < 2; ++plane) {
                const std::vector<int16_t> v = Plane(f, plane, sample);
                // The peer is given the two real planes but none of the extra items pushed below,
                // so a filter that read one of those would differ from it.
                mPeerInput.append(reinterpret_cast<const char*>(v.data()), v.size() * 2);
                root.Push(PlaneItem(v, f, plane));
                // Items on other channels or sub indexes are not this filter's.
                root.Push(PlaneItem(v, f, plane + 2));
                tagDATAFOLLOWBUFFER other = PlaneItem(v, f, plane);
                other.channel = 1;
                root.Push(other);
            }
        }
        // One result is due per four frames, rounded down: 16 frames give 4 and 400 give 100.
        const size_t expected = static_cast<size_t>(frames / 4);
        EXPECT_TRUE(WaitUntil([&] { return filter.GetProcessedCount() >= frames; }, 60000));
        // Waited for separately, so the stop cannot cut off the last callback.
        EXPECT_TRUE(WaitUntil([&] { return listener.Count() >= expected; }, 20000));
        StopTree(root);
        // Taken after the stop, so the equality below also catches results beyond the expected
        // ones.
        std::vector<AbdCall> calls = listener.Calls();
        EXPECT_EQ(calls.size(), expected);
        for (const AbdCall& c : calls) EXPECT_EQ(c.user, 0xAB0Du);
        return calls;
    }

    // Runs the peer on the input kept by the latest Run, so it must be called before another Run
    // replaces that input.
    void ExpectPeerAgrees(const std::vector<AbdCall>& calls) {
        const std::vector<double> peer = PeerNumbers(RunPeerScript("abd_peer.py", mPeerInput));
        // The frame index, two arrays of kEntries values, then status and the bin and score of
        // near and far. The list named ours is put together in the same order.
        const size_t perCall = 1 + 2 * kEntries + 5;
        // Checked first, as the indexing below relies on it; a peer that printed too little or
        // nothing stops here.
        ASSERT_EQ(peer.size(), perCall * calls.size()) << "python3 peer";
        for (size_t c = 0; c < calls.size(); ++c) {
            const AbdCall& a = calls[c];
            std::vector<double> ours{static_cast<double>(a.frame)};
            ours.insert(ours.end(), a.current, a.current + kEntries);
            ours.insert(ours.end(), a.average, a.average + kEntries);
            ours.insert(ours.end(), {static_cast<double>(a.status), static_cast<double>(a.nearBin),
                                     static_cast<double>(a.nearScore), static_cast<double>(a.farBin),
                                     static_cast<double>(a.farScore)});
            // Compared for equality without a tolerance: the values on our side are integers that
            // a double holds exactly, apart from frame numbers far beyond those used here.
            for (size_t i = 0; i < perCall; ++i)
                ASSERT_EQ(peer[c * perCall + i], ours[i]) << "call " << c << " (frame " << a.frame << ") value " << i;
        }
    }

    // Set by Configure, or from the loaded configuration in the recording test.
    Scene mScene{};
    std::string mPeerInput;
};

// The value sits at one sample index and all others are 0. On 1-D FFT data that index is the range
// bin, and as frame and chirp are ignored it acts as a reflector that never moves.
SampleFunc Tone(int16_t i, int16_t q, int bin) {
    return [=](int, int plane, int, int k) -> int16_t { return k == bin ? (plane == 0 ? i : q) : 0; };
}

// Data type 1 means that the planes already hold 1-D FFT bins, here 64 chirps of 64.
const Scene kFFTScene{1, 64, 64, 64, 64, 1, 0};

TEST_F(AbdFilter, WorkedValuesEveryFourthFrame) {
    Configure(kFFTScene);
    const std::vector<AbdCall> calls = Run(16, Tone(100, 0, 3));
    ASSERT_EQ(calls.size(), 4u);
    // The columns are current and average of bin 3, status, near bin and score, far bin and score.
    // The current value falls from 91 to 75 as the steady tone lasts, while the average still
    // climbs from 303 to 663.
    const int expected[4][7] = {{91, 303, 1, 3, 9, 0, 0}, {85, 487, 3, 3, 8, 3, 2},
                                {80, 597, 3, 3, 8, 3, 3}, {75, 663, 3, 3, 7, 3, 3}};
    for (size_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const AbdCall& c = calls[n];
        // A result carries the index of the frame that completed its group of four: 4, 8, 12 and
        // 16.
        EXPECT_EQ(c.frame, 4 * (n + 1));
        EXPECT_EQ(c.current[3], static_cast<uint32_t>(expected[n][0]));
        EXPECT_EQ(c.average[3], static_cast<uint32_t>(expected[n][1]));
        EXPECT_EQ(c.current[kEntries - 1], 0u);
        EXPECT_EQ(c.average[kEntries - 1], 0u);
        EXPECT_EQ(c.status, expected[n][2]);
        EXPECT_EQ(c.nearBin, expected[n][3]);
        EXPECT_EQ(c.nearScore, expected[n][4]);
        EXPECT_EQ(c.farBin, expected[n][5]);
        EXPECT_EQ(c.farScore, expected[n][6]);
    }
    // Has to stand before the next Run, which overwrites the peer's input.
    ExpectPeerAgrees(calls);

    // Run creates a new filter, so the stronger tone starts without any history from the first
    // run, and four frames are enough for one result.
    const std::vector<AbdCall> strong = Run(4, Tone(1000, 500, 4));
    ASSERT_EQ(strong.size(), 1u);
    EXPECT_EQ(strong[0].current[4], 1068u);
    EXPECT_EQ(strong[0].average[4], 3598u);
    EXPECT_EQ(strong[0].status, 3);
    EXPECT_EQ(strong[0].nearBin, 4);
    EXPECT_EQ(strong[0].nearScore, 100);
    EXPECT_EQ(strong[0].farBin, 4);
    EXPECT_EQ(strong[0].farScore, 33);
}

// 400 frames give 100 results, twice the detector's history of 50 runs, so the comparison goes on
// well after the oldest entries have been replaced.
TEST_F(AbdFilter, RandomPlanesOverAWrappedHistoryMatchThePeer) {
    struct Case {
        const char* name;
        Scene scene;
    };
    // The raw path windows (Hamming, Hanning, Blackman) so that no spectrum value sits on an
    // integer, where the last bit of two FFTs could truncate differently.
    const Case cases[] = {
        {"raw, 32 chirps, scaled", {0, 32, 64, 64, 64, 1, 1}},
        {"has_raw, 64 chirps, unscaled", {5, 64, 64, 64, 64, 2, 0}},
        {"raw, 32 chirps, 40 samples into 128 points", {0, 32, 64, 40, 128, 3, 1}},
        {"1dfft, 32 chirps", {1, 32, 64, 64, 64, 1, 0}},
        {"has_fft, 64 chirps", {7, 64, 64, 64, 64, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.scene);
        // Seeded anew for each case, so all of them draw from the same pool and a failure can be
        // repeated.
        std::mt19937 rng(7);
        // 65536 values, which lets the mask 0xFFFF keep any index inside the pool. Frame 1, plane
        // 1, chirp 0, sample 0 reads entry 7919 + 4099 = 12018.
        std::vector<int16_t> pool(1 << 16);
        std::uniform_int_distribution<int> value(-2000, 2000);
        for (int16_t& v : pool) v = static_cast<int16_t>(value(rng));
        const std::vector<AbdCall> calls = Run(400, [&](int f, int plane, int r, int k) {
            return pool[static_cast<size_t>((f * 7919 + plane * 4099 + r * 131 + k * 17) & 0xFFFF)];
        });
        ExpectPeerAgrees(calls);
    }
}

// Covers both ends of the range: an input that changes from chirp to chirp at full scale, and one
// that does not change at all.
TEST_F(AbdFilter, FullScaleInputStaysDefinedAndMatchesThePeer) {
    // Every bin at +-32767 on the FFT path.
    Configure(kFFTScene);
    // One value in three is positive, and the pattern moves on by one with each frame and chirp,
    // so it cannot be removed as static clutter.
    ExpectPeerAgrees(Run(800, [](int f, int plane, int r, int k) -> int16_t {
        return ((f + r + k + plane) % 3 == 0) ? 32767 : -32767;
    }));
    // A full-scale static reflector through the unscaled 256-point raw path: bin values near
    // 8.4e6 overflow 32-bit fixed point; here the clutter removal settles to nothing.
    Configure({0, 32, 256, 256, 256, 1, 0});
    const std::vector<AbdCall> calls = Run(800, [](int, int plane, int, int k) -> int16_t {
        const double phase = 2.0 * 3.14159265358979 * 3.0 * k / 256.0;
        return static_cast<int16_t>(32767.0 * (plane == 0 ? std::cos(phase) : std::sin(phase)));
    });
    ExpectPeerAgrees(calls);
    // The checks below call back(), which needs at least one result, and a run without results
    // would prove nothing.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().status, 0);
    for (uint32_t a : calls.back().average) EXPECT_EQ(a, 0u);
}

// A size that leaves the detector too little to work with must put the filter to rest with a
// warning that names the setting, while sizes that merely do not match each other must still give
// the peer's numbers.
TEST_F(AbdFilter, SizesTheDetectorCannotUse) {
    struct Case {
        const char* name;
        Scene scene;
        const char* idleKey;  // null: the filter runs and matches the peer
    };
    const Case cases[] = {
        {"1DFFTCalcSize 4", {1, 16, 64, 64, 4, 1, 0}, "1DFFTCalcSize"},
        {"samplesPerChirp 6", {0, 16, 6, 6, 64, 1, 0}, "samplesPerChirp"},
        {"128 samples into a 32-bin spectrum", {1, 16, 128, 128, 32, 1, 0}, nullptr},
        {"rawSampleSize 300 over 256 samples", {0, 16, 256, 300, 256, 1, 1}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.scene);
        if (c.idleKey == nullptr) {
            // Eight frames give two results. The formula yields values from -500 to 500 that
            // differ by frame, plane, chirp and sample.
            ExpectPeerAgrees(Run(8, [](int f, int plane, int r, int k) -> int16_t {
                return static_cast<int16_t>((f * 31 + plane * 17 + r * 7 + k * 3) % 1001 - 500);
            }));
            continue;
        }
        // Created before the start so that it catches the warning about the configuration.
        TraceRecorder traces;
        CRadarProcessFilter_AlgorithmABD filter;
        // Started without a root and without Run, whose wait for processed frames could not end
        // with an idle filter.
        filter.Start();
        const std::vector<int16_t> plane(static_cast<size_t>(c.scene.chirps) * static_cast<size_t>(c.scene.samples));
        for (int sub = 0; sub < 2; ++sub) {
            tagDATAFOLLOWBUFFER item = PlaneItem(plane, 1, sub);
            filter.PushData(&item, 0);
        }
        // The planes have the size the scene asks for, so empty queues show that the idle filter
        // turned them away and not that their size was wrong.
        EXPECT_EQ(filter.GetQueuedBytes(0) + filter.GetQueuedBytes(1), 0);
        StopTree(filter);
        EXPECT_EQ(filter.GetProcessedCount(), 0);
        EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING, std::string("RadarProcessFilter_AlgorithmABD: invalid configuration (") +
                                                      c.idleKey + "), filter idle\r\n"));
    }
}

// A data type the filter does not evaluate is no error: the frames are taken and counted, but no
// result goes out.
TEST_F(AbdFilter, OtherDataTypesCountFramesSilentlyAndStopWritesNoStatistics) {
    Configure({3, 16, 64, 64, 64, 1, 0});
    TraceRecorder traces;
    AbdListenerFake listener;
    CRadarProcessFilter_AlgorithmABD filter;
    filter.AddListener(&listener, 1);
    filter.Start();
    // Matches the 16 chirps of 64 samples configured above; a plane of another size would not be
    // queued and the count would stay at 0.
    const std::vector<int16_t> plane(16 * 64, 100);
    // Eight frames would be enough for two results with a data type that is evaluated.
    for (int f = 1; f <= 8; ++f)
        for (int sub = 0; sub < 2; ++sub) {
            tagDATAFOLLOWBUFFER item = PlaneItem(plane, f, sub);
            filter.PushData(&item, 0);
        }
    EXPECT_TRUE(WaitUntil([&] { return filter.GetProcessedCount() == 8; }, 20000));
    StopTree(filter);
    // Checked after the stop, when no late callback can arrive any more.
    EXPECT_EQ(listener.Count(), 0u);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Processed Count="), 0);
}

TEST_F(AbdFilter, ListenersComeAndGo) {
    Configure(kFFTScene);
    AbdListenerFake first, second;
    CRadarProcessFilter_AlgorithmABD filter;
    filter.AddListener(&first, 1);
    filter.AddListener(&second, 2);
    filter.AddListener(&first, 3);  // only replaces the user value
    // Three calls but two listeners: the second call for the same pointer adds no entry.
    EXPECT_EQ(filter.GetListenerCount(), 2);
    filter.Start();
    const std::vector<int16_t> plane(64 * 64, 7);
    // Pushes both planes of frames from to to, both ends included. The test uses groups of four,
    // so each call is due to give one result.
    auto pushFrames = [&](int from, int to) {
        for (int f = from; f <= to; ++f)
            for (int sub = 0; sub < 2; ++sub) {
                tagDATAFOLLOWBUFFER item = PlaneItem(plane, f, sub);
                filter.PushData(&item, 0);
            }
    };
    pushFrames(1, 4);
    ASSERT_TRUE(WaitUntil([&] { return first.Count() == 1u && second.Count() == 1u; }, 20000));
    // 3 and not 1: the later call replaced the user value and did not cause a second callback.
    EXPECT_EQ(first.Calls()[0].user, 3u);
    EXPECT_EQ(second.Calls()[0].user, 2u);
    // Removed while the filter runs, but after its result has arrived and before frame 5 goes in,
    // so it is clear which results it may see.
    filter.DelListener(&second);
    pushFrames(5, 8);
    // The result of frame 8 has to be in before the list is emptied, or it could find no listener
    // left.
    ASSERT_TRUE(WaitUntil([&] { return first.Count() == 2u; }, 20000));
    filter.DelAllListener();
    pushFrames(9, 12);
    // Frames are processed and counted even when nobody listens.
    EXPECT_TRUE(WaitUntil([&] { return filter.GetProcessedCount() == 12; }, 20000));
    // The stop joins the process thread, so frame 12 has run to its end.
    StopTree(filter);
    EXPECT_EQ(second.Count(), 1u);
    EXPECT_EQ(first.Count(), 2u);
    EXPECT_EQ(filter.GetListenerCount(), 0);
}

TEST_F(AbdFilter, RestartResetsTheDetector) {
    Configure(kFFTScene);
    // The reference: two results from a new filter on the same tone.
    const std::vector<AbdCall> once = Run(8, Tone(100, 0, 3));
    AbdListenerFake listener;
    CRadarProcessFilter_AlgorithmABD filter;
    filter.AddListener(&listener, 0);
    // The same filter object is started twice, and any history kept from the first start would
    // show in the second.
    for (int start = 0; start < 2; ++start) {
        filter.Start();
        // The tone ignores the frame number, so one pair of planes can be sent as all eight
        // frames.
        const std::vector<int16_t> i = Plane(1, 0, Tone(100, 0, 3));
        const std::vector<int16_t> q = Plane(1, 1, Tone(100, 0, 3));
        for (int f = 1; f <= 8; ++f) {
            tagDATAFOLLOWBUFFER a = PlaneItem(i, f, 0), b = PlaneItem(q, f, 1);
            filter.PushData(&a, 0);
            filter.PushData(&b, 0);
        }
        // The listener is not emptied between the starts, so it holds 2 results after the first
        // and 4 after the second.
        EXPECT_TRUE(WaitUntil([&] { return listener.Count() == 2u * (start + 1); }, 20000));
        StopTree(filter);
    }
    const std::vector<AbdCall> calls = listener.Calls();
    ASSERT_EQ(calls.size(), 4u);
    for (size_t n = 0; n < 4; ++n) {
        // Results 2 and 3 come from the second start and are compared with 0 and 1 of the
        // reference. With the old history kept, the average of bin 3 would go on to 597 as in the
        // worked values instead of beginning again at 303.
        EXPECT_EQ(calls[n].frame, once[n % 2].frame);
        EXPECT_EQ(calls[n].average[3], once[n % 2].average[3]);
        EXPECT_EQ(calls[n].status, once[n % 2].status);
    }
}

TEST_F(AbdFilter, RecordingThroughTheExportsMatchesThePeer) {
    // An array and not a literal, as mkdtemp writes the final name over the X characters.
    char folderTemplate[] = "/tmp/zolt_abd_replay_XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    // A reflector drifting over bins 2..6 with a changing strength on Rx 0, another on Rx 1
    // (which the filter must not read), on 64 bins x 32 chirps of 1-D FFT data.
    constexpr int kFrames = 40;
    RadarStreamSettings settings;
    settings.chirps = 32;
    settings.bins = 64;
    settings.sample = [](int frame, int, int rx, int slot, int bin) {
        // The target moves one bin every six frames and Rx 1 lies 20 bins higher: in frame 13 it
        // is bin 2 + 2 = 4 on Rx 0 and bin 24 on Rx 1.
        const int target = 2 + (frame / 6) % 5 + rx * 20;
        // Bins outside the target pair get small values from 0 to 4 that change with frame and
        // slot.
        if (bin != target && bin != target + 1) return RadarSampleIQ{static_cast<int16_t>((frame * 7 + slot + bin) % 5), 0};
        // The target bin is stronger than its neighbour, and both vary with the frame: in frame 13
        // the target has 400 + 30 x 4 = 520 plus the slot number.
        const int strength = (bin == target ? 400 : 150) + 30 * (frame % 9) + slot;
        return RadarSampleIQ{static_cast<int16_t>(strength), static_cast<int16_t>(-strength / 3)};
    };
    RadarStreamGenerator generator(settings);
    generator.WriteFolder(folder, kFrames, 2);

    // Loaded first, so that replay mode and data path are set on top of what the file brings.
    ASSERT_EQ(ZOLT_Interface_RadarCtrl_LoadConfigFromFile((folder + "/FILE_Radar_Config.ini").c_str()), 1);
    gRadarParameter.fileReplayMode = 1;
    std::snprintf(gRadarParameter.dataSaveInfo.dataPath, sizeof gRadarParameter.dataSaveInfo.dataPath, "%s",
                  folder.c_str());
    const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    ASSERT_EQ(chip.dataType, 1);
    // Taken from the loaded configuration instead of Configure, so the peer works with the values
    // the filter is going to see.
    mScene = {chip.dataType, 32, 64, chip.rawSampleSize, chip._1DFFTCalcSize, chip._1DFFTWindowType,
              chip._1DFFTScaleEnable};
    ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(100);
    ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmABD(1);
    AbdListenerFake listener, removed;
    // Added and removed again before the start, to show that the export deletes the listener it is
    // given and leaves the other one.
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmABDListener(&removed, 0xDE1);
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmABDListener(&listener, 0xE2E);
    ZOLT_Interface_RadarProcessFilter_Del_AlgorithmABDListener(&removed);
    auto replay = [&] {
        ZOLT_Interface_RadarCtrl_Start();
        // Looked up after the start on each replay. The cast gives null if that slot holds no ABD
        // filter, and the assertion ends the replay there.
        auto* filter = dynamic_cast<CRadarProcessFilter_AlgorithmABD*>(
            RadarControl_Get()->GetProcessFilter(RADAR_CONTROL_PROCESS_ABD));
        ASSERT_NE(filter, nullptr);
        EXPECT_TRUE(WaitUntil([&] { return filter->GetProcessedCount() >= kFrames; }, 120000));
        ZOLT_Interface_RadarCtrl_Stop();
    };
    replay();

    // The filter reads Rx 0's I and Q planes, the first two the decoder emits per frame.
    mPeerInput = "planes " + std::to_string(mScene.dataType) + ' ' + std::to_string(mScene.chirps) + ' ' +
                 std::to_string(mScene.samples) + ' ' + std::to_string(mScene.rawSamples) + ' ' +
                 std::to_string(mScene.fftSize) + ' ' + std::to_string(mScene.windowType) + ' ' +
                 std::to_string(mScene.scale) + ' ' + std::to_string(kFrames) + '\n';
    // The planes come from the generator and not from the filter, so the comparison covers the way
    // through files and decoder as well.
    for (const RadarExpectedFrame& frame : generator.ExpectedFrames(kFrames))
        for (int plane = 0; plane < 2; ++plane)
            mPeerInput.append(reinterpret_cast<const char*>(frame.planes[plane].data()),
                              frame.planes[plane].size() * sizeof(int16_t));
    const std::vector<AbdCall> calls = listener.Calls();
    EXPECT_EQ(removed.Count(), 0u);  // deleted before the start: told nothing
    ASSERT_EQ(calls.size(), static_cast<size_t>(kFrames / 4));
    for (size_t n = 0; n < calls.size(); ++n) {
        EXPECT_EQ(calls[n].frame, 4 * (n + 1));
        EXPECT_EQ(calls[n].user, 0xE2Eu);
    }
    ExpectPeerAgrees(calls);
    // Agreement alone could also come from a run in which nothing was ever detected; the drifting
    // reflector must be reported at least once.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const AbdCall& c) { return c.status != 0; }));

    // Emptied through the export, the list stays empty on the next replay.
    ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmABDListener();
    replay();
    // The second replay processed the same frames, and an unchanged count shows that none of its
    // results reached the old listener.
    EXPECT_EQ(listener.Count(), calls.size());

    ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmABD(0);
    // The configuration is global, so it is put back for the tests that follow.
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    std::filesystem::remove_all(folder);
}
}  // namespace

// A room seen by a 250 MHz sweep at 24 GHz (0.6 m range bins, bins 2 to 6 span 1.2 to 3.6 m):
// the board's leakage, a cabinet and a wall, noise, and a person or nobody. After the detector's
// 50-run history has forgotten the start (frame 240), presence must be on in most results while
// a person sits breathing or walks in the zone, and off in most results while the room is empty.
TEST_F(AbdFilter, PresenceIsOnWithAPersonAndOffInAnEmptyRoom) {
    // These settings must agree with kFFTScene: 64 samples, 64 chirps, and bins set to true
    // because the filter is told that the planes hold 1-D FFT data.
    SceneSettings settings;
    settings.samples = 64;
    settings.chirps = 64;
    settings.receivers = 1;
    settings.rangeResolution = 0.6;
    settings.carrierHz = 24.125e9;
    // 64 chirps of 0.5 ms take 32 ms, which fits into the 50 ms of a frame.
    settings.chirpPeriodS = 0.0005;
    settings.frameTimeS = 0.05;
    settings.noise = 3;
    settings.bins = true;
    // Both fixed targets are static, and the one at 1.5 m lies inside the zone at bin 2.5, so the
    // empty room is quiet only if the detector removes what does not move.
    const std::vector<SceneTarget> room = {SceneTarget::Leakage(6000), SceneTarget::Fixed(1.5, -0.5, 800),
                                           SceneTarget::Fixed(4.8, 0.1, 1500)};
    // The strength falls with the square of the distance: 2000 / 5.76 is about 347 at 2.4 m, which
    // is range bin 4.
    SceneTarget sitting = SceneTarget::Fixed(2.4, 0.2, 2000 / (2.4 * 2.4));
    // The body stays in its bin; the small movement of breath and heart is all that tells it from
    // furniture.
    sitting.breathMm = 2;
    sitting.breathPerMin = 15;
    sitting.heartMm = 0.2;
    sitting.heartPerMin = 72;
    struct Case {
        const char* name;
        std::vector<SceneTarget> people;
        bool present;
    };
    const Case cases[] = {
        {"person sitting at 2.4 m", {sitting}, true},
        {"person walking 1.6 to 3.2 m", {SceneTarget::Walking(2.4, 0.8, 8.0, 0.2, 2000)}, true},
        {"empty room", {}, false},
    };
    // 480 frames of 50 ms are 24 s. Results at frames 4 to 240 are left out, which leaves the 60
    // from 244 to 480 to be counted.
    constexpr int kFrames = 480, kWarmUp = 240;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SceneTarget> targets = room;
        targets.insert(targets.end(), c.people.begin(), c.people.end());
        const RadarSceneAdc scene(settings, targets);
        Configure(kFFTScene);
        RadarSceneSampler sampler(scene);
        const std::vector<AbdCall> calls = Run(kFrames, [&](int f, int plane, int r, int k) {
            const std::pair<int16_t, int16_t> iq = sampler(f, 0, r, k);
            return plane == 0 ? iq.first : iq.second;
        });
        int counted = 0, on = 0;
        for (const AbdCall& call : calls) {
            if (call.frame <= kWarmUp) continue;
            ++counted;
            if (call.status != 0) ++on;
        }
        ASSERT_GT(counted, 0);
        // For the empty room the results that say absent are the right ones, so one limit serves
        // all cases.
        const int agree = c.present ? on : counted - on;
        // At least 80 percent must agree, reckoned in integers: of 60 results, 48 are enough.
        EXPECT_GE(agree * 10, counted * 8) << on << " of " << counted << " results say present";
    }
}
