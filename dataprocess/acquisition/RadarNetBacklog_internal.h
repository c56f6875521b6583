#pragma once
// What the network output's data clients still have to get. Every client reads the one stream
// at a position of its own, so a block is held once however many clients wait for it, and a
// client's backlog is the bytes from its position to the stream's end. Owned by the send thread;
// no locking here.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "dataprocess/acquisition/DataFollowBuffer.h"

class CRadarOutputFilter_Net;

// A live client whose backlog grows past this is dropped; the blocks held for all clients
// together never pass it by more than one block.
constexpr uint64_t kRadarNetClientBacklogBytes = 4u << 20;
// Live blocks waiting for the send thread; past it the clients could no longer get a whole
// stream, so they are dropped and the queue starts afresh.
constexpr int64_t kRadarNetLiveQueueBytes = 16 << 20;

// The most bytes the filter held for its clients at once (send queue and backlog) since its
// start.
int64_t RadarOutputFilter_Net_PeakHeldBytes(const CRadarOutputFilter_Net* filter);

class RadarNetBacklog {
public:
    RadarNetBacklog();
    ~RadarNetBacklog();
    RadarNetBacklog(const RadarNetBacklog&) = delete;
    RadarNetBacklog& operator=(const RadarNetBacklog&) = delete;

    // Takes ownership of a heap item; it is dropped at once when no client waits for it.
    void Append(tagDATAFOLLOWBUFFER* item);
    // A new client begins with the next block appended.
    void AddClient(uint64_t id);
    void RemoveClient(uint64_t id);
    bool HasClient(uint64_t id) const;
    // Forgets every client not in ids.
    void KeepOnly(const std::vector<uint64_t>& ids);

    // Bytes the client still has to get (0 for an unknown client).
    uint64_t Pending(uint64_t id) const;
    // The unsent rest of the client's current block; null when it has none.
    const uint8_t* Next(uint64_t id, uint32_t* length) const;
    // The client's position moves on by bytes sent (never past the end).
    void Advance(uint64_t id, uint64_t bytes);
    // The client's position lies inside a block (it got the block's beginning only).
    bool InsideBlock(uint64_t id) const;
    // The tick of the oldest block the client still waits for; now when it waits for none.
    uint32_t OldestStamp(uint64_t id, uint32_t now) const;
    // Bytes of the blocks held, each counted once.
    uint64_t HeldBytes() const { return mHeld; }
    void Clear();

private:
    struct Block {
        std::unique_ptr<tagDATAFOLLOWBUFFER> item;
        uint64_t start;
    };
    const Block* BlockAt(uint64_t position) const;
    // Drops the blocks every client has got.
    void Trim();

    std::deque<Block> mBlocks;
    std::map<uint64_t, uint64_t> mPositions;  // client id -> stream position
    uint64_t mEnd;
    uint64_t mHeld;
};
