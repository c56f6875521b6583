// Time from a device write to the return of a waiting read: CSerialUtil::ReadData (waitAll 0)
// next to a plain poll() + read() on the same pseudo-terminal pair. The stepped waits of
// ReadData must not add to it.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "common/comm/CSerialUtil.h"

namespace {
using Clock = std::chrono::steady_clock;

// Both descriptors stay -1 and the path stays empty when openpty fails, so the destructor closes
// only what was opened.
struct Pair {
    int master = -1;
    int slave = -1;
    std::string path;
    Pair() {
        char name[128] = {0};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
        path = name;
        termios t;
        tcgetattr(slave, &t);
        // Raw mode hands each byte over at once; in line mode the terminal would hold the lone "x"
        // back until a newline came.
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    ~Pair() {
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }
};

// Opened on the first call and shared by both benchmarks, so they are measured on the same
// terminal.
Pair& ThePair() {
    static Pair pair;
    return pair;
}

// A device thread writes one byte a little after each read has started waiting.
void MeasureWriteToReturn(benchmark::State& state, const std::function<bool()>& waitingRead) {
    Pair& pair = ThePair();
    std::atomic<bool> armed{false};
    std::atomic<bool> stop{false};
    std::atomic<int64_t> writtenAt{0};
    std::thread device([&] {
        while (!stop) {
            // The exchange takes the request and clears it in one step, so one arming yields one
            // byte.
            if (!armed.exchange(false)) {
                std::this_thread::yield();
                continue;
            }
            // Gives the reader time to block first. The clock is read after this sleep, so the 2
            // ms stay out of the result.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Stored before the write: once the byte reaches the reader, the time for this round
            // is already in place.
            writtenAt = Clock::now().time_since_epoch().count();
            if (write(pair.master, "x", 1) != 1) break;
        }
    });
    for (auto _ : state) {
        armed = true;
        if (!waitingRead()) {
            state.SkipWithError("read failed");
            break;
        }
        int64_t returned = Clock::now().time_since_epoch().count();
        // Clock ticks are taken as nanoseconds and turned into seconds: 25,000 ticks become
        // 0.000025 s, shown as 25 us.
        state.SetIterationTime(static_cast<double>(returned - writtenAt.load()) * 1e-9);
    }
    stop = true;
    device.join();
}

void BM_CSerialUtilReadData(benchmark::State& state) {
    CSerialUtil port;
    if (!port.OpenSerial(ThePair().path.c_str(), 256000)) {
        state.SkipWithError("open failed");
        return;
    }
    unsigned char buffer[16];
    MeasureWriteToReturn(state, [&] { return port.ReadData(buffer, sizeof(buffer), 5000, 0) == 1; });
}

void BM_PollAndRead(benchmark::State& state) {
    const int fd = ThePair().slave;
    unsigned char buffer[16];
    MeasureWriteToReturn(state, [&] {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return false;
        return read(fd, buffer, sizeof(buffer)) == 1;
    });
}
}  // namespace

// Manual time makes the benchmark use the value from SetIterationTime instead of the length of the
// whole loop pass, which includes the device's sleep.
BENCHMARK(BM_PollAndRead)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_CSerialUtilReadData)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
