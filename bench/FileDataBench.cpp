// Whole-file reads and copies of a cached 256 MiB file, beside cat and cp doing the same.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/base/FileCopyWithCallback.h"
#include "common/base/FileData.h"

namespace {
// All four benchmarks work on one source file in a temporary folder, which is created on the first
// call of Files() and removed when static objects are destroyed at exit. Each library call is
// paired with a shell command, and both report bytes per second from the same file size. The
// command times include starting a shell and the program, since std::system launches them anew in
// every iteration.
constexpr size_t kFileSize = 256u << 20;

class BenchFiles {
public:
    // mkdtemp writes the generated name over the X's, so pattern has to be a writable array. If it
    // fails, folder_ stays empty, which tells the destructor that there is nothing to remove.
    BenchFiles() {
        char pattern[] = "/tmp/zolt_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        folder_ = pattern;
        // One 1 MiB block is written 256 times to reach kFileSize. Byte i is the low 8 bits of i *
        // 131: i = 2 gives 262, stored as 6.
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
        FILE* f = std::fopen(Source().c_str(), "wb");
        for (size_t done = 0; f != nullptr && done < kFileSize; done += block.size())
            std::fwrite(block.data(), 1, block.size(), f);
        if (f != nullptr) std::fclose(f);
        uint8_t* warm = nullptr;  // pull the file into the page cache once
        ReadFileDataA(Source().c_str(), &warm);
        ReleaseFileData(warm);
    }
    ~BenchFiles() {
        // The quotes keep the folder name a single word for the shell.
        if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    std::string Source() const { return folder_ + "/source.bin"; }
    std::string Destination() const { return folder_ + "/copy.bin"; }

private:
    std::string folder_;
};

BenchFiles& Files() {
    static BenchFiles files;
    return files;
}

// Each case asks for the files before its timed loop: the first one to do so writes the
// 256 MiB, which must not count as a read.
void BM_ReadFileDataA(benchmark::State& state) {
    const std::string source = Files().Source();
    for (auto _ : state) {
        uint8_t* data = nullptr;
        benchmark::DoNotOptimize(ReadFileDataA(source.c_str(), &data));
        // Released within the loop, so that buffers of 256 MiB do not pile up over the iterations;
        // the release is therefore part of the measured time.
        ReleaseFileData(data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

void BM_Cat(benchmark::State& state) {
    const std::string command = "cat '" + Files().Source() + "' > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

void BM_CopyFileWithCallback(benchmark::State& state) {
    const std::string source = Files().Source();
    const std::string destination = Files().Destination();
    for (auto _ : state)
        benchmark::DoNotOptimize(CopyFileWithCallback(source.c_str(), destination.c_str(), nullptr, 0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

void BM_Cp(benchmark::State& state) {
    const std::string command = "cp '" + Files().Source() + "' '" + Files().Destination() + "'";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}
}  // namespace

BENCHMARK(BM_ReadFileDataA)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time matters here because cat runs in a child process, whose CPU time is not counted as the
// benchmark's own.
BENCHMARK(BM_Cat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyFileWithCallback)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->UseRealTime();
