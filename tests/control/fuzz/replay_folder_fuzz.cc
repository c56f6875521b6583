// A recording folder someone else made, replayed as a host replays one: its configuration file
// loaded through the control object, its data file played through the source, the decoder, the
// channel output and the object-detection and presence filters. The input is the configuration
// text, a zero byte, then the data file's bytes. Whatever the configuration says, the replay
// ends (a hang is a finding) and nothing is read or written out of place.
//
// The folder lies two levels below a private scratch folder; anything else below the scratch
// folder that changes ends the run at once. Huge allocations fail instead of being granted, as
// on a machine without the memory: a reader must not write more than it got.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "dataprocess/algorithms/RadarObjectRecords.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarDeviceFileExports.h"
#include "dataprocess/control/RadarFilterListenerExports.h"
#include "dataprocess/control/RadarModFilterExports.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/ReplayEnd.h"

extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

namespace {

// Far beyond what a replay of the longest input takes, even under the sanitizers on a busy machine.
constexpr auto kReplayLimit = std::chrono::seconds(60);

// Every result is looked at, so that what the filters hand out is read whole.
class Results : public IRadarChannelDataListener, public IRadarObjectDetectListener, public IRadarABDResultListener {
public:
    void OnRadarChannelDataInfo(uint64_t, int, int, const void* samples, int count, uint64_t) override {
        const auto* values = static_cast<const int16_t*>(samples);
        for (int i = 0; i < count; ++i) mSum += values[i];
    }
    void OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl* objects, uint64_t) override {
        const int count = objects != nullptr ? objects->GetCount() : 0;
        for (int i = 0; i < count; ++i) {
            const auto* o = static_cast<const tagRADAR_OBJECT_DISPLAY_INFO*>(objects->GetAt(i));
            mSum += static_cast<int64_t>(o->range);
        }
    }
    void OnRadarABDProcessResult_250M(uint64_t, unsigned int* const, unsigned int* const, eDETECTSTATUS_250M status,
                                      int nearBin, int, int farBin, int, uint64_t) override {
        mSum += status + nearBin + farBin;
    }

private:
    int64_t mSum = 0;
};

struct Scratch {
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/zolt_replay_fuzz_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        scratch = pattern;
        folder = scratch + "/near/recording";
        std::filesystem::create_directories(folder);
        // Neighbours to lose: beside the recording, and one level further up.
        std::ofstream(scratch + "/near/beside.txt") << "beside";
        std::ofstream(scratch + "/far.txt") << "far";
        before = zolt_test::FolderSnapshot(scratch, folder);
    }
    ~Scratch() {
        std::error_code error;
        std::filesystem::remove_all(scratch, error);
    }
    void CheckNeighbourhood() const {
        const std::string now = zolt_test::FolderSnapshot(scratch, folder);
        if (now == before) return;
        std::fprintf(stderr, "the replay wrote outside its folder %s\nbefore:\n%s\nafter:\n%s\n", folder.c_str(),
                     before.c_str(), now.c_str());
        std::abort();
    }
    std::string scratch;
    std::string folder;
    std::string before;
};

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void Replay(const std::string& folder) {
    const std::string config = folder + "/FILE_Radar_Config.ini";
    if (!ZOLT_Interface_RadarCtrl_LoadConfigFromFile(config.c_str())) return;
    tagRADARPARAMETER& record = gRadarParameter;
    record.fileReplayMode = 1;
    std::snprintf(record.dataSaveInfo.dataPath, sizeof record.dataSaveInfo.dataPath, "%s", folder.c_str());
    // A replay serves nobody on the network.
    record.netDataInfo.EnableOutput = 0;

    zolt_test::ReplayEnd end;
    Results results;
    ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener(&results, 1);
    ZOLT_Interface_RadarProcessFilter_Add_MOD_ObjectDetectListener(&results, 2);
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmABDListener(&results, 3);
    ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(&end, 4);
    ZOLT_Interface_RadarDevice_File_SetLoopReadFile(0);
    ZOLT_Interface_RadarCtrl_EnableProcessFilter_AlgorithmABD(1);
    ZOLT_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(1);
    ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(100.0);

    ZOLT_Interface_RadarCtrl_Start();
    if (ZOLT_Interface_RadarCtrl_IsStarted()) {
        if (!end.WaitEnd(kReplayLimit)) {
            std::fprintf(stderr, "the replay of %s did not end within %lld s\n", folder.c_str(),
                         static_cast<long long>(kReplayLimit.count()));
            std::abort();
        }
        // What the device read goes through the tree before the stop, as in a host.
        const auto drainEnd = std::chrono::steady_clock::now() + kReplayLimit;
        while (ZOLT_Interface_RadarCtrl_HasIncompleteData() != 0) {
            if (std::chrono::steady_clock::now() > drainEnd) {
                std::fprintf(stderr, "the pipeline did not drain within %lld s\n",
                             static_cast<long long>(kReplayLimit.count()));
                std::abort();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ZOLT_Interface_RadarCtrl_Stop();
    }
    ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(nullptr, 0);
    ZOLT_Interface_RadarOutputFilter_DelAll_ChannelDataListener();
    ZOLT_Interface_RadarProcessFilter_DelAll_MOD_ObjectDetectListener();
    ZOLT_Interface_RadarProcessFilter_DelAll_AlgorithmABDListener();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch* scratch = new Scratch;
    static const int cleanup = std::atexit([] { delete scratch; });
    (void)cleanup;
    const auto* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t configBytes = split != nullptr ? static_cast<size_t>(split - data) : size;
    const size_t dataOffset = split != nullptr ? configBytes + 1 : size;
    WriteFile(scratch->folder + "/FILE_Radar_Config.ini", data, configBytes);
    WriteFile(scratch->folder + "/RadarData_1.dat", data + dataOffset, size - dataOffset);
    Replay(scratch->folder);
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    scratch->CheckNeighbourhood();
    return 0;
}
