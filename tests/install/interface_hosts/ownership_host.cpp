// A host program built against an installed copy that follows the ownership rules its headers
// state: the paths its file source adds are allocated with new char[] and become the device's,
// which frees them with delete[]; a listener built after the first Start is removed before main
// returns. Two replays of the recording, then a return from main with a third one running. Under
// AddressSanitizer a broken rule is reported (mismatched free, use after free at exit).
// Usage: ownership_host <recording folder>
#include <ZOLT_Common.h>
#include <ZOLT_DataProcess.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace fs = std::filesystem;

class RecordingSource : public IFileRadarDataSource {
public:
    explicit RecordingSource(std::string folder) : mFolder(std::move(folder)) {}
    void OnFileRadarGetFileList(CPtrCtrl* files) override {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(mFolder)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".dat" || ext == ".gz") names.push_back(entry.path().string());
        }
        std::sort(names.begin(), names.end());
        for (const std::string& text : names) {
            // The device's from here on: it frees each path with delete[].
            char* path = new char[text.size() + 1];
            std::memcpy(path, text.c_str(), text.size() + 1);
            files->AddData(path, -1);
        }
        ++mLists;
    }
    void OnFileRadarReadEnd(uint64_t) override { ++mEnds; }
    int Lists() const { return mLists; }
    int Ends() const { return mEnds; }

private:
    std::string mFolder;
    std::atomic<int> mLists{0};
    std::atomic<int> mEnds{0};
};

class FrameCounter : public IRadarDataParseResultListener {
public:
    void OnRadarFrameDataParseReady(uint64_t, int*, uint64_t) override { ++mFrames; }
    long long Frames() const { return mFrames; }

private:
    std::atomic<long long> mFrames{0};
};

// Built after the first Start: destroyed before the exit handler runs, so removed before main
// returns.
FrameCounter& LateFrames() {
    static FrameCounter frames;
    return frames;
}

template <typename Done>
bool WaitFor(Done done) {
    for (int waited = 0; waited < 60000; waited += 10) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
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
    // Built before the first Start: it outlives every run and the exit handler.
    static RecordingSource source(folder);
    ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(&source, 0);

    for (int run = 1; run <= 2; ++run) {
        ZOLT_Interface_RadarCtrl_Start();
        if (run == 1) ZOLT_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&LateFrames(), 0);
        if (!WaitFor([&] { return source.Ends() >= run; })) {
            std::fprintf(stderr, "ownership host: replay %d did not end\n", run);
            return 1;
        }
        ZOLT_Interface_RadarCtrl_Stop();
    }
    ZOLT_Interface_RadarDevice_File_SetLoopReadFile(1);
    ZOLT_Interface_RadarCtrl_Start();
    const long long before = LateFrames().Frames();
    WaitFor([&] { return LateFrames().Frames() > before; });
    std::printf("ownership host: %d lists given, %d replays ended, %lld frames seen by the late listener\n",
                source.Lists(), source.Ends(), LateFrames().Frames());
    const bool ok = source.Lists() >= 3 && LateFrames().Frames() > before;
    // The rule for a listener built after the first Start; the replay itself is left running.
    ZOLT_Interface_RadarDataFilter_Del_RadarDataParseResultListener(&LateFrames());
    std::printf("ownership host: %s\n", ok ? "ok" : "FAILED");
    std::fflush(stdout);
    return ok ? 0 : 1;
}
