#include "dataprocess/filters/CRadarDataFilter_VornV_1DFFT.h"

#include <algorithm>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/RadarStreamBytes.h"
#include "dataprocess/filters/RadarStreamScan.h"
#include "dataprocess/filters/RadarStreamSamples.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr unsigned char kHeaderTag = 0xAA;
constexpr unsigned char kTailerTag = 0x55;
// All ones, so that adding 1 wraps to 0: a waiting channel takes chirp 0 and no other, without a
// separate flag.
constexpr uint64_t kWaitingForStart = ~uint64_t(0);

// Real samples: I is the sample, Q stays 0. Returns the 16-bit sum of the samples.
uint16_t DecodeRealBE(const unsigned char* src, int count, int16_t* i, int16_t* q) {
    // The sum wraps at 16 bits, as the packet's check value does: 0xFFFF followed by 0x0002 gives
    // 0x0001.
    uint16_t sum = 0;
    for (int k = 0; k < count; ++k) {
        const uint16_t bits = RadarStream_ReadBE16(src + 2 * k);
        sum = static_cast<uint16_t>(sum + bits);
        i[k] = RadarStream_ReadBE16Signed(src + 2 * k);
    }
    // The Q row has to be written too: planes are recycled without being cleared, and a row that
    // was opened is not zeroed later.
    std::memset(q, 0, static_cast<size_t>(count) * sizeof(int16_t));
    return sum;
}
}  // namespace

// The defaults fit 32 chirps of 64 complex bins: the last slot is 31 and a packet has 8 + 4 x 64 =
// 264 bytes. StartDecoding replaces them with the configured values.
CRadarDataFilter_VornV_1DFFT::CRadarDataFilter_VornV_1DFFT()
    : mDataType(RADAR_DATA_1DFFT),
      mChirps(32),
      mBins(64),
      mFinishSlot(31),
      mPacketBytes(8 + 4 * 64),
      mHeaderPossible(false),
      mHeaderMask(0),
      mHeaderValue(0),
      mRxRemap{0, 1, 2, 3},
      mChirpOfField{} {
    SetName("RadarDataFilter_VornV_1DFFT");
    ResetTables();
}

// The stop belongs in this destructor: once the base's runs, mFrame is destroyed and virtual calls
// no longer reach this class's overrides.
CRadarDataFilter_VornV_1DFFT::~CRadarDataFilter_VornV_1DFFT() { StopForDestruction(); }

int CRadarDataFilter_VornV_1DFFT::HasUnprocessedData() { return CRadarStreamDecoder::HasUnprocessedData(); }
// Applies the same plane limits as StartDecoding, so a change to one belongs in both. For 1 Tx
// row, 2 channels and 32 chirps of 64 bins there are 4 planes of 4096 bytes, held as working and
// output planes: 32768 bytes before averages and tables. Channel counts below 1 give 0 in
// AllocationBytes.
uint64_t CRadarDataFilter_VornV_1DFFT::StartBytes(const tagRADARPARAMETER& parameter) {
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    tagRADAR_VORNV_CHANNELS channels;
    RadarDecoder_ReadVornVChannels(&parameter, &channels);
    const int chirps = chip.chirpsPerFrame;
    const int bins = chip.samplesPerChirp;
    if (chirps < 1 || bins < 1 || static_cast<uint64_t>(chirps) * bins > RADAR_DECODER_MAX_PLANE_VALUES) return 0;
    return CRadarDecoderFrame::AllocationBytes(channels.txRows, channels.rxCount, chirps, bins,
                                               RadarDecoder_BackgroundAverageCount(&parameter));
}

void CRadarDataFilter_VornV_1DFFT::OnStart() { CRadarStreamDecoder::OnStart(); }
void CRadarDataFilter_VornV_1DFFT::OnStop() { CRadarStreamDecoder::OnStop(); }
void CRadarDataFilter_VornV_1DFFT::OnResetData() { CRadarStreamDecoder::OnResetData(); }
void CRadarDataFilter_VornV_1DFFT::ProcessData(tagDATAFOLLOWBUFFER* item) { CRadarStreamDecoder::ProcessData(item); }

void CRadarDataFilter_VornV_1DFFT::FreeBuffers() { mFrame.Free(); }

void CRadarDataFilter_VornV_1DFFT::ForgetFrame() {
    ResetTables();
    mFrame.ClearDone();
}

// Zero is not the waiting state: a channel at frame 0, chirp 0 goes on with chirp 1 of counter 0,
// or with chirp 0 of counter 1.
void CRadarDataFilter_VornV_1DFFT::ResetTables() {
    for (int t = 0; t < RADAR_DECODER_MAX_ROWS; ++t) {
        for (int r = 0; r < RADAR_DECODER_MAX_RX; ++r) {
            mFrameIndex[t][r] = 0;
            mLastChirp[t][r] = 0;
        }
    }
}

bool CRadarDataFilter_VornV_1DFFT::StartDecoding() {
    const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    RadarDecoder_ReadVornVChannels(&gRadarParameter, &mChannels);
    mChirps = chip.chirpsPerFrame;
    mBins = chip.samplesPerChirp;
    // Widened before multiplying, so large settings cannot overflow int. The check below also
    // keeps zero chirps away from the modulo that fills mChirpOfField.
    const uint64_t planeSize = mChirps >= 1 && mBins >= 1 ? static_cast<uint64_t>(mChirps) * mBins : 0;
    if (planeSize == 0 || planeSize > RADAR_DECODER_MAX_PLANE_VALUES || mChannels.txRows < 1 ||
        mChannels.rxCount < 1) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: invalid geometry, chirps=%d, bins=%d, tx=%d, rx=%d\r\n", GetName(),
                   mChirps, mBins, mChannels.txRows, mChannels.rxCount);
        return false;
    }
    mDataType = chip.dataType;
    const int decimation = std::max(chip.DSRate, 1);
    // With 32 chirps and a decimation of 4 a channel sends 8 chirps, so its frame ends at slot 7.
    mFinishSlot = mChirps / decimation - 1;
    // A division per packet cost as much as the rest of its header work.
    for (int field = 0; field < 256; ++field) mChirpOfField[field] = static_cast<uint8_t>(field % mChirps);
    // The fixed 8 bytes are the header word, the 16-bit sum, the counter byte and the tailer. 128
    // real samples and 64 complex bins both make 264 bytes. HeaderPattern on the next line needs
    // mDataType and mBins already set.
    mPacketBytes = 8 + (mDataType == RADAR_DATA_RAW ? 2u : 4u) * static_cast<uint32_t>(mBins);
    mHeaderPossible = HeaderPattern(&mHeaderMask, &mHeaderValue);
    for (int r = 0; r < 4; ++r) mRxRemap[r] = RadarDecoder_RemapRx(&gRadarParameter, r, mChannels.rxCount);

    if (!mFrame.Allocate(mChannels.txRows, mChannels.rxCount, mChirps, mBins, BackgroundAverageCount())) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: no memory for %d x %d planes of %llu values\r\n", GetName(),
                   mChannels.txRows, 2 * mChannels.rxCount, static_cast<unsigned long long>(planeSize));
        return false;
    }
    // Comes last because it takes the packet size worked out above. The limit of 20 x (mBins + 2)
    // bytes equals five complex packets, 1320 bytes for 64 bins. A single stream uses mask bit 0
    // alone.
    mStreams.Init(mChannels.streamCount, mChannels.streamCount > 1 ? mChannels.chirpStreamMask : 1,
                  20u * static_cast<uint32_t>(mBins + 2), GetName(), mPacketBytes);
    return true;
}

bool CRadarDataFilter_VornV_1DFFT::IsKindOfDataType(int kind) const {
    switch (kind) {
        case 0:
        case 1: return mDataType == RADAR_DATA_RAW;
        case 2: return mDataType == RADAR_DATA_1DFFT;
        default: return mDataType == RADAR_DATA_2DFFT;
    }
}

// Must accept the same count and kind fields as the step-by-step checks in ParsePacket, or the
// fast scan would pass over good packets. Raw packets count sample pairs: 128 samples need field
// 63, and an odd mBins has no field at all.
bool CRadarDataFilter_VornV_1DFFT::HeaderPattern(uint32_t* mask, uint32_t* value) const {
    // The count field that gives mBins samples, and the kinds of the data type.
    int field = mDataType == RADAR_DATA_RAW ? (mBins % 2 == 0 ? mBins / 2 - 1 : -1) : mBins - 1;
    if (field < 0 || field > 0x7FF) return false;
    *mask = 0xFF0007FFu;
    *value = static_cast<uint32_t>(kHeaderTag) << 24 | static_cast<uint32_t>(field);
    switch (mDataType) {
        case RADAR_DATA_RAW: *mask |= 0x00200000u; break;  // kinds 0 and 1
        case RADAR_DATA_1DFFT: *mask |= 0x00300000u; *value |= 0x00200000u; break;
        case RADAR_DATA_2DFFT: *mask |= 0x00300000u; *value |= 0x00300000u; break;
        default: return false;
    }
    return true;
}

// Handles at most one packet per call: *more is 1 and *readPos stands behind it when one was
// found. Otherwise *more is 0 and *readPos marks where the next call resumes.
int CRadarDataFilter_VornV_1DFFT::ParsePacket(int, const unsigned char* data, uint32_t length, uint32_t* readPos,
                                              int* more) {
    *more = 0;
    CRadarDecoderThrottleGate gate(&mThrottle);
    // Only the first refusal of a call may trace: once it was asked, the rest of the scan runs
    // over whole vectors to the next position that can start a packet.
    bool asked = false;
    const auto allowTrace = [&gate, &asked] {
        asked = true;
        return gate();
    };
    uint32_t pos = *readPos;
    // The first test protects the unsigned subtraction in the second, which would wrap if pos were
    // past length.
    while (pos <= length && length - pos >= mPacketBytes) {
        if (asked) {
            // The last position where a whole packet still fits. The "none" result is last + 1 in
            // 64 bits, so it stays above last even at the top of the 32-bit range.
            const uint32_t last = length - mPacketBytes;
            const uint64_t found = mHeaderPossible ? RadarStream_FindHeader(data, pos, last, mHeaderMask, mHeaderValue)
                                                   : uint64_t(last) + 1;
            if (found > last) {
                pos = RadarStream_LeaveOff(data, last, length, kHeaderTag);
                break;
            }
            pos = static_cast<uint32_t>(found);
        }
        const unsigned char* p = data + pos;
        if (p[0] != kHeaderTag) {
            if (allowTrace()) DbgOutputA(DBG_LEVEL_ERROR, "invalid DATA HEADER\r\n");
            const void* next = std::memchr(p, kHeaderTag, length - pos);
            pos = next != nullptr ? static_cast<uint32_t>(static_cast<const unsigned char*>(next) - data) : length;
            continue;
        }
        const uint32_t header = RadarStream_ReadBE32(p);
        int count = static_cast<int>(header & 0x7FF) + 1;
        if (mDataType == RADAR_DATA_RAW) count *= 2;
        if (count != mBins) {
            if (allowTrace()) DbgOutputA(DBG_LEVEL_ERROR, "sample count invalid, actual %d, expect %d\r\n", count, mBins);
            // Moves on by one byte, not by a packet: the tag value can also occur inside a
            // payload, and the real header may lie within the span just refused.
            ++pos;
            continue;
        }
        if (!IsKindOfDataType(static_cast<int>(header >> 20) & 3)) {
            ++pos;
            continue;
        }
        // The header pattern cannot cover the tailer, so this test still matters for positions the
        // fast scan found.
        if (p[mPacketBytes - 1] != kTailerTag) {
            if (allowTrace()) DbgOutputA(DBG_LEVEL_ERROR, "tailer tag invalid\r\n");
            ++pos;
            continue;
        }
        *readPos = pos + mPacketBytes;
        *more = 1;
        return HandlePacket(p);
    }
    *readPos = std::min(pos, length);
    return 0;
}

bool CRadarDataFilter_VornV_1DFFT::CheckChannelCounter(int tx, int column, int chirp, int frameCounter) {
    const uint64_t f = static_cast<uint64_t>(frameCounter);
    const uint64_t c = static_cast<uint64_t>(chirp);
    const uint64_t frame = mFrameIndex[tx][column];
    const uint64_t last = mLastChirp[tx][column];
    bool accepted = false;
    uint64_t nextFrame = frame;
    uint64_t nextChirp = 0;
    if (f == frame % 16) {
        // The header's chirp field has 8 bits, so longer frames compare modulo 256: with 512
        // chirps, field 0 after chirp 255 is accepted as chirp 256.
        if (c == (last + 1) % 256) {
            accepted = true;
            // last is below mChirps or all ones, so this is (last + 1) mod mChirps without a division.
            nextChirp = last + 1 == static_cast<uint64_t>(mChirps) ? 0 : last + 1;
        } else if (mThrottle.Allow()) {
            DbgOutputA(DBG_LEVEL_ERROR, "Channel[T%d]: frame[%d] chirp index jump[%lld->%d]\r\n", tx, frameCounter,
                       static_cast<long long>(last + 1), chirp);
        }
    } else {
        if (f == (frame + 1) % 16) {
            nextFrame = frame + 1;
        } else {
            DbgOutputA(DBG_LEVEL_ERROR, "Channel[T%d_R%d] Invalid: frame index jump[%lld->%d]\r\n", tx, column,
                       static_cast<long long>(frame), frameCounter);
            // Keeps the upper bits and takes over the device's counter: frame 37 with counter 9
            // becomes 32 + 9 = 41.
            nextFrame = (frame & ~uint64_t(0x0F)) | f;
        }
        // A new counter value is accepted only together with chirp 0; joining a frame midway would
        // leave its first rows missing.
        accepted = c == 0;
    }
    if (!accepted) {
        // The column waits for the next frame start in every Tx row; what it wrote is dropped.
        for (int t = 0; t < mChannels.txRows; ++t) {
            mLastChirp[t][column] = kWaitingForStart;
            mFrame.ClearChannel(t, column);
        }
        return false;
    }
    mFrameIndex[tx][column] = nextFrame;
    mLastChirp[tx][column] = nextChirp;
    return true;
}

int CRadarDataFilter_VornV_1DFFT::HandlePacket(const unsigned char* packet) {
    const uint32_t header = RadarStream_ReadBE32(packet);
    // The counter byte holds the frame in its upper four bits and the Tx row in bits 2 and 3: 0x96
    // is frame 9, Tx row 1.
    const unsigned char counterByte = packet[mPacketBytes - 2];
    const int chirp = mChirpOfField[(header >> 12) & 0xFF];
    const int frameCounter = counterByte >> 4;
    const int tx = (counterByte >> 2) & 3;
    const int column = mRxRemap[(header >> 22) & 3];
    // A row the Tx mask does not hold has no tables: the packet goes without effect.
    if (tx >= mChannels.txRows) return 0;
    if (column >= mChannels.rxCount) {
        if (mThrottle.Allow()) DbgOutputA(DBG_LEVEL_INFO, "channel index %d invalid\r\n", column);
        return 0;
    }
    if (!CheckChannelCounter(tx, column, chirp, frameCounter)) return 0;

    // The device numbers only the chirps it sends: the slot is the channel's chirp count.
    const int slot = static_cast<int>(mLastChirp[tx][column]);
    const tagRADAR_PLANE_ROW row = mFrame.OpenRow(tx, column, slot);
    // The sum is taken while decoding, before the averaging step, because it has to match the
    // samples as sent. A mismatch is only traced; the row stays stored.
    const uint16_t sum = mDataType == RADAR_DATA_RAW ? DecodeRealBE(packet + 4, mBins, row.i, row.q)
                                                     : RadarStream_DecodeIQBE(packet + 4, mBins, row.i, row.q);
    mFrame.ApplyAverage(row, mBins);
    if (sum != RadarStream_ReadBE16(packet + mPacketBytes - 4) && mThrottle.Allow())
        DbgOutputA(DBG_LEVEL_WARNING, "CRC INVALID\r\n");

    if (slot < mFinishSlot) return 0;
    // The frame counter serves as the channel's tag, and IsComplete wants the same tag from the
    // counted channels of every Tx row, so rows of different frames are not emitted together.
    mFrame.FinishChannel(tx, column, frameCounter);
    if (!mFrame.IsComplete(mChannels.countedRxMask)) return 0;
    // The marks are cleared before emitting, so the next frame needs every counted channel again
    // even if this one is refused.
    mFrame.ClearDone();
    mThrottle.Clear();
    return EmitCompletedFrame(&mFrame, mChannels.countedRxMask);
}
