#include "dataprocess/acquisition/MCUDataWrapper.h"

#include <cstring>

#include "common/base/MSTime.h"

namespace {
const unsigned char kStartMarker[4] = {'Q', 'Z', 'V', 'H'};
const unsigned char kEndMarker[4] = {'Q', 'Z', 'V', 'T'};

uint32_t ReadLength(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}
}  // namespace

int UnpackMCUDataWrapper(tagMCU_DATA_CARRY* carry, const unsigned char* data, int length,
                         std::atomic<uint64_t>* frameCounter, CDataFollowBufferList* out) {
    if (carry == nullptr || out == nullptr || frameCounter == nullptr) return 0;
    if (data != nullptr && length > 0) carry->bytes.AppendBuffer(data, static_cast<uint32_t>(length));
    const unsigned char* bytes = carry->bytes.GetBuffer();
    const uint32_t held = carry->bytes.GetAvailSize();
    uint32_t i = carry->readPos;
    int found = 0;
    while (held - i >= static_cast<uint32_t>(MCU_DATA_WRAPPER_OVERHEAD)) {
        // Garbage is skipped quickly: only a 'Q' can open a frame.
        if (bytes[i] != 'Q') {
            const void* q = std::memchr(bytes + i, 'Q', held - i);
            if (q == nullptr) {
                i = held;
                break;
            }
            i = static_cast<uint32_t>(static_cast<const unsigned char*>(q) - bytes);
            continue;
        }
        if (std::memcmp(bytes + i, kStartMarker, 4) != 0) {
            ++i;
            continue;
        }
        const uint32_t payload = ReadLength(bytes + i + 4);
        if (static_cast<uint64_t>(i) + payload + MCU_DATA_WRAPPER_OVERHEAD > held) break;  // incomplete
        if (std::memcmp(bytes + i + 8 + payload, kEndMarker, 4) != 0) {
            ++i;
            continue;
        }
        auto* item = new tagDATAFOLLOWBUFFER();
        auto* buffer = new CBaseBuffer();
        buffer->SetBuffer(bytes + i + 8, payload);
        item->data = CSmartPtr<CBaseBuffer>(buffer);
        item->timeStamp = MS_GetTime();
        item->channel = bytes[i + 6];
        item->subIndex = bytes[i + 7];
        item->frameIndex = item->channel == 0 ? frameCounter->fetch_add(1) : frameCounter->load();
        out->AddItem(item);
        found = 1;
        i += payload + MCU_DATA_WRAPPER_OVERHEAD;
    }
    // Fewer than 12 bytes left from i: keep them. The consumed front is dropped only once it
    // outweighs what is kept, so a long incomplete frame is not moved for every block.
    const uint32_t kept = held - i;
    if (i > 0 && i >= kept) {
        carry->bytes.SetBuffer(bytes + i, kept);
        carry->readPos = 0;
    } else {
        carry->readPos = i;
    }
    return found;
}
