#pragma once
// The bytes one server holds for packets still arriving, across all its connections. Each
// payload is allocated whole once its header is in, so without a bound N peers that announce a
// large payload and then send it slowly, or never, would hold N times the largest payload.
#include <atomic>
#include <cstdint>

class SocketPartialBudget {
public:
    explicit SocketPartialBudget(uint64_t limit) : mLimit(limit), mHeld(0) {}
    SocketPartialBudget(const SocketPartialBudget&) = delete;
    SocketPartialBudget& operator=(const SocketPartialBudget&) = delete;

    // Takes the bytes; false, with nothing taken, when they would pass the limit.
    bool Take(uint64_t bytes) {
        uint64_t held = mHeld.load();
        do {
            if (bytes > mLimit - held) return false;
        } while (!mHeld.compare_exchange_weak(held, held + bytes));
        return true;
    }
    void Give(uint64_t bytes) { mHeld -= bytes; }
    uint64_t Held() const { return mHeld.load(); }
    uint64_t Limit() const { return mLimit; }

private:
    const uint64_t mLimit;
    std::atomic<uint64_t> mHeld;
};
