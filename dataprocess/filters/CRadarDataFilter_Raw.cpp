#include "dataprocess/filters/CRadarDataFilter_Raw.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/ReadBlockPool_internal.h"
#include "dataprocess/filters/CRadarDecoderFrame.h"
#include "dataprocess/filters/RadarDecoderCache.h"
#include "dataprocess/filters/RadarPlaneItem.h"
#include "dataprocess/filters/RadarStreamBytes.h"
#include "dataprocess/filters/RadarStreamSamples.h"
#include "dataprocess/filters/RadarStreamScan.h"

namespace {
// The sync word 7FFF x 4, 8001 x 4, little-endian.
constexpr unsigned char kSync[RADAR_RAW_RECORD_SYNC_BYTES] = {0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F,
                                                              0x01, 0x80, 0x01, 0x80, 0x01, 0x80, 0x01, 0x80};
// The cache is reserved for the largest spacing at start, but never more than this.
constexpr uint32_t kMaxInitialReserve = 64u << 20;
}  // namespace

CRadarDataFilter_Raw::CRadarDataFilter_Raw()
    : mBusy(0),
      mFrameCounter(0),
      mCanDecode(false),
      mStoredSamples(0),
      mAverageCount(0),
      mMinimumSpacing(0),
      mLastChirp(-1),
      mConsumedTotal(0),
      mPendingSkip(0),
      mPlanePool(ReadBlockPool::Create()) {
    SetName("RadarDataFilter_Raw");
    mGeometry.chirps = 32;
    mGeometry.bins = 64;
    for (int k = 0; k < 2 * RADAR_DECODER_MAX_RX; ++k) {
        mSubIndexOfPlane[k] = k;
        mPlaneStored[k] = 0;
    }
}

CRadarDataFilter_Raw::~CRadarDataFilter_Raw() {
    if (GetState() != 0) {
        PrepareStop();
        FinishStop();
    }
    FreeChannelBuffers();
}

int CRadarDataFilter_Raw::HasUnprocessedData() { return mBusy.load(); }

void CRadarDataFilter_Raw::FreeChannelBuffers() {
    for (CBaseBuffer* plane : mPlanes) delete plane;
    std::vector<CBaseBuffer*>().swap(mPlanes);
    std::vector<int16_t>().swap(mAverages);
    std::vector<uint8_t>().swap(mRowStored);
    // A fresh pool: the idle planes go now, and the next geometry's are not made at this size.
    mPlanePool = ReadBlockPool::Create();
}

uint64_t CRadarDataFilter_Raw::StartBytes(const tagRADARPARAMETER& parameter) {
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    tagRADAR_DECODER_GEOMETRY g;
    tagRADAR_RAW_RECORD_LAYOUT layout;
    if (RadarDecoder_ReadGeometry(&parameter, nullptr, chip.chirpsPerFrame, chip.samplesPerChirp, &g) == 0 ||
        RadarRawRecord_ReadLayout(&parameter, nullptr, &layout) == 0)
        return 0;
    const uint64_t planes = uint64_t(g.txCount) * uint64_t(g.planesPerRow);
    const uint64_t planeBytes = g.planeSize * sizeof(int16_t);
    uint32_t minimumSpacing = 0;
    uint32_t maximumSpacing = 0;
    RadarRawRecord_SpacingWindow(&parameter, static_cast<int>(layout.wordPlanes.size()), &minimumSpacing,
                                 &maximumSpacing);
    // The planes (and their averages), the stored-row table and the cache's first reserve.
    return planes * planeBytes * (RadarDecoder_BackgroundAverageCount(&parameter) > 0 ? 2 : 1) +
           planes * sizeof(CBaseBuffer*) + uint64_t(g.txCount) * uint64_t(g.chirps) +
           std::min(maximumSpacing, kMaxInitialReserve);
}

void CRadarDataFilter_Raw::OnStart() {
    FreeChannelBuffers();
    mCache.Delete();
    mFrameCounter = 0;
    mLastChirp = -1;
    mConsumedTotal = 0;
    mPendingSkip = 0;
    const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    mCanDecode = RadarDecoder_ReadGeometry(&gRadarParameter, GetName(), chip.chirpsPerFrame, chip.samplesPerChirp,
                                           &mGeometry) != 0 &&
                 RadarRawRecord_ReadLayout(&gRadarParameter, GetName(), &mLayout) != 0;
    if (!mCanDecode) return;
    mStoredSamples = std::min(mLayout.sampleCount, mGeometry.bins);
    for (int k = 0; k < mGeometry.planesPerRow; ++k)
        mSubIndexOfPlane[k] = RadarPlaneItem_SubIndex(RadarDecoder_RemapRx(&gRadarParameter, k / 2, mGeometry.rxTotal),
                                                      k % 2);
    const tagRADAR_BGREMOVE_INFO& bg = gRadarParameter.bgRemoveInfo;
    mAverageCount = bg.BGChirpAccAvgEnable != 0 ? std::max(bg.BGAccAvgCount, 1) : 0;
    const size_t values = static_cast<size_t>(mGeometry.txCount) * mGeometry.planesPerRow * mGeometry.planeSize;
    try {
        const int tx = mGeometry.txCount;
        mRowStored.assign(static_cast<size_t>(tx) * mGeometry.chirps, 0);
        for (int chirp = 0; chirp < mGeometry.chirps; ++chirp) {
            const int t = chirp % tx;
            mRowStored[static_cast<size_t>(t) * mGeometry.chirps + (chirp - t) / tx + t] = 1;
        }
        std::fill(std::begin(mPlaneStored), std::end(mPlaneStored), 0);
        for (int plane : mLayout.wordPlanes) {
            if (plane >= 0 && plane < mGeometry.planesPerRow) mPlaneStored[plane] = 1;
        }
        mPlanes.assign(static_cast<size_t>(tx) * mGeometry.planesPerRow, nullptr);
        for (int t = 0; t < tx; ++t) {
            for (int j = 0; j < mGeometry.planesPerRow; ++j) {
                mPlanes[PlaneIndex(t, j)] = NewPlane(t, j);
                if (mPlanes[PlaneIndex(t, j)] == nullptr) throw std::bad_alloc();
                // The first frame's rows that no record wrote yet read as zero.
                mPlanes[PlaneIndex(t, j)]->MemSetBuffer(0);
            }
        }
        if (mAverageCount > 0) mAverages.assign(values, 0);
    } catch (const std::bad_alloc&) {
        FreeChannelBuffers();
        DbgOutputA(DBG_LEVEL_WARNING, "%s: no memory for %zu plane values\r\n", GetName(), values);
        mCanDecode = false;
        return;
    }
    uint32_t maximumSpacing = 0;
    RadarRawRecord_SpacingWindow(&gRadarParameter, static_cast<int>(mLayout.wordPlanes.size()), &mMinimumSpacing,
                                 &maximumSpacing);
    // Only a reserve: the cache grows as the blocks need.
    (void)mCache.SetBufferSize(std::min(maximumSpacing, kMaxInitialReserve));
}

void CRadarDataFilter_Raw::OnStop() {
    FreeChannelBuffers();
    mCache.Delete();
    mCanDecode = false;
}

void CRadarDataFilter_Raw::OnResetData() {
    mReplaySpeedCtrl.ResetReplaySpeedCtrl();
    mCache.SetAvailSize(0);
    mLastChirp = -1;
    mPendingSkip = 0;
}

void CRadarDataFilter_Raw::ProcessData(tagDATAFOLLOWBUFFER* item) {
    if (item == nullptr) return;
    mBusy = 1;
    if (!mCanDecode) {
        mBusy = 0;
        return;
    }
    // The timing may have been changed since the start.
    RadarRawRecord_SpacingWindow(&gRadarParameter, static_cast<int>(mLayout.wordPlanes.size()), &mMinimumSpacing,
                                 nullptr);
    const uint32_t blockLength = item->GetLength();
    // Without a listener to hand the consumed bytes to in one piece, records are decoded where
    // the block lies: only what a record cut by the block's start needs is copied.
    if (blockLength > mLayout.recordBytes && mParseResultListeners.GetCount() == 0) {
        ParseInPlace(item->data->GetBuffer(), blockLength);
        mBusy = 0;
        return;
    }
    const uint32_t held = mCache.GetAvailSize();
    if (!RadarDecoderCache_Append(&mCache, item->data->GetBuffer(), blockLength)) {
        const bool kept = mCache.GetAvailSize() == blockLength;
        TraceNoMemory(kept ? "the cached bytes" : "a block", uint64_t{held} + blockLength);
        mConsumedTotal += held + (kept ? 0 : blockLength);
        mPendingSkip = 0;
    }
    const uint64_t end = mCache.GetAvailSize();
    int frames = 0;
    bool done = false;
    const uint32_t consumed = static_cast<uint32_t>(
        ParseRecords(mCache.GetBuffer(), TakePendingSkip(end), end, UINT64_MAX, &frames, &done));
    mBusy = 0;
    if (consumed == 0) return;
    NotifyRawDataParseResult(mCache.GetBuffer(), static_cast<int>(consumed), frames);
    DropFromCache(consumed);
}

void CRadarDataFilter_Raw::ParseInPlace(const unsigned char* block, uint32_t length) {
    const uint32_t cached = mCache.GetAvailSize();
    const uint64_t end = uint64_t(cached) + length;
    int frames = 0;
    bool done = false;
    uint64_t p = TakePendingSkip(end);
    if (p < cached) {
        // Records that begin in the cache end within the block's first S bytes.
        const uint32_t bridge = static_cast<uint32_t>(mLayout.recordBytes);
        mCache.AppendBuffer(block, bridge);
        if (mCache.GetAvailSize() != cached + bridge) {
            // Those records cannot be completed: the cached bytes give way and the block is
            // parsed where it lies.
            TraceNoMemory("a record cut between blocks", uint64_t{cached} + bridge);
            p = cached;
        } else {
            p = ParseRecords(mCache.GetBuffer(), p, end, cached, &frames, &done);
            if (done && p < end) {
                // Stopped inside the cache: it keeps the rest of the block behind it.
                const uint32_t before = mCache.GetAvailSize();
                if (!RadarDecoderCache_Append(&mCache, block + bridge, length - bridge)) {
                    TraceNoMemory("the bytes after a stop", uint64_t{before} + (length - bridge));
                    mConsumedTotal += before;
                    return;
                }
                DropFromCache(static_cast<uint32_t>(p));
                return;
            }
        }
    }
    if (!done) p = cached + ParseRecords(block, p - cached, length, UINT64_MAX, &frames, &done);
    mConsumedTotal += std::min(p, end);
    // Emptied first: a tail the cache cannot take must not leave the old bytes in front of the
    // next block.
    mCache.SetAvailSize(0);
    if (p < end) {
        mCache.SetBuffer(block + (p - cached), static_cast<uint32_t>(end - p));
        if (mCache.GetAvailSize() != end - p) TraceNoMemory("a record cut by the block's end", end - p);
    }
}

uint64_t CRadarDataFilter_Raw::TakePendingSkip(uint64_t end) {
    // The minimum spacing after the last record may reach into this block: what it covers is
    // skipped here as it would have been had the block come with the record.
    const uint64_t skip = std::min<uint64_t>(mPendingSkip, end);
    mPendingSkip -= skip;
    return skip;
}

void CRadarDataFilter_Raw::DropFromCache(uint32_t consumed) {
    const uint32_t length = mCache.GetAvailSize();
    if (consumed >= length)
        mCache.SetAvailSize(0);
    else if (consumed > 0)
        mCache.SetBuffer(mCache.GetBuffer() + consumed, length - consumed);
    mConsumedTotal += std::min(consumed, length);
}

uint64_t CRadarDataFilter_Raw::ParseRecords(const unsigned char* base, uint64_t p, uint64_t end, uint64_t startLimit,
                                            int* frames, bool* done) {
    const uint64_t recordBytes = mLayout.recordBytes;
    *done = true;
    while (p + recordBytes < end) {
        if (p >= startLimit) {
            *done = false;
            return p;
        }
        // Resynchronise on the sync word, leaving a sync cut by the end in the cache.
        const uint64_t searchEnd = std::min(startLimit, end - RADAR_RAW_RECORD_SYNC_BYTES);
        const int64_t sync = RadarStream_FindPattern(base, p, searchEnd, kSync, sizeof kSync);
        if (sync < 0) {
            *done = searchEnd == end - RADAR_RAW_RECORD_SYNC_BYTES;
            return searchEnd;
        }
        p = static_cast<uint64_t>(sync);
        if (end - p < recordBytes) break;  // the record waits for the next block
        const int handled = HandleRecord(base + p);
        if (handled < 0) break;  // stopped: the record stays
        *frames += handled;
        const uint64_t next = p + std::max<uint64_t>(mMinimumSpacing, 1);
        if (next >= end) {
            mPendingSkip = next - end;
            return end;
        }
        p = next;
    }
    return std::min(p, end);
}

int CRadarDataFilter_Raw::HandleRecord(const unsigned char* record) {
    const int chirps = mGeometry.chirps;
    const int chirp = RadarStream_ReadLE16(record + RADAR_RAW_RECORD_CHIRP_OFFSET);
    if (chirp >= chirps) {
        DbgOutputA(DBG_LEVEL_INFO, "ChirpIndex(%d) >= nChirpsPerFrame(%d)\r\n", chirp, chirps);
        return 0;
    }
    if (mLastChirp < 0) {
        if (chirp == 0)
            mLastChirp = 0;
        else
            DbgOutputA(DBG_LEVEL_INFO, "start index NOT match, index: %d\r\n", chirp);
    } else if (chirp == (mLastChirp + 1) % chirps) {
        mLastChirp = chirp;
    } else {
        DbgOutputA(DBG_LEVEL_INFO, "ChirpIndex changed:%d -> %d\r\n", mLastChirp + 1, chirp);
        mLastChirp = -1;
    }
    StoreSamples(record, chirp);
    if (mLastChirp != chirps - 1) return 0;
    const int emitted = EmitRawFrame();
    return emitted != 0 ? 1 : -1;
}

void CRadarDataFilter_Raw::StoreSamples(const unsigned char* record, int chirp) {
    const int tx = mGeometry.txCount;
    const int t = chirp % tx;
    // Slot plus Tx row: never past the chirp index, so inside the plane.
    const int row = (chirp - t) / tx + t;
    const int words = static_cast<int>(mLayout.wordPlanes.size());
    const size_t rowOffset = static_cast<size_t>(row) * mGeometry.bins;
    int16_t* targets[2 * RADAR_DECODER_MAX_RX];
    int16_t* averages[2 * RADAR_DECODER_MAX_RX];
    for (int k = 0; k < words; ++k) {
        targets[k] = Plane(t, mLayout.wordPlanes[k]) + rowOffset;
        averages[k] = mAverageCount > 0 ? mAverages.data() + PlaneIndex(t, mLayout.wordPlanes[k]) * mGeometry.planeSize +
                                              rowOffset
                                        : nullptr;
    }
    const unsigned char* samples = record + RADAR_RAW_RECORD_HEADER_BYTES;
    const size_t stride = static_cast<size_t>(mLayout.sampleRate) * words * 2;
    const unsigned char* first = samples + static_cast<size_t>(mLayout.sampleOffset) * words * 2;
    const int count = mStoredSamples;
    if (mLayout.sampleRate == 1) {
        // Back-to-back sample times: one pass splits them into the planes' rows.
        RadarStream_DeinterleaveWords(first, count, words, false, mLayout.realSamples, targets);
    } else {
        // Plane by plane: one tight loop per word, without a choice inside it.
        for (int k = 0; k < words; ++k) {
            int16_t* target = targets[k];
            const unsigned char* src = first + 2 * static_cast<size_t>(k);
            if (mLayout.realSamples) {
                for (int n = 0; n < count; ++n)
                    target[n] = RadarStream_ExtendSign12(RadarStream_ReadLE16(src + n * stride));
            } else {
                for (int n = 0; n < count; ++n) target[n] = RadarStream_ReadLE16Signed(src + n * stride);
            }
        }
    }
    for (int k = 0; k < words; ++k) {
        if (averages[k] == nullptr) continue;
        for (int n = 0; n < count; ++n)
            targets[k][n] = CRadarDecoderFrame::AverageSample(&averages[k][n], targets[k][n], mAverageCount);
    }
}

CBaseBuffer* CRadarDataFilter_Raw::NewPlane(int t, int j) const {
    const uint64_t bytes = mGeometry.planeSize * sizeof(int16_t);
    if (bytes > UINT32_MAX) return nullptr;
    CBaseBuffer* plane = mPlanePool->NewBlock();
    if (!plane->SetBufferSize(static_cast<uint32_t>(bytes))) {
        delete plane;
        return nullptr;
    }
    plane->SetAvailSize(static_cast<uint32_t>(bytes));
    auto* values = reinterpret_cast<int16_t*>(plane->GetBuffer());
    const int bins = mGeometry.bins;
    const int stored = std::min(mStoredSamples, bins);
    for (int row = 0; row < mGeometry.chirps; ++row) {
        int16_t* cells = values + static_cast<size_t>(row) * bins;
        const bool written = mPlaneStored[j] != 0 && mRowStored[static_cast<size_t>(t) * mGeometry.chirps + row] != 0;
        const int from = written ? stored : 0;
        // Rows written whole need no call (one per row and plane each frame otherwise).
        if (from < bins) std::memset(cells + from, 0, static_cast<size_t>(bins - from) * sizeof(int16_t));
    }
    return plane;
}

int CRadarDataFilter_Raw::EmitRawFrame() {
    const uint64_t frameIndex = ++mFrameCounter;
    if (NotifyFrameDataParseReady(frameIndex) != 0) return 1;
    CDataFollowBufferList items;
    // The frame's items share one reading of the clock.
    const CRadarPlaneItemStamp stamp;
    const uint32_t count = static_cast<uint32_t>(mGeometry.planeSize);
    for (int t = 0; t < mGeometry.txCount; ++t) {
        for (int j = 0; j < mGeometry.planesPerRow; ++j) {
            CBaseBuffer*& plane = mPlanes[PlaneIndex(t, j)];
            CBaseBuffer* fresh = NewPlane(t, j);
            if (fresh == nullptr) {
                RadarPlaneItem_Append(&items, frameIndex, t, mSubIndexOfPlane[j], Plane(t, j), count);
                continue;
            }
            items.AddItem(RadarPlaneItem_Wrap(frameIndex, t, mSubIndexOfPlane[j], plane));
            plane = fresh;
        }
    }
    return ForwardFrameItems(frameIndex, &items);
}
