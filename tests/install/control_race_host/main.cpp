// A host with two threads that drive the control object at once, as a user interface and a worker
// do: one calls Start on a replay, the other Stop 0 to 400 us later. Once both calls have returned,
// IsStarted must tell the truth: 1 with frames flowing, 0 with nothing flowing.
// Usage: control_race_host <recording folder> <races> [shares] [share]
// With shares, this process runs the races whose number modulo shares is share, so that several
// processes (each with its own control object) share the races and wait for the tree's threads
// side by side.
#include <ZOLT_Common.h>
#include <ZOLT_DataProcess.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<long long> gBytes{0};
std::atomic<long long> gFrames{0};
// Source bytes delivered when the first frame of the calibration run came out.
std::atomic<long long> gBytesAtFirstFrame{-1};

class ByteCounter : public IRadarSourceDataListener {
public:
    void OnRadarSourceDataAvailble(const unsigned char*, int length, uint64_t) override { gBytes += length; }
};

class FrameCounter : public IRadarDataParseResultListener {
public:
    void OnRadarFrameDataParseReady(uint64_t, int*, uint64_t) override {
        long long none = -1;
        gBytesAtFirstFrame.compare_exchange_strong(none, gBytes.load());
        ++gFrames;
    }
};

struct Counts {
    long long bytes, frames;
    bool operator!=(const Counts& o) const { return bytes != o.bytes || frames != o.frames; }
};

Counts Now() { return {gBytes.load(), gFrames.load()}; }

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

enum class Flow { kFlowing, kSourceOnly, kNothing };

// Waits for a frame after `before`. Frames are decoded on the thread that hands the
// source's blocks to the host, right after it, so blocks worth many frames without a frame mean
// a source with no decoder under it, however busy the machine. Nothing at all within 2 s only
// means a slow machine: the wait goes on, up to a minute.
Flow WaitFlow(const Counts& before, long long sourceOnlyBytes, double* seconds) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        const Counts now = Now();
        *seconds = Seconds(Clock::now() - start);
        if (now.frames > before.frames) return Flow::kFlowing;
        if (*seconds >= 2.0 && now.bytes - before.bytes >= sourceOnlyBytes) return Flow::kSourceOnly;
        if (*seconds >= 60.0) return Flow::kNothing;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Aborts with the race's number when one does not end: a deadlock between the two threads.
class HangWatch {
public:
    HangWatch() : mThread([this] { Watch(); }) {}
    ~HangWatch() {
        mDone = true;
        mThread.join();
    }
    void Step(int race) { mRace = race; ++mSteps; }

private:
    void Watch() {
        long long seen = -1;
        int still = 0;
        while (!mDone) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const long long steps = mSteps;
            still = steps == seen ? still + 1 : 0;
            seen = steps;
            if (still >= 1200) {
                std::fprintf(stderr, "race %d hung for 120 s\n", mRace.load());
                std::abort();
            }
        }
    }
    std::atomic<bool> mDone{false};
    std::atomic<int> mRace{-1};
    std::atomic<long long> mSteps{0};
    std::thread mThread;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <recording folder> <races> [shares] [share]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int races = std::atoi(argv[2]);
    const int shares = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    const int share = argc > 4 ? std::atoi(argv[4]) : 0;
    if (!ZOLT_Interface_RadarCtrl_LoadConfigFromFile((folder + "/FILE_Radar_Config.ini").c_str())) {
        std::fprintf(stderr, "cannot load the configuration of %s\n", folder.c_str());
        return 1;
    }
    gRadarParameter.fileReplayMode = 1;
    std::snprintf(gRadarParameter.dataSaveInfo.dataPath, sizeof gRadarParameter.dataSaveInfo.dataPath, "%s",
                  folder.c_str());
    static ByteCounter bytes;
    static FrameCounter frames;
    ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(&bytes, 0);
    ZOLT_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&frames, 0);
    // Round and round: a started replay never runs dry.
    ZOLT_Interface_RadarDevice_File_SetLoopReadFile(1);

    // One undisturbed run: how many source bytes one frame takes.
    ZOLT_Interface_RadarCtrl_Start();
    double seconds = 0.0;
    const Flow first = WaitFlow(Now(), 0, &seconds);
    ZOLT_Interface_RadarCtrl_Stop();
    if (first != Flow::kFlowing || gBytesAtFirstFrame <= 0) {
        std::fprintf(stderr, "the replay gives no frame even without a race\n");
        return 1;
    }
    const long long sourceOnlyBytes = std::max(1LL << 20, 8 * gBytesAtFirstFrame.load());

    HangWatch watch;
    int started = 0, stopped = 0;
    double slowest = 0.0;
    for (int race = share; race < races; race += shares) {
        watch.Step(race);
        // Spread evenly over 0..400 us across the races.
        const auto delay = std::chrono::microseconds((race * 37) % 401);
        std::atomic<bool> go{false};
        Clock::time_point t0;
        std::thread stopper([&] {
            while (!go.load()) std::this_thread::yield();
            while (Clock::now() < t0 + delay) {
            }
            ZOLT_Interface_RadarCtrl_Stop();
        });
        const Counts before = Now();
        t0 = Clock::now();
        go = true;
        ZOLT_Interface_RadarCtrl_Start();
        stopper.join();
        watch.Step(race);
        if (ZOLT_Interface_RadarCtrl_IsStarted()) {
            const Flow flow = WaitFlow(before, sourceOnlyBytes, &seconds);
            if (flow != Flow::kFlowing) {
                const Counts now = Now();
                std::printf("race %d (Stop %lld us after Start): started, but no frame in %.1f s; %lld source "
                            "bytes%s\n",
                            race, static_cast<long long>(delay.count()), seconds, now.bytes - before.bytes,
                            flow == Flow::kSourceOnly ? " with nothing decoded" : "");
                return 1;
            }
            slowest = std::max(slowest, seconds);
            ++started;
            ZOLT_Interface_RadarCtrl_Stop();
        } else {
            const Counts after = Now();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (Now() != after) {
                std::printf("race %d (Stop %lld us after Start): stopped, but data still flows\n", race,
                            static_cast<long long>(delay.count()));
                return 1;
            }
            ++stopped;
        }
    }
    std::printf("control race host: %d races, %d started with frames flowing (first frame within %.3f s), %d stopped "
                "with nothing flowing\n",
                started + stopped, started, slowest, stopped);
    return 0;
}
