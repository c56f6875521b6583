#pragma once
// The simulated board behind a fake USB device's bulk pipes: frames the host writes to 0x01 reach
// the board's engine; its replies (after their delays) and, outside command mode, its stream come
// back on 0x81. Set a pace on the bus to stream at a rate; unbound when it goes.
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "FakeUsbBus.h"
#include "SimulatedBoard.h"

namespace zolt_test {

class SimulatedBoardUsb {
public:
    SimulatedBoardUsb(SimulatedBoard* board, FakeUsbBus* bus, int deviceId);
    ~SimulatedBoardUsb();
    SimulatedBoardUsb(const SimulatedBoardUsb&) = delete;
    SimulatedBoardUsb& operator=(const SimulatedBoardUsb&) = delete;

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        std::vector<uint8_t> bytes;
        Clock::time_point due;
    };
    void Written(const uint8_t* data, size_t length);
    size_t Fill(uint8_t* out, size_t max);

    SimulatedBoard* mBoard;
    FakeUsbBus* mBus;
    const int mDeviceId;
    std::mutex mMutex;
    std::deque<Pending> mReplies;
    std::deque<uint8_t> mReady;
};

}  // namespace zolt_test
