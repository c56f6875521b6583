// Replay of a 64 MiB recording (four files written by the stream generator, a Quillet 1-D FFT
// stream), plain and gzip:
// - the file replay device alone, reading in the source's largest block, next to an fread loop
//   over the same files (goal: >= 0.9 of it), and its gzip form next to zcat of the same files
//   (goal: >= 0.9);
// - the whole road through the control object (file device, source, 1-D FFT decoder, channel
//   output to a counting listener) at a replay period of 100 us, next to the same baselines;
//   counter realTimeFactor = frames x frameTimeUS / wall time (goal: >= 100).
// The files go to the temp folder and are removed at exit.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/base/MSTime.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarFilterListenerExports.h"
#include "dataprocess/acquisition/devices/CRadarDevice_File.h"
#include "dataprocess/control/RadarDeviceFileExports.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/RadarStreamGenerator.h"

namespace {

constexpr uint64_t kRecordingBytes = 64ull << 20;
constexpr int kBlock = 102400;  // the source's largest read block
constexpr int kFiles = 4;

struct Recording {
    std::string folder;
    std::vector<std::string> files;
    int frames = 0;
    uint64_t bytes = 0;
    uint64_t rowsPerFrame = 0;
};

// The plain and the gzip recording, written once per process.
Recording gRecordings[2];

void RemoveRecordings() {
    std::error_code ignored;
    for (const Recording& each : gRecordings)
        if (!each.folder.empty()) std::filesystem::remove_all(each.folder, ignored);
}

const Recording& TheRecording(bool gz) {
    Recording& r = gRecordings[gz ? 1 : 0];
    if (!r.folder.empty()) return r;
    std::string pattern = (std::filesystem::temp_directory_path() / "zolt_replay_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    r.folder = pattern;
    const zolt_test::RadarStreamGenerator generator{zolt_test::RadarStreamSettings{}};
    const size_t frameBytes = generator.Bytes(1).size();
    r.frames = static_cast<int>(kRecordingBytes / frameBytes);
    r.bytes = static_cast<uint64_t>(r.frames) * frameBytes;
    r.rowsPerFrame = static_cast<uint64_t>(generator.TxCount()) * 2 * generator.RxTotal();
    r.files = generator.WriteFolder(r.folder, r.frames, kFiles);
    if (gz) {
        for (std::string& path : r.files) {
            if (std::system(("gzip -n '" + path + "'").c_str()) != 0) std::abort();
            path += ".gz";
        }
    }
    static const bool registered = std::atexit(RemoveRecordings) == 0;
    (void)registered;
    return r;
}

// Every byte of the recording through the device handle, as the source's reader asks for it.
uint64_t ReadThroughDevice(const Recording& recording, int compressed) {
    CRadarDevice_File device;
    device.SetCompressData(compressed);
    device.SetDataFolder(recording.folder.c_str());
    device.RefreshFileList();
    device.Start();
    std::vector<uint8_t> block(kBlock);
    uint64_t total = 0;
    // A read that meets a file's end may give nothing; the list has ended after a few in a row.
    for (int empty = 0; empty < 2;) {
        const int got = device.ReadData(block.data(), kBlock, 100, 0);
        if (got > 0) {
            total += static_cast<uint64_t>(got);
            empty = 0;
        } else {
            ++empty;
        }
    }
    device.Stop();
    return total;
}

void BM_FileDevice(benchmark::State& state) {
    const bool gz = state.range(0) != 0;
    const Recording& recording = TheRecording(gz);
    for (auto _ : state)
        if (ReadThroughDevice(recording, gz ? 1 : 0) != recording.bytes) state.SkipWithError("short replay");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * recording.bytes));
}

void BM_FreadBaseline(benchmark::State& state) {
    const Recording& recording = TheRecording(false);
    std::vector<uint8_t> block(kBlock);
    for (auto _ : state) {
        uint64_t total = 0;
        for (const std::string& path : recording.files) {
            std::FILE* file = std::fopen(path.c_str(), "rb");
            for (size_t got; (got = std::fread(block.data(), 1, kBlock, file)) > 0;) total += got;
            std::fclose(file);
        }
        if (total != recording.bytes) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * recording.bytes));
}

void BM_ZcatBaseline(benchmark::State& state) {
    const Recording& recording = TheRecording(true);
    std::string command = "zcat";
    for (const std::string& path : recording.files) command += " '" + path + "'";
    std::vector<uint8_t> block(kBlock);
    for (auto _ : state) {
        std::FILE* pipe = popen(command.c_str(), "r");
        uint64_t total = 0;
        for (size_t got; (got = std::fread(block.data(), 1, kBlock, pipe)) > 0;) total += got;
        pclose(pipe);
        if (total != recording.bytes) state.SkipWithError("short zcat");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * recording.bytes));
}

class CountingRows : public IRadarChannelDataListener {
public:
    void OnRadarChannelDataInfo(uint64_t, int, int, const void*, int, uint64_t) override { ++rows; }
    std::atomic<uint64_t> rows{0};
};

class EndWatch : public IFileRadarDataSource {
public:
    void OnFileRadarReadEnd(uint64_t) override { ended = 1; }
    std::atomic<int> ended{0};
};

void BM_ReplayRoad(benchmark::State& state) {
    const bool gz = state.range(0) != 0;
    const Recording& recording = TheRecording(gz);
    CountingRows rows;
    EndWatch end;
    const uint64_t wanted = static_cast<uint64_t>(recording.frames) * recording.rowsPerFrame;
    double frames = 0;
    double seconds = 0;
    double frameTimeUs = 0;
    for (auto _ : state) {
        ZOLT_Interface_RadarCtrl_LoadConfigFromFile((recording.folder + "/FILE_Radar_Config.ini").c_str());
        gRadarParameter.fileReplayMode = 1;
        gRadarParameter.dataSaveInfo.compressData = gz ? 1 : 0;
        std::snprintf(gRadarParameter.dataSaveInfo.dataPath, sizeof gRadarParameter.dataSaveInfo.dataPath, "%s",
                      recording.folder.c_str());
        frameTimeUs = gRadarParameter.chipConfigInfo.frameTimeUS;
        ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&rows, 0);
        ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(&end, 0);
        ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(100);
        rows.rows = 0;
        end.ended = 0;
        const auto begin = std::chrono::steady_clock::now();
        ZOLT_Interface_RadarCtrl_Start();
        while (rows.rows < wanted && !(end.ended && ZOLT_Interface_RadarCtrl_HasIncompleteData() == 0)) MS_Sleep(1);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ZOLT_Interface_RadarCtrl_Stop();
        state.SetIterationTime(elapsed);
        if (rows.rows.load() != wanted) state.SkipWithError("frames lost on the road");
        frames += static_cast<double>(rows.rows.load() / recording.rowsPerFrame);
        seconds += elapsed;
        ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(nullptr, 0);
        ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();
    }
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
    state.counters["realTimeFactor"] = seconds > 0 ? frames * frameTimeUs / (seconds * 1e6) : 0.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * recording.bytes));
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

}  // namespace

BENCHMARK(BM_FreadBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FileDevice)->ArgName("gz")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZcatBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FileDevice)->ArgName("gz")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayRoad)->ArgName("gz")->Arg(0)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayRoad)->ArgName("gz")->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
