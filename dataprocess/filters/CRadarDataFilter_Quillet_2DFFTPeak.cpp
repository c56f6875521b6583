#include "dataprocess/filters/CRadarDataFilter_Quillet_2DFFTPeak.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/RadarDecoderGeometry.h"
#include "dataprocess/filters/RadarMapGeometry.h"
#include "dataprocess/filters/RadarStreamBytes.h"
#include "dataprocess/filters/RadarStreamScan.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr unsigned char kHeaderTag = 0xAA;
constexpr unsigned char kTailerTag = 0x55;
constexpr uint32_t kCacheLimit = 580;
constexpr uint32_t kMinBytes = 5;
// Largest packets the count fields allow: 1023 short records, or 20 long ones.
constexpr uint32_t kLargestShortPacket = 8 + 8 * 1023;
constexpr uint32_t kLargestLongPacket = 8 + 12 * 20;

constexpr uint32_t kTagRun = 0xAAAAAAAAu;

int32_t ReadEnergy(const unsigned char* p) { return static_cast<int32_t>(RadarStream_ReadBE32(p)); }

// From pos, whose header is four tags and whose packet of packetBytes fits but has no tailer
// tag: the next position that may hold a packet. Positions up to the run's fourth-last byte
// share the header; the first of them whose tailer byte is the tag, else the one past them (or
// past the last a packet fits at), is where the byte-by-byte test goes on.
uint32_t SkipTagRun(const unsigned char* data, uint32_t length, uint32_t pos, uint32_t packetBytes) {
    const uint64_t runEnd = RadarStream_FindOtherByte(data, pos, length, kHeaderTag);
    const uint64_t lastSame = runEnd - 4;  // the header is four tags, so runEnd >= pos + 4
    const uint64_t lastFit = length - packetBytes;
    const uint64_t last = std::min(lastSame, lastFit);
    if (last <= pos) return pos + 1;
    const void* tail = std::memchr(data + pos + packetBytes, kTailerTag, static_cast<size_t>(last - pos));
    if (tail == nullptr) return static_cast<uint32_t>(last + 1);
    return static_cast<uint32_t>(static_cast<const unsigned char*>(tail) - data) - (packetBytes - 1);
}
}  // namespace

CRadarDataFilter_Quillet_2DFFTPeak::CRadarDataFilter_Quillet_2DFFTPeak()
    : mChipType(0),
      mChipCount(1),
      mPlaneRows(32),
      mPlaneColumns(32),
      mStartColumn(0),
      mRecordBytes(12),
      mRx{0, 1},
      mChipFlags{} {
    SetName("RadarDataFilter_Quillet_2DFFTPeak");
    mStreams.SetOverflowThrottle(&mThrottle);
}

CRadarDataFilter_Quillet_2DFFTPeak::~CRadarDataFilter_Quillet_2DFFTPeak() { StopForDestruction(); }

int CRadarDataFilter_Quillet_2DFFTPeak::HasUnprocessedData() { return CRadarStreamDecoder::HasUnprocessedData(); }
uint64_t CRadarDataFilter_Quillet_2DFFTPeak::StartBytes(const tagRADARPARAMETER& parameter) {
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    const int64_t columns = static_cast<int64_t>(chip._2DFFTOutputStartCol) + chip._2DFFTOutputCols;
    const int planeColumns = columns >= 1 && columns <= (int64_t(1) << 24) ? static_cast<int>(columns) : 0;
    tagRADAR_DECODER_GEOMETRY g;
    if (RadarDecoder_CheckMapGeometry(nullptr, chip._2DFFTCalcSize, planeColumns, 1, 1) == 0 ||
        RadarDecoder_ReadGeometry(&parameter, nullptr, chip._2DFFTCalcSize, planeColumns, &g) == 0)
        return 0;
    return CRadarRangeDopplerPlanes::AllocationBytes(2 * g.chipCount, chip._2DFFTCalcSize, planeColumns, 0);
}

void CRadarDataFilter_Quillet_2DFFTPeak::OnStart() { CRadarStreamDecoder::OnStart(); }
void CRadarDataFilter_Quillet_2DFFTPeak::OnStop() { CRadarStreamDecoder::OnStop(); }
void CRadarDataFilter_Quillet_2DFFTPeak::OnResetData() { CRadarStreamDecoder::OnResetData(); }
void CRadarDataFilter_Quillet_2DFFTPeak::ProcessData(tagDATAFOLLOWBUFFER* item) { CRadarStreamDecoder::ProcessData(item); }

int16_t CRadarDataFilter_Quillet_2DFFTPeak::EnergyToValue(int32_t energy) {
    if (energy <= 0) return 0;
    // At most sqrt(2^31 / 2) < 32768: it fits. The conversion truncates toward zero itself; a
    // separate trunc costs two more conversions in a row after the root (no SSE4.1 rounding).
    return static_cast<int16_t>(static_cast<int32_t>(std::sqrt(static_cast<double>(energy) / 2.0)));
}

void CRadarDataFilter_Quillet_2DFFTPeak::FreeBuffers() { mPlanes.Free(); }

void CRadarDataFilter_Quillet_2DFFTPeak::ForgetFrame() { std::fill(std::begin(mChipFlags), std::end(mChipFlags), 0); }

bool CRadarDataFilter_Quillet_2DFFTPeak::StartDecoding() {
    const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    const int64_t columns = static_cast<int64_t>(chip._2DFFTOutputStartCol) + chip._2DFFTOutputCols;
    const int planeColumns = columns >= 1 && columns <= (int64_t(1) << 24) ? static_cast<int>(columns) : 0;
    tagRADAR_DECODER_GEOMETRY geometry;
    if (RadarDecoder_CheckMapGeometry(GetName(), chip._2DFFTCalcSize, planeColumns, 1, 1) == 0 ||
        RadarDecoder_ReadGeometry(&gRadarParameter, GetName(), chip._2DFFTCalcSize, planeColumns, &geometry) == 0)
        return false;
    mChipType = chip.chipType;
    mChipCount = geometry.chipCount;
    mPlaneRows = chip._2DFFTCalcSize;
    mPlaneColumns = planeColumns;
    mStartColumn = chip._2DFFTOutputStartCol;
    mRecordBytes = HasShortRecords() ? 8 : 12;
    // A record names the chip's receive channels 0 and 1; a remap entry elsewhere would reach
    // another chip's planes, so it keeps the channel.
    for (int r = 0; r < 2; ++r) mRx[r] = RadarDecoder_RemapRx(&gRadarParameter, r, 2);
    if (!mPlanes.Allocate(2 * mChipCount, mPlaneRows, mPlaneColumns, 0)) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: no memory for %d planes of %d x %d values\r\n", GetName(),
                   4 * mChipCount, mPlaneRows, mPlaneColumns);
        return false;
    }
    const bool perRxStreams = chip.MCUDataWrapper != 0 || chip.sourceType == RADAR_SOURCE_DEVKX2 ||
                              chip.sourceType == RADAR_SOURCE_DEVKX4;
    // A chip's list comes on the stream of its first receive channel.
    const int streams = perRxStreams ? std::min(geometry.rxTotal, 4) : 1;
    const int streamMask = static_cast<int>(geometry.rxEnabledMask & (perRxStreams ? 0x5u : 0x1u));
    mStreams.Init(streams, streamMask, kCacheLimit, GetName(),
                  HasShortRecords() ? kLargestShortPacket : kLargestLongPacket);
    return true;
}

int CRadarDataFilter_Quillet_2DFFTPeak::ParsePacket(int streamIndex, const unsigned char* data, uint32_t length,
                                                    uint32_t* readPos, int* more) {
    *more = 0;
    CRadarDecoderThrottleGate allowTrace(&mThrottle);
    uint32_t pos = *readPos;
    while (pos <= length && length - pos >= kMinBytes) {
        const unsigned char* p = data + pos;
        if (p[0] != kHeaderTag) {
            if (allowTrace()) DbgOutputA(DBG_LEVEL_INFO, "invalid DATA HEADER\r\n");
            const void* next = std::memchr(p, kHeaderTag, length - pos);
            pos = next != nullptr ? static_cast<uint32_t>(static_cast<const unsigned char*>(next) - data) : length;
            continue;
        }
        const uint32_t header = RadarStream_ReadBE32(p);
        const uint32_t field = HasShortRecords() ? header & 0x7FF : header & 0x3F;
        if (field == 0) {
            // A zero count names no packet; waiting for its length would hold the stream.
            if (allowTrace()) DbgOutputA(DBG_LEVEL_INFO, "invalid DATA HEADER\r\n");
            ++pos;
            continue;
        }
        const uint64_t records = (field - 1) / (HasShortRecords() ? 2 : 3);
        const uint64_t packetBytes = 8 + records * mRecordBytes;
        if (packetBytes > length - pos) break;
        if (p[packetBytes - 1] != kTailerTag) {
            if (allowTrace()) DbgOutputA(DBG_LEVEL_INFO, "tailer tag invalid\r\n");
            if (header == kTagRun) {
                // Every position of a run of tags reads this header and this length: only a
                // tailer tag that far on can end a packet there (the gate has been asked).
                pos = SkipTagRun(data, length, pos, static_cast<uint32_t>(packetBytes));
                continue;
            }
            ++pos;
            continue;
        }
        *readPos = pos + static_cast<uint32_t>(packetBytes);
        *more = 1;
        return HandlePacket(streamIndex, p, static_cast<uint32_t>(records));
    }
    *readPos = std::min(pos, length);
    return 0;
}

void CRadarDataFilter_Quillet_2DFFTPeak::PaintCell(int chip, int rx, int doppler, int range, int16_t value) {
    mPlanes.PaintCell(2 * chip + rx, doppler, range, value);
}

int CRadarDataFilter_Quillet_2DFFTPeak::HandlePacket(int streamIndex, const unsigned char* packet,
                                                     uint32_t records) {
    const uint32_t header = RadarStream_ReadBE32(packet);
    const unsigned char* tail = packet + 4 + static_cast<size_t>(records) * mRecordBytes;
    int chipIndex;
    if (mStreams.GetStreamCount() > 1)
        chipIndex = streamIndex / 2;
    else if (HasShortRecords())
        chipIndex = tail[2] & 3;
    else
        chipIndex = static_cast<int>(header >> 16) & 0xF;
    chipIndex = std::max(std::min(chipIndex, mChipCount - 1), 0);
    mChipFlags[chipIndex] = 1;
    mPlanes.ClearChannel(2 * chipIndex + mRx[0]);
    mPlanes.ClearChannel(2 * chipIndex + mRx[1]);

    uint16_t sum = 0;
    const unsigned char* record = packet + 4;
    for (uint32_t k = 0; k < records; ++k, record += mRecordBytes) {
        if (HasShortRecords()) {
            const int doppler = record[1];
            const int range = (record[3] + mStartColumn) & 0xFF;
            sum = static_cast<uint16_t>(sum + record[1] + record[3] + RadarStream_ReadBE16(record + 4) +
                                        RadarStream_ReadBE16(record + 6));
            if (doppler < mPlaneRows && range < mPlaneColumns) {
                // One square root for both receive channels.
                const int16_t value = EnergyToValue(ReadEnergy(record + 4));
                PaintCell(chipIndex, mRx[0], doppler, range, value);
                PaintCell(chipIndex, mRx[1], doppler, range, value);
            }
            continue;
        }
        for (int w = 0; w < 6; ++w) sum = static_cast<uint16_t>(sum + RadarStream_ReadBE16(record + 2 * w));
        const int doppler0 = record[0];
        const int range0 = (record[1] + mStartColumn) & 0xFF;
        const int doppler1 = record[2];
        const int range1 = (record[3] + mStartColumn) & 0xFF;
        if (doppler0 < mPlaneRows && range0 < mPlaneColumns && doppler1 < mPlaneRows && range1 < mPlaneColumns) {
            PaintCell(chipIndex, mRx[0], doppler0, range0, EnergyToValue(ReadEnergy(record + 4)));
            PaintCell(chipIndex, mRx[1], doppler1, range1, EnergyToValue(ReadEnergy(record + 8)));
        }
    }
    if (sum != RadarStream_ReadBE16(tail) && mThrottle.Allow()) DbgOutputA(DBG_LEVEL_WARNING, "CRC INVALID\r\n");

    for (int c = 0; c < mChipCount; ++c) {
        if (mChipFlags[c] == 0) return 0;
    }
    std::fill(std::begin(mChipFlags), std::end(mChipFlags), 0);
    // Every chip's next list clears its two painted channels before the next frame can go
    // out: those planes can go with row 0 instead of being copied.
    uint32_t rewritten = 0;
    for (int c = 0; c < mChipCount; ++c) rewritten |= 1u << (2 * c + mRx[0]) | 1u << (2 * c + mRx[1]);
    return EmitCompletedPlanes(&mPlanes, mChipCount, rewritten);
}
