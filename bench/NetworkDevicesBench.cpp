// The network devices over loopback, each next to its plain baseline in the same run:
//   Ethernet board stream: CRadarDevice_DevKX4::ReadData from a peer writing flat out, beside a
//     plain blocking recv loop on the same kind of peer (goal: at least 0.8 of its bytes/s);
//   network client stream: CRadarDevice_NetClient through its ring, beside a packet-mode
//     CTCPSocketClient whose listener only counts (goal: at least 0.7);
//   register writes: 1000 WriteRegisterItem exchanges on the board's command connection, beside
//     plain write + poll + read exchanges of the same frames with the same peer (goal: at least 0.5).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/loopback_sockets.h"
#include "common/comm/CTCPSocketClient.h"
#include "common/comm/CTCPSocketServer.h"
#include "dataprocess/acquisition/devices/CRadarDevice_DevKX4.h"
#include "dataprocess/acquisition/devices/CRadarDevice_NetClient.h"

namespace {

constexpr int kReadBlock = 102400;
// 8 MiB is 8388608 bytes, so at least 82 reads of kReadBlock. The read loops may overshoot by less
// than one block, which is why they report got and not this constant.
constexpr size_t kBytesPerIteration = 8u << 20;

// A listener on 127.0.0.1 whose one accepted connection is served by a thread of its own.
class LoopbackPeer {
public:
    // Serve is called as serve(fd, stop) on the peer's thread and should return once stop is set
    // or the connection ends. If the setup fails, mPort stays 0 and no thread is started.
    template <class Serve>
    explicit LoopbackPeer(Serve serve) {
        mListener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, so the system picks a free one; getsockname
        // then writes it back into the same struct.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(mListener, 1) != 0 ||
            ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this, serve] {
            const int fd = ::accept(mListener, nullptr, nullptr);
            if (fd < 0) return;
            serve(fd, mStop);
            ::close(fd);
        });
    }
    // The shutdown wakes an accept that never got a client. A serve blocked in send or recv does
    // not see mStop; it returns when the client's end closes. The listener is closed after the
    // join because the thread still uses it.
    ~LoopbackPeer() {
        mStop = true;
        ::shutdown(mListener, SHUT_RDWR);
        if (mThread.joinable()) mThread.join();
        ::close(mListener);
    }
    int Port() const { return mPort; }

private:
    int mListener = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

// Blocking sends keep the socket buffer full, so the reader sets the pace. When the client closes,
// send fails and ends the loop; MSG_NOSIGNAL makes that an error return where SIGPIPE would end
// the process.
void WriteFlatOut(int fd, std::atomic<bool>& stop) {
    const std::vector<char> chunk(65536, 'd');
    while (!stop && ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
    }
}

// Answers every command frame with its id + 0x100 and return code 0.
void AnswerFrames(int fd, std::atomic<bool>& stop) {
    // TCP may split a frame or join several, so received bytes gather here until a whole frame is
    // present.
    std::vector<uint8_t> in;
    uint8_t buf[4096];
    while (!stop) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        in.insert(in.end(), buf, buf + n);
        // Six bytes are the 4-byte head and the little-endian length, the least needed to know the
        // frame's size.
        while (in.size() >= 6) {
            const size_t length = in[4] | in[5] << 8;
            // Head, length field and 4-byte tail add 10 bytes to the length: a length of 12 means
            // a frame of 22 bytes. This also guarantees that the id in bytes 6 and 7 has arrived.
            if (in.size() < length + 10) break;
            const uint16_t reply = static_cast<uint16_t>((in[6] | in[7] << 8) + 0x100);
            // The length 4 covers the id and a 2-byte return code. A command id of 0x0001 is
            // answered with 0x0101, low byte first.
            const uint8_t frame[14] = {
                0xFD, 0xFC, 0xFB, 0xFA, 4, 0, static_cast<uint8_t>(reply), static_cast<uint8_t>(reply >> 8),
                0,    0,    4,    3,    2, 1};
            ::send(fd, frame, sizeof frame, MSG_NOSIGNAL);
            in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(length + 10));
        }
    }
}

// Returns a connected descriptor that the caller must close, or -1.
int ConnectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void BM_DevKX4_ReadData(benchmark::State& state) {
    LoopbackPeer peer(WriteFlatOut);
    CRadarDevice_DevKX4 device;
    // The stream port is the second argument and the command port the third; the one not measured
    // is given as 0, here and in the register benchmark.
    if (!device.Open("127.0.0.1", peer.Port(), 0, 3, 0, 0)) {
        state.SkipWithError("no connection");
        return;
    }
    std::vector<uint8_t> block(kReadBlock);
    for (auto _ : state) {
        size_t got = 0;
        while (got < kBytesPerIteration) {
            const int n = device.ReadData(block.data(), kReadBlock, 100, 0);
            // A read of 0 bytes also counts as a failure, as the peer never pauses.
            if (n <= 0) {
                state.SkipWithError("stream ended");
                return;
            }
            got += static_cast<size_t>(n);
        }
        // SetBytesProcessed replaces the total, so each iteration adds its bytes to the earlier
        // ones.
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(got));
    }
    device.Close();
}
// Real time is the measure because the peer works in another thread and waiting for data costs
// this one hardly any CPU time.
BENCHMARK(BM_DevKX4_ReadData)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Baseline_PlainRecv(benchmark::State& state) {
    LoopbackPeer peer(WriteFlatOut);
    const int fd = ConnectLoopback(peer.Port());
    if (fd < 0) {
        state.SkipWithError("no connection");
        return;
    }
    std::vector<uint8_t> block(kReadBlock);
    for (auto _ : state) {
        size_t got = 0;
        while (got < kBytesPerIteration) {
            // Takes whatever has arrived, up to a block, so the number of calls depends on how
            // fast the peer fills the socket.
            const ssize_t n = ::recv(fd, block.data(), block.size(), 0);
            if (n <= 0) {
                state.SkipWithError("stream ended");
                ::close(fd);
                return;
            }
            got += static_cast<size_t>(n);
        }
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(got));
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}
BENCHMARK(BM_Baseline_PlainRecv)->Unit(benchmark::kMillisecond)->UseRealTime();

// A packet-mode server that sends 64 KiB stream packets to its one client flat out.
class PacketStreamer : public IServerSocketListener {
public:
    // Port() returning 0 tells the benchmarks that the server could not be created.
    PacketStreamer() {
        mPort = UnusedLoopbackPort();
        if (!mServer.Create(mPort, 0, 0, this, 0, "BenchStream")) mPort = 0;
    }
    // The sending thread uses mServer, so it is joined before the server closes.
    ~PacketStreamer() override {
        mStop = true;
        if (mThread.joinable()) mThread.join();
        mServer.Close();
    }
    int Port() const { return mPort; }
    // Sending runs on a thread of its own so that this callback can return. Only one client may
    // connect: assigning to a std::thread that is still joinable ends the program.
    int OnServerAcceptClient(uint64_t, tagCLIENTSOCKETINFO* client) override {
        // Copied out so that the thread does not depend on the client pointer after the callback
        // returns.
        const uint64_t socket = client->socket;
        mThread = std::thread([this, socket] {
            const std::vector<char> payload(65536, 's');
            while (!mStop && mServer.SendData(socket, payload.data(), static_cast<int>(payload.size()))) {
            }
        });
        return 1;
    }

private:
    CTCPSocketServer mServer;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

void BM_NetClient_ReadData(benchmark::State& state) {
    PacketStreamer streamer;
    CRadarDevice_NetClient device;
    device.SetServerInfo("127.0.0.1", streamer.Port(), 0);
    device.Start();
    if (streamer.Port() == 0 || !device.IsConnected()) {
        state.SkipWithError("no connection");
        return;
    }
    std::vector<uint8_t> block(kReadBlock);
    for (auto _ : state) {
        size_t got = 0;
        while (got < kBytesPerIteration) {
            const int n = device.ReadData(block.data(), kReadBlock, 100, 0);
            if (n <= 0) {
                state.SkipWithError("stream ended");
                return;
            }
            got += static_cast<size_t>(n);
        }
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(got));
    }
    device.Stop();
    // The byte rate counts only what ReadData handed over, so the dropped payloads are shown
    // beside it.
    state.counters["dropped"] = static_cast<double>(device.GetDroppedPayloadCount());
}
BENCHMARK(BM_NetClient_ReadData)->Unit(benchmark::kMillisecond)->UseRealTime();

class CountingClientListener : public IClientSocketListener {
public:
    int OnClientReceiveData(uint64_t, uint64_t, const void*, int length) override {
        // The release here pairs with the acquire loads in the benchmark's waiting loop.
        bytes.fetch_add(static_cast<uint64_t>(length), std::memory_order_release);
        return 1;
    }
    std::atomic<uint64_t> bytes{0};
};

void BM_Baseline_PacketClientEmptyListener(benchmark::State& state) {
    PacketStreamer streamer;
    CountingClientListener listener;
    CTCPSocketClient client;
    if (streamer.Port() == 0 || !client.Create("127.0.0.1", static_cast<uint16_t>(streamer.Port()), 0, 0,
                                               &listener, 0, "BenchClient")) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        // The stream keeps running between iterations, so the mark is set from the current count.
        // Bytes that arrive past it are not counted, and the result can only err on the low side.
        const uint64_t until = listener.bytes.load(std::memory_order_acquire) + kBytesPerIteration;
        while (listener.bytes.load(std::memory_order_acquire) < until) std::this_thread::yield();
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(kBytesPerIteration));
    }
    client.Close();
}
BENCHMARK(BM_Baseline_PacketClientEmptyListener)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kWrites = 1000;

void BM_DevKX4_RegisterWrites(benchmark::State& state) {
    LoopbackPeer peer(AnswerFrames);
    CRadarDevice_DevKX4 device;
    if (!device.Open("127.0.0.1", 0, peer.Port(), 3, 0, 0)) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        // Both values change with i, as in the baseline, so the two benchmarks send matching
        // payloads.
        for (int i = 0; i < kWrites; ++i) {
            if (device.WriteRegisterItem(2, 1, 0x40, static_cast<uint32_t>(i), static_cast<uint32_t>(i)) !=
                1) {
                state.SkipWithError("write failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWrites);
    device.Close();
}
BENCHMARK(BM_DevKX4_RegisterWrites)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sends one frame and waits for its full reply before the next, so it measures round trips with no
// device code in between.
void BM_Baseline_WritePollReadExchanges(benchmark::State& state) {
    LoopbackPeer peer(AnswerFrames);
    const int fd = ConnectLoopback(peer.Port());
    if (fd < 0) {
        state.SkipWithError("no connection");
        return;
    }
    // The frame WriteRegisterItem sends: 4-byte items with a chip address.
    uint8_t frame[22] = {0xFD, 0xFC, 0xFB, 0xFA, 12, 0, 0x01, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1};
    // Exactly the size of the frame AnswerFrames sends back.
    uint8_t reply[14];
    for (auto _ : state) {
        for (int i = 0; i < kWrites; ++i) {
            // The two 4-byte values follow head (4), length (2), command (2) and chip address (2),
            // so they start at bytes 10 and 14. With the command and address they make up the
            // length of 12.
            std::memcpy(frame + 10, &i, 4);
            std::memcpy(frame + 14, &i, 4);
            if (::send(fd, frame, sizeof frame, MSG_NOSIGNAL) != sizeof frame) {
                state.SkipWithError("send failed");
                return;
            }
            size_t got = 0;
            // The reply may come in pieces. All 14 bytes must be taken, or the rest would be read
            // as the start of the next reply.
            while (got < sizeof reply) {
                pollfd p{fd, POLLIN, 0};
                // Waits up to 2 s for each piece, so a silent peer ends the run with an error and
                // not a hang.
                if (::poll(&p, 1, 2000) <= 0) {
                    state.SkipWithError("no reply");
                    return;
                }
                const ssize_t n = ::recv(fd, reply + got, sizeof reply - got, 0);
                if (n <= 0) {
                    state.SkipWithError("closed");
                    return;
                }
                got += static_cast<size_t>(n);
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWrites);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}
BENCHMARK(BM_Baseline_WritePollReadExchanges)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
