/*
 * Cuts records out of a byte stream whose blocks may end anywhere. ProcessBlock appends each block
 * to the cache, jumps from sync byte to sync byte, and lets the parser measure and decode before
 * the filter forwards the record. Whatever lies before the stopping point is dropped and the rest
 * waits, so a record split over two blocks is decoded once it is whole.
 */
#include "dataprocess/filters/CRadarResultRecordFrame.h"

#include <cstring>

#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/filters/RadarDecoderCache.h"

IRadarResultRecordParser::~IRadarResultRecordParser() = default;

void IRadarResultRecordParser::ResetResultRecordState() {}

int IRadarResultRecordParser::ResultRecordSyncByte() const { return 0xAA; }

namespace {
// The first offset from p on that holds the sync byte; length when none does.
uint32_t NextSync(const unsigned char* cache, uint32_t p, uint32_t length, int sync) {
    // An empty cache also returns here, before memchr could be given its pointer.
    if (sync < 0 || p >= length) return p;
    const void* found = std::memchr(cache + p, sync, length - p);
    return found != nullptr ? static_cast<uint32_t>(static_cast<const unsigned char*>(found) - cache) : length;
}
}  // namespace

int RadarResultRecord_MeasureFixed(const unsigned char* data, uint32_t available, uint32_t recordBytes,
                                   const unsigned char* head, int headBytes, const unsigned char* tail,
                                   int tailBytes) {
    // The length is tested before the head, so with 32-byte records and 20 bytes left even a wrong
    // head waits for more data.
    if (available < recordBytes) return RADAR_RECORD_NEED_MORE;
    if (std::memcmp(data, head, static_cast<size_t>(headBytes)) != 0) return 0;
    if (tailBytes > 0 && std::memcmp(data + recordBytes - tailBytes, tail, static_cast<size_t>(tailBytes)) != 0)
        return 0;
    return static_cast<int>(recordBytes);
}

CRadarResultRecordFrame::CRadarResultRecordFrame() : mBusy(0), mRecordCounter(0), mResetRequested(0) {}

CRadarResultRecordFrame::~CRadarResultRecordFrame() = default;

void CRadarResultRecordFrame::Restart() {
    mCache.Delete();
    mBusy = 0;
    mRecordCounter = 0;
    mResetRequested = 0;
}

void CRadarResultRecordFrame::ProcessBlock(CRadarDataFilter* filter, IRadarResultRecordParser* parser,
                                           const tagDATAFOLLOWBUFFER* item) {
    mBusy = 1;
    // The exchange takes the request and clears it in one step, so a request arriving later is
    // kept for the next block.
    if (mResetRequested.exchange(0) != 0) {
        mCache.Delete();
        parser->ResetResultRecordState();
    }
    const uint32_t added = item != nullptr ? item->GetLength() : 0;
    const uint32_t held = mCache.GetAvailSize();
    if (added > 0 && !RadarDecoderCache_Append(&mCache, item->data->GetBuffer(), added))
        filter->TraceNoMemory(mCache.GetAvailSize() == added ? "the cached bytes" : "a block", uint64_t{held} + added);

    const unsigned char* cache = mCache.GetBuffer();
    const uint32_t length = mCache.GetAvailSize();
    uint32_t p = 0;
    int found = 0;
    const int sync = parser->ResultRecordSyncByte();
    while ((p = NextSync(cache, p, length, sync)) < length) {
        const int recordBytes = parser->MeasureResultRecord(cache + p, length - p);
        // p stays on the start of the unfinished record, which keeps it in the cache. Without a
        // further sync byte p becomes length and the remainder is dropped.
        if (recordBytes == RADAR_RECORD_NEED_MORE) break;
        if (recordBytes <= 0) {
            ++p;
            continue;
        }
        const unsigned char* record = cache + p;
        parser->DecodeResultRecord(record, static_cast<uint32_t>(recordBytes));
        p += static_cast<uint32_t>(recordBytes);
        const uint64_t counter = ++mRecordCounter;
        ++found;
        // By now p is past the record and the counter raised, so a stop here does not decode it
        // again.
        if (filter->EmitRecord(counter, record, static_cast<uint32_t>(recordBytes)) == 0) break;
    }
    // Must come before the tail is moved, since cache and p refer to the bytes as scanned.
    filter->NotifyRawDataParseResult(cache, static_cast<int>(p), found);
    mBusy = 0;
    // The unconsumed tail moves to the front (SetBuffer copies overlapping bytes safely).
    if (p > 0) mCache.SetBuffer(cache + p, length - p);
}
