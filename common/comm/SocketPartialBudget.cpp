/*
 * Counts the bytes held for partial packets, in total and for each peer, against a limit for both.
 * Take reserves bytes only if both limits allow it, Add records them without asking, and Give
 * returns them. One mutex guards the total and the map, so the two change together. The default
 * sizes and times are separate atomics that can be read without that lock.
 */
#include <atomic>

#include "common/comm/CSocketServer.h"
#include "common/comm/socket_partial_budget_internal.h"

static std::atomic<uint32_t> gStallMs{kSocketPartialStallMs};
static std::atomic<uint64_t> gBudgetBytes{kMaxSocketServerPartialBytes};

uint64_t SocketPartialBudgetBytes() { return gBudgetBytes.load(); }

void SetSocketPartialBudgetBytes(uint64_t bytes) { gBudgetBytes = bytes; }

uint32_t SocketPartialStallMs() { return gStallMs.load(); }

void SetSocketPartialStallMs(uint32_t ms) { gStallMs = ms; }

SocketPartialBudget::SocketPartialBudget(uint64_t limit, uint64_t peerLimit)
    : mLimit(limit), mPeerLimit(peerLimit < limit ? peerLimit : limit), mHeld(0) {}

bool SocketPartialBudget::Take(const std::string& peer, uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mHeldByPeer.find(peer);
    const uint64_t peerHeld = found != mHeldByPeer.end() ? found->second : 0;
    // With a peer limit of 40 and 30 held by this peer, a request for 20 is refused even when the
    // total has room, and neither count changes.
    if (bytes > mLimit - mHeld || bytes > mPeerLimit - peerHeld) return false;
    mHeld += bytes;
    mHeldByPeer[peer] = peerHeld + bytes;
    return true;
}

void SocketPartialBudget::Add(const std::string& peer, uint64_t bytes) {
    if (bytes == 0) return;
    std::lock_guard<std::mutex> lock(mMutex);
    mHeld += bytes;
    mHeldByPeer[peer] += bytes;
}

// Answers for this moment only: another thread may take or add bytes as soon as the lock is
// released.
bool SocketPartialBudget::Below(const std::string& peer) const {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mHeldByPeer.find(peer);
    return mHeld < mLimit && (found == mHeldByPeer.end() || found->second < mPeerLimit);
}

void SocketPartialBudget::Give(const std::string& peer, uint64_t bytes) {
    if (bytes == 0) return;
    std::lock_guard<std::mutex> lock(mMutex);
    mHeld -= bytes;
    const auto found = mHeldByPeer.find(peer);
    if (found == mHeldByPeer.end()) return;
    found->second -= bytes;
    // Dropping an entry at 0 keeps the map from growing with every peer that ever held bytes.
    if (found->second == 0) mHeldByPeer.erase(found);
}

uint64_t SocketPartialBudget::Held() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mHeld;
}
