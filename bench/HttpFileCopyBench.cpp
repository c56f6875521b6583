// 256 MiB from the python HTTP test server on loopback: streamed through CHttpFileClient and
// downloaded into a file by HttpFileCopyFromServer, next to `curl -o /dev/null` on the same URL.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/comm/CHttpFileClient.h"
#include "common/comm/HttpFileCopy.h"
#include "tests/support/HttpTestServer.h"

namespace {

constexpr uint64_t kResourceSize = 256u << 20;

const HttpTestServer& Server() {
    // No proxy variables and libcurl loaded before the server starts.
    static const bool prepared = (PrepareHttpEnvironment(), true);
    static const HttpTestServer server;
    (void)prepared;
    return server;
}

std::string ResourceUrl() { return Server().Url("/file/" + std::to_string(kResourceSize)); }

int OpenResource(CHttpFileClient* client) {
    return client->OpenFile(ResourceUrl().c_str(), nullptr, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr);
}

// A temporary folder for the downloads, removed with its content.
class DownloadFolder {
public:
    DownloadFolder() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/httpcopybench_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) mPath = pattern;
    }
    ~DownloadFolder() {
        std::error_code error;
        if (!mPath.empty()) std::filesystem::remove_all(mPath, error);
    }
    bool Ready() const { return !mPath.empty(); }
    std::string File() const { return mPath + "/down.bin"; }

private:
    std::string mPath;
};

// Runs curl on the resource into the output, removing a written file untimed.
void RunCurl(benchmark::State& state, const std::string& output) {
    if (!Server().Running()) return state.SkipWithError("no HTTP server");
    const std::string command = "curl -s --noproxy '*' -o '" + output + "' '" + ResourceUrl() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
        state.PauseTiming();
        if (output != "/dev/null") std::filesystem::remove(output);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kResourceSize));
}

// Baseline of both: the curl program fetching the same resource into nothing.
void BM_CurlToDevNull(benchmark::State& state) { RunCurl(state, "/dev/null"); }
BENCHMARK(BM_CurlToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same into a file: what writing the copy to disk adds.
void BM_CurlToFile(benchmark::State& state) {
    const DownloadFolder folder;
    if (!folder.Ready()) return state.SkipWithError("no temporary folder");
    RunCurl(state, folder.File());
}
BENCHMARK(BM_CurlToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Open, then streaming reads of 512 KiB until the resource ends.
void BM_ReadFileContinue(benchmark::State& state) {
    if (!Server().Running()) return state.SkipWithError("no HTTP server");
    std::vector<unsigned char> buffer(512u << 10);
    for (auto _ : state) {
        CHttpFileClient client;
        if (OpenResource(&client) != 1) {
            state.SkipWithError("open failed");
            break;
        }
        uint64_t total = 0;
        for (uint32_t n; (n = client.ReadFile_Continue(buffer.data(), static_cast<uint32_t>(buffer.size()), 0)) > 0;)
            total += n;
        client.CloseFile();
        if (total != kResourceSize) {
            state.SkipWithError("short read");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kResourceSize));
}
BENCHMARK(BM_ReadFileContinue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The whole download into a local file (temporary name, then the final one).
void BM_HttpFileCopyFromServer(benchmark::State& state) {
    if (!Server().Running()) return state.SkipWithError("no HTTP server");
    const DownloadFolder folder;
    if (!folder.Ready()) return state.SkipWithError("no temporary folder");
    const std::string target = folder.File();
    for (auto _ : state) {
        CHttpFileClient client;
        if (HttpFileCopyFromServer(&client, ResourceUrl().c_str(), nullptr, 0, nullptr, nullptr, 0, 0, nullptr,
                                   nullptr, nullptr, target.c_str(), 0, nullptr, 0) != 1) {
            state.SkipWithError("download failed");
            break;
        }
        state.PauseTiming();
        std::filesystem::remove(target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kResourceSize));
}
BENCHMARK(BM_HttpFileCopyFromServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
