#include "dataprocess/filters/CRadarDataFilter_Quillet_1DFFT.h"

#include <algorithm>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/RadarStreamBytes.h"
#include "dataprocess/filters/RadarStreamSamples.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr unsigned char kHeaderTag = 0xAA;
constexpr unsigned char kTailerTag = 0x55;
// For 64 bins a packet is 8 + 4 * 64 = 264 bytes: samples from offset 4, checksum at 260, counter
// byte at 262, tailer tag at 263.
constexpr uint32_t kPacketOverhead = 8;  // header word, checksum, counter byte, tailer tag
constexpr int kChirpWrap = 512;          // the header's chirp index has 9 bits

uint32_t PacketBytes(int bins) { return kPacketOverhead + 4u * static_cast<uint32_t>(bins); }

// The new format's channel nibble: x & 7 of 2 or 3 names a chip-0 channel, x & 8 its pair.
int ChannelCodeOfNibble(int nibble) {
    // Nibble 0xA has low bits 2 and the pair bit set, giving code 6. Any other low bits give 0,
    // which ColumnOfChannelCode later refuses.
    switch (nibble & 7) {
        case 2:
            return (nibble & 8) != 0 ? 6 : 2;
        case 3:
            return (nibble & 8) != 0 ? 7 : 3;
        default:
            return 0;
    }
}

bool IsSecondChipCode(int code) { return code == 4 || code == 5 || code == 8 || code == 9; }

// Channel codes name chip 0's channels as 2, 3, 6, 7 and chip 1's as 4, 5, 8, 9.
int NormaliseChannelCode(int code, int chip) {
    // Moves a code into the set of the chip it came from: 6 on chip 1 becomes 8. A code already in
    // the right set, or an unknown one, passes unchanged.
    if (chip == 1) {
        switch (code) {
            case 3: return 5;
            case 7: return 9;
            case 2: return 4;
            case 6: return 8;
            default: return code;
        }
    }
    if (chip == 0) {
        switch (code) {
            case 5: return 3;
            case 9: return 7;
            case 4: return 2;
            case 8: return 6;
            default: return code;
        }
    }
    return code;
}
}  // namespace

// The defaults agree with each other: 32 chirps at step 1 end at slot 31, and the packet size
// matches 64 bins. StartDecoding replaces them with the configured values.
CRadarDataFilter_Quillet_1DFFT::CRadarDataFilter_Quillet_1DFFT()
    : mNewFormat(0),
      mChipType(0),
      mDataType(0),
      mWindowStart(0),
      mWindowRows(32),
      mChirpStep(1),
      mChirpsRounded(32),
      mFinishSlot(31),
      mPacketBytes(PacketBytes(64)),
      mTagMode(FRAME_TAG_NONE),
      mCountedFrame(0),
      mLastAcceptedChirp(-1) {
    SetName("RadarDataFilter_Quillet_1DFFT");
    mGeometry.chirps = 32;
    mGeometry.bins = 64;
    for (int r = 0; r < RADAR_DECODER_MAX_RX; ++r) mRxRemap[r] = r;
    ResetTables();
}

// Stopping happens here because, once the base destructor runs, virtual calls no longer reach this
// class's overrides.
CRadarDataFilter_Quillet_1DFFT::~CRadarDataFilter_Quillet_1DFFT() { StopForDestruction(); }

int CRadarDataFilter_Quillet_1DFFT::HasUnprocessedData() { return CRadarStreamDecoder::HasUnprocessedData(); }
uint64_t CRadarDataFilter_Quillet_1DFFT::StartBytes(const tagRADARPARAMETER& parameter) {
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    tagRADAR_DECODER_GEOMETRY g;
    // Works from the record passed in, not from gRadarParameter, so a configuration can be sized
    // before it is started. A rejected geometry counts as 0 bytes.
    if (RadarDecoder_ReadGeometry(&parameter, nullptr, chip.chirpsPerFrame, chip.samplesPerChirp, &g) == 0) return 0;
    return CRadarDecoderFrame::AllocationBytes(g.txCount, g.rxTotal, g.chirps, g.bins,
                                               RadarDecoder_BackgroundAverageCount(&parameter));
}

void CRadarDataFilter_Quillet_1DFFT::OnStart() { CRadarStreamDecoder::OnStart(); }
void CRadarDataFilter_Quillet_1DFFT::OnStop() { CRadarStreamDecoder::OnStop(); }
void CRadarDataFilter_Quillet_1DFFT::OnResetData() { CRadarStreamDecoder::OnResetData(); }
void CRadarDataFilter_Quillet_1DFFT::ProcessData(tagDATAFOLLOWBUFFER* item) { CRadarStreamDecoder::ProcessData(item); }

void CRadarDataFilter_Quillet_1DFFT::FreeBuffers() { mFrame.Free(); }

// Chirp progress and done marks are dropped together; keeping one without the other would let old
// channels complete a new frame.
void CRadarDataFilter_Quillet_1DFFT::ForgetFrame() {
    ResetTables();
    mFrame.ClearDone();
}

void CRadarDataFilter_Quillet_1DFFT::ResetTables() {
    for (int t = 0; t < RADAR_DECODER_MAX_ROWS; ++t) {
        for (int r = 0; r < RADAR_DECODER_MAX_RX; ++r) {
            // -1 means nothing received yet. Zero cannot serve, being a valid chirp index and a
            // valid frame counter.
            mFrameCounterTable[t][r] = -1;
            mLastChirpTable[t][r] = -1;
        }
    }
    mLastAcceptedChirp = -1;
}

bool CRadarDataFilter_Quillet_1DFFT::StartDecoding() {
    mCountedFrame = 0;
    const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    // Read first, since the window, step, packet size and allocation below all derive from it.
    if (RadarDecoder_ReadGeometry(&gRadarParameter, GetName(), chip.chirpsPerFrame, chip.samplesPerChirp,
                                  &mGeometry) == 0)
        return false;
    mNewFormat = chip.newDataFormat;
    mChipType = chip.chipType;
    mDataType = chip.dataType;
    RadarDecoder_ClampOutputWindow(mGeometry.chirps, chip._1DFFTOutputStartRow, chip._1DFFTOutputRows, &mWindowStart,
                                   &mWindowRows);
    // Distance between two kept chirps of the same transmitter: decimation 2 with two transmitters
    // gives 4.
    mChirpStep = mGeometry.decimation * mGeometry.txCount;
    // Rounded up to a whole step, so 33 chirps at step 2 give 34. It is the modulus for the
    // expected chirp in the step fault trace.
    mChirpsRounded = (mGeometry.chirps + mChirpStep - 1) / mChirpStep * mChirpStep;
    // The row slot at which a channel is finished: a window of 64 rows from 0 at step 2 ends at
    // slot 31.
    mFinishSlot = (mWindowStart + mWindowRows) / mChirpStep - 1;
    for (int r = 0; r < RADAR_DECODER_MAX_RX; ++r)
        mRxRemap[r] = RadarDecoder_RemapRx(&gRadarParameter, r, mGeometry.rxTotal);
    mPacketBytes = PacketBytes(mGeometry.bins);

    if (!mFrame.Allocate(mGeometry.txCount, mGeometry.rxTotal, mGeometry.chirps, mGeometry.bins,
                         BackgroundAverageCount())) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: no memory for %d x %d planes of %llu values\r\n", GetName(),
                   mGeometry.txCount, mGeometry.planesPerRow, static_cast<unsigned long long>(mGeometry.planeSize));
        return false;
    }

    const bool perRxStreams = chip.MCUDataWrapper != 0 || chip.sourceType == RADAR_SOURCE_DEVKX2 ||
                              chip.sourceType == RADAR_SOURCE_DEVKX4;
    const int streams = perRxStreams ? std::min(mGeometry.rxTotal, 4) : 1;
    const int streamMask = perRxStreams ? static_cast<int>(mGeometry.rxEnabledMask & 0xF) : 1;
    // The size passed equals five packets: for 64 bins, 20 * 66 = 1320 = 5 * 264.
    mStreams.Init(streams, streamMask, 20u * static_cast<uint32_t>(mGeometry.bins + 2), GetName(), mPacketBytes);

    // Frame identity: the 4-bit counter where the chip sends one; otherwise on one stream the
    // decoder counts frames by the chirp index falling back. Several streams of such chips
    // carry nothing to tell frames apart.
    if (mChipType >= RADAR_CHIP_SENSOR_GEN2 && mChipType <= RADAR_CHIP_SENSOR_GEN22)
        mTagMode = FRAME_TAG_COUNTER;
    else if (streams == 1)
        mTagMode = FRAME_TAG_CHIRP_WRAP;
    else
        mTagMode = FRAME_TAG_NONE;
    return true;
}

// Consumes at most one packet per call. more is 1 whenever a well-formed packet was taken, even if
// HandlePacket then refuses its content; otherwise readPos is left at the first byte still needed.
int CRadarDataFilter_Quillet_1DFFT::ParsePacket(int streamIndex, const unsigned char* data, uint32_t length,
                                                uint32_t* readPos, int* more) {
    *more = 0;
    CRadarDecoderThrottleGate allowTrace(&mThrottle);
    uint32_t pos = *readPos;
    bool abandoned = false;
    // Counting frames by the chirp index falling back cannot tell where lost bytes resumed: a
    // channel could go on at its next chirp in a later frame.
    auto skipping = [&]() {
        // Abandons at most once per call, so a long run of bad bytes advances the counted frame by
        // one and not by one per skipped byte.
        if (mTagMode != FRAME_TAG_CHIRP_WRAP || abandoned) return;
        AbandonFrame();
        abandoned = true;
    };
    // The first test keeps the unsigned subtraction from wrapping when the read position lies
    // beyond the data.
    while (pos <= length && length - pos >= mPacketBytes) {
        const unsigned char* p = data + pos;
        if (p[0] != kHeaderTag) {
            skipping();
            if (allowTrace()) DbgOutputA(DBG_LEVEL_ERROR, "invalid DATA HEADER\r\n");
            // Skip the whole run up to the next header byte at once; it is traced as one.
            const void* next = std::memchr(p, kHeaderTag, length - pos);
            // Without another header byte, everything left is dropped. A header byte near the end
            // stays for the next call, as the loop needs a full packet.
            pos = next != nullptr ? static_cast<uint32_t>(static_cast<const unsigned char*>(next) - data) : length;
            continue;
        }
        const uint32_t header = RadarStream_ReadBE32(p);
        // The field carries the bin count plus one: 65 stands for 64 bins.
        int count = static_cast<int>(header & 0x7FF) - 1;
        // For the other data types just nine bits count, so 576 is read as 64.
        if (mDataType != RADAR_DATA_RAW && mDataType != RADAR_DATA_1DFFT_PADZERO) count &= 0x1FF;
        if (count != mGeometry.bins) {
            skipping();
            if (allowTrace())
                DbgOutputA(DBG_LEVEL_ERROR, "sample count invalid, actual %d, expect %d\r\n", count, mGeometry.bins);
            // One byte at a time, because the header tag may have been a sample value and the real
            // header may lie inside the supposed packet.
            ++pos;
            continue;
        }
        if (p[mPacketBytes - 1] != kTailerTag) {
            skipping();
            if (allowTrace()) DbgOutputA(DBG_LEVEL_ERROR, "tailer tag invalid\r\n");
            ++pos;
            continue;
        }
        *readPos = pos + mPacketBytes;
        *more = 1;
        return HandlePacket(streamIndex, p);
    }
    *readPos = std::min(pos, length);
    return 0;
}

// With as many transmitters as receivers, each chip has one column. Otherwise codes pair up, for
// example 6 and 7 on column 1. The result is the column before mRxRemap is applied.
int CRadarDataFilter_Quillet_1DFFT::ColumnOfChannelCode(int code) const {
    int column;
    if (mGeometry.txCount == mGeometry.rxTotal) {
        if (code == 2 || code == 3 || code == 6 || code == 7)
            column = 0;
        else if (IsSecondChipCode(code))
            column = 1;
        else
            return -1;
    } else {
        switch (code) {
            case 2: case 3: column = 0; break;
            case 6: case 7: column = 1; break;
            case 4: case 5: column = 2; break;
            case 8: case 9: column = 3; break;
            default: return -1;
        }
    }
    // A code of the second chip is refused when the configuration has too few receivers for its
    // column.
    return column < mGeometry.rxTotal ? column : -1;
}

// Returns 0 for a packet that is refused or leaves the frame incomplete, otherwise the result of
// emitting the frame.
int CRadarDataFilter_Quillet_1DFFT::HandlePacket(int streamIndex, const unsigned char* packet) {
    const int bins = mGeometry.bins;
    const uint32_t header = RadarStream_ReadBE32(packet);
    const unsigned char counterByte = packet[6 + 4 * bins];
    int code = static_cast<int>(header >> 20) & 0xF;
    int chirp;
    int frameCounter;
    int chipIndex;
    if (mNewFormat == 0) {
        chirp = static_cast<int>(header >> 11) & 0x1FF;
        frameCounter = counterByte & 0x0F;
        // Two streams belong to each chip, so stream 3 is chip 1. On a single stream the channel
        // code has to tell.
        if (mStreams.GetStreamCount() > 1)
            chipIndex = streamIndex / 2;
        else
            chipIndex = IsSecondChipCode(code) ? 1 : 0;
    } else {
        // The ninth chirp bit sits below the other eight: 5 in bits 12 to 19 with bit 11 set is
        // chirp 261.
        chirp = static_cast<int>((header >> 12) & 0xFF) | static_cast<int>((header >> 11) & 1) << 8;
        code = ChannelCodeOfNibble(code);
        frameCounter = counterByte >> 4;
        chipIndex = counterByte & 3;
    }
    // Limits the index to the configured chips; with one chip, codes are then normalised to chip
    // 0's set.
    chipIndex = std::min(chipIndex, mGeometry.chipCount - 1);

    // A mismatch is only traced; the packet is still decoded.
    if (mNewFormat == 0 && mChipType == RADAR_CHIP_SENSOR_GEN1 && frameCounter != (chirp & 0x0F) &&
        mThrottle.Allow()) {
        DbgOutputA(DBG_LEVEL_INFO,
                   "tailer nCounter invalid, nChannel=%d, Header nCounter = %d, Tailer nCounter = %d\r\n", code, chirp,
                   frameCounter);
    }

    code = NormaliseChannelCode(code, chipIndex);
    int column = ColumnOfChannelCode(code);
    if (column < 0) {
        if (mThrottle.Allow()) DbgOutputA(DBG_LEVEL_ERROR, "RxIndex invalid\r\n");
        return 0;
    }
    column = mRxRemap[column];
    if (chirp >= mGeometry.chirps) {
        DbgOutputA(DBG_LEVEL_ERROR, "Chirp Index(%d) > nChirpsPerFrame(%d)\r\n", chirp, mGeometry.chirps);
        return 0;
    }
    // The chirp is below chirps here, so (chirp mod chirps) mod Tx is chirp mod Tx.
    const int t = mGeometry.txCount == 1 ? 0 : chirp % mGeometry.txCount;
    // May raise chirp past the 9-bit wrap and records it in the tables. On refusal the whole
    // column starts over, so a gap cannot end up inside a finished channel.
    if (!CheckChannelCounter(t, column, &chirp, frameCounter)) {
        ResetColumn(column);
        return 0;
    }

    if (mTagMode == FRAME_TAG_CHIRP_WRAP) {
        // A fall from 30 to 0 starts a new frame. An equal index does not, since several channels
        // send the same chirp.
        if (chirp < mLastAcceptedChirp) ++mCountedFrame;
        mLastAcceptedChirp = chirp;
    }

    const int last = mLastChirpTable[t][column];
    const int slot = mChirpStep == 1 ? last : last / mChirpStep;
    if (slot >= mGeometry.chirps) {  // cannot happen with the counter rules; the planes stay safe
        ResetColumn(column);
        return 0;
    }
    // Opened after the counter check, so a refused packet writes no row. With step 2, chirp 5
    // lands in slot 2.
    const tagRADAR_PLANE_ROW row = mFrame.OpenRow(t, column, slot);
    const uint16_t sum = RadarStream_DecodeIQBE(packet + 4, bins, row.i, row.q);
    mFrame.ApplyAverage(row, bins);
    if (sum != RadarStream_ReadBE16(packet + 4 + 4 * bins) && mThrottle.Allow())
        DbgOutputA(DBG_LEVEL_WARNING, "CRC INVALID\r\n");

    if (slot < mFinishSlot) return 0;

    int64_t tag = 0;
    if (mTagMode == FRAME_TAG_COUNTER)
        tag = frameCounter;
    else if (mTagMode == FRAME_TAG_CHIRP_WRAP)
        tag = mCountedFrame;
    mFrame.FinishChannel(t, column, tag);
    // The channel now waits for a frame start, so later chirps of this frame cannot continue it.
    mLastChirpTable[t][column] = -1;
    if (!mFrame.IsComplete(mGeometry.rxEnabledMask)) return 0;

    mFrame.ClearDone();
    mThrottle.Clear();
    return EmitCompletedFrame(&mFrame, mGeometry.rxEnabledMask);
}

bool CRadarDataFilter_Quillet_1DFFT::CheckChannelCounter(int t, int column, int* chirp, int frameCounter) {
    const int s = mChirpStep;
    const int g = mLastChirpTable[t][column];
    const int e = mFrameCounterTable[t][column];
    int c = *chirp;
    // The furthest chirp accepted next. With step 4 and last chirp 4, indices 5 to 8 pass; a
    // repeat or a larger jump is refused.
    const int h = g + s;
    auto traceStepFault = [&]() {
        if (mThrottle.Allow())
            DbgOutputA(DBG_LEVEL_ERROR, "Frame%lld, Tx%d, Rx%d counter expect:%d, actual:%d, last counter:%d\r\n",
                       static_cast<long long>(GetFrameCounter()), t, column, h % mChirpsRounded, c, g);
    };
    if (mChipType >= RADAR_CHIP_SENSOR_GEN2 && mChipType <= RADAR_CHIP_SENSOR_GEN22) {
        if (e >= 0 && frameCounter == e % 16 && g >= 0) {
            // Undoes the 9-bit wrap: after 511 at step 1, h is 512, so a received 0 becomes 512.
            // Below the wrap this adds 0 and a backward chirp stays refused.
            if (c < g) c += kChirpWrap * (h / kChirpWrap);
            if (c < g + 1 || c > h) {
                traceStepFault();
                return false;
            }
            mFrameCounterTable[t][column] = frameCounter;
            mLastChirpTable[t][column] = c;
            *chirp = c;
            return true;
        }
        if (!(e >= 0 && frameCounter == e % 16)) {
            // The counter runs modulo 16, so 0 follows 15. A jump is traced but does not by itself
            // stop the new frame.
            const int expected = e >= 0 ? (e + 1) % 16 : 0;
            if (frameCounter != expected && mThrottle.Allow())
                DbgOutputA(DBG_LEVEL_ERROR, "Channel[T%d_R%d] Invalid: frame index jump[%d->%d]\r\n", t, column, e,
                           frameCounter);
        }
        // A frame may be joined only near its beginning: with window start 8 and step 2, chirps 0
        // to 9 qualify.
        if (c >= s + mWindowStart) return false;
        // A frame left unfinished must not lend its rows to the one starting here.
        if (g >= 0) mFrame.ClearChannel(t, column);
        mFrameCounterTable[t][column] = frameCounter;
        mLastChirpTable[t][column] = c;
        return true;
    }
    // These chips are followed by chirp index alone: a running channel must advance within one
    // step, and an idle one starts at a chirp below the step.
    if (g >= 0) {
        if (c < g + 1 || c > h) {
            traceStepFault();
            return false;
        }
    } else if (c >= s) {
        return false;
    }
    mLastChirpTable[t][column] = c;
    return true;
}

void CRadarDataFilter_Quillet_1DFFT::AbandonFrame() {
    for (int column = 0; column < mGeometry.rxTotal; ++column) ResetColumn(column);
    ResetTables();
    // Channels that finished before the gap must not pair with those finishing after it.
    mFrame.ClearDone();
    // Counted by hand, because ResetTables has set the last accepted chirp to -1 and the next
    // packet will not look like a fall back.
    ++mCountedFrame;
}

void CRadarDataFilter_Quillet_1DFFT::ResetColumn(int column) {
    // All transmitters of the column restart together, while other columns keep their progress.
    for (int t = 0; t < mGeometry.txCount; ++t) {
        mFrameCounterTable[t][column] = -1;
        mLastChirpTable[t][column] = -1;
        // The abandoned rows must not show in the next frame that this channel finishes.
        mFrame.ClearChannel(t, column);
    }
}
