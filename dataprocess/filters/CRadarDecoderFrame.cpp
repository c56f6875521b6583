#include "dataprocess/filters/CRadarDecoderFrame.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dataprocess/filters/RadarPlaneItem.h"

namespace {
// The explicit two's-complement cut; the record's values wrap like the sensor's int16.
int16_t WrapToInt16(int32_t value) {
    const uint16_t bits = static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
    return bits >= 0x8000u ? static_cast<int16_t>(static_cast<int32_t>(bits) - 0x10000) : static_cast<int16_t>(bits);
}
}  // namespace

CRadarDecoderFrame::CRadarDecoderFrame()
    : mRows(0), mRxTotal(0), mPlaneSize(0), mAverageCount(0), mPlaneMemory(nullptr), mAverageMemory(nullptr) {}

CRadarDecoderFrame::~CRadarDecoderFrame() = default;

bool CRadarDecoderFrame::Allocate(int rows, int rxTotal, uint64_t planeSize, int averageCount) {
    Free();
    if (rows < 1 || rxTotal < 1 || planeSize < 1) return false;
    const uint64_t values = static_cast<uint64_t>(rows) * (2 * rxTotal) * planeSize;
    try {
        mPlanes.assign(values, 0);
        mOutputs.assign(values, 0);
        if (averageCount > 0) mAverages.assign(values, 0);
        mDone.assign(static_cast<size_t>(rows) * rxTotal, kUnfinished);
    } catch (const std::bad_alloc&) {
        Free();
        return false;
    }
    mRows = rows;
    mRxTotal = rxTotal;
    mPlaneSize = planeSize;
    mAverageCount = averageCount > 0 ? averageCount : 0;
    mPlaneMemory = mPlanes.data();
    mAverageMemory = mAverages.empty() ? nullptr : mAverages.data();
    return true;
}

void CRadarDecoderFrame::Free() {
    std::vector<int16_t>().swap(mPlanes);
    std::vector<int16_t>().swap(mAverages);
    std::vector<int16_t>().swap(mOutputs);
    std::vector<int64_t>().swap(mDone);
    mRows = 0;
    mRxTotal = 0;
    mPlaneSize = 0;
    mAverageCount = 0;
    mPlaneMemory = nullptr;
    mAverageMemory = nullptr;
}

void CRadarDecoderFrame::Reset() {
    std::fill(mPlanes.begin(), mPlanes.end(), 0);
    std::fill(mAverages.begin(), mAverages.end(), 0);
    std::fill(mOutputs.begin(), mOutputs.end(), 0);
    ClearDone();
}

const int16_t* CRadarDecoderFrame::GetOutputPlane(int row, int plane) const {
    return &mOutputs[PlaneOffset(row, plane)];
}

void CRadarDecoderFrame::FinishChannel(int row, int rx, int64_t frameTag) {
    const uint64_t offset = PlaneOffset(row, 2 * rx);
    const size_t bytes = static_cast<size_t>(2 * mPlaneSize) * sizeof(int16_t);
    std::memcpy(&mOutputs[offset], &mPlanes[offset], bytes);
    std::memset(&mPlanes[offset], 0, bytes);
    mDone[static_cast<size_t>(row) * mRxTotal + rx] = frameTag;
}

void CRadarDecoderFrame::ClearChannel(int row, int rx) {
    const uint64_t offset = PlaneOffset(row, 2 * rx);
    std::memset(&mPlanes[offset], 0, static_cast<size_t>(2 * mPlaneSize) * sizeof(int16_t));
}

bool CRadarDecoderFrame::IsComplete(uint32_t rxMask) const {
    bool first = true;
    int64_t tag = kUnfinished;
    for (int t = 0; t < mRows; ++t) {
        for (int r = 0; r < mRxTotal; ++r) {
            if (r >= 32 || ((rxMask >> r) & 1) == 0) continue;
            const int64_t done = GetDone(t, r);
            if (done == kUnfinished) return false;
            if (first) {
                tag = done;
                first = false;
            } else if (done != tag) {
                return false;
            }
        }
    }
    return true;
}

void CRadarDecoderFrame::ClearDone() { std::fill(mDone.begin(), mDone.end(), kUnfinished); }

void CRadarDecoderFrame::BuildItems(uint64_t frameIndex, CDataFollowBufferList* list) const {
    if (list == nullptr) return;
    const uint32_t count = static_cast<uint32_t>(mPlaneSize);
    for (int t = 0; t < mRows; ++t) {
        for (int k = 0; k < 2 * mRxTotal; ++k)
            RadarPlaneItem_Append(list, frameIndex, t, k, &mOutputs[PlaneOffset(t, k)], count);
    }
}

int16_t CRadarDecoderFrame::AverageSample(int16_t* average, int16_t value, int count) {
    const int32_t n = count > 0 ? count : 1;
    // 64-bit product: a large count must not overflow; the quotient fits int16 anyway.
    const int64_t next64 = (static_cast<int64_t>(*average) * (n - 1) + value) / n;
    const int32_t next = static_cast<int32_t>(next64);
    *average = WrapToInt16(next);
    return WrapToInt16(static_cast<int32_t>(value) - *average);
}
