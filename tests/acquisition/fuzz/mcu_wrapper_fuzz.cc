// The MCU data-wrapper parser: any stream cut into any blocks gives the same frames as the
// stream handed over whole, and no payload reaches outside what was fed. The first byte sets
// the block size.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dataprocess/acquisition/MCUDataWrapper.h"

namespace {
struct Frame {
    uint64_t index;
    int channel;
    int subIndex;
    std::vector<uint8_t> payload;
};

std::vector<Frame> Run(const uint8_t* data, size_t size, size_t block) {
    tagMCU_DATA_CARRY carry;
    std::atomic<uint64_t> counter{0};
    std::vector<Frame> frames;
    for (size_t at = 0; at < size; at += block) {
        const size_t n = size - at < block ? size - at : block;
        CDataFollowBufferList list;
        UnpackMCUDataWrapper(&carry, data + at, static_cast<int>(n), &counter, &list);
        for (int i = 0; i < list.GetCount(); ++i) {
            tagDATAFOLLOWBUFFER* item = list.GetAt(i);
            const uint8_t* p = item->data.GetPtr() != nullptr ? item->data->GetBuffer() : nullptr;
            frames.push_back(Frame{item->frameIndex, item->channel, item->subIndex,
                                   std::vector<uint8_t>(p, p + item->GetLength())});
        }
    }
    return frames;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t block = 1 + data[0] % 64;
    const std::vector<Frame> cut = Run(data + 1, size - 1, block);
    const std::vector<Frame> whole = Run(data + 1, size - 1, size);
    if (cut.size() != whole.size()) std::abort();
    size_t bytes = 0;
    for (size_t i = 0; i < cut.size(); ++i) {
        if (cut[i].index != whole[i].index || cut[i].channel != whole[i].channel ||
            cut[i].subIndex != whole[i].subIndex || cut[i].payload != whole[i].payload)
            std::abort();
        bytes += cut[i].payload.size() + MCU_DATA_WRAPPER_OVERHEAD;
    }
    if (bytes > size) std::abort();
    return 0;
}
