// Writing 1000 registers (A16_D16 with a chip address, board buffer 64: 84 frames) through the
// serial device to the simulated board on a pseudo-terminal, next to plain write + poll + read
// exchanges of the same frames with the same board. The protocol's own cost (composing,
// splitting, checking) must stay small beside the line's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/base/CBaseBuffer.h"
#include "dataprocess/acquisition/devices/CRadarDevice_Serial.h"
#include "dataprocess/acquisition/devices/RadarProtocol.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/SimulatedBoardPty.h"

namespace {

// Times writing the whole register table once per iteration, through the device class and through
// raw file descriptor calls, against one simulated board that both share. The two benchmarks open
// the port in turn; each enters command mode before its loop, then leaves it and closes the port
// afterwards. Both count frames, not registers, as items, so their rates compare only while both
// split the table into the same number of frames.
constexpr int kRegisters = 1000;
constexpr int kBitType = 1;  // A16_D16
constexpr uint16_t kChip = 0x40;
constexpr uint32_t kBaud = 256000;
constexpr size_t kAckFrameSize = 14;  // frame overhead, reply id and a 2-byte return code

// The pty is given a pointer to board, so board is declared first: members are destroyed in
// reverse order, and the pty goes before the board it was given. The board's buffer size and
// register layout are set before the pty is created.
struct Rig {
    zolt_test::SimulatedBoard board;
    std::unique_ptr<zolt_test::SimulatedBoardPty> pty;
    std::vector<uint32_t> addr, value;
    Rig() : addr(kRegisters), value(kRegisters) {
        board.SetBufferSize(64);
        board.SetRegisterLayout(kBitType, true);
        pty = std::make_unique<zolt_test::SimulatedBoardPty>(&board, 7);
        for (int i = 0; i < kRegisters; ++i) {
            // Addresses run from 0x1000 to 0x13E7 and values from 0 to 6993, so both fit the 16
            // bits of the register layout.
            addr[static_cast<size_t>(i)] = 0x1000 + static_cast<uint32_t>(i);
            value[static_cast<size_t>(i)] = static_cast<uint32_t>(i) * 7;
        }
    }
};

Rig& TheRig() {
    // Built on the first call and kept until the program exits, so repeated runs of either
    // benchmark find the same port and tables.
    static Rig rig;
    return rig;
}

void BM_SerialDeviceWriteRegisters(benchmark::State& state) {
    Rig& rig = TheRig();
    CRadarDevice_Serial device;
    if (!device.OpenSerial(rig.pty->PortName().c_str(), kBaud) || !device.StartCmdMode(3, 100)) {
        state.SkipWithError("no board");
        return;
    }
    const int perFrame = device.GetRegisterItemWriteMaxCount(kBitType, 1);
    // Rounds up so that a partly filled last frame counts: with 12 registers per frame, 1011 / 12
    // gives 84.
    const int frames = (kRegisters + perFrame - 1) / perFrame;
    for (auto _ : state) {
        if (!device.WriteRegisterItemList(kBitType, 1, kChip, rig.addr.data(), rig.value.data(),
                                          kRegisters)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.counters["frames"] = frames;
    state.SetItemsProcessed(state.iterations() * frames);
    device.StopCmdMode();
    device.CloseSerial();
}

// The same frames, composed once, each written and its acknowledgement read with plain calls.
void BM_PlainExchangesBaseline(benchmark::State& state) {
    Rig& rig = TheRig();
    const int fd = open(rig.pty->DevicePath().c_str(), O_RDWR | O_NOCTTY);
    termios t;
    tcgetattr(fd, &t);
    // Without raw mode the terminal layer could echo, translate or hold back bytes of the binary
    // frames.
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    // Has to match the count the device reports for this layout, or the baseline would send
    // different frames.
    const int perFrame = 12;
    std::vector<std::vector<uint8_t>> frames;
    for (int first = 0; first < kRegisters; first += perFrame) {
        CBaseBuffer payload;
        // The last frame starts at register 996 and takes the 4 that remain.
        const int n = std::min(perFrame, kRegisters - first);
        RadarProtocol_ComposeCmdData_WriteRegister(&payload, kBitType, 1, kChip,
                                                   &rig.addr[static_cast<size_t>(first)],
                                                   &rig.value[static_cast<size_t>(first)], n);
        frames.push_back(zolt_test::SimulatedBoard::MakeFrame(
            1, std::vector<uint8_t>(payload.GetBuffer(), payload.GetBuffer() + payload.GetAvailSize())));
    }
    // Command mode at version 3, as the device would have it.
    const std::vector<uint8_t> open = zolt_test::SimulatedBoard::MakeFrame(0xFF, {3, 0});
    uint8_t reply[64];
    // Sends one frame and waits for replySize bytes, which must not exceed the 64 of reply. Only
    // the length of the answer is checked, not its content.
    auto exchange = [&](const std::vector<uint8_t>& frame, size_t replySize) {
        if (write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return false;
        size_t got = 0;
        // One read may return part of a reply, say 8 of 14 bytes, so the loop asks for the missing
        // 6 and stores them behind the first. The 2-second limit applies to each wait, not to the
        // whole reply.
        while (got < replySize) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) return false;
            const ssize_t n = read(fd, reply + got, replySize - got);
            if (n <= 0) return false;
            got += static_cast<size_t>(n);
        }
        return true;
    };
    // This reply is four bytes longer than a register acknowledgement; any bytes left unread would
    // be taken for the start of the next one.
    if (fd < 0 || !exchange(open, 18)) {
        state.SkipWithError("no board");
        if (fd >= 0) close(fd);
        return;
    }
    for (auto _ : state) {
        for (const std::vector<uint8_t>& frame : frames) {
            if (!exchange(frame, kAckFrameSize)) {
                state.SkipWithError("exchange failed");
                break;
            }
        }
    }
    state.counters["frames"] = static_cast<double>(frames.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames.size()));
    exchange(zolt_test::SimulatedBoard::MakeFrame(0xFE, {}), kAckFrameSize);
    close(fd);
}

}  // namespace

// Wall time is used because the calling thread spends part of each exchange asleep, waiting for
// the board, which its CPU time would not show.
BENCHMARK(BM_SerialDeviceWriteRegisters)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainExchangesBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
