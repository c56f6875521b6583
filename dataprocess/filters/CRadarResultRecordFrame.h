#pragma once
// The record scan shared by the result decoders: boards that run their algorithm themselves send
// short records instead of chirp data. Blocks are appended to a tail cache, records are looked
// for at every sync byte, each one found is decoded (the decoder's listener calls), counted, offered to
// the parse-result listeners and forwarded as a copy of its bytes; what follows the last record
// stays for the next block.
#include <atomic>
#include <cstdint>

#include "common/base/CBaseBuffer.h"
#include "dataprocess/acquisition/DataFollowBuffer.h"
#include "dataprocess/zolt_dataprocess_export.h"

class CRadarDataFilter;

// What a decoder tells the scan about its records.
class ZOLT_DATAPROCESS_API IRadarResultRecordParser {
public:
    virtual ~IRadarResultRecordParser();
    // Length of the record starting at data (available bytes from there), 0 when none starts
    // there (the scan moves on one byte), RADAR_RECORD_NEED_MORE when only more bytes can tell.
    virtual int MeasureResultRecord(const unsigned char* data, uint32_t available) = 0;
    // The listener calls of one record; the record counter still holds the previous record.
    virtual void DecodeResultRecord(const unsigned char* record, uint32_t length) = 0;
    // The decoder's own part of a data reset, run on the scanning thread.
    virtual void ResetResultRecordState();
    // The byte every record starts with: the scan passes over other bytes without measuring
    // them (they can never begin a record). -1: measure at every byte.
    virtual int ResultRecordSyncByte() const;
};

constexpr int RADAR_RECORD_NEED_MORE = -1;

// Fixed-size records: R bytes, a sync test on bytes 0, 1 (and optionally two tail bytes).
ZOLT_DATAPROCESS_API int RadarResultRecord_MeasureFixed(const unsigned char* data, uint32_t available,
                                                        uint32_t recordBytes, const unsigned char* head,
                                                        int headBytes, const unsigned char* tail, int tailBytes);

class ZOLT_DATAPROCESS_API CRadarResultRecordFrame {
public:
    CRadarResultRecordFrame();
    ~CRadarResultRecordFrame();
    CRadarResultRecordFrame(const CRadarResultRecordFrame&) = delete;
    CRadarResultRecordFrame& operator=(const CRadarResultRecordFrame&) = delete;

    // A start: empty cache, not busy, counter 0.
    void Restart();
    // A reset of the data from any thread: the scanning thread empties the cache and runs the
    // decoder's own reset before its next block (the scan is never cut mid-record, and the host
    // never waits for a paced replay).
    void RequestReset() { mResetRequested = 1; }
    // Drops the cached bytes at once: only while no block can be scanned (a stop).
    void DropCache() { mCache.Delete(); }
    // 1 while a block is being scanned.
    int IsBusy() const { return mBusy.load(); }
    // Records decoded since the start (vetoed ones included); the index of the last record.
    uint64_t GetRecordCounter() const { return mRecordCounter.load(); }
    uint32_t GetCacheLength() const { return mCache.GetAvailSize(); }

    // One block through the scan, on the source's writer thread.
    void ProcessBlock(CRadarDataFilter* filter, IRadarResultRecordParser* parser, const tagDATAFOLLOWBUFFER* item);

private:
    CBaseBuffer mCache;
    std::atomic<int> mBusy;
    std::atomic<uint64_t> mRecordCounter;
    std::atomic<int> mResetRequested;
};
