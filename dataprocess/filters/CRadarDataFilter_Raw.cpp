#include "dataprocess/filters/CRadarDataFilter_Raw.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/CRadarDecoderFrame.h"
#include "dataprocess/filters/RadarPlaneItem.h"
#include "dataprocess/filters/RadarStreamBytes.h"

namespace {
// The sync word 7FFF x 4, 8001 x 4 as two little-endian halves.
constexpr uint64_t kSyncLow = 0x7FFF7FFF7FFF7FFFull;
constexpr uint64_t kSyncHigh = 0x8001800180018001ull;
constexpr unsigned char kSyncFirstByte = 0xFF;
// The cache is reserved for the largest spacing at start, but never more than this.
constexpr uint32_t kMaxInitialReserve = 64u << 20;

bool IsSyncAt(const unsigned char* p) {
    return RadarStream_ReadLE64(p) == kSyncLow && RadarStream_ReadLE64(p + 8) == kSyncHigh;
}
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
      mPendingSkip(0) {
    SetName("RadarDataFilter_Raw");
    mGeometry.chirps = 32;
    mGeometry.bins = 64;
    for (int k = 0; k < 2 * RADAR_DECODER_MAX_RX; ++k) mSubIndexOfPlane[k] = k;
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
    std::vector<int16_t>().swap(mPlanes);
    std::vector<int16_t>().swap(mAverages);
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
        mPlanes.assign(values, 0);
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
    mCache.SetBufferSize(std::min(maximumSpacing, kMaxInitialReserve));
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
    if (item->GetLength() > 0) mCache.AppendBuffer(item->data->GetBuffer(), item->GetLength());
    int frames = 0;
    const uint32_t consumed = ParseCache(&frames);
    mBusy = 0;
    if (consumed == 0) return;
    NotifyRawDataParseResult(mCache.GetBuffer(), static_cast<int>(consumed), frames);
    const uint32_t length = mCache.GetAvailSize();
    if (consumed >= length)
        mCache.SetAvailSize(0);
    else
        mCache.SetBuffer(mCache.GetBuffer() + consumed, length - consumed);
    mConsumedTotal += consumed;
}

uint32_t CRadarDataFilter_Raw::ParseCache(int* frames) {
    const unsigned char* base = mCache.GetBuffer();
    const uint64_t end = mCache.GetAvailSize();
    const uint64_t recordBytes = mLayout.recordBytes;
    uint64_t p = 0;
    // The minimum spacing after the last record may reach into this block: what it covers is
    // skipped here as it would have been had the block come with the record.
    if (mPendingSkip > 0) {
        p = std::min<uint64_t>(mPendingSkip, end);
        mPendingSkip -= p;
    }
    while (p + recordBytes < end) {
        // Resynchronise on the sync word, leaving a sync cut by the block's end in the cache.
        bool found = false;
        while (p + RADAR_RAW_RECORD_SYNC_BYTES < end) {
            const void* next = std::memchr(base + p, kSyncFirstByte, end - RADAR_RAW_RECORD_SYNC_BYTES - p);
            if (next == nullptr) break;
            p = static_cast<uint64_t>(static_cast<const unsigned char*>(next) - base);
            if (IsSyncAt(base + p)) {
                found = true;
                break;
            }
            ++p;
        }
        if (!found) {
            p = end - RADAR_RAW_RECORD_SYNC_BYTES;
            break;
        }
        if (end - p < recordBytes) break;  // the record waits for the next block
        const int handled = HandleRecord(base + p);
        if (handled < 0) break;  // stopped: the record stays
        *frames += handled;
        const uint64_t next = p + std::max<uint64_t>(mMinimumSpacing, 1);
        if (next >= end) {
            mPendingSkip = next - end;
            p = end;
            break;
        }
        p = next;
    }
    return static_cast<uint32_t>(std::min(p, end));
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
        averages[k] = mAverageCount > 0 ? targets[k] - mPlanes.data() + mAverages.data() : nullptr;
    }
    const unsigned char* samples = record + RADAR_RAW_RECORD_HEADER_BYTES;
    const size_t stride = static_cast<size_t>(mLayout.sampleRate) * words * 2;
    const unsigned char* first = samples + static_cast<size_t>(mLayout.sampleOffset) * words * 2;
    const int count = mStoredSamples;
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
        if (averages[k] == nullptr) continue;
        for (int n = 0; n < count; ++n)
            target[n] = CRadarDecoderFrame::AverageSample(&averages[k][n], target[n], mAverageCount);
    }
}

int CRadarDataFilter_Raw::EmitRawFrame() {
    const uint64_t frameIndex = ++mFrameCounter;
    if (NotifyFrameDataParseReady(frameIndex) != 0) return 1;
    CDataFollowBufferList items;
    const uint32_t count = static_cast<uint32_t>(mGeometry.planeSize);
    for (int t = 0; t < mGeometry.txCount; ++t) {
        for (int j = 0; j < mGeometry.planesPerRow; ++j)
            RadarPlaneItem_Append(&items, frameIndex, t, mSubIndexOfPlane[j], Plane(t, j), count);
    }
    return ForwardFrameItems(frameIndex, &items);
}
