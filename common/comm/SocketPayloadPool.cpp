/*
 * Reuses payload memory by keeping returned blocks in lists by exact length. Take prefers a spare
 * and otherwise allocates, and Give keeps a block only while the spare total stays within its
 * bound. The heap is used outside the lock.
 */
#include <new>

#include "common/comm/socket_payload_pool_internal.h"

// Enough for the packets queued between reception and a dispatch thread that lags behind; what
// is kept stays bounded.
static constexpr uint64_t kMaxSpareBytes = 32u << 20;

SocketPayloadPool::~SocketPayloadPool() {
    for (auto& entry : mSpares)
        for (unsigned char* data : entry.second) delete[] data;
}

unsigned char* SocketPayloadPool::Take(uint32_t length) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mSpares.find(length);
        if (found != mSpares.end() && !found->second.empty()) {
            unsigned char* data = found->second.back();
            found->second.pop_back();
            mSpareBytes -= length;
            return data;
        }
    }
    return new (std::nothrow) unsigned char[length];
}

// Takes ownership of data, which must come from new[] and really have this length, since a later
// Take hands it out as such.
void SocketPayloadPool::Give(unsigned char* data, uint32_t length) {
    if (data == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mSpareBytes + length <= kMaxSpareBytes) {
            mSpares[length].push_back(data);
            mSpareBytes += length;
            return;
        }
    }
    delete[] data;
}
