// A 256 MiB file copied each way through the socket file server on loopback, next to a raw TCP
// stream of the same bytes (the network's ceiling) and `cp` (the disk's).
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/comm/CSocketFileServer.h"
#include "common/comm/SocketFileCopy.h"
#include "bench/loopback_sockets.h"

namespace {

// 256 * 1,048,576 = 268,435,456 bytes.
constexpr size_t kFileSize = 256u << 20;

// The 256 MiB source file (random bytes, left in the page cache) in a folder removed at exit.
class CopyBenchFolder {
public:
    // Each early return leaves mReady false, which the benchmarks check through Ready() before
    // they use the file.
    CopyBenchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/filecopybench_XXXXXX";
        // mkdtemp replaces the X's inside the string itself. mDir is set only once that has
        // worked, so the destructor removes only a folder created here.
        if (mkdtemp(pattern.data()) == nullptr) return;
        mDir = pattern;
        FILE* file = std::fopen(Path("source.bin").c_str(), "wb");
        if (file == nullptr) return;
        std::vector<unsigned char> chunk(1u << 20);
        // The fixed seed gives the same file content on every run.
        std::mt19937 rng(5);
        // 256 rounds of a 1 MiB chunk, refilled each time so that the chunks differ.
        for (size_t i = 0; i < kFileSize / chunk.size(); ++i) {
            for (auto& byte : chunk) byte = static_cast<unsigned char>(rng());
            std::fwrite(chunk.data(), 1, chunk.size(), file);
        }
        // fclose writes out what stdio still buffers, so the file counts as ready only after it
        // succeeds.
        mReady = std::fclose(file) == 0;
    }
    ~CopyBenchFolder() {
        // With an error_code, remove_all reports file system errors there and does not throw them
        // out of the destructor.
        std::error_code error;
        if (!mDir.empty()) std::filesystem::remove_all(mDir, error);
    }
    bool Ready() const { return mReady; }
    std::string Path(const std::string& name) const { return mDir + "/" + name; }

private:
    std::string mDir;
    bool mReady = false;
};

// The source file is made on the first call, then reused by every later benchmark in the process.
// Benchmarks call this before their timed loop, so making the file is not measured.
const CopyBenchFolder& Folder() {
    static const CopyBenchFolder folder;
    return folder;
}

void RemoveFile(const std::string& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
}

// Baseline: the same number of bytes through one plain TCP connection, 512 KiB per send.
void BM_RawTcpStream(benchmark::State& state) {
    const std::vector<char> payload(512u << 10, 'p');
    for (auto _ : state) {
        // Each iteration opens its own connection, so the set-up and the reader thread's start are
        // part of the measured time.
        const LoopbackPair pair = OpenLoopbackPair();
        const int sender = pair.sender;
        const int receiver = pair.receiver;
        size_t received = 0;
        std::thread reader([&] {
            std::vector<char> buffer(512u << 10);
            // recv returns 0 once the sender has shut down its side and all data has been read,
            // which ends the thread.
            for (ssize_t n; (n = ::recv(receiver, buffer.data(), buffer.size(), 0)) > 0;)
                received += static_cast<size_t>(n);
        });
        for (size_t sent = 0; sent < kFileSize;) {
            // Every send starts at the beginning of the payload, as the content does not matter.
            // After a partial send the total can therefore pass kFileSize, by less than one
            // payload, which is why the check below tests only for too few bytes.
            const ssize_t n = ::send(sender, payload.data(), payload.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        ::shutdown(sender, SHUT_WR);
        // received is a plain variable written by the reader thread; only after the join may it be
        // read here.
        reader.join();
        ::close(sender);
        ::close(receiver);
        if (received < kFileSize) {
            state.SkipWithError("stream cut short");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_RawTcpStream)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Baseline: coreutils cp of the file within the same folder.
void BM_Cp(benchmark::State& state) {
    if (!Folder().Ready()) return state.SkipWithError("no source file");
    const std::string command = "cp '" + Folder().Path("source.bin") + "' '" + Folder().Path("cp.bin") + "'";
    for (auto _ : state) {
        // The time includes starting the shell and cp, a fixed cost spread over the 256 MiB.
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
        // Deleting the copy is untimed, and it makes the next round create a new file instead of
        // overwriting an old one.
        state.PauseTiming();
        RemoveFile(Folder().Path("cp.bin"));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
// The copying happens in a child process, so real time is used; this process's own CPU time would
// miss it.
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A file server and a client connected to it for one benchmark.
struct Connection {
    Connection() {
        const uint16_t port = UnusedLoopbackPort();
        // The server must be listening before the client connects. If its Create does not return
        // 1, the client is not tried and ok stays false.
        ok = server.Create(port, "BenchServer") == 1 && client.Create("127.0.0.1", port, "BenchClient") == 1;
    }
    ~Connection() {
        // The client is closed before the server it is connected to, also when the set-up failed
        // halfway.
        client.Close();
        server.Close();
    }
    CSocketFileServer server;
    CSocketFileClient client;
    bool ok = false;
};

// Each iteration copies the source to a fresh destination, removed untimed afterwards.
template <typename CopyFunction>
void RunCopies(benchmark::State& state, const std::string& destination, CopyFunction copy) {
    if (!Folder().Ready()) return state.SkipWithError("no source file");
    Connection connection;
    if (!connection.ok) return state.SkipWithError("no loopback connection");
    for (auto _ : state) {
        // Both copy functions take the same arguments, source first and destination second, so one
        // template serves both directions. Only a result of 1 counts as a finished copy.
        if (copy(&connection.client, Folder().Path("source.bin").c_str(), destination.c_str(), 0, nullptr, 0) != 1) {
            state.SkipWithError("copy failed");
            break;
        }
        state.PauseTiming();
        RemoveFile(destination);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

// The direction comes from the function passed in; the file name differs from the upload's, so the
// two benchmarks never share a destination.
void BM_SocketFileCopyFromServer(benchmark::State& state) {
    RunCopies(state, Folder().Path("down.bin"), SocketFileCopyFromServer);
}
BENCHMARK(BM_SocketFileCopyFromServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SocketFileCopyToServer(benchmark::State& state) {
    RunCopies(state, Folder().Path("up.bin"), SocketFileCopyToServer);
}
BENCHMARK(BM_SocketFileCopyToServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
