/*
 * Keeps outgoing bytes for one socket in a queue of blocks, so that a sender need not wait until
 * the socket takes them. Append copies a head and a body into one block at the back, and SendSome
 * pushes blocks out from the front until the socket takes no more. The unsent total, the offset
 * into the front block and the time of last progress are shared by both and must change together.
 */
#include <atomic>
#include <cstring>

#include "common/comm/socket_output_queue_internal.h"
#include "common/platform/socket_posix.h"

static std::atomic<uint32_t> gSendStallMs{kSocketServerSendStallMs};

uint32_t SocketServerSendStallMs() { return gSendStallMs.load(); }

void SetSocketServerSendStallMs(uint32_t ms) { gSendStallMs = ms; }

void SocketOutputQueue::Append(const void* head, uint64_t headLength, const void* body, uint64_t bodyLength,
                               uint32_t now) {
    const uint64_t length = headLength + bodyLength;
    if (length == 0) return;
    std::vector<unsigned char> block(length);
    if (headLength > 0) std::memcpy(block.data(), head, headLength);
    if (bodyLength > 0) std::memcpy(block.data() + headLength, body, bodyLength);
    mBlocks.push_back(std::move(block));
    // Only an empty queue restarts the progress time: bytes appended behind a stuck block must not
    // make the socket look as if it were moving.
    if (mBytes == 0) mProgress = now;
    mBytes += length;
}

bool SocketOutputQueue::SendSome(uint64_t socket, uint32_t now, uint64_t* sent) {
    *sent = 0;
    while (!mBlocks.empty()) {
        const std::vector<unsigned char>& front = mBlocks.front();
        const uint64_t left = front.size() - mFrontSent;
        const int64_t n = PlatformSocketSendNow2(socket, front.data() + mFrontSent, left, nullptr, 0);
        if (n < 0) return false;
        if (n == 0) break;
        *sent += static_cast<uint64_t>(n);
        mBytes -= static_cast<uint64_t>(n);
        mProgress = now;
        if (static_cast<uint64_t>(n) < left) {
            // With 1000 bytes in the front block and 300 taken, the offset becomes 300 and the
            // next call offers the remaining 700.
            mFrontSent += static_cast<size_t>(n);
            break;  // the socket's buffer is full
        }
        mBlocks.pop_front();
        mFrontSent = 0;
    }
    return true;
}

uint64_t SocketOutputQueue::Clear() {
    const uint64_t owed = mBytes;
    mBlocks.clear();
    mFrontSent = 0;
    mBytes = 0;
    return owed;
}
