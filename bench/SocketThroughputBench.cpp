// Client-to-server packet throughput over loopback next to a plain blocking send/recv loop.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include "common/comm/CTCPSocketClient.h"
#include "common/comm/CTCPSocketServer.h"
#include "common/comm/SocketPacket.h"
#include "bench/loopback_sockets.h"

namespace {

// Adds up payload lengths rather than calls, so the total holds however the data is divided among
// the calls.
class CountingListener : public IServerSocketListener {
public:
    int OnServerReceiveData(uint64_t, tagCLIENTSOCKETINFO*, const void*, int length) override {
        bytes += static_cast<uint64_t>(length);
        return 1;
    }
    // Atomic because the benchmark thread polls it while the receiving side is still adding to it.
    std::atomic<uint64_t> bytes{0};
};

void BM_ClientToServerPackets(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const uint16_t port = UnusedLoopbackPort();
    // Declared before the server, so it is destroyed after it and outlives the object that holds
    // its address.
    CountingListener listener;
    CTCPSocketServer server;
    CTCPSocketClient client;
    if (server.Create(port, 0, 0, &listener, 0, "Bench") == 0 ||
        client.Create("127.0.0.1", port, 0, 0, nullptr, 0, "Bench") == 0) {
        state.SkipWithError("no loopback connection");
        return;
    }
    const std::vector<char> payload(static_cast<size_t>(size), 'p');
    uint64_t expected = 0;
    for (auto _ : state) {
        client.SendData(kSocketDestServer, payload.data(), size);
        expected += static_cast<uint64_t>(size);
    }
    while (listener.bytes.load() < expected) std::this_thread::sleep_for(std::chrono::microseconds(50));
    state.SetBytesProcessed(static_cast<int64_t>(expected));
    client.Close();
    server.Close();
}
// 64 bytes, 8 KiB and 512 KiB, the same sizes as the plain loop below, so that the rows can be
// compared one to one.
BENCHMARK(BM_ClientToServerPackets)->Arg(64)->Arg(8 << 10)->Arg(512 << 10)->UseRealTime();

void BM_PlainBlockingSendRecv(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const LoopbackPair pair = OpenLoopbackPair();
    const int sender = pair.sender;
    const int receiver = pair.receiver;
    std::atomic<uint64_t> received{0};
    std::thread reader([&] {
        std::vector<char> buffer(1 << 20);
        // Counts bytes, not messages: TCP keeps no message borders, and one recv may return many
        // 64-byte sends together.
        for (ssize_t n; (n = ::recv(receiver, buffer.data(), buffer.size(), 0)) > 0;) received += static_cast<uint64_t>(n);
    });
    const std::vector<char> payload(size, 'p');
    uint64_t expected = 0;
    for (auto _ : state) {
        for (size_t sent = 0; sent < size;) {
            // send may take only part of the data. If 200,000 of 524,288 bytes are taken, the next
            // call offers the remaining 324,288 from that offset. MSG_NOSIGNAL turns a broken
            // connection into an error result instead of a SIGPIPE.
            const ssize_t n = ::send(sender, payload.data() + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        expected += size;
    }
    while (received.load() < expected) std::this_thread::sleep_for(std::chrono::microseconds(50));
    state.SetBytesProcessed(static_cast<int64_t>(expected));
    ::shutdown(sender, SHUT_RDWR);
    // The shutdown wakes the reader from recv; joining before the close keeps the descriptor valid
    // for as long as the thread uses it.
    reader.join();
    ::close(sender);
    ::close(receiver);
}
BENCHMARK(BM_PlainBlockingSendRecv)->Arg(64)->Arg(8 << 10)->Arg(512 << 10)->UseRealTime();

}  // namespace
