// GetFileMD5 next to coreutils md5sum on a cached 256 MiB file (wall time of both).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/base/GetFileMD5.h"

namespace {

// A 256 MiB file of random bytes, read once so it sits in the page cache; removed at exit.
class BenchFile {
public:
    BenchFile() {
        const char* tmp = std::getenv("TMPDIR");
        // TMPDIR counts only when it is set and not empty. mkdtemp then writes the generated name
        // over the X's in mDir, so mPath can be composed only after that call.
        mDir = std::string(tmp && *tmp ? tmp : "/tmp") + "/md5bench_XXXXXX";
        if (!mkdtemp(mDir.data())) {
            return;
        }
        mPath = mDir + "/data.bin";
        FILE* file = std::fopen(mPath.c_str(), "wb");
        if (!file) {
            return;
        }
        // 256 chunks of 1 MiB make up the size that both benchmarks report as int64_t{256} << 20;
        // a change here has to be repeated there.
        std::vector<unsigned char> chunk(1u << 20);
        std::mt19937 rng(2);
        for (int i = 0; i < 256; ++i) {
            for (auto& byte : chunk) {
                byte = static_cast<unsigned char>(rng());
            }
            std::fwrite(chunk.data(), 1, chunk.size(), file);
        }
        // Closing flushes what stdio still buffers, so it has to come before the warming read.
        std::fclose(file);
        unsigned char digest[16];
        GetFileMD5(mPath.c_str(), digest);
    }
    ~BenchFile() {
        // The file goes first, since rmdir removes only an empty directory.
        std::remove(mPath.c_str());
        rmdir(mDir.c_str());
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mDir;
    std::string mPath;
};

// The first caller pays for creating the file, which is why both benchmarks fetch the path before
// their timed loops.
const BenchFile& File() {
    static const BenchFile file;
    return file;
}

void BM_GetFileMD5(benchmark::State& state) {
    const std::string& path = File().Path();
    unsigned char digest[16];
    for (auto _ : state) {
        if (GetFileMD5(path.c_str(), digest) != 1) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("file not readable");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * (int64_t{256} << 20));
}

void BM_Md5sum(benchmark::State& state) {
    const std::string command = "md5sum " + File().Path() + " > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("md5sum failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * (int64_t{256} << 20));
}

}  // namespace

BENCHMARK(BM_GetFileMD5)->Unit(benchmark::kMillisecond)->UseRealTime();
// md5sum works in a child process, so its cost shows in wall time but not in this process's CPU
// time.
BENCHMARK(BM_Md5sum)->Unit(benchmark::kMillisecond)->UseRealTime();
