#pragma once
// The frame a board's microcontroller may wrap around the sensor stream (little-endian):
// "QZVH", payload length L (16 bits), channel, subtype, L payload bytes, "QZVT". No checksum.
#include <atomic>
#include <cstdint>

#include "common/base/CBaseBuffer.h"
#include "dataprocess/acquisition/CDataFollowBufferList.h"
#include "dataprocess/zolt_dataprocess_export.h"

struct tagMCU_DATA_WRAPPER {
    uint8_t startMarker[4];  // "QZVH"
    uint16_t payloadLength;
    uint8_t channel;
    uint8_t subType;
    // payload, then the end marker "QZVT"
};
static_assert(sizeof(tagMCU_DATA_WRAPPER) == 8, "wrapper header layout");

constexpr int MCU_DATA_WRAPPER_OVERHEAD = 12;

// The parser's unconsumed bytes between blocks. The bytes before the read position are
// already consumed; they are dropped when that is cheap (no copy per block).
struct tagMCU_DATA_CARRY {
    CBaseBuffer bytes;
    uint32_t readPos = 0;
    void Clear() {
        bytes.SetAvailSize(0);
        readPos = 0;
    }
};

// Appends the block to the carry and cuts every complete frame out of it into items (a copy of
// the payload, stamped now, channel and sub index from the header, frame index from the
// counter, which each channel-0 frame advances). Garbage and frames whose end marker is wrong
// are skipped one byte at a time. Returns 1 when a frame was found.
ZOLT_DATAPROCESS_API int UnpackMCUDataWrapper(tagMCU_DATA_CARRY* carry, const unsigned char* data, int length,
                                              std::atomic<uint64_t>* frameCounter,
                                              CDataFollowBufferList* out);
