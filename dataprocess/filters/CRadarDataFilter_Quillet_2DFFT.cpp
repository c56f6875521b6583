/*
 * Turns packets of complex map windows, in an old and a new packet layout, into calls that hand
 * one receive channel's map to the base decoder. StartDecoding fixes the geometry, the layout and
 * the number of input streams; the packet methods read these on every packet, so it must have
 * succeeded before parsing. ParsePacket describes the first header word to the base's scan,
 * IsTailerValid tests a packet's end, and HandlePacket works out chip, channel and frame index
 * before ReceiveMap takes the data.
 */
#include "dataprocess/filters/CRadarDataFilter_Quillet_2DFFT.h"

#include <algorithm>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/RadarMapGeometry.h"
#include "dataprocess/filters/RadarStreamBytes.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr unsigned char kHeaderTag = 0xAA;
constexpr unsigned char kTailerTag = 0x55;
constexpr uint32_t kOldFormatValues = 1024;  // the old format's maps are always this size
constexpr uint32_t kCacheLimit = 20520;

// The old format names the channel by the whole nibble.
int OldChannelCode(int nibble) {
    // A nibble outside the four listed reads as code 0, the same as 0x3.
    switch (nibble) {
        case 0x3: return 0;
        case 0x7: return 1;
        case 0xB: return 3;
        case 0xF: return 7;
        default: return 0;
    }
}

// Bit 22 clear gives 0 whatever bit 23 holds; with bit 22 set, bit 23 picks 7 or 3. Code 1 never
// comes from here, only from the second-chip shift in HandlePacket.
int NewChannelCode(uint32_t header) {
    if (((header >> 22) & 1) == 0) return 0;
    return ((header >> 23) & 1) != 0 ? 7 : 3;
}
}  // namespace

CRadarDataFilter_Quillet_2DFFT::CRadarDataFilter_Quillet_2DFFT()
    : CRadarMapDecoder(DBG_LEVEL_INFO), mNewFormat(0), mChipType(0) {
    SetName("RadarDataFilter_Quillet_2DFFT");
    mGeometry.chirps = 32;
    mGeometry.bins = 32;
}

// The stop has to run here: once the base destructor starts, virtual calls no longer reach this
// class's overrides.
CRadarDataFilter_Quillet_2DFFT::~CRadarDataFilter_Quillet_2DFFT() { StopForDestruction(); }

int CRadarDataFilter_Quillet_2DFFT::HasUnprocessedData() { return CRadarMapDecoder::HasUnprocessedData(); }
// Applies the same two geometry checks as StartDecoding, but to the record passed in and without
// touching the decoder. Keep both in step, or the byte count no longer matches what a start
// allocates.
uint64_t CRadarDataFilter_Quillet_2DFFT::StartBytes(const tagRADARPARAMETER& parameter) {
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    tagRADAR_DECODER_GEOMETRY g;
    if (RadarDecoder_ReadGeometry(&parameter, nullptr, chip._2DFFTCalcSize, chip.samplesPerChirp, &g) == 0 ||
        RadarDecoder_CheckMapGeometry(nullptr, chip._2DFFTCalcSize, chip.samplesPerChirp, chip._2DFFTOutputRows,
                                      chip._2DFFTOutputCols) == 0)
        return 0;
    return CRadarRangeDopplerPlanes::AllocationBytes(g.rxTotal, g.chirps, g.bins,
                                                     RadarDecoder_BackgroundAverageCount(&parameter));
}

void CRadarDataFilter_Quillet_2DFFT::OnStart() { CRadarMapDecoder::OnStart(); }
void CRadarDataFilter_Quillet_2DFFT::OnStop() { CRadarMapDecoder::OnStop(); }
void CRadarDataFilter_Quillet_2DFFT::OnResetData() { CRadarMapDecoder::OnResetData(); }
void CRadarDataFilter_Quillet_2DFFT::ProcessData(tagDATAFOLLOWBUFFER* item) { CRadarMapDecoder::ProcessData(item); }
void CRadarDataFilter_Quillet_2DFFT::ResetLastIndexes() { CRadarMapDecoder::ResetLastIndexes(); }

bool CRadarDataFilter_Quillet_2DFFT::StartDecoding() {
    const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    if (RadarDecoder_ReadGeometry(&gRadarParameter, GetName(), chip._2DFFTCalcSize, chip.samplesPerChirp,
                                  &mGeometry) == 0 ||
        RadarDecoder_CheckMapGeometry(GetName(), chip._2DFFTCalcSize, chip.samplesPerChirp, chip._2DFFTOutputRows,
                                      chip._2DFFTOutputCols) == 0)
        return false;
    mNewFormat = chip.newDataFormat;
    mChipType = chip.chipType;
    ReadWindow(chip);
    ReadRemap(RADAR_DECODER_MAX_RX, mGeometry.rxTotal);
    if (!AllocatePlanes(mGeometry.rxTotal, mGeometry.chirps, mGeometry.bins)) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: no memory for %d planes of %llu values\r\n", GetName(),
                   mGeometry.planesPerRow, static_cast<unsigned long long>(mGeometry.planeSize));
        return false;
    }
    const bool perRxStreams = chip.MCUDataWrapper != 0 || chip.sourceType == RADAR_SOURCE_DEVKX2 ||
                              chip.sourceType == RADAR_SOURCE_DEVKX4;
    // One stream per receive channel, at most four, or a single shared one. HandlePacket derives
    // the chip from the stream number only when there is more than one stream.
    const int streams = perRxStreams ? std::min(mGeometry.rxTotal, 4) : 1;
    const int streamMask = perRxStreams ? static_cast<int>(mGeometry.rxEnabledMask & 0xF) : 1;
    mStreams.Init(streams, streamMask, kCacheLimit, GetName(), mPacketBytes);
    return true;
}

int CRadarDataFilter_Quillet_2DFFT::ParsePacket(int streamIndex, const unsigned char* data, uint32_t length,
                                                uint32_t* readPos, int* more) {
    *more = 0;
    // Old-format maps hold 1024 values: another window size can never match, and the stream
    // is held until the cache limit empties it, with its trace line.
    if (mNewFormat == 0 && mWindowValues != kOldFormatValues) return 0;
    // The tag and, in the new format, the count field: the words a packet can start with.
    const uint32_t countField = mWindowValues + 1;
    // The count field has 11 bits, so a new-format window can hold at most 2046 values (2046 + 1 =
    // 0x7FF).
    const bool fieldFits = mNewFormat == 0 || countField <= 0x7FF;
    const uint32_t mask = mNewFormat != 0 ? 0xFF0007FFu : 0xFF000000u;
    // For example, 1024 values in the new format give count 1025 = 0x401 and the word 0xAA000401;
    // the old format compares the tag byte alone.
    const uint32_t value = static_cast<uint32_t>(kHeaderTag) << 24 | (mNewFormat != 0 ? countField & 0x7FF : 0);
    return ScanMaps(streamIndex, data, length, readPos, more, fieldFits, mask, value);
}

// The new format checks only the last byte, because the one before it carries the frame counter
// and chip number.
bool CRadarDataFilter_Quillet_2DFFT::IsTailerValid(const unsigned char* packet) const {
    return mNewFormat != 0 ? packet[mPacketBytes - 1] == kTailerTag
                           : RadarStream_ReadBE16(packet + mPacketBytes - 2) == 0x5555;
}

int CRadarDataFilter_Quillet_2DFFT::ColumnOfChannelCode(int code) const {
    int column;
    if (mGeometry.txCount == mGeometry.rxTotal) {
        if (code == 0 || code == 3)
            column = 0;
        else if (code == 1 || code == 7)
            column = 1;
        else
            return -1;
    } else {
        // Here codes 3 and 7 are the first chip's channels, and 0 and 1 the second's after the
        // shift in HandlePacket. With rxTotal 2, code 0 gives column 2, which the range check
        // below turns into -1.
        switch (code) {
            case 3: column = 0; break;
            case 7: column = 1; break;
            case 0: column = 2; break;
            case 1: column = 3; break;
            default: return -1;
        }
    }
    return column < mGeometry.rxTotal ? column : -1;
}

int CRadarDataFilter_Quillet_2DFFT::HandlePacket(int streamIndex, const unsigned char* packet) {
    const uint32_t header = RadarStream_ReadBE32(packet);
    const unsigned char counterByte = packet[mPacketBytes - 2];
    int code;
    int index;
    if (mNewFormat == 0) {
        code = OldChannelCode(static_cast<int>(header >> 20) & 0xF);
        index = static_cast<int>(header & 0xFFFF);
    } else {
        code = NewChannelCode(header);
        // The index has nine bits: header bits 12 to 19 are the low eight and bit 11 is the ninth.
        // Low bits 0x05 with bit 11 set give 0x105 = 261.
        index = static_cast<int>((header >> 12) & 0xFF) | static_cast<int>((header >> 11) & 1) << 8;
    }
    const int frameCounter = counterByte >> 4;
    // A mismatch is only traced; the packet is still used. The throttle is asked last, so matching
    // packets do not use up its allowance.
    if (mNewFormat != 0 && mChipType == RADAR_CHIP_SENSOR_GEN1 && frameCounter != (index & 0x0F) &&
        mThrottle.Allow()) {
        DbgOutputA(DBG_LEVEL_INFO,
                   "tailer nCounter invalid, nChannel=%d, Header nCounter = %d, Tailer nCounter = %d\r\n", code, index,
                   frameCounter);
    }
    int chipIndex = 0;
    if (mStreams.GetStreamCount() > 1)
        chipIndex = streamIndex / 2;
    else if (mNewFormat != 0)
        chipIndex = counterByte & 3;
    // Two streams belong to each chip, so stream 3 means chip 1. A number past the last chip is
    // clamped to the last one, which makes it 0 on a single-chip setup.
    chipIndex = std::max(std::min(chipIndex, mGeometry.chipCount - 1), 0);
    if (chipIndex == 1) {
        if (code == 3)
            code = 0;
        else if (code == 7)
            code = 1;
    }
    int column = ColumnOfChannelCode(code);
    if (column < 0) {
        if (mThrottle.Allow()) DbgOutputA(DBG_LEVEL_INFO, "nChannelTag invalid\r\n");
        return 0;
    }
    // The remap table is indexed only after the check above, which leaves a column between 0 and
    // rxTotal - 1.
    column = mRxRemap[column];
    // Only the new format says which frame a map belongs to.
    return ReceiveMap(column, index, packet, mNewFormat != 0 ? frameCounter : 0, mGeometry.rxEnabledMask,
                      mGeometry.txCount);
}
