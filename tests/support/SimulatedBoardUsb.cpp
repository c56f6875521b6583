/*
 * Connects a simulated board to the bulk pipes of one fake USB device by callbacks. Bytes the host
 * writes go through Written to the board, whose replies queue with a due time. Fill moves due
 * replies to a byte buffer and serves the host's reads from it, or from the board's stream when no
 * reply is left.
 */
#include "SimulatedBoardUsb.h"

#include <algorithm>

namespace zolt_test {

SimulatedBoardUsb::SimulatedBoardUsb(SimulatedBoard* board, FakeUsbBus* bus, int deviceId)
    : mBoard(board), mBus(bus), mDeviceId(deviceId) {
    mBus->SetOutSink(mDeviceId, [this](const uint8_t* data, size_t length) { Written(data, length); });
    mBus->SetInSource(mDeviceId, [this](uint8_t* out, size_t max) { return Fill(out, max); });
}

SimulatedBoardUsb::~SimulatedBoardUsb() {
    mBus->SetOutSink(mDeviceId, nullptr);
    mBus->SetInSource(mDeviceId, nullptr);
}

void SimulatedBoardUsb::Written(const uint8_t* data, size_t length) {
    // The board is fed before the lock is taken; the mutex guards only the two reply queues.
    std::vector<SimulatedBoard::Output> replies = mBoard->Feed(data, length);
    std::lock_guard<std::mutex> guard(mMutex);
    for (SimulatedBoard::Output& reply : replies)
        mReplies.push_back(Pending{std::move(reply.bytes), Clock::now() + std::chrono::milliseconds(reply.delayMs)});
}

// Replies go out in the order they were made, each once its delay passed; the stream fills what
// they leave.
size_t SimulatedBoardUsb::Fill(uint8_t* out, size_t max) {
    std::lock_guard<std::mutex> guard(mMutex);
    const Clock::time_point now = Clock::now();
    while (!mReplies.empty() && mReplies.front().due <= now) {
        mReady.insert(mReady.end(), mReplies.front().bytes.begin(), mReplies.front().bytes.end());
        mReplies.pop_front();
    }
    if (!mReady.empty()) {
        const size_t n = std::min(max, mReady.size());
        std::copy(mReady.begin(), mReady.begin() + static_cast<std::ptrdiff_t>(n), out);
        mReady.erase(mReady.begin(), mReady.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }
    // A reply still waiting for its delay holds the stream back too.
    if (!mReplies.empty()) return 0;
    return mBoard->Stream(out, max);
}

}  // namespace zolt_test
