#include "dataprocess/filters/CRadarDataFilter_VornV_2DFFT.h"

#include <algorithm>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/RadarDecoderGeometry.h"
#include "dataprocess/filters/RadarMapGeometry.h"
#include "dataprocess/filters/RadarStreamBytes.h"
#include "dataprocess/filters/RadarStreamHeaderScan.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr unsigned char kHeaderTag = 0xAA;
constexpr unsigned char kTailerTag = 0x55;
constexpr uint32_t kCacheLimit = 20520;
}  // namespace

CRadarDataFilter_VornV_2DFFT::CRadarDataFilter_VornV_2DFFT()
    : mBusy(0),
      mFrameCounter(0),
      mCanDecode(false),
      mWindowRows(32),
      mWindowColumns(32),
      mStartRow(0),
      mStartColumn(0),
      mWindowValues(1024),
      mPacketBytes(8 + 4 * 1024),
      mRxRemap{0, 1, 2, 3} {
    SetName("RadarDataFilter_VornV_2DFFT");
    mStreams.SetOverflowThrottle(&mThrottle);
    ResetLastIndexes();
}

CRadarDataFilter_VornV_2DFFT::~CRadarDataFilter_VornV_2DFFT() {
    if (GetState() != 0) {
        PrepareStop();
        FinishStop();
    }
    mPlanes.Free();
    mStreams.Free();
}

int CRadarDataFilter_VornV_2DFFT::HasUnprocessedData() { return mBusy.load(); }

void CRadarDataFilter_VornV_2DFFT::ResetLastIndexes() {
    for (int& index : mLastIndex) index = -1;
}

void CRadarDataFilter_VornV_2DFFT::OnStart() {
    mPlanes.Free();
    mStreams.Free();
    ResetLastIndexes();
    mFrameCounter = 0;
    mThrottle.Clear();
    mCanDecode = false;
    mStreams.Init(1, 1, 0, GetName());
    const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    RadarDecoder_ReadVornVChannels(&gRadarParameter, &mChannels);
    if (mChannels.txRows < 1 || mChannels.rxCount < 1) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: invalid channel sets, tx=%d, rx=%d\r\n", GetName(), mChannels.txRows,
                   mChannels.rxCount);
        return;
    }
    if (RadarDecoder_CheckMapGeometry(GetName(), chip._2DFFTCalcSize, chip.samplesPerChirp, chip._2DFFTOutputRows,
                                      chip._2DFFTOutputCols) == 0)
        return;
    mWindowRows = chip._2DFFTOutputRows;
    mWindowColumns = chip._2DFFTOutputCols;
    mStartRow = chip._2DFFTOutputStartRow;
    mStartColumn = chip._2DFFTOutputStartCol;
    mWindowValues = static_cast<uint32_t>(mWindowRows) * static_cast<uint32_t>(mWindowColumns);
    mPacketBytes = 8 + 4 * mWindowValues;
    for (int r = 0; r < 4; ++r) mRxRemap[r] = RadarDecoder_RemapRx(&gRadarParameter, r, mChannels.rxCount);

    const tagRADAR_BGREMOVE_INFO& bg = gRadarParameter.bgRemoveInfo;
    const int averageCount = bg.BGChirpAccAvgEnable != 0 ? std::max(bg.BGAccAvgCount, 1) : 0;
    if (!mPlanes.Allocate(mChannels.rxCount, chip._2DFFTCalcSize, chip.samplesPerChirp, averageCount)) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: no memory for %d planes of %d x %d values\r\n", GetName(),
                   2 * mChannels.rxCount, chip._2DFFTCalcSize, chip.samplesPerChirp);
        return;
    }
    mStreams.Init(mChannels.streamCount, mChannels.streamCount > 1 ? mChannels.mapStreamMask : 1, kCacheLimit,
                  GetName(), mPacketBytes);
    mCanDecode = true;
}

void CRadarDataFilter_VornV_2DFFT::OnStop() {
    mPlanes.Free();
    mStreams.Free();
    mCanDecode = false;
}

void CRadarDataFilter_VornV_2DFFT::OnResetData() {
    mThrottle.Clear();
    mReplaySpeedCtrl.ResetReplaySpeedCtrl();
    mStreams.Reset();
    ResetLastIndexes();
    mPlanes.ClearDone();
}

void CRadarDataFilter_VornV_2DFFT::ProcessData(tagDATAFOLLOWBUFFER* item) {
    if (item == nullptr) return;
    mBusy = 1;
    const int frames = mCanDecode ? mStreams.ParseBlock(item, this) : 0;
    const unsigned char* bytes = item->data.GetPtr() != nullptr ? item->data->GetBuffer() : nullptr;
    NotifyRawDataParseResult(bytes, static_cast<int>(item->GetLength()), frames);
    mBusy = 0;
    if (mCanDecode) mStreams.TrimCaches();
}

int CRadarDataFilter_VornV_2DFFT::ParsePacket(int, const unsigned char* data, uint32_t length, uint32_t* readPos,
                                              int* more) {
    *more = 0;
    CRadarDecoderThrottleGate allowTrace(&mThrottle);
    // The tag and the count field: the words a packet can start with.
    const bool fieldFits = mWindowValues >= 1 && mWindowValues - 1 <= 0x7FF;
    const uint32_t value = static_cast<uint32_t>(kHeaderTag) << 24 | ((mWindowValues - 1) & 0x7FF);
    uint32_t pos = *readPos;
    while (pos <= length && length - pos >= mPacketBytes) {
        const uint32_t last = length - mPacketBytes;
        const uint64_t found =
            fieldFits ? RadarStream_FindHeader(data, pos, last, 0xFF0007FFu, value) : uint64_t(last) + 1;
        if (found > last) {
            pos = RadarStream_LeaveOff(data, last, length, kHeaderTag);
            break;
        }
        pos = static_cast<uint32_t>(found);
        const unsigned char* p = data + pos;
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

int CRadarDataFilter_VornV_2DFFT::HandlePacket(const unsigned char* packet) {
    const uint32_t header = RadarStream_ReadBE32(packet);
    const int column = mRxRemap[(header >> 22) & 3];
    if (column >= mChannels.rxCount) return 0;
    mLastIndex[column] = static_cast<int>((header >> 12) & 0xFF);
    const uint16_t sum =
        mPlanes.PlaceWindow(column, packet + 4, mWindowRows, mWindowColumns, mStartRow, mStartColumn);
    if (sum != RadarStream_ReadBE16(packet + 4 + 4 * mWindowValues) && mThrottle.Allow())
        DbgOutputA(DBG_LEVEL_WARNING, "CRC INVALID\r\n");

    mPlanes.MarkDelivered(column, 0);
    if (!mPlanes.IsComplete(mChannels.countedRxMask)) return 0;
    mPlanes.ClearDone();
    ResetLastIndexes();
    const uint64_t frameIndex = ++mFrameCounter;
    const int rows = mChannels.txRows;
    // Every counted channel places a whole map before the next frame: its planes can go.
    const uint32_t rewritten = mChannels.countedRxMask;
    const int emitted = EmitFrameBuiltBy(frameIndex, [&](CDataFollowBufferList* list) {
        mPlanes.BuildItems(frameIndex, rows, rewritten, list);
    });
    return emitted != 0 ? 1 : -1;
}
