#pragma once
// The bytes one server holds for packets still arriving, across all its connections. Each
// payload is allocated whole once its header is in, so without a bound N peers that announce a
// large payload and then send it slowly, or never, would hold N times the largest payload.
// Connections from one peer address share a part of it, so that one host cannot take it all.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class SocketPartialBudget {
public:
    SocketPartialBudget(uint64_t limit, uint64_t peerLimit);
    SocketPartialBudget(const SocketPartialBudget&) = delete;
    SocketPartialBudget& operator=(const SocketPartialBudget&) = delete;

    // Takes the bytes for the peer; false, with nothing taken, when they would pass the limit or
    // the peer's part of it.
    bool Take(const std::string& peer, uint64_t bytes);
    void Give(const std::string& peer, uint64_t bytes);
    uint64_t Held() const;
    uint64_t Limit() const { return mLimit; }
    uint64_t PeerLimit() const { return mPeerLimit; }

private:
    const uint64_t mLimit;
    const uint64_t mPeerLimit;
    mutable std::mutex mMutex;
    uint64_t mHeld;
    std::map<std::string, uint64_t> mHeldByPeer;  // only peers that hold something
};

// How long a packet that holds part of the budget may go without a byte before its connection
// is dropped, in milliseconds. Process-wide; tests lower it.
constexpr uint32_t kSocketPartialStallMs = 30000;
uint32_t SocketPartialStallMs();
void SetSocketPartialStallMs(uint32_t ms);
// A packet that keeps getting a byte now and then never stalls: once the stall bound has passed
// since its header, it must have come at this least rate on average since then, else its
// connection is dropped. A packet of n bytes thus holds its part for at most the stall bound plus
// n at the least rate (256 MiB: 30 s and about 4.3 minutes), and only for a peer that sends
// that fast all along.
constexpr uint64_t kSocketPartialLeastBytesPerSecond = 1ull << 20;
