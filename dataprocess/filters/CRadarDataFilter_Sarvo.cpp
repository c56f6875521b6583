/*
 * Reassembles radar frames from tagged packets, each carrying one chirp of one receive channel.
 * OnStart derives the mode, packet size, wave selection and buffers from the radar parameters, and
 * decoding stays off unless all of that succeeds. ProcessData gives blocks to mStreams with this
 * object as parser; ParsePacket finds packets, HandlePacket maps them to a row and checks their
 * order, and StoreWords decodes them. The tables mFrameIndex, mLastChirp and mSlot track progress
 * per transmit row and receive column. A frame is emitted once the enabled channels are all
 * finished.
 */
#include "dataprocess/filters/CRadarDataFilter_Sarvo.h"

#include <algorithm>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/RadarStreamBytes.h"
#include "dataprocess/filters/RadarStreamSamples.h"

namespace {
constexpr unsigned char kHeaderTag = 0xFF;
constexpr unsigned char kTailerTag = 0xAA;
// Four header bytes stand before the words and four bytes follow them, the last of which is the
// tailer tag.
constexpr uint32_t kPacketOverhead = 8;
// Being one below slot 0, this value lets the order check in HandlePacket accept only slot 0 as
// the next row of a waiting channel.
constexpr int kNoSlot = -1;
}  // namespace

// The defaults agree with each other: 32 chirps give last slot 31, and 64 bins give packets of 264
// bytes. Until OnStart has run, the mode passes blocks through.
CRadarDataFilter_Sarvo::CRadarDataFilter_Sarvo()
    : mBusy(0),
      mFrameCounter(0),
      mMode(SARVO_MODE_PASS),
      mCanDecode(false),
      mLittleEndian(true),
      mSign12(false),
      mChirpStep(1),
      mWaveCount(1),
      mWave(1),
      mWaveSelection(WAVE_NONE),
      mWaveBlock(32),
      mLastSlot(31),
      mAverageCount(0),
      mPacketBytes(kPacketOverhead + 4 * 64) {
    SetName("RadarDataFilter_Sarvo");
    mGeometry.chirps = 32;
    mGeometry.bins = 64;
    for (int r = 0; r < RADAR_DECODER_MAX_RX; ++r) mRxMap[r] = r;
    ResetTables();
}

CRadarDataFilter_Sarvo::~CRadarDataFilter_Sarvo() {
    if (GetState() != 0) {
        PrepareStop();
        FinishStop();
    }
    FreeBuffers();
}

int CRadarDataFilter_Sarvo::HasUnprocessedData() { return mBusy.load(); }

void CRadarDataFilter_Sarvo::FreeBuffers() {
    mFrame.Free();
    mStreams.Free();
}

void CRadarDataFilter_Sarvo::ResetTables() {
    for (int t = 0; t < RADAR_DECODER_MAX_ROWS; ++t) {
        for (int r = 0; r < RADAR_DECODER_MAX_RX; ++r) {
            mFrameIndex[t][r] = 0;
            mLastChirp[t][r] = 0;
            mSlot[t][r] = kNoSlot;
        }
    }
}

// Tells how much frame memory a start with these parameters would take, without allocating. It is
// 0 where OnStart allocates no frame because of the data type or an unreadable geometry, so its
// conditions must follow those of OnStart.
uint64_t CRadarDataFilter_Sarvo::StartBytes(const tagRADARPARAMETER& parameter) {
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    if (chip.dataType != RADAR_DATA_RAW && chip.dataType != RADAR_DATA_HAS_RAW && chip.dataType != RADAR_DATA_HAS_FFT)
        return 0;
    tagRADAR_DECODER_GEOMETRY g;
    if (RadarDecoder_ReadGeometry(&parameter, nullptr, chip.chirpsPerFrame, chip.samplesPerChirp, &g) == 0) return 0;
    return CRadarDecoderFrame::AllocationBytes(g.txCount, g.rxTotal, g.chirps, g.bins,
                                               RadarDecoder_BackgroundAverageCount(&parameter));
}

// Each early return leaves mCanDecode false. In pass mode blocks are still forwarded; in the other
// modes they are then only reported with 0 frames.
void CRadarDataFilter_Sarvo::OnStart() {
    FreeBuffers();
    ResetTables();
    mFrameCounter = 0;
    mThrottle.Clear();
    mCanDecode = false;
    const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    switch (chip.dataType) {
        case RADAR_DATA_RAW:
        case RADAR_DATA_HAS_RAW: mMode = SARVO_MODE_RAW; break;
        case RADAR_DATA_HAS_FFT: mMode = SARVO_MODE_FFT; break;
        default: mMode = SARVO_MODE_PASS; return;
    }
    if (RadarDecoder_ReadGeometry(&gRadarParameter, GetName(), chip.chirpsPerFrame, chip.samplesPerChirp,
                                  &mGeometry) == 0)
        return;
    mLittleEndian = chip.dspOutputType == 0;
    // The two raw data types share a mode and differ only in this flag, which StoreWords hands to
    // the sample decoder.
    mSign12 = chip.dataType == RADAR_DATA_RAW;
    // Distance between successive chirps of one channel: two transmitters with a decimation of 2
    // give a step of 4.
    mChirpStep = mGeometry.txCount * mGeometry.decimation;
    const tagRADAR_EXTRA_WAVE_INFO& waves = gRadarParameter.extraWaveInfo;
    // The configured index counts from -1: -1 selects wave 0, and 0 selects the first extra wave.
    mWaveCount = waves.extraWaveCount + 1;
    mWave = waves.dataProcessWaveIndex + 1;
    if (mWaveCount < 2)
        mWaveSelection = WAVE_NONE;
    else if (waves.frameAlternate != 0)
        mWaveSelection = WAVE_FRAMES;
    else if (waves.chirpCombineMode == 1)
        mWaveSelection = WAVE_CHIRP_BLOCKS;
    else
        mWaveSelection = WAVE_CHIRP_INTERLEAVED;
    // Settings under which no packet could ever be selected.
    if (mWaveSelection != WAVE_NONE &&
        (mWave < 0 || mWave >= mWaveCount ||
         (mWaveSelection == WAVE_CHIRP_BLOCKS && mGeometry.chirps < mWaveCount))) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: wave %d of %d cannot be selected from %d chirps\r\n", GetName(), mWave,
                   mWaveCount, mGeometry.chirps);
        // Leaving here also keeps mWaveBlock above 0 for block selection: 2 chirps shared by 3
        // waves would give 0, and HandlePacket divides by it.
        return;
    }
    // The slot that ends a channel's frame, worked out once (divisions cost more than the rest
    // of a packet's checks).
    mWaveBlock = mWaveCount > 0 ? mGeometry.chirps / mWaveCount : mGeometry.chirps;
    const bool chirpWaves = mWaveSelection == WAVE_CHIRP_BLOCKS || mWaveSelection == WAVE_CHIRP_INTERLEAVED;
    // With 64 chirps, 2 waves in blocks and a step of 2, a block has 32 chirps and the last slot
    // is 32 / 2 - 1 = 15. Without chirp waves it would be 31.
    mLastSlot = (chirpWaves ? mWaveBlock : mGeometry.chirps) / mChirpStep - 1;
    for (int r = 0; r < RADAR_DECODER_MAX_RX; ++r) mRxMap[r] = RadarDecoder_RemapRx(&gRadarParameter, r, mGeometry.rxTotal);
    const tagRADAR_BGREMOVE_INFO& bg = gRadarParameter.bgRemoveInfo;
    // 0 means no averaging; when it is enabled, a configured count below 1 is raised to 1.
    mAverageCount = bg.BGChirpAccAvgEnable != 0 ? std::max(bg.BGAccAvgCount, 1) : 0;
    if (!mFrame.Allocate(mGeometry.txCount, mGeometry.rxTotal, mGeometry.chirps, mGeometry.bins, mAverageCount)) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: no memory for %d x %d planes of %llu values\r\n", GetName(),
                   mGeometry.txCount, mGeometry.planesPerRow, static_cast<unsigned long long>(mGeometry.planeSize));
        return;
    }
    mPacketBytes = kPacketOverhead + 4u * static_cast<uint32_t>(mGeometry.bins);
    // One chip's packets, all of one size, are parsed where the block lies.
    mStreams.Init(mGeometry.chipCount, 0xF, 20u * static_cast<uint32_t>(mGeometry.bins) + 40u, GetName(),
                  mGeometry.chipCount == 1 ? mPacketBytes : 0);
    mStreams.SetOverflowThrottle(&mThrottle);
    // Set last, so that packets are parsed only with geometry, buffers and streams in place.
    mCanDecode = true;
}

void CRadarDataFilter_Sarvo::OnStop() {
    FreeBuffers();
    mCanDecode = false;
}

// Buffers and settings stay. Each channel waits for slot 0 again, while mFrameCounter runs on, so
// emitted frame numbers do not restart.
void CRadarDataFilter_Sarvo::OnResetData() {
    mThrottle.Clear();
    mReplaySpeedCtrl.ResetReplaySpeedCtrl();
    mStreams.Reset();
    ResetTables();
    if (mFrame.IsAllocated()) mFrame.ClearDone();
}

// mBusy covers the whole handling of a block, since HasUnprocessedData reports nothing else.
void CRadarDataFilter_Sarvo::ProcessData(tagDATAFOLLOWBUFFER* item) {
    if (item == nullptr) return;
    mBusy = 1;
    if (mMode == SARVO_MODE_PASS) {
        OutputData(item);
        mBusy = 0;
        return;
    }
    const int frames = mCanDecode ? mStreams.ParseBlock(item, this) : 0;
    const unsigned char* bytes = item->data.GetPtr() != nullptr ? item->data->GetBuffer() : nullptr;
    // The notification goes out even when nothing could be decoded, with 0 frames and a null
    // pointer if the item has no buffer.
    NotifyRawDataParseResult(bytes, static_cast<int>(item->GetLength()), frames);
    mBusy = 0;
    if (mCanDecode) mStreams.TrimCaches();
}

// Takes at most one packet per call. Returns 1 if it completed a frame, 0 if not and -1 if the
// frame was not accepted by EmitFrame; *more is set when a packet was taken and the caller may go
// on.
int CRadarDataFilter_Sarvo::ParsePacket(int streamIndex, const unsigned char* data, uint32_t length, uint32_t* readPos,
                                        int* more) {
    *more = 0;
    CRadarDecoderThrottleGate allowTrace(&mThrottle);
    uint32_t pos = *readPos;
    // Comparing pos with length first keeps the unsigned subtraction from wrapping.
    while (pos <= length && length - pos >= mPacketBytes) {
        const unsigned char* p = data + pos;
        const int rx = p[1] >> 6;
        if (p[0] != kHeaderTag || rx >= mGeometry.rxTotal) {
            if (allowTrace()) DbgOutputA(DBG_LEVEL_INFO, "ParallelIndex=%d, invalid DATA HEADER\r\n", streamIndex);
            if (p[0] != kHeaderTag) {
                // The byte at p is not a header tag, so the search finds a later one or nothing,
                // and pos moves forward in either case.
                const void* next = std::memchr(p, kHeaderTag, length - pos);
                pos = next != nullptr ? static_cast<uint32_t>(static_cast<const unsigned char*>(next) - data) : length;
            } else {
                // Here the tag itself matched and a search from p would find it again, so step
                // over it by hand.
                ++pos;
            }
            continue;
        }
        if (p[mPacketBytes - 1] != kTailerTag) {
            if (allowTrace()) DbgOutputA(DBG_LEVEL_INFO, "ParallelIndex=%d, tailer tag invalid!\r\n", streamIndex);
            // The tag was probably sample data, so only one byte is skipped: a real packet may
            // begin inside the span just examined.
            ++pos;
            continue;
        }
        *readPos = pos + mPacketBytes;
        // *readPos is already behind the packet, so one that HandlePacket drops is not parsed a
        // second time.
        const int result = HandlePacket(streamIndex, p);
        if (result < 0) return -1;
        *more = 1;
        return result;
    }
    *readPos = std::min(pos, length);
    // Too few bytes are left for a packet; *readPos stays at the first byte not yet ruled out, so
    // a packet cut by the end of the data can be completed later.
    return 0;
}

// Returns 0 for a packet that was stored or dropped, 1 when it completed an emitted frame and -1
// when EmitFrame returned 0.
inline int CRadarDataFilter_Sarvo::HandlePacket(int streamIndex, const unsigned char* packet) {
    // A header of 0xFF500307 reads as receiver 1, chip 1, chirp 3 and frame byte 7.
    const uint32_t header = RadarStream_ReadBE32(packet);
    const int rx = static_cast<int>(header >> 22) & 3;
    const int headerChip = static_cast<int>(header >> 20) & 3;
    const int chirp = static_cast<int>(header >> 8) & 0x3FF;
    const int frameByte = static_cast<int>(header & 0xFF);
    const int t = mGeometry.txCount == 1 ? 0 : chirp % mGeometry.txCount;
    int chip = headerChip;
    // With several streams the stream decides the chip, and a differing header is only traced.
    if (mStreams.GetStreamCount() > 1) {
        chip = streamIndex;
        if (headerChip != streamIndex && mThrottle.Allow()) DbgOutputA(DBG_LEVEL_ERROR, "ChipIndex != nParallelIndex\r\n");
    }
    chip = std::min(std::max(chip, 0), mGeometry.chipCount - 1);
    // Receiver 1 of chip 1 with 4 receivers per chip is column 5 before remapping. The limit is
    // tested after the remap, as that is the column the tables are indexed with.
    int column = rx + chip * mGeometry.rxPerChip;
    if (column < RADAR_DECODER_MAX_RX) column = mRxMap[column];
    if (column >= mGeometry.rxTotal) {
        if (mThrottle.Allow()) DbgOutputA(DBG_LEVEL_INFO, "channel index %d invalid\r\n", column);
        return 0;
    }
    uint64_t c = 0;
    if (!CheckFrameAndChirp(t, column, frameByte, chirp, &c)) return 0;
    if (c >= static_cast<uint64_t>(mGeometry.chirps)) {
        if (mThrottle.Allow())
            DbgOutputA(DBG_LEVEL_INFO, "RxIndex = %d, ChirpIndex=%d Invalid\r\n", column, static_cast<int>(c));
        return 0;
    }
    const int s = mChirpStep;
    bool stored = true;
    switch (mWaveSelection) {
        case WAVE_NONE: break;
        // Accepted frames are numbered from 1, hence the subtraction: with 2 waves and wave 1
        // selected, frames 2, 4 and 6 are used.
        case WAVE_FRAMES:
            if ((mFrameIndex[t][column] - 1) % static_cast<uint64_t>(mWaveCount) != static_cast<uint64_t>(mWave))
                return 0;
            break;
        // With blocks of 32 chirps and wave 1 selected, chirp 40 is in block 1 and becomes chirp 8
        // of that wave.
        case WAVE_CHIRP_BLOCKS: {
            const uint64_t block = static_cast<uint64_t>(mWaveBlock);
            if (c / block != static_cast<uint64_t>(mWave)) return 0;
            c -= block * static_cast<uint64_t>(mWave);
            break;
        }
        // Chirps of other waves are not returned early, so they still take part in the order
        // check. With 2 waves and wave 1 selected, chirps 6 and 7 both become 3, and only 7 is
        // stored.
        case WAVE_CHIRP_INTERLEAVED:
            stored = c % static_cast<uint64_t>(mWaveCount) == static_cast<uint64_t>(mWave);
            c /= static_cast<uint64_t>(mWaveCount);
            break;
    }
    const int lastSlot = mLastSlot;
    const int slot = s == 1 ? static_cast<int>(c) : static_cast<int>(c / static_cast<uint64_t>(s));
    int& entry = mSlot[t][column];
    // The same slot may come again because interleaved waves share it; otherwise it must be the
    // next one. A gap would leave a row of the frame unwritten, so the channel gives up and waits
    // for slot 0.
    if (entry != slot && entry != slot - 1) {
        AbandonChannel(t, column);
        return 0;
    }
    entry = slot;
    if (!stored) return 0;
    StoreWords(mFrame.OpenRow(t, column, slot), packet + 4);
    // Only a stored packet ends the channel's frame: an unselected wave's chirp in the last slot
    // would hand on planes that lack the selected one's last row.
    if (slot < lastSlot) return 0;
    // The channel waits for the next frame's slot 0 from here on, whether or not this frame is
    // complete: a stream running a packet ahead keeps what it began of the next frame.
    mFrame.FinishChannel(t, column, frameByte);
    entry = kNoSlot;
    if (!mFrame.IsComplete(mGeometry.rxEnabledMask)) return 0;
    // The marks are cleared before the frame is emitted, so collecting starts anew whatever
    // EmitFrame returns.
    mFrame.ClearDone();
    mThrottle.Clear();
    // Counts emitted frames from 1, independently of the frame byte in the packets.
    const uint64_t frameIndex = ++mFrameCounter;
    return EmitFrame(frameIndex, &mFrame, mGeometry.rxEnabledMask) != 0 ? 1 : -1;
}

// Checks that a packet continues its channel's frame or begins a new one, and widens the 8-bit
// frame byte to a full count: 0x1FF followed by byte 0x00 gives 0x200. On success *newLast
// receives the chirp position within the frame.
inline bool CRadarDataFilter_Sarvo::CheckFrameAndChirp(int t, int column, int frameByte, int chirp, uint64_t* newLast) {
    const uint64_t s = static_cast<uint64_t>(mChirpStep);
    uint64_t frame = mFrameIndex[t][column];
    const uint64_t last = mLastChirp[t][column];
    const uint64_t c = static_cast<uint64_t>(chirp);
    bool accepted = false;
    uint64_t next = 0;
    if (static_cast<uint64_t>(frameByte) == frame % 256) {
        // Chirps are compared modulo 256, so last 255 and step 1 expect chirp 0 and yield position
        // 256 in a longer frame. With step 4 and last 5, the expected 9 rounds down to 8 and
        // chirps 8 to 11 are accepted.
        const uint64_t b = (last + s) % 256;
        // Divisions cost more than the rest of a packet's checks: a step of 1 and a count
        // below the chirps need none.
        const uint64_t lo = s == 1 ? b : b - b % s;
        accepted = lo <= c && c < lo + s;
        const uint64_t chirps = static_cast<uint64_t>(mGeometry.chirps);
        next = last + s < chirps ? last + s : (last + s) % chirps;
        if (!accepted && mThrottle.Allow())
            DbgOutputA(DBG_LEVEL_INFO, "Channel[T%d]: frame[%d] chirp index jump[%lld->%d]\r\n", t, frameByte,
                       static_cast<long long>(last + s), chirp);
    } else {
        // A skipped frame counter is taken silently.
        frame = static_cast<uint64_t>(frameByte) == (frame + 1) % 256 ? frame + 1
                                                                       : (frame & ~uint64_t(0xFF)) | frameByte;
        // A new frame must begin within its first step of chirps; one joined in the middle is
        // refused.
        accepted = c < s;
        next = c;
    }
    if (!accepted) {
        // mFrameIndex is left as it was, so the rest of a frame joined in the middle keeps failing
        // the test for a new frame until a frame start arrives.
        for (int row = 0; row < RADAR_DECODER_MAX_ROWS; ++row) mLastChirp[row][column] = 0;
        AbandonChannel(t, column);
        return false;
    }
    mFrameIndex[t][column] = frame;
    mLastChirp[t][column] = next;
    *newLast = next;
    return true;
}

inline void CRadarDataFilter_Sarvo::StoreWords(const tagRADAR_PLANE_ROW& row, const unsigned char* words) {
    const int bins = mGeometry.bins;
    if (mMode == SARVO_MODE_RAW) {
        // The sample is the first word (little-endian) or the second (big-endian); Q stays 0.
        RadarStream_DecodeWordSamples(words, bins, !mLittleEndian, mSign12, row.i);
        std::memset(row.q, 0, static_cast<size_t>(bins) * sizeof(int16_t));
    } else if (mLittleEndian) {
        RadarStream_DecodeIQLE(words, bins, row.i, row.q);
    } else {
        RadarStream_DecodeIQBE(words, bins, row.i, row.q);
    }
    mFrame.ApplyAverage(row, bins);
}

// Makes the channel wait for slot 0 and wipes its rows; other channels keep what they have
// collected.
void CRadarDataFilter_Sarvo::AbandonChannel(int t, int column) {
    mSlot[t][column] = kNoSlot;
    // What the abandoned frame wrote must not show in the one this channel finishes next.
    mFrame.ClearChannel(t, column);
}
