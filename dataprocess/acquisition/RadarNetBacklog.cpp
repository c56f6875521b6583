/*
 * Holds a byte stream as a queue of blocks, each tagged with the stream position of its first
 * byte, plus one position per client. A sender takes bytes with Next and reports them with
 * Advance, which moves the position and lets Trim free blocks at the front. Positions count up
 * from 0 and are never rebased, so backlogs stay correct after blocks are gone.
 */
#include "dataprocess/acquisition/RadarNetBacklog_internal.h"

#include <algorithm>

RadarNetBacklog::RadarNetBacklog() : mEnd(0), mHeld(0) {}

RadarNetBacklog::~RadarNetBacklog() = default;

void RadarNetBacklog::Append(tagDATAFOLLOWBUFFER* item) {
    // Owned from the first line, so the early return below frees the item too.
    std::unique_ptr<tagDATAFOLLOWBUFFER> owned(item);
    const uint32_t length = owned != nullptr ? owned->GetLength() : 0;
    if (length == 0 || mPositions.empty()) return;
    mBlocks.push_back(Block{std::move(owned), mEnd});
    mEnd += length;
    mHeld += length;
}

// An id already present keeps its old position, since emplace does not overwrite.
void RadarNetBacklog::AddClient(uint64_t id) { mPositions.emplace(id, mEnd); }

void RadarNetBacklog::RemoveClient(uint64_t id) {
    if (mPositions.erase(id) != 0) Trim();
}

bool RadarNetBacklog::HasClient(uint64_t id) const { return mPositions.count(id) != 0; }

void RadarNetBacklog::KeepOnly(const std::vector<uint64_t>& ids) {
    bool removed = false;
    for (auto it = mPositions.begin(); it != mPositions.end();) {
        if (std::find(ids.begin(), ids.end(), it->first) == ids.end()) {
            it = mPositions.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed) Trim();
}

uint64_t RadarNetBacklog::Pending(uint64_t id) const {
    const auto it = mPositions.find(id);
    return it != mPositions.end() ? mEnd - it->second : 0;
}

const RadarNetBacklog::Block* RadarNetBacklog::BlockAt(uint64_t position) const {
    if (position >= mEnd || mBlocks.empty() || position < mBlocks.front().start) return nullptr;
    // Finds the first block starting past the position; the one before it holds the position. With
    // starts 0, 100 and 250, position 100 gives the block at 100 and 99 the one at 0. The check
    // above guarantees that a predecessor exists.
    auto after = std::upper_bound(mBlocks.begin(), mBlocks.end(), position,
                                  [](uint64_t value, const Block& block) { return value < block.start; });
    return &*(after - 1);
}

const uint8_t* RadarNetBacklog::Next(uint64_t id, uint32_t* length) const {
    *length = 0;
    const auto it = mPositions.find(id);
    if (it == mPositions.end()) return nullptr;
    const Block* block = BlockAt(it->second);
    if (block == nullptr) return nullptr;
    // With a block of 100 bytes starting at 250 and a position of 280, the offset is 30 and 70
    // bytes remain. The returned pointer lasts only while the block is held, so use it before
    // Advance.
    const uint64_t offset = it->second - block->start;
    *length = static_cast<uint32_t>(block->item->GetLength() - offset);
    return static_cast<const uint8_t*>(block->item->data->GetBuffer()) + offset;
}

void RadarNetBacklog::Advance(uint64_t id, uint64_t bytes) {
    const auto it = mPositions.find(id);
    if (it == mPositions.end()) return;
    // The clamp keeps the position at or below mEnd, so the unsigned subtraction in Pending does
    // not wrap.
    it->second = std::min(mEnd, it->second + bytes);
    Trim();
}

bool RadarNetBacklog::InsideBlock(uint64_t id) const {
    const auto it = mPositions.find(id);
    if (it == mPositions.end()) return false;
    const Block* block = BlockAt(it->second);
    return block != nullptr && block->start != it->second;
}

uint32_t RadarNetBacklog::OldestStamp(uint64_t id, uint32_t now) const {
    const auto it = mPositions.find(id);
    if (it == mPositions.end()) return now;
    const Block* block = BlockAt(it->second);
    return block != nullptr ? static_cast<uint32_t>(block->item->timeStamp) : now;
}

// Without positions, Trim's lowest stays at mEnd and every block goes; mEnd itself is not reset.
void RadarNetBacklog::Clear() {
    mPositions.clear();
    Trim();
}

void RadarNetBacklog::Trim() {
    uint64_t lowest = mEnd;
    for (const auto& entry : mPositions) lowest = std::min(lowest, entry.second);
    while (!mBlocks.empty()) {
        const Block& front = mBlocks.front();
        const uint32_t length = front.item->GetLength();
        // A block goes once its end is at or below the lowest position. With blocks 0-100 and
        // 100-250 and clients at 100 and 180, the first goes and the second stays.
        if (front.start + length > lowest) break;
        mHeld -= length;
        mBlocks.pop_front();
    }
}
