#include "dataprocess/filters/CRadarDataFilter_Vorn.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/ReadBlockPool_internal.h"
#include "dataprocess/filters/RadarPlaneItem.h"
#include "dataprocess/filters/RadarStreamBytes.h"
#include "dataprocess/filters/RadarStreamScan.h"
#include "dataprocess/filters/RadarVornPayload.h"

namespace {
constexpr unsigned char kSync[6] = {0xAA, 0x55, 0xBB, 0x66, 0xCC, 0x77};
constexpr unsigned char kMarker[4] = {0xEE, 0x99, 0xFF, 0xAA};
// A record's successor is looked for this far past its sync (the fixed fields).
constexpr uint32_t kMinRecordBytes = 12;
// A sync counts only with this many bytes of the cache from its start on.
constexpr uint32_t kSyncTail = 8;
constexpr uint32_t kRawHeaderBytes = 12;
constexpr uint32_t kCellHeaderBytes = 16;
constexpr int kRawSampleBytes = 6;
constexpr int kCellBytes = 16;
// A raw sample holds three channels, a cell three I/Q pairs: further channels stay zero.
constexpr int kChannelsPerRecord = 3;
constexpr int kNoDone = -1;

// First sync start in [from, limit), or -1 (the sync's bytes lie before the cache's end).
int64_t FindSync(const unsigned char* data, uint32_t from, uint32_t limit) {
    return RadarStream_FindPattern(data, from, limit, kSync, sizeof kSync);
}

// Cells from the first up to the first one outside the planes, no averaging; returns how many.
template <int kChannels>
int64_t StoreMapCellsStraight(const tagRADAR_PLANE_ROW* rows, const unsigned char* payload, int64_t entries,
                              int chirps, int bins, int dopplerStart, int rangeStart) {
    int16_t* i[kChannels];
    int16_t* q[kChannels];
    for (int j = 0; j < kChannels; ++j) {
        i[j] = rows[j].i;
        q[j] = rows[j].q;
    }
    const uint16_t dopplerFrom = static_cast<uint16_t>(dopplerStart);
    const uint16_t rangeFrom = static_cast<uint16_t>(rangeStart);
    int64_t e = 0;
    for (; e < entries; ++e) {
        const unsigned char* cell = payload + e * kCellBytes;
        const int doppler = static_cast<uint16_t>(RadarStream_ReadBE16(cell + 12) - dopplerFrom);
        const int range = static_cast<uint16_t>(RadarStream_ReadBE16(cell + 14) - rangeFrom);
        if (doppler >= chirps || range >= bins) break;
        const size_t at = static_cast<size_t>(doppler) * bins + range;
        for (int j = 0; j < kChannels; ++j) {
            i[j][at] = RadarStream_ReadBE16Signed(cell + 4 * j);
            q[j][at] = RadarStream_ReadBE16Signed(cell + 4 * j + 2);
        }
    }
    return e;
}

// The same for range-FFT cells into one chirp row.
template <int kChannels>
int64_t StoreFftCellsStraight(const tagRADAR_PLANE_ROW* rows, const unsigned char* payload, int64_t entries, int bins,
                              int rangeStart) {
    int16_t* i[kChannels];
    int16_t* q[kChannels];
    for (int j = 0; j < kChannels; ++j) {
        i[j] = rows[j].i;
        q[j] = rows[j].q;
    }
    const uint16_t rangeFrom = static_cast<uint16_t>(rangeStart);
    int64_t e = 0;
    for (; e < entries; ++e) {
        const unsigned char* cell = payload + e * kCellBytes;
        const int bin = static_cast<uint16_t>(RadarStream_ReadBE16(cell + 14) - rangeFrom);
        if (bin >= bins) break;
        for (int j = 0; j < kChannels; ++j) {
            i[j][bin] = RadarStream_ReadBE16Signed(cell + 4 * j);
            q[j][bin] = RadarStream_ReadBE16Signed(cell + 4 * j + 2);
        }
    }
    return e;
}

// The cells that fill their planes in order from the first element (entry e at element e,
// Doppler row by row: what the sensor sends for a dense map or chirp), stored by one vector
// split up to the first that does not; returns how many. Only channels 0..channels-1 are
// stored (the cell's index words never are).
int64_t StoreCellsInOrder(const tagRADAR_PLANE_ROW* rows, int channels, const unsigned char* payload, int64_t entries,
                          int bins, int dopplerStart, int rangeStart, bool withDoppler, bool* syncFree = nullptr) {
    int16_t* outs[kCellBytes / 2] = {};
    for (int j = 0; j < channels; ++j) {
        outs[2 * j] = rows[j].i;
        outs[2 * j + 1] = rows[j].q;
    }
    return RadarVorn_SplitCellsInOrder(payload, entries, bins, static_cast<uint16_t>(dopplerStart),
                                       static_cast<uint16_t>(rangeStart), withDoppler, outs, syncFree);
}
}  // namespace

CRadarDataFilter_Vorn::CRadarDataFilter_Vorn()
    : mBusy(0),
      mFrameCounter(0),
      mMode(VORN_MODE_PASS),
      mCanDecode(false),
      mChirpStep(1),
      mAverageCount(0),
      mRangeStart(0),
      mDopplerStart(0),
      mUsualRecordBytes(0),
      mScanned{},
      mMapPool(ReadBlockPool::Create()) {
    SetName("RadarDataFilter_Vorn");
    mGeometry.chirps = 32;
    mGeometry.bins = 64;
    for (int r = 0; r < RADAR_DECODER_MAX_RX; ++r) mRxMap[r] = r;
    for (int t = 0; t < RADAR_DECODER_MAX_ROWS; ++t) {
        mFrameIndex[t] = 0;
        mLastChirp[t] = 0;
    }
    ResetRowState();
}

CRadarDataFilter_Vorn::~CRadarDataFilter_Vorn() {
    if (GetState() != 0) {
        PrepareStop();
        FinishStop();
    }
    FreeBuffers();
}

int CRadarDataFilter_Vorn::HasUnprocessedData() { return mBusy.load(); }

void CRadarDataFilter_Vorn::FreeBuffers() {
    mFrame.Free();
    mStreams.Free();
    std::vector<int16_t>().swap(mMapPlanes);
    std::vector<int16_t>().swap(mMapAverages);
    DeleteMapOutput();
    // A fresh pool: the idle planes go now, and the next geometry's are not made at this size.
    mMapPool = ReadBlockPool::Create();
}

void CRadarDataFilter_Vorn::DeleteMapOutput() {
    for (CBaseBuffer* block : mMapOutput) delete block;
    std::vector<CBaseBuffer*>().swap(mMapOutput);
}

void CRadarDataFilter_Vorn::ResetRowState() {
    for (int t = 0; t < RADAR_DECODER_MAX_ROWS; ++t) {
        mChirpCounter[t] = 0;
        mDone[t] = kNoDone;
    }
    for (uint32_t& scanned : mScanned) scanned = 0;
}

uint64_t CRadarDataFilter_Vorn::StartBytes(const tagRADARPARAMETER& parameter) {
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    const bool map = chip.dataType == RADAR_DATA_HAS_RDM;
    if (chip.dataType != RADAR_DATA_RAW && chip.dataType != RADAR_DATA_HAS_RAW && chip.dataType != RADAR_DATA_HAS_FFT &&
        !map)
        return 0;
    tagRADAR_DECODER_GEOMETRY g;
    if (RadarDecoder_ReadGeometry(&parameter, nullptr, chip.chirpsPerFrame, chip.samplesPerChirp, &g) == 0) return 0;
    const int averageCount = RadarDecoder_BackgroundAverageCount(&parameter);
    if (!map) return CRadarDecoderFrame::AllocationBytes(g.txCount, g.rxTotal, g.chirps, g.bins, averageCount);
    // The map planes in one block (and their averages), and one output slot per plane.
    const uint64_t planes = uint64_t(g.txCount) * uint64_t(g.planesPerRow);
    return planes * g.planeSize * sizeof(int16_t) * (averageCount > 0 ? 2 : 1) + planes * sizeof(CBaseBuffer*);
}

void CRadarDataFilter_Vorn::OnStart() {
    FreeBuffers();
    ResetRowState();
    mFrameCounter = 0;
    mCanDecode = false;
    mUsualRecordBytes = 0;
    const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    switch (chip.dataType) {
        case RADAR_DATA_RAW:
        case RADAR_DATA_HAS_RAW: mMode = VORN_MODE_RAW; break;
        case RADAR_DATA_HAS_RDM: mMode = VORN_MODE_MAP; break;
        case RADAR_DATA_HAS_FFT: mMode = VORN_MODE_FFT; break;
        default: mMode = VORN_MODE_PASS; return;
    }
    if (RadarDecoder_ReadGeometry(&gRadarParameter, GetName(), chip.chirpsPerFrame, chip.samplesPerChirp,
                                  &mGeometry) == 0)
        return;
    mChirpStep = mGeometry.txCount * mGeometry.decimation;
    mRangeStart = mMode == VORN_MODE_MAP ? chip._2DFFTOutputStartCol : chip._1DFFTOutputStartCol;
    mDopplerStart = chip._2DFFTOutputStartRow;
    for (int r = 0; r < RADAR_DECODER_MAX_RX; ++r) mRxMap[r] = RadarDecoder_RemapRx(&gRadarParameter, r, mGeometry.rxTotal);
    const tagRADAR_BGREMOVE_INFO& bg = gRadarParameter.bgRemoveInfo;
    mAverageCount = bg.BGChirpAccAvgEnable != 0 ? std::max(bg.BGAccAvgCount, 1) : 0;
    if (mMode == VORN_MODE_MAP) {
        const size_t values = static_cast<size_t>(mGeometry.txCount) * mGeometry.planesPerRow * mGeometry.planeSize;
        try {
            mMapPlanes.assign(values, 0);
            mMapOutput.assign(static_cast<size_t>(mGeometry.txCount) * mGeometry.planesPerRow, nullptr);
            if (mAverageCount > 0) mMapAverages.assign(values, 0);
        } catch (const std::bad_alloc&) {
            FreeBuffers();
        }
    } else {
        mFrame.Allocate(mGeometry.txCount, mGeometry.rxTotal, mGeometry.chirps, mGeometry.bins, mAverageCount);
    }
    if (mMapPlanes.empty() && !mFrame.IsAllocated()) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: no memory for %d x %d planes of %llu values\r\n", GetName(),
                   mGeometry.txCount, mGeometry.planesPerRow, static_cast<unsigned long long>(mGeometry.planeSize));
        return;
    }
    const bool perChip = chip.MCUDataWrapper != 0 || chip.sourceType == RADAR_SOURCE_DEVKX2 ||
                         chip.sourceType == RADAR_SOURCE_DEVKX4;
    const uint64_t limit = 5 * static_cast<uint64_t>(std::max(chip.bytesPerFrame, 0));
    // A single stream is parsed where the block lies; the cache bridges a record of the usual
    // size cut by a block's end (a longer one is gathered there).
    const uint64_t cells = mMode == VORN_MODE_MAP ? mGeometry.planeSize : static_cast<uint64_t>(mGeometry.bins);
    const uint64_t usualRecord = mMode == VORN_MODE_RAW ? kRawHeaderBytes + kRawSampleBytes * cells
                                                        : kCellHeaderBytes + kCellBytes * cells;
    const uint64_t bridge = std::min<uint64_t>(usualRecord + kSyncTail + sizeof kSync, UINT32_MAX);
    // A map record spans many blocks and is searched as it grows; others are guessed first.
    mUsualRecordBytes = mMode != VORN_MODE_MAP && usualRecord < UINT32_MAX / 2 ? usualRecord : 0;
    mStreams.Init(perChip ? mGeometry.chipCount : 1, 0xF, static_cast<uint32_t>(std::min<uint64_t>(limit, UINT32_MAX)),
                  GetName(), static_cast<uint32_t>(bridge));
    mCanDecode = true;
}

void CRadarDataFilter_Vorn::OnStop() {
    FreeBuffers();
    mCanDecode = false;
}

void CRadarDataFilter_Vorn::OnResetData() {
    mReplaySpeedCtrl.ResetReplaySpeedCtrl();
    mStreams.Reset();
    ResetRowState();
    for (int t = 0; t < RADAR_DECODER_MAX_ROWS; ++t) {
        mFrameIndex[t] = 0;
        mLastChirp[t] = 0;
    }
    std::fill(mMapPlanes.begin(), mMapPlanes.end(), 0);
    std::fill(mMapAverages.begin(), mMapAverages.end(), 0);
    if (mFrame.IsAllocated()) mFrame.Reset();
}

void CRadarDataFilter_Vorn::ProcessData(tagDATAFOLLOWBUFFER* item) {
    if (item == nullptr) return;
    mBusy = 1;
    if (mMode == VORN_MODE_PASS) {
        OutputData(item);
        mBusy = 0;
        return;
    }
    const int frames = mCanDecode ? mStreams.ParseBlock(item, this) : 0;
    const unsigned char* bytes = item->data.GetPtr() != nullptr ? item->data->GetBuffer() : nullptr;
    NotifyRawDataParseResult(bytes, static_cast<int>(item->GetLength()), frames);
    mBusy = 0;
    if (!mCanDecode) return;
    mStreams.TrimCaches();
    // A cache emptied by its limit no longer starts with the record that was scanned.
    for (int i = 0; i < 4; ++i) {
        if (mScanned[i] != 0 && mStreams.GetCacheLength(i) < mScanned[i] + kSyncTail) mScanned[i] = 0;
    }
}

int CRadarDataFilter_Vorn::ParsePacket(int streamIndex, const unsigned char* data, uint32_t length, uint32_t* readPos,
                                       int* more) {
    *more = 0;
    const int stream = streamIndex < 0 ? 0 : streamIndex;
    const uint32_t pos = *readPos;
    if (pos >= length || length - pos <= 20) return 0;
    const uint32_t limit = length - kSyncTail;
    // The usual case: the last record ended where this one's sync starts.
    const int64_t first = std::memcmp(data + pos, kSync, sizeof kSync) == 0 ? pos : FindSync(data, pos, limit);
    if (first < 0) {
        mScanned[stream] = 0;
        return 0;
    }
    const uint32_t start = static_cast<uint32_t>(first);
    RecordSpan span{data, start, limit, 0, false, false};
    if (mScanned[stream] == 0 && mUsualRecordBytes > 0 && start + mUsualRecordBytes < limit &&
        std::memcmp(data + start + mUsualRecordBytes, kSync, sizeof kSync) == 0) {
        // A sync where a record of the usual length ends: the store proves on the way that no
        // sync comes before it, or the search runs after all.
        span.bytes = static_cast<uint32_t>(mUsualRecordBytes);
        span.guessed = true;
    } else {
        // A long record gathered over many blocks is searched once, not once per block.
        const uint32_t skip = std::max(kMinRecordBytes, mScanned[stream]);
        const int64_t next = start + skip < limit ? FindSync(data, start + skip, limit) : -1;
        if (next < 0) {
            mScanned[stream] = std::max(kMinRecordBytes, limit - start);
            *readPos = start;
            return 0;
        }
        span.bytes = static_cast<uint32_t>(next) - start;
    }
    mScanned[stream] = 0;
    const int result = HandleRecord(&span);
    if (!span.proven) FindRecordEnd(&span);
    *readPos = start + span.bytes;
    if (result < 0) return -1;
    *more = 1;
    return result;
}

void CRadarDataFilter_Vorn::FindRecordEnd(RecordSpan* span) {
    if (!span->guessed) return;
    // The search finds the guessed end at the latest.
    const int64_t next = FindSync(span->data, span->start + kMinRecordBytes, span->limit);
    span->bytes = static_cast<uint32_t>(next) - span->start;
    span->guessed = false;
}

int CRadarDataFilter_Vorn::HandleRecord(RecordSpan* span) {
    const unsigned char* record = span->data + span->start;
    const int chirpCounter = record[8];
    const int frameByte = record[9];
    const int chirp = RadarStream_ReadBE16(record + 10);
    const int t = chirp % mGeometry.txCount;
    const int expected = mChirpCounter[t] + mChirpStep;
    if ((expected & 0xFF) != chirpCounter)
        DbgOutputA(DBG_LEVEL_INFO, "ChirpCount Invalid: except=%d, actual=%d\r\n", expected, chirpCounter);
    mChirpCounter[t] = chirpCounter;
    if (mMode != VORN_MODE_MAP && !CheckFrameAndChirp(t, chirp, frameByte)) return 0;
    // A record too short for its marker has no payload either.
    const uint32_t header = mMode == VORN_MODE_RAW ? kRawHeaderBytes : kCellHeaderBytes;
    const auto payloadBytes = [span, header] {
        return span->bytes > header ? static_cast<int64_t>(span->bytes - header) : 0;
    };
    if (mMode != VORN_MODE_RAW && std::memcmp(record + kRawHeaderBytes, kMarker, sizeof kMarker) != 0) return 0;
    const unsigned char* payload = record + header;
    if (mMode == VORN_MODE_MAP) {
        StoreMapCells(t, payload, payloadBytes());
        FinishMapRow(t);
        mDone[t] = frameByte;
        return CompleteFrameIfDone();
    }
    const int chirps = mGeometry.chirps;
    const int slot = chirp / mChirpStep;
    if (slot >= chirps) {
        DbgOutputA(DBG_LEVEL_INFO, "Invalid Chirp Index=%d, >= %d\r\n", slot, chirps);
    } else if (mMode == VORN_MODE_RAW) {
        span->proven = span->guessed && StoreRawSamples(t, slot, payload, payloadBytes(), true);
        if (!span->proven) {
            FindRecordEnd(span);
            StoreRawSamples(t, slot, payload, payloadBytes(), false);
        }
    } else {
        span->proven = span->guessed && StoreFftCells(t, slot, payload, payloadBytes(), true);
        if (!span->proven) {
            FindRecordEnd(span);
            StoreFftCells(t, slot, payload, payloadBytes(), false);
        }
    }
    if (slot < chirps / mChirpStep - 1) return 0;
    for (int r = 0; r < mGeometry.rxTotal; ++r) mFrame.FinishChannel(t, r, frameByte);
    mDone[t] = frameByte;
    return CompleteFrameIfDone();
}

bool CRadarDataFilter_Vorn::CheckFrameAndChirp(int t, int chirp, int frameByte) {
    const uint64_t s = static_cast<uint64_t>(mChirpStep);
    uint64_t frame = mFrameIndex[t];
    const uint64_t last = mLastChirp[t];
    const uint64_t c = static_cast<uint64_t>(chirp);
    if (static_cast<uint64_t>(frameByte) == frame % 256) {
        const uint64_t b = (last + s) % 256;
        const uint64_t lo = b - b % s;
        if (lo <= c && c < lo + s) {
            mLastChirp[t] = (last + s) % static_cast<uint64_t>(mGeometry.chirps);
            return true;
        }
        DbgOutputA(DBG_LEVEL_INFO, "Channel[T%d]: frame[%d] chirp index jump[%lld->%d]\r\n", t, frameByte,
                   static_cast<long long>(last + s), chirp);
    } else {
        if (static_cast<uint64_t>(frameByte) == (frame + 1) % 256) {
            ++frame;
        } else {
            DbgOutputA(DBG_LEVEL_INFO, "Channel[T%d]: frame index jump[%lld->%d]\r\n", t, static_cast<long long>(frame),
                       frameByte);
            frame = (frame & ~uint64_t(0xFF)) | static_cast<uint64_t>(frameByte);
        }
        if (c < s) {
            mFrameIndex[t] = frame;
            mLastChirp[t] = c;
            return true;
        }
    }
    for (int row = 0; row < RADAR_DECODER_MAX_ROWS; ++row) mLastChirp[row] = 0;
    mDone[t] = kNoDone;
    // What the abandoned frame wrote must not show in the next one this row finishes.
    for (int r = 0; r < mGeometry.rxTotal; ++r) mFrame.ClearChannel(t, r);
    return false;
}

bool CRadarDataFilter_Vorn::StoreRawSamples(int t, int slot, const unsigned char* payload, int64_t payloadBytes,
                                            bool endGuessed) {
    const int bins = mGeometry.bins;
    const int samples = static_cast<int>(std::min<int64_t>(payloadBytes / kRawSampleBytes, bins));
    const int channels = std::min(kChannelsPerRecord, mGeometry.rxTotal);
    tagRADAR_PLANE_ROW rows[kChannelsPerRecord];
    int16_t* outs[kChannelsPerRecord] = {};
    int16_t* zeros[kChannelsPerRecord] = {};
    for (int j = 0; j < channels; ++j) {
        rows[j] = mFrame.OpenRow(t, mRxMap[j], slot);
        outs[j] = rows[j].i;
        zeros[j] = rows[j].q;
    }
    // One pass over the record splits its three big-endian words per sample into the I rows
    // and clears the Q rows alongside (the rows come recycled, not zeroed).
    bool syncFree = true;
    RadarVorn_SplitSamples(payload, samples, outs, zeros, endGuessed ? &syncFree : nullptr);
    // Rows of a record that proves shorter are written again: nothing averaged yet.
    if (!syncFree) return false;
    for (int j = 0; j < channels; ++j) {
        const tagRADAR_PLANE_ROW& row = rows[j];
        // A short record leaves the rest of the row zero, unaveraged; Q stays zero.
        if (samples < bins) {
            std::memset(row.i + samples, 0, static_cast<size_t>(bins - samples) * sizeof(int16_t));
            std::memset(row.q + samples, 0, static_cast<size_t>(bins - samples) * sizeof(int16_t));
        }
        if (row.averageI == nullptr) continue;
        for (int i = 0; i < samples; ++i)
            row.i[i] = CRadarDecoderFrame::AverageSample(&row.averageI[i], row.i[i], mAverageCount);
    }
    return true;
}

// The I/Q pairs of channels 0..channels-1 of one cell into element at of their planes
// (through the background average when on).
template <bool kAveraging>
void CRadarDataFilter_Vorn::StoreCell(const tagRADAR_PLANE_ROW* rows, int channels, size_t at,
                                      const unsigned char* cell) const {
    for (int j = 0; j < channels; ++j) {
        const int16_t i = RadarStream_ReadBE16Signed(cell + 4 * j);
        const int16_t q = RadarStream_ReadBE16Signed(cell + 4 * j + 2);
        if (kAveraging) {
            rows[j].i[at] = CRadarDecoderFrame::AverageSample(&rows[j].averageI[at], i, mAverageCount);
            rows[j].q[at] = CRadarDecoderFrame::AverageSample(&rows[j].averageQ[at], q, mAverageCount);
        } else {
            rows[j].i[at] = i;
            rows[j].q[at] = q;
        }
    }
}

bool CRadarDataFilter_Vorn::StoreFftCells(int t, int slot, const unsigned char* payload, int64_t payloadBytes,
                                          bool endGuessed) {
    const int bins = mGeometry.bins;
    const int64_t entries = payloadBytes / kCellBytes;
    const int channels = std::min(kChannelsPerRecord, mGeometry.rxTotal);
    tagRADAR_PLANE_ROW rows[kChannelsPerRecord];
    for (int j = 0; j < channels; ++j) rows[j] = mFrame.OpenRow(t, mRxMap[j], slot);
    const bool averaging = channels > 0 && rows[0].averageI != nullptr;
    if (endGuessed) {
        // Only a whole row in order, proven free of syncs, is done here; otherwise the row is
        // written again once the record's end is known (nothing traced or averaged yet).
        if (averaging || entries != bins) return false;
        bool syncFree = false;
        return StoreCellsInOrder(rows, channels, payload, entries, bins, mDopplerStart, mRangeStart, false, &syncFree) ==
                   entries &&
               syncFree;
    }
    // The usual record: the cells in order stored by the vector split, the rest of the row
    // cleared (cells not sent read as zero), then cells stored straight, the general loop below
    // taking over at the first cell outside the row (traced there) or for averaging. Each
    // element ends with the last cell sent for it, as if the row had been cleared first.
    int64_t e = averaging ? 0
                          : StoreCellsInOrder(rows, channels, payload, std::min<int64_t>(entries, bins), bins,
                                              mDopplerStart, mRangeStart, false);
    const size_t unsent = static_cast<size_t>(e);
    for (int j = 0; j < channels && unsent < static_cast<size_t>(bins); ++j) {
        std::memset(rows[j].i + unsent, 0, (static_cast<size_t>(bins) - unsent) * sizeof(int16_t));
        std::memset(rows[j].q + unsent, 0, (static_cast<size_t>(bins) - unsent) * sizeof(int16_t));
    }
    int invalid = 0;
    if (!averaging && channels == 3)
        e += StoreFftCellsStraight<3>(rows, payload + e * kCellBytes, entries - e, bins, mRangeStart);
    else if (!averaging && channels == 2)
        e += StoreFftCellsStraight<2>(rows, payload + e * kCellBytes, entries - e, bins, mRangeStart);
    for (; e < entries; ++e) {
        const unsigned char* cell = payload + e * kCellBytes;
        const int bin = static_cast<uint16_t>(RadarStream_ReadBE16(cell + 14) - mRangeStart);
        if (bin >= bins) {
            DbgOutputA(DBG_LEVEL_INFO, "Invalid Range Index=%d, >= %d\r\n", bin, bins);
            ++invalid;
            continue;
        }
        if (averaging)
            StoreCell<true>(rows, channels, static_cast<size_t>(bin), cell);
        else
            StoreCell<false>(rows, channels, static_cast<size_t>(bin), cell);
    }
    if (invalid > 0) DbgOutputA(DBG_LEVEL_INFO, "Chirp %d: Invalid Data Count=%d\r\n", slot, invalid);
    return true;
}

void CRadarDataFilter_Vorn::StoreMapCells(int t, const unsigned char* payload, int64_t payloadBytes) {
    const int chirps = mGeometry.chirps;
    const int bins = mGeometry.bins;
    const int64_t entries = payloadBytes / kCellBytes;
    const int channels = std::min(kChannelsPerRecord, mGeometry.rxTotal);
    // Row t's whole planes, addressed by element.
    tagRADAR_PLANE_ROW rows[kChannelsPerRecord];
    for (int j = 0; j < channels; ++j) {
        rows[j].i = MapPlane(mMapPlanes, t, 2 * mRxMap[j]);
        rows[j].q = MapPlane(mMapPlanes, t, 2 * mRxMap[j] + 1);
        if (mAverageCount > 0) {
            rows[j].averageI = MapPlane(mMapAverages, t, 2 * mRxMap[j]);
            rows[j].averageQ = MapPlane(mMapAverages, t, 2 * mRxMap[j] + 1);
        }
    }
    int invalid = 0;
    // The usual map: the cells in order stored by the vector split, the rest straight, the
    // general loop below taking over at the first cell outside the planes (traced there) or for
    // averaging. Cells are written in the order sent either way.
    int64_t e = 0;
    if (mAverageCount == 0) {
        e = StoreCellsInOrder(rows, channels, payload,
                              std::min<int64_t>(entries, static_cast<int64_t>(mGeometry.planeSize)), bins,
                              mDopplerStart, mRangeStart, true);
        if (channels == 3)
            e += StoreMapCellsStraight<3>(rows, payload + e * kCellBytes, entries - e, chirps, bins, mDopplerStart,
                                          mRangeStart);
        else if (channels == 2)
            e += StoreMapCellsStraight<2>(rows, payload + e * kCellBytes, entries - e, chirps, bins, mDopplerStart,
                                          mRangeStart);
    }
    for (; e < entries; ++e) {
        const unsigned char* cell = payload + e * kCellBytes;
        const int doppler = static_cast<uint16_t>(RadarStream_ReadBE16(cell + 12) - mDopplerStart);
        const int range = static_cast<uint16_t>(RadarStream_ReadBE16(cell + 14) - mRangeStart);
        if (doppler >= chirps || range >= bins) {
            if (doppler >= chirps) {
                DbgOutputA(DBG_LEVEL_INFO, "Invalid Velocity Index=%d, >= %d\r\n", doppler, chirps);
                ++invalid;
            }
            if (range >= bins) {
                DbgOutputA(DBG_LEVEL_INFO, "Invalid Range Index=%d, >= %d\r\n", range, bins);
                ++invalid;
            }
            continue;
        }
        const size_t at = static_cast<size_t>(doppler) * bins + range;
        if (mAverageCount > 0)
            StoreCell<true>(rows, channels, at, cell);
        else
            StoreCell<false>(rows, channels, at, cell);
    }
    if (invalid > 0) DbgOutputA(DBG_LEVEL_INFO, "2DFFT: Invalid Data Count=%d\r\n", invalid);
}

void CRadarDataFilter_Vorn::FinishMapRow(int t) {
    const int chirps = mGeometry.chirps;
    const size_t rowBytes = static_cast<size_t>(mGeometry.bins) * sizeof(int16_t);
    const uint64_t planeBytes = mGeometry.planeSize * sizeof(int16_t);
    for (int k = 0; k < mGeometry.planesPerRow; ++k) {
        CBaseBuffer*& block = mMapOutput[static_cast<size_t>(t) * mGeometry.planesPerRow + k];
        if (block == nullptr && planeBytes <= UINT32_MAX) {
            block = mMapPool->NewBlock();
            if (!block->SetBufferSize(static_cast<uint32_t>(planeBytes))) {
                delete block;
                block = nullptr;
                continue;  // the frame carries a zero plane here
            }
            block->SetAvailSize(static_cast<uint32_t>(planeBytes));
        }
        if (block == nullptr) continue;
        const int16_t* in = MapPlane(mMapPlanes, t, k);
        auto* out = reinterpret_cast<int16_t*>(block->GetBuffer());
        for (int row = 0; row < chirps; ++row) {
            const int from = (row + chirps - chirps / 2) % chirps;
            std::memcpy(out + static_cast<size_t>(row) * mGeometry.bins, in + static_cast<size_t>(from) * mGeometry.bins,
                        rowBytes);
        }
    }
}

int CRadarDataFilter_Vorn::CompleteFrameIfDone() {
    const int rows = mGeometry.txCount;
    const int tag = mDone[0];
    if (tag == kNoDone) return 0;
    for (int t = 1; t < rows; ++t) {
        if (mDone[t] != tag) return 0;
    }
    for (int t = 0; t < rows; ++t) mDone[t] = kNoDone;
    const uint64_t frameIndex = ++mFrameCounter;
    if (mMode != VORN_MODE_MAP) {
        const uint32_t everyRx = mGeometry.rxTotal >= 32 ? 0xFFFFFFFFu : (1u << mGeometry.rxTotal) - 1;
        return EmitFrame(frameIndex, &mFrame, everyRx) != 0 ? 1 : -1;
    }
    if (NotifyFrameDataParseReady(frameIndex) != 0) return 1;
    CDataFollowBufferList items;
    // The frame's items share one reading of the clock.
    const CRadarPlaneItemStamp stamp;
    const uint32_t count = static_cast<uint32_t>(mGeometry.planeSize);
    for (int t = 0; t < rows; ++t) {
        for (int k = 0; k < mGeometry.planesPerRow; ++k) {
            CBaseBuffer*& block = mMapOutput[static_cast<size_t>(t) * mGeometry.planesPerRow + k];
            if (block == nullptr) {
                RadarPlaneItem_Append(&items, frameIndex, t, k, nullptr, count);
                continue;
            }
            items.AddItem(RadarPlaneItem_Wrap(frameIndex, t, k, block));
            block = nullptr;
        }
    }
    return ForwardFrameItems(frameIndex, &items) != 0 ? 1 : -1;
}
