// The source's per-block work next to its baselines:
// - MCU wrapper on valid frames vs memcpy of the same bytes (goal >= 0.5);
// - wrapper on all-'Q' input and on false markers with L = 65535, fed in 1 KiB blocks, from 1 to
//   64 MiB (goal: flat time per byte);
// - SplitData over 4 channels vs memcpy (goal >= 0.25);
// - plain recording vs fwrite (goal >= 0.9) and gzip recording vs zlib level 2 on the same data
//   (goal >= 0.9). Files go to the temp folder and are removed.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dataprocess/acquisition/CParallelDataSeperator.h"
#include "dataprocess/acquisition/CRadarDataSaver.h"
#include "dataprocess/acquisition/MCUDataWrapper.h"

namespace {

// Appends whole frames until at least total bytes exist, so the result can overshoot by part of a
// frame: 64 KiB with a payload of 1000 gives 65 frames of 1012 bytes, 65780 in all. The length
// goes low byte first. Neighbouring payload bytes differ by 7 modulo 256 while 'Q' and 'Z' differ
// by 9, so no marker can appear inside a payload.
std::vector<uint8_t> ValidFrames(size_t total, uint16_t payload) {
    std::vector<uint8_t> out;
    while (out.size() < total) {
        const uint8_t header[8] = {
            'Q', 'Z', 'V', 'H', static_cast<uint8_t>(payload), static_cast<uint8_t>(payload >> 8), 0, 0};
        out.insert(out.end(), header, header + 8);
        for (uint16_t i = 0; i < payload; ++i) out.push_back(static_cast<uint8_t>(i * 7));
        out.insert(out.end(), {'Q', 'Z', 'V', 'T'});
    }
    return out;
}

// The carry lives across the blocks of one pass, because a frame may straddle a block boundary,
// and starts fresh on each call so that passes are alike. The list is cleared after each block to
// keep output from piling up. A block of 0 would loop forever.
void Unwrap(const std::vector<uint8_t>& stream, size_t block) {
    tagMCU_DATA_CARRY carry;
    std::atomic<uint64_t> counter{0};
    CDataFollowBufferList list;
    for (size_t at = 0; at < stream.size(); at += block) {
        // The last block may be short: with 4096-byte payloads the stream is 8392644 bytes, which
        // is 128 blocks of 64 KiB and then 4036 bytes.
        const size_t n = std::min(block, stream.size() - at);
        UnpackMCUDataWrapper(&carry, stream.data() + at, static_cast<int>(n), &counter, &list);
        list.Clear();
    }
}

// range(0): payload bytes per frame.
void BM_WrapperValidFrames(benchmark::State& state) {
    const std::vector<uint8_t> stream = ValidFrames(8 << 20, static_cast<uint16_t>(state.range(0)));
    for (auto _ : state) Unwrap(stream, 64 * 1024);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
}

void BM_MemcpyStream(benchmark::State& state) {
    // Both buffers are written before the loop, so first-touch page faults stay out of the timing.
    const std::vector<uint8_t> from(8 << 20, 0x5A);
    std::vector<uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(from.size()));
}

// range(0): MiB of input; range(1): 0 all 'Q', 1 false markers with L = 65535.
void BM_WrapperHostileInput(benchmark::State& state) {
    const size_t total = static_cast<size_t>(state.range(0)) << 20;
    std::vector<uint8_t> stream(total, 'Q');
    if (state.range(1) == 1) {
        const uint8_t marker[6] = {'Q', 'Z', 'V', 'H', 0xFF, 0xFF};
        // Markers sit 16 bytes apart with 'Q' filling the gaps, so each announces 65535 bytes
        // though another marker follows almost at once. The bound keeps the last copy inside the
        // buffer.
        for (size_t at = 0; at + sizeof marker <= total; at += 16)
            std::memcpy(&stream[at], marker, sizeof marker);
    }
    // A claimed length of 65535 spans about 64 of these blocks, so rescanning held bytes on each
    // call would show up here.
    for (auto _ : state) Unwrap(stream, 1024);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(total));
}

void BM_SplitData4Channels(benchmark::State& state) {
    const std::vector<uint8_t> stream(8 << 20, 0x33);
    CParallelDataSeperator splitter;
    for (auto _ : state) {
        splitter.Init(4, 0xF);
        // 8 MiB is exactly 128 blocks. A stream size that is not a multiple of 64 KiB would make
        // the last call read past the end.
        for (size_t at = 0; at < stream.size(); at += 64 * 1024)
            splitter.SplitData(-1, stream.data() + at, 64 * 1024);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
}

// The names are fixed, so two runs at once would share the same files.
std::string TempPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// range(0): 0 plain, 1 gzip.
void BM_Recorder(benchmark::State& state) {
    const std::vector<uint8_t> block = ValidFrames(64 * 1024, 1000);
    const std::string base = TempPath("zolt_bench_recorder");
    CRadarDataSaver saver;
    saver.SetBaseFolder(base.c_str());
    saver.SetCompress(static_cast<int>(state.range(0)));
    saver.SetCountLimit(0);
    for (auto _ : state) {
        // Start and stop are timed too, matching the baselines, which open and close their file in
        // every iteration.
        saver.StartSaveToFile();
        for (int i = 0; i < 256; ++i) saver.SaveBlock(block.data(), static_cast<uint32_t>(block.size()));
        saver.StopSaveToFile();
    }
    std::filesystem::remove_all(base);
    // Counts the bytes handed in, not those written, so the gzip rate compares directly with the
    // zlib baseline.
    state.SetBytesProcessed(state.iterations() * 256 * static_cast<int64_t>(block.size()));
}

void BM_FwriteBaseline(benchmark::State& state) {
    const std::vector<uint8_t> block = ValidFrames(64 * 1024, 1000);
    const std::string path = TempPath("zolt_bench_fwrite.dat");
    for (auto _ : state) {
        // Mode "wb" truncates, so each iteration rewrites one file of 256 * 65780 bytes instead of
        // growing it.
        FILE* f = std::fopen(path.c_str(), "wb");
        for (int i = 0; i < 256; ++i) std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * 256 * static_cast<int64_t>(block.size()));
}

void BM_GzipLevel2Baseline(benchmark::State& state) {
    const std::vector<uint8_t> block = ValidFrames(64 * 1024, 1000);
    const std::string path = TempPath("zolt_bench_gzip.gz");
    for (auto _ : state) {
        // The 2 in the mode string is the compression level. Closing inside the loop makes the
        // final flush and trailer part of the time.
        gzFile f = gzopen(path.c_str(), "wb2");
        for (int i = 0; i < 256; ++i) gzwrite(f, block.data(), static_cast<unsigned>(block.size()));
        gzclose(f);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * 256 * static_cast<int64_t>(block.size()));
}

BENCHMARK(BM_WrapperValidFrames)->Arg(4096)->Arg(32768);
BENCHMARK(BM_MemcpyStream);
// Runs all six pairs of size and input kind; compare the rates across sizes within one kind.
BENCHMARK(BM_WrapperHostileInput)->ArgsProduct({{1, 8, 64}, {0, 1}});
BENCHMARK(BM_SplitData4Channels);
BENCHMARK(BM_Recorder)->Arg(0)->Arg(1);
BENCHMARK(BM_FwriteBaseline);
BENCHMARK(BM_GzipLevel2Baseline);

}  // namespace
