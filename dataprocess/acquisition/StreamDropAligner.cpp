#include "dataprocess/acquisition/StreamDropAligner_internal.h"

#include <algorithm>
#include <cstring>

void StreamDropAligner::Dropped(uint64_t bytes) {
    mDroppedInRound = static_cast<uint32_t>((mDroppedInRound + bytes % kRoundBytes) % kRoundBytes);
}

uint32_t StreamDropAligner::CutFrom(uint32_t length) {
    const uint32_t owed = (kRoundBytes - mDroppedInRound) % kRoundBytes;
    const uint32_t cut = std::min(owed, length);
    Dropped(cut);
    return cut;
}

bool StreamDropAligner::Align(tagDATAFOLLOWBUFFER* item) {
    const uint32_t length = item->GetLength();
    const uint32_t cut = CutFrom(length);
    if (cut == 0) return length > 0;
    if (cut == length) return false;
    // The block is the source's own (listeners and the recorder are done with it), so it is cut
    // where it lies.
    unsigned char* bytes = item->data->GetBuffer();
    std::memmove(bytes, bytes + cut, length - cut);
    item->data->SetAvailSize(length - cut);
    return true;
}
