#include "dataprocess/filters/CRadarRangeDopplerPlanes.h"

#include <algorithm>
#include <new>

#include "dataprocess/filters/CRadarDecoderFrame.h"
#include "dataprocess/filters/RadarPlaneItem.h"
#include "dataprocess/filters/RadarStreamSamples.h"

bool CRadarRangeDopplerPlanes::Allocate(int rxCount, int planeRows, int planeColumns, int averageCount) {
    Free();
    if (rxCount < 1 || planeRows < 1 || planeColumns < 1) return false;
    mRxCount = rxCount;
    mPlaneRows = planeRows;
    mPlaneColumns = planeColumns;
    mAverageCount = averageCount > 0 ? averageCount : 0;
    try {
        const size_t size = static_cast<size_t>(GetPlaneSize());
        mPlanes.assign(static_cast<size_t>(GetPlaneCount()), std::vector<int16_t>(size, 0));
        if (mAverageCount > 0) mAverages.assign(static_cast<size_t>(GetPlaneCount()), std::vector<int16_t>(size, 0));
        mDone.assign(static_cast<size_t>(rxCount), kUndelivered);
    } catch (const std::bad_alloc&) {
        Free();
        return false;
    }
    return true;
}

void CRadarRangeDopplerPlanes::Free() {
    std::vector<std::vector<int16_t>>().swap(mPlanes);
    std::vector<std::vector<int16_t>>().swap(mAverages);
    std::vector<int64_t>().swap(mDone);
    std::vector<int16_t>().swap(mScratch);
    mRxCount = 0;
    mPlaneRows = 0;
    mPlaneColumns = 0;
    mAverageCount = 0;
}

void CRadarRangeDopplerPlanes::Reset() {
    for (auto& plane : mPlanes) std::fill(plane.begin(), plane.end(), 0);
    for (auto& plane : mAverages) std::fill(plane.begin(), plane.end(), 0);
    ClearDone();
}

void CRadarRangeDopplerPlanes::ClearChannel(int rx) {
    for (int component = 0; component < 2; ++component) {
        std::vector<int16_t>& plane = mPlanes[static_cast<size_t>(2 * rx + component)];
        std::fill(plane.begin(), plane.end(), 0);
    }
}

void CRadarRangeDopplerPlanes::StoreRow(int rx, int64_t planeRow, int64_t startColumn, const int16_t* i,
                                        const int16_t* q, int count) {
    // Only the part of the row inside 0..planeColumns-1 is kept.
    const int64_t first = std::max<int64_t>(0, -startColumn);
    const int64_t last = std::min<int64_t>(count, mPlaneColumns - startColumn);
    if (first >= last) return;
    const size_t offset = static_cast<size_t>(planeRow * mPlaneColumns + startColumn + first);
    int16_t* planeI = mPlanes[static_cast<size_t>(2 * rx)].data() + offset;
    int16_t* planeQ = mPlanes[static_cast<size_t>(2 * rx + 1)].data() + offset;
    const size_t n = static_cast<size_t>(last - first);
    if (mAverageCount == 0) {
        std::copy(i + first, i + first + n, planeI);
        std::copy(q + first, q + first + n, planeQ);
        return;
    }
    int16_t* averageI = mAverages[static_cast<size_t>(2 * rx)].data() + offset;
    int16_t* averageQ = mAverages[static_cast<size_t>(2 * rx + 1)].data() + offset;
    for (size_t k = 0; k < n; ++k) {
        planeI[k] = CRadarDecoderFrame::AverageSample(&averageI[k], i[first + k], mAverageCount);
        planeQ[k] = CRadarDecoderFrame::AverageSample(&averageQ[k], q[first + k], mAverageCount);
    }
}

uint16_t CRadarRangeDopplerPlanes::PlaceWindow(int rx, const unsigned char* values, int windowRows,
                                               int windowColumns, int64_t startRow, int64_t startColumn) {
    ClearChannel(rx);
    if (windowRows < 1 || windowColumns < 1) return 0;
    mScratch.resize(2 * static_cast<size_t>(windowColumns));
    int16_t* scratchI = mScratch.data();
    int16_t* scratchQ = mScratch.data() + windowColumns;
    const size_t rowBytes = 4 * static_cast<size_t>(windowColumns);
    uint16_t sum = 0;
    for (int r = 0; r < windowRows; ++r) {
        sum = static_cast<uint16_t>(sum + RadarStream_DecodeIQBE(values + r * rowBytes, windowColumns, scratchI,
                                                                  scratchQ));
        const int64_t planeRow = startRow + r;
        if (planeRow >= 0 && planeRow < mPlaneRows) StoreRow(rx, planeRow, startColumn, scratchI, scratchQ, windowColumns);
    }
    return sum;
}

bool CRadarRangeDopplerPlanes::IsComplete(uint32_t rxMask) const {
    bool first = true;
    int64_t tag = kUndelivered;
    for (int r = 0; r < mRxCount && r < 32; ++r) {
        if (((rxMask >> r) & 1) == 0) continue;
        const int64_t done = mDone[static_cast<size_t>(r)];
        if (done == kUndelivered) return false;
        if (first) {
            tag = done;
            first = false;
        } else if (done != tag) {
            return false;
        }
    }
    return true;
}

void CRadarRangeDopplerPlanes::ClearDone() { std::fill(mDone.begin(), mDone.end(), kUndelivered); }

void CRadarRangeDopplerPlanes::BuildItems(uint64_t frameIndex, int rows, CDataFollowBufferList* list) const {
    if (list == nullptr) return;
    const uint32_t count = static_cast<uint32_t>(GetPlaneSize());
    for (int t = 0; t < rows; ++t) {
        for (int k = 0; k < GetPlaneCount(); ++k) RadarPlaneItem_Append(list, frameIndex, t, k, GetPlane(k), count);
    }
}
