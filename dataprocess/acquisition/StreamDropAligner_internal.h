#pragma once
// Keeps the source's drops in whole rounds of every byte dealing a decoder may apply to its
// stream (one to four streams, one byte to each in turn). A decoder deals what reaches it as one
// stream, so a dropped block of any other length would move every later byte into the next
// stream for good (and with it the chip a stream stands for). The bytes that complete the round
// are cut from the front of the next block handed on.
#include <cstdint>

#include "dataprocess/acquisition/DataFollowBuffer.h"

class StreamDropAligner {
public:
    // A whole round of 1, 2, 3 and 4 streams alike.
    static constexpr uint32_t kRoundBytes = 12;

    void Reset() { mDroppedInRound = 0; }
    // Bytes of the stream that will never be handed on.
    void Dropped(uint64_t bytes);
    // Bytes to cut from the front of a block of this length before it is handed on (they count
    // as dropped).
    uint32_t CutFrom(uint32_t length);
    // Cuts the front of the item's block in place; false when nothing of it is left to hand on.
    bool Align(tagDATAFOLLOWBUFFER* item);

private:
    uint32_t mDroppedInRound = 0;
};
