// A host that keeps its listeners in static objects and returns from main while a replay runs,
// without stopping anything. The tree must stop before the listeners are destroyed: a listener
// called after its destruction ends the process with 3 (UBSan, which sees the object's type
// gone, may stop it first), a tree still running when the last static goes ends it with 4.
// Usage: exit_host <recording folder>
#include <ZOLT_Common.h>
#include <ZOLT_DataProcess.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Says so and ends the process when a listener is called after its destruction.
class Liveness {
public:
    ~Liveness() { mAlive = false; }
    void Check(const char* listener) const {
        if (mAlive) return;
        char line[128];
        const int n = std::snprintf(line, sizeof line, "%s called after its destruction\n", listener);
        if (n > 0) (void)!write(2, line, static_cast<size_t>(n));
        _exit(3);
    }

private:
    std::atomic<bool> mAlive{true};
};

// The host's first static, so the last to go: every listener below is destroyed by then, and
// the tree must have stopped. If it runs, it gets a while to call them (as a host's slow last
// destructor gives it) before the process ends with 4.
class LastToGo {
public:
    ~LastToGo() {
        if (!ZOLT_Interface_RadarCtrl_IsStarted()) return;
        static const char line[] = "exit host: the replay still runs after the listeners were destroyed\n";
        (void)!write(2, line, sizeof line - 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        _exit(4);
    }
};
LastToGo gLastToGo;

class FrameCounter : public IRadarDataParseResultListener {
public:
    void OnRadarFrameDataParseReady(uint64_t, int*, uint64_t) override {
        mLive.Check("the parse-result listener");
        ++mFrames;
    }
    long long Frames() const { return mFrames; }

private:
    Liveness mLive;
    std::atomic<long long> mFrames{0};
};

class ByteCounter : public IRadarSourceDataListener {
public:
    void OnRadarSourceDataAvailble(const unsigned char*, int length, uint64_t) override {
        mLive.Check("the source-data listener");
        mBytes += length;
    }

private:
    Liveness mLive;
    std::atomic<long long> mBytes{0};
};

class RowCounter : public IRadarChannelDataListener {
public:
    void OnRadarChannelDataInfo(uint64_t, int, int, const void*, int, uint64_t) override {
        mLive.Check("the channel-data listener");
        ++mRows;
    }
    long long Rows() const { return mRows; }

private:
    Liveness mLive;
    std::atomic<long long> mRows{0};
};

class LinkWatcher : public IRadarDeviceListener {
public:
    void OnRadarDeviceUpdateTransferSpeed(int, uint64_t) override { mLive.Check("the device listener"); }

private:
    Liveness mLive;
};

FrameCounter gFrames;
ByteCounter gBytes;
LinkWatcher gLink;

// Built on first use, which comes before Start.
RowCounter& Rows() {
    static RowCounter rows;
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <recording folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    if (!ZOLT_Interface_RadarCtrl_LoadConfigFromFile((folder + "/FILE_Radar_Config.ini").c_str())) {
        std::fprintf(stderr, "cannot load the configuration of %s\n", folder.c_str());
        return 1;
    }
    gRadarParameter.fileReplayMode = 1;
    std::snprintf(gRadarParameter.dataSaveInfo.dataPath, sizeof gRadarParameter.dataSaveInfo.dataPath, "%s",
                  folder.c_str());
    ZOLT_Interface_RadarCtrl_SetRadarDeviceListener(&gLink, 0);
    ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(&gBytes, 0);
    ZOLT_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&gFrames, 0);
    ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&Rows(), 0);
    ZOLT_Interface_RadarDevice_File_SetLoopReadFile(1);
    ZOLT_Interface_RadarCtrl_Start();
    for (int waited = 0; (gFrames.Frames() == 0 || Rows().Rows() == 0) && waited < 60000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf("exit host: leaving main with the replay running (started=%d, frames %s)\n",
                ZOLT_Interface_RadarCtrl_IsStarted(), gFrames.Frames() > 0 && Rows().Rows() > 0 ? "flowing" : "missing");
    std::fflush(stdout);
    return 0;
}
