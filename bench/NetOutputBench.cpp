// Bytes per second from the network output filter to 1 and to 4 loopback clients, next to the
// baseline: a plain blocking send loop moving the same blocks to the same number of loopback
// receivers. Goal: the filter reaches at least half of the baseline.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include "bench/loopback_sockets.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/CRadarOutputFilter_Net.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/NetOutputTestKit.h"
#include "tests/support/PipelineTestKit.h"

namespace {

// One round is 64 blocks of 64 KiB, which is 4 MiB to each client; 30 iterations make 120 MiB per
// client.
constexpr size_t kBlockBytes = 64 << 10;
// Blocks per timed round; every round ends when every client holds every byte.
constexpr int kBlocksPerRound = 64;

// A receiver that only counts.
struct CountingReader {
    // The thread starts inside the initialiser list and uses bytes and mFd at once, so mThread
    // must stay the last member declared.
    explicit CountingReader(int fd) : mFd(fd), mThread([this] { Run(); }) {}
    // The shutdown makes a blocked recv return, which lets the join finish. The descriptor is
    // closed only after that, so the thread can't read from a number the system has already given
    // out again.
    ~CountingReader() {
        ::shutdown(mFd, SHUT_RDWR);
        mThread.join();
        ::close(mFd);
    }
    void Run() {
        std::vector<char> buffer(1 << 20);
        for (ssize_t n; (n = ::recv(mFd, buffer.data(), buffer.size(), 0)) > 0;) bytes += static_cast<uint64_t>(n);
    }
    std::atomic<uint64_t> bytes{0};
    int mFd;
    std::thread mThread;
};

// Here expected is the total per client since the start, not per round. Clients are checked in
// turn, so the wait ends with the slowest one, up to about one 100 us sleep late.
void WaitForAll(const std::vector<std::unique_ptr<zolt_test::RawDataClient>>& clients, uint64_t expected) {
    for (const auto& client : clients)
        while (client->Count() < expected) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void BM_NetOutputToClients(benchmark::State& state) {
    const int clientCount = static_cast<int>(state.range(0));
    gRadarParameter.fileReplayMode = 1;  // wait for the clients, never drop them
    CRadarOutputFilter_Net net;
    zolt_test::NetOutputServers servers(&net, false);
    if (!servers.Ready()) {
        state.SkipWithError("no free ports");
        return;
    }
    std::vector<std::unique_ptr<zolt_test::RawDataClient>> clients;
    for (int i = 0; i < clientCount; ++i) {
        clients.push_back(std::make_unique<zolt_test::RawDataClient>(servers.DataPort()));
        clients.back()->SetKeepBytes(false);
    }
    while (net.GetDataClientCount() < clientCount) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop above has seen every client registered, so the blocks start only when all are there
    // and one expected total fits each of them.
    net.Start();
    tagDATAFOLLOWBUFFER item = zolt_test::MakeItem(zolt_test::PatternBytes(kBlockBytes, 1), 0);
    uint64_t expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBlocksPerRound; ++i) {
            // The same item is pushed again and again; only its time stamp and frame index change.
            item.timeStamp = MS_GetTime();
            net.PushData(&item, 0);
            ++item.frameIndex;
            expected += kBlockBytes;
        }
        WaitForAll(clients, expected);
    }
    // As expected counts one client's bytes, the total delivered is that times the clients: 120
    // MiB each gives 480 MiB for 4.
    state.SetBytesProcessed(static_cast<int64_t>(expected) * clientCount);
    net.PrepareStop();
    net.FinishStop();
    // The parameter is global to the process, so it is put back for whatever runs next.
    gRadarParameter.fileReplayMode = 0;
}
BENCHMARK(BM_NetOutputToClients)->Arg(1)->Arg(4)->Iterations(30)->UseRealTime();

// Sends each block to the clients one after the other from this thread, then waits for the readers
// as the filter's benchmark does, so the two rates compare.
void BM_PlainSendToClients(benchmark::State& state) {
    const int clientCount = static_cast<int>(state.range(0));
    std::vector<int> senders;
    std::vector<std::unique_ptr<CountingReader>> readers;
    for (int i = 0; i < clientCount; ++i) {
        const LoopbackPair pair = OpenLoopbackPair();
        senders.push_back(pair.sender);
        // The reader takes over the receiving descriptor and closes it; the sending ones stay with
        // this function.
        readers.push_back(std::make_unique<CountingReader>(pair.receiver));
    }
    const std::vector<char> block(kBlockBytes, 'p');
    uint64_t expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBlocksPerRound; ++i) {
            for (int fd : senders) {
                // A send may take only part of the block, so the loop goes on from the first byte
                // not yet taken.
                for (size_t sent = 0; sent < kBlockBytes;) {
                    const ssize_t n = ::send(fd, block.data() + sent, kBlockBytes - sent, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    sent += static_cast<size_t>(n);
                }
            }
            expected += kBlockBytes;
        }
        for (const auto& reader : readers)
            while (reader->bytes.load() < expected) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    state.SetBytesProcessed(static_cast<int64_t>(expected) * clientCount);
    // Shutting down the senders gives the readers their end of stream, clearing the readers joins
    // their threads, and the sending descriptors are closed last.
    for (int fd : senders) ::shutdown(fd, SHUT_RDWR);
    readers.clear();
    for (int fd : senders) ::close(fd);
}
BENCHMARK(BM_PlainSendToClients)->Arg(1)->Arg(4)->Iterations(30)->UseRealTime();

}  // namespace
