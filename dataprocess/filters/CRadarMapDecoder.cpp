/*
 * Cuts range-Doppler map packets out of a byte stream and gathers one map per receive channel
 * until a frame is whole. ReadWindow sets the packet size that ScanMaps steps by, so it must match
 * the chip before its data is scanned. ScanMaps gives an accepted packet to the derived class's
 * HandlePacket; ReceiveMap places a map and emits the planes once the counted channels share one
 * tag.
 */
#include "dataprocess/filters/CRadarMapDecoder.h"

#include <algorithm>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/RadarStreamBytes.h"
#include "dataprocess/filters/RadarStreamScan.h"

namespace {
constexpr unsigned char kHeaderTag = 0xAA;
constexpr unsigned char kTailerTag = 0x55;
constexpr uint32_t kDefaultWindowValues = 32 * 32;
}  // namespace

CRadarMapDecoder::CRadarMapDecoder(int tailerTraceLevel)
    : mWindowRows(32),
      mWindowColumns(32),
      mStartRow(0),
      mStartColumn(0),
      mWindowValues(kDefaultWindowValues),
      mPacketBytes(8 + 4 * kDefaultWindowValues),
      mTailerTraceLevel(tailerTraceLevel) {
    for (int r = 0; r < RADAR_DECODER_MAX_RX; ++r) mRxRemap[r] = r;
    mStreams.SetOverflowThrottle(&mThrottle);
    // During construction the virtual call stops at this class, so a derived override does not run
    // here.
    ResetLastIndexes();
}

CRadarMapDecoder::~CRadarMapDecoder() = default;

void CRadarMapDecoder::FreeBuffers() { mPlanes.Free(); }

void CRadarMapDecoder::ForgetFrame() {
    ResetLastIndexes();
    mPlanes.ClearDone();
}

void CRadarMapDecoder::ResetLastIndexes() {
    for (int& index : mLastIndex) index = -1;
}

void CRadarMapDecoder::ReadWindow(const tagRADAR_CHIPCONFIG_INFO& chip) {
    mWindowRows = chip._2DFFTOutputRows;
    mWindowColumns = chip._2DFFTOutputCols;
    mStartRow = chip._2DFFTOutputStartRow;
    mStartColumn = chip._2DFFTOutputStartCol;
    mWindowValues = static_cast<uint32_t>(mWindowRows) * static_cast<uint32_t>(mWindowColumns);
    // A 32 x 32 window has 1024 pairs, so 8 + 4096 = 4104 bytes: pairs from byte 4, the sum at
    // 4100, the tailer tag at 4103.
    mPacketBytes = 8 + 4 * mWindowValues;
}

void CRadarMapDecoder::ReadRemap(int channels, int rxTotal) {
    for (int r = 0; r < channels; ++r) mRxRemap[r] = RadarDecoder_RemapRx(&gRadarParameter, r, rxTotal);
}

bool CRadarMapDecoder::AllocatePlanes(int rxCount, int planeRows, int planeColumns) {
    return mPlanes.Allocate(rxCount, planeRows, planeColumns, BackgroundAverageCount());
}

bool CRadarMapDecoder::IsTailerValid(const unsigned char* packet) const {
    return packet[mPacketBytes - 1] == kTailerTag;
}

int CRadarMapDecoder::ScanMaps(int streamIndex, const unsigned char* data, uint32_t length, uint32_t* readPos,
                               int* more, bool possible, uint32_t mask, uint32_t value) {
    *more = 0;
    CRadarDecoderThrottleGate allowTrace(&mThrottle);
    uint32_t pos = *readPos;
    // Testing pos <= length first keeps the unsigned subtraction from wrapping.
    while (pos <= length && length - pos >= mPacketBytes) {
        const uint32_t last = length - mPacketBytes;
        // 64 bits wide, so last + 1 stays above last even at the top of the 32-bit range.
        const uint64_t found = possible ? RadarStream_FindHeader(data, pos, last, mask, value) : uint64_t(last) + 1;
        if (found > last) {
            pos = RadarStream_LeaveOff(data, last, length, kHeaderTag);
            break;
        }
        pos = static_cast<uint32_t>(found);
        const unsigned char* p = data + pos;
        if (!IsTailerValid(p)) {
            if (allowTrace()) DbgOutputA(mTailerTraceLevel, "tailer tag invalid\r\n");
            // The match may lie inside sample data, so a real header can start at the very next
            // byte.
            ++pos;
            continue;
        }
        *readPos = pos + mPacketBytes;
        *more = 1;
        // *readPos already stands behind the packet, so it is consumed whatever HandlePacket
        // returns.
        return HandlePacket(streamIndex, p);
    }
    *readPos = std::min(pos, length);
    return 0;
}

int CRadarMapDecoder::ReceiveMap(int column, int index, const unsigned char* packet, int64_t tag,
                                 uint32_t countedRxMask, int rows) {
    mLastIndex[column] = index;
    const uint16_t sum =
        mPlanes.PlaceWindow(column, packet + 4, mWindowRows, mWindowColumns, mStartRow, mStartColumn);
    // A wrong sum is only traced; the map is already placed and still counts as delivered.
    if (sum != RadarStream_ReadBE16(packet + 4 + 4 * mWindowValues) && mThrottle.Allow())
        DbgOutputA(DBG_LEVEL_WARNING, "CRC INVALID\r\n");

    mPlanes.MarkDelivered(column, tag);
    if (!mPlanes.IsComplete(countedRxMask)) return 0;
    mPlanes.ClearDone();
    ResetLastIndexes();
    // Every counted channel places a whole map before the next frame: its planes can go.
    return EmitCompletedPlanes(&mPlanes, rows, countedRxMask);
}
