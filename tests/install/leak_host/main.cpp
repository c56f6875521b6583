// A host program as users write them, built with AddressSanitizer: it replays a recording
// through the exported functions, then records what a serial board sends, and returns from main
// with the board open and recording. The leak checker runs before the libraries' own objects go
// away, so whatever they keep for the process must be reachable.
// Arguments: the recording folder, the folder to record into, the board's COM port number.
#include <ZOLT_Common.h>
#include <ZOLT_DataProcess.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

class EndOfRecording : public IFileRadarDataSource {
public:
    void OnFileRadarReadEnd(uint64_t) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mEnded = true;
        mChanged.notify_all();
    }
    bool WaitEnd(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, limit, [&] { return mEnded; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mEnded = false;
};

class ByteCounter : public IRadarSourceDataListener {
public:
    void OnRadarSourceDataAvailble(const unsigned char*, int length, uint64_t) override { mBytes += length; }
    long long Bytes() const { return mBytes; }

private:
    std::atomic<long long> mBytes{0};
};

class FrameCounter : public IRadarDataParseResultListener {
public:
    void OnRadarFrameDataParseReady(uint64_t, int*, uint64_t) override { ++mFrames; }
    int Frames() const { return mFrames; }

private:
    std::atomic<int> mFrames{0};
};

// Listeners live as long as the process: the libraries may still call them while they shut down.
EndOfRecording* gEnd = new EndOfRecording();
FrameCounter* gFrames = new FrameCounter();
ByteCounter* gBytes = new ByteCounter();
CBaseStringA* gError = new CBaseStringA();

// Waits until the count stops changing for a while (the pipeline drained).
template <typename Count>
void WaitSettled(Count count) {
    auto seen = count() - 1;
    while (seen != count()) {
        seen = count();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Replays the recording to its end and stops; the frames decoded, -1 on failure.
int Replay(const char* folder) {
    gRadarParameter.fileReplayMode = 1;
    std::snprintf(gRadarParameter.dataSaveInfo.dataPath, sizeof gRadarParameter.dataSaveInfo.dataPath, "%s", folder);
    ZOLT_Interface_RadarDataFilter_Add_RadarDataParseResultListener(gFrames, 0);
    ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(gBytes, 0);
    ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(gEnd, 0);
    ZOLT_Interface_RadarDevice_File_SetLoopReadFile(0);
    ZOLT_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(1);
    ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(100.0);
    ZOLT_Interface_RadarCtrl_Start();
    if (!ZOLT_Interface_RadarCtrl_IsStarted()) {
        std::fprintf(stderr, "the replay did not start\n");
        return -1;
    }
    if (!gEnd->WaitEnd(std::chrono::seconds(120))) {
        std::fprintf(stderr, "the recording did not end\n");
        return -1;
    }
    WaitSettled([] { return gFrames->Frames(); });
    const int replayed = gFrames->Frames();
    ZOLT_Interface_RadarCtrl_Stop();
    return replayed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <recording folder> <record folder> <COM port>\n", argv[0]);
        return 2;
    }
    const std::string config = std::string(argv[1]) + "/FILE_Radar_Config.ini";
    if (!ZOLT_Interface_RadarCtrl_LoadConfigFromFile(config.c_str())) {
        std::fprintf(stderr, "cannot load %s\n", config.c_str());
        return 1;
    }
    // The replay runs on a thread of its own, gone before the exit: what the pool keeps must be
    // reachable through the library, not through a stale copy on a stack.
    int replayed = -1;
    std::thread([&] { replayed = Replay(argv[1]); }).join();
    if (replayed <= 0) return 1;

    // Live from the board: the port is opened as it is, without configuring the board.
    gRadarParameter.fileReplayMode = 0;
    gRadarParameter.chipConfigInfo.sourceType = 1;
    gRadarParameter.chipConfigInfo.MCUDataWrapper = 0;
    gRadarParameter.peripheralDeviceInfo.COMPort = std::atoi(argv[3]);
    gRadarParameter.peripheralDeviceInfo.Baudrate = 256000;
    gRadarParameter.protocolInfo = tagRADAR_PROTOCOL_INFO();
    gRadarParameter.dataSaveInfo.saveData = 0;
    if (!ZOLT_Interface_RadarCtrl_OpenDevice(gError)) {
        std::fprintf(stderr, "cannot open the board: %s\n", gError->GetString());
        return 1;
    }
    ZOLT_Interface_RadarCtrl_Start();
    ZOLT_Interface_RadarSourceFilter_SetFileOutputPath(argv[2]);
    ZOLT_Interface_RadarSourceFilter_StartSaveToFile();
    const long long before = gBytes->Bytes();
    for (int waited = 0; gBytes->Bytes() - before < 200000 && waited < 600; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::printf("leak host: %d frames replayed, %lld bytes live, recording %s\n", replayed,
                gBytes->Bytes() - before, ZOLT_Interface_RadarSourceFilter_IsSaveingFile() ? "on" : "off");
    return replayed > 0 && gBytes->Bytes() - before >= 200000 ? 0 : 1;
}
