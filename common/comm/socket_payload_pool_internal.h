#pragma once
// Payload memory handed back for the next packet of the same length. Fresh pages cost a fault
// each, so a stream of equal packets (a radar frame after another) should not allocate and free
// a new buffer every time. Buffers are plain new[] arrays of exactly their length: whoever holds
// one may also just delete[] it. Safe between one taking and one giving thread.
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

class SocketPayloadPool {
public:
    SocketPayloadPool() = default;
    ~SocketPayloadPool();
    SocketPayloadPool(const SocketPayloadPool&) = delete;
    SocketPayloadPool& operator=(const SocketPayloadPool&) = delete;

    // A buffer of exactly length bytes (length > 0); null when none can be allocated.
    unsigned char* Take(uint32_t length);
    // Keeps the buffer for a later Take of the same length, or frees it when enough are kept.
    void Give(unsigned char* data, uint32_t length);

private:
    std::mutex mMutex;
    std::unordered_map<uint32_t, std::vector<unsigned char*>> mSpares;  // by length
    uint64_t mSpareBytes = 0;
};
