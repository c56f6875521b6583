#pragma once
// Bytes one server holds for its peers, across all its connections, with a limit and a part of
// it that the connections of one peer address share, so that one host cannot take it all. Used
// for packets still arriving (each payload's buffer grows as its bytes come, and holds its part
// while it does) and for replies that clients have not taken yet.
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
    // Counts the bytes for the peer whatever the limits; the caller bounds them another way.
    void Add(const std::string& peer, uint64_t bytes);
    void Give(const std::string& peer, uint64_t bytes);
    // Whether everyone together, and the peer's address, hold less than their limits.
    bool Below(const std::string& peer) const;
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
// is dropped, in milliseconds. A packet that keeps coming, however slowly, is never dropped for
// that: it holds only what it has sent. Process-wide; tests lower it.
constexpr uint32_t kSocketPartialStallMs = 30000;
uint32_t SocketPartialStallMs();
void SetSocketPartialStallMs(uint32_t ms);
// What a server made from now on holds for packets still arriving (the clients of one address
// half of it). Process-wide; tests lower it.
uint64_t SocketPartialBudgetBytes();
void SetSocketPartialBudgetBytes(uint64_t bytes);
