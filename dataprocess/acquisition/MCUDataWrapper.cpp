#include "dataprocess/acquisition/MCUDataWrapper.h"

#include <algorithm>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/RadarTraceThrottle_internal.h"

namespace {
const unsigned char kStartMarker[4] = {'Q', 'Z', 'V', 'H'};
const unsigned char kEndMarker[4] = {'Q', 'Z', 'V', 'T'};
constexpr uint32_t kOverhead = MCU_DATA_WRAPPER_OVERHEAD;

enum FrameCheck { kNotFrame, kIncomplete, kFrame };

// What starts at i, given `held` bytes (at least 12 from i). payload: the frame's L.
FrameCheck CheckAt(const unsigned char* bytes, uint64_t held, uint64_t i, uint32_t* payload) {
    if (bytes[i] != 'Q' || std::memcmp(bytes + i, kStartMarker, 4) != 0) return kNotFrame;
    *payload = static_cast<uint32_t>(bytes[i + 4]) | static_cast<uint32_t>(bytes[i + 5]) << 8;
    if (i + *payload + kOverhead > held) return kIncomplete;
    return std::memcmp(bytes + i + 8 + *payload, kEndMarker, 4) == 0 ? kFrame : kNotFrame;
}

// Lines about memory that could not be had: one tick for every parser.
std::atomic<uint32_t> gLastNoMemoryTrace{0};

void TraceNoMemory(const char* what, uint64_t bytes) {
    if (!RadarTraceThrottle_Allow(&gLastNoMemoryTrace)) return;
    DbgOutputA(DBG_LEVEL_ERROR, "UnpackMCUDataWrapper: no memory for %s of %llu bytes, dropped\r\n", what,
               static_cast<unsigned long long>(bytes));
}

void Emit(const unsigned char* frame, uint32_t payload, std::atomic<uint64_t>* counter,
          CDataFollowBufferList* out) {
    // The frame counts even when its copy cannot be made: later frames keep their indexes.
    const uint64_t frameIndex = frame[6] == 0 ? counter->fetch_add(1) : counter->load();
    auto* buffer = new CBaseBuffer();
    buffer->SetBuffer(frame + 8, payload);
    if (buffer->GetAvailSize() != payload) {
        delete buffer;
        TraceNoMemory("a frame", payload);
        return;
    }
    auto* item = new tagDATAFOLLOWBUFFER();
    item->data = CSmartPtr<CBaseBuffer>(buffer);
    item->timeStamp = MS_GetTime();
    item->channel = frame[6];
    item->subIndex = frame[7];
    item->frameIndex = frameIndex;
    out->AddItem(item);
}

// Appends with doubling capacity: exact growth would copy the carry for every block. False
// when not even the exact size can be had (the carry is then as it was).
bool AppendCarry(CBaseBuffer* carry, const unsigned char* data, uint32_t n) {
    const uint64_t need = uint64_t{carry->GetAvailSize()} + n;
    if (need > carry->GetBufSize()) {
        if (need > UINT32_MAX) return false;
        const uint64_t doubled = uint64_t{carry->GetBufSize()} * 2;
        const uint64_t ask = std::min<uint64_t>(std::max(need, doubled), UINT32_MAX);
        if (!carry->SetBufferSize(static_cast<uint32_t>(ask)) && !carry->SetBufferSize(static_cast<uint32_t>(need))) {
            TraceNoMemory("the carried bytes", need);
            return false;
        }
    }
    carry->AppendBuffer(data, n);
    return true;
}
}  // namespace

int UnpackMCUDataWrapper(tagMCU_DATA_CARRY* carry, const unsigned char* data, int length,
                         std::atomic<uint64_t>* frameCounter, CDataFollowBufferList* out) {
    if (carry == nullptr || out == nullptr || frameCounter == nullptr) return 0;
    const unsigned char* block = data;
    const uint32_t blockLength = data != nullptr && length > 0 ? static_cast<uint32_t>(length) : 0;
    int found = 0;

    // Positions that start in the carried bytes: the carry takes from the block only the bytes
    // needed to decide them, not the whole block.
    uint32_t taken = 0;
    const uint32_t carryEnd = carry->bytes.GetAvailSize();
    uint64_t i = carry->readPos;
    bool joined = true;  // false once the carry could not take the block's bytes
    auto ensure = [&](uint64_t end) {
        const uint64_t held = carry->bytes.GetAvailSize();
        if (end <= held) return true;
        const uint32_t left = blockLength - taken;
        const uint32_t n = end - held > left ? left : static_cast<uint32_t>(end - held);
        if (!AppendCarry(&carry->bytes, block + taken, n)) {
            joined = false;
            return false;
        }
        taken += n;
        return carry->bytes.GetAvailSize() >= end;
    };
    while (i < carryEnd) {
        if (!ensure(i + kOverhead)) break;
        uint32_t payload = 0;
        FrameCheck check = CheckAt(carry->bytes.GetBuffer(), carry->bytes.GetAvailSize(), i, &payload);
        if (check == kIncomplete) {
            if (!ensure(i + payload + kOverhead)) break;
            check = CheckAt(carry->bytes.GetBuffer(), carry->bytes.GetAvailSize(), i, &payload);
        }
        if (check == kFrame) {
            Emit(carry->bytes.GetBuffer() + i, payload, frameCounter, out);
            found = 1;
            i += payload + kOverhead;
        } else {
            ++i;
        }
    }
    if (i < carryEnd && joined) {
        // Still undecided: everything waits in the carry for the next block.
        ensure(UINT64_MAX);
        if (joined) {
            const uint32_t held = carry->bytes.GetAvailSize();
            if (i >= held - i) {
                carry->bytes.SetBuffer(carry->bytes.GetBuffer() + i, static_cast<uint32_t>(held - i));
                carry->readPos = 0;
            } else {
                carry->readPos = static_cast<uint32_t>(i);
            }
            return found;
        }
    }
    // Carried bytes that the block could not be joined to give way (they would meet the next
    // bytes across a gap): the block is scanned from its start, as if nothing were carried.
    if (!joined) i = carryEnd;

    // The rest is scanned in the block itself.
    uint64_t at = i - carryEnd;
    carry->Clear();
    while (blockLength - at >= kOverhead) {
        if (block[at] != 'Q') {
            const void* q = std::memchr(block + at, 'Q', blockLength - at);
            at = q == nullptr ? blockLength
                              : static_cast<uint64_t>(static_cast<const unsigned char*>(q) - block);
            continue;
        }
        uint32_t payload = 0;
        const FrameCheck check = CheckAt(block, blockLength, at, &payload);
        if (check == kIncomplete) break;
        if (check == kFrame) {
            Emit(block + at, payload, frameCounter, out);
            found = 1;
            at += payload + kOverhead;
        } else {
            ++at;
        }
    }
    if (at < blockLength) AppendCarry(&carry->bytes, block + at, static_cast<uint32_t>(blockLength - at));
    return found;
}
