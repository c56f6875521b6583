#include "dataprocess/filters/CRadarDecoderFrame.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dataprocess/acquisition/ReadBlockPool_internal.h"
#include "dataprocess/filters/RadarPlaneItem.h"

namespace {
// The explicit two's-complement cut; the planes wrap like the sensor's int16.
int16_t WrapToInt16(int64_t value) {
    const uint16_t bits = static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFFu);
    return bits >= 0x8000u ? static_cast<int16_t>(static_cast<int32_t>(bits) - 0x10000) : static_cast<int16_t>(bits);
}
}  // namespace

CRadarDecoderFrame::CRadarDecoderFrame()
    : mRows(0), mRxTotal(0), mPlaneRows(0), mPlaneColumns(0), mAverageCount(0), mPlanePool(ReadBlockPool::Create()) {}

CRadarDecoderFrame::~CRadarDecoderFrame() { DeletePlanes(); }

CBaseBuffer* CRadarDecoderFrame::NewPlane(bool zeroed) const {
    const uint32_t bytes = static_cast<uint32_t>(GetPlaneSize() * sizeof(int16_t));
    // A fresh heap plane per frame cost an allocation and, for large planes, cold pages.
    CBaseBuffer* plane = mPlanePool->NewBlock();
    if (!plane->SetBufferSize(bytes)) {
        delete plane;
        return nullptr;
    }
    plane->SetAvailSize(bytes);
    if (zeroed) plane->MemSetBuffer(0);
    return plane;
}

void CRadarDecoderFrame::DeletePlanes() {
    for (CBaseBuffer* plane : mWork) delete plane;
    for (CBaseBuffer* plane : mOutput) delete plane;
    mWork.clear();
    mOutput.clear();
    mWorkValues.clear();
}

bool CRadarDecoderFrame::Allocate(int rows, int rxTotal, int planeRows, int planeColumns, int averageCount) {
    Free();
    if (rows < 1 || rxTotal < 1 || planeRows < 1 || planeColumns < 1) return false;
    mRows = rows;
    mRxTotal = rxTotal;
    mPlaneRows = planeRows;
    mPlaneColumns = planeColumns;
    mAverageCount = averageCount > 0 ? averageCount : 0;
    const size_t planes = static_cast<size_t>(rows) * 2 * rxTotal;
    try {
        mWork.assign(planes, nullptr);
        mOutput.assign(planes, nullptr);
        for (size_t k = 0; k < planes; ++k) {
            mWork[k] = NewPlane(true);
            mOutput[k] = NewPlane(true);
            if (mWork[k] == nullptr || mOutput[k] == nullptr) throw std::bad_alloc();
        }
        mWorkValues.assign(planes, nullptr);
        for (size_t k = 0; k < planes; ++k) mWorkValues[k] = Values(mWork[k]);
        if (mAverageCount > 0) mAverages.assign(planes * GetPlaneSize(), 0);
        mRowWritten.assign(static_cast<size_t>(rows) * rxTotal * planeRows, 0);
        mOutputRows.assign(static_cast<size_t>(rows) * rxTotal * planeRows, 0);
        mOutputUnsettled.assign(static_cast<size_t>(rows) * rxTotal, 0);
        mDone.assign(static_cast<size_t>(rows) * rxTotal, kUnfinished);
    } catch (const std::bad_alloc&) {
        Free();
        return false;
    }
    return true;
}

uint64_t CRadarDecoderFrame::AllocationBytes(int rows, int rxTotal, int planeRows, int planeColumns,
                                             int averageCount) {
    if (rows < 1 || rxTotal < 1 || planeRows < 1 || planeColumns < 1) return 0;
    const uint64_t planes = uint64_t(rows) * 2 * uint64_t(rxTotal);
    const uint64_t planeBytes = uint64_t(planeRows) * uint64_t(planeColumns) * sizeof(int16_t);
    const uint64_t channels = uint64_t(rows) * uint64_t(rxTotal);
    // Working and output planes, the averages, the two row tables and the per-channel entries.
    return planes * planeBytes * (averageCount > 0 ? 3 : 2) + channels * uint64_t(planeRows) * 2 +
           channels * (sizeof(uint8_t) + sizeof(int64_t)) + planes * (2 * sizeof(CBaseBuffer*) + sizeof(int16_t*));
}

void CRadarDecoderFrame::Free() {
    DeletePlanes();
    // A fresh pool: the idle planes go now, and the next geometry's are not made at this size.
    mPlanePool = ReadBlockPool::Create();
    std::vector<int16_t>().swap(mAverages);
    std::vector<uint8_t>().swap(mRowWritten);
    std::vector<uint8_t>().swap(mOutputRows);
    std::vector<uint8_t>().swap(mOutputUnsettled);
    std::vector<int64_t>().swap(mDone);
    mRows = 0;
    mRxTotal = 0;
    mPlaneRows = 0;
    mPlaneColumns = 0;
    mAverageCount = 0;
}

void CRadarDecoderFrame::Reset() {
    for (CBaseBuffer* plane : mWork) plane->MemSetBuffer(0);
    for (CBaseBuffer* plane : mOutput) plane->MemSetBuffer(0);
    std::fill(mAverages.begin(), mAverages.end(), 0);
    std::fill(mRowWritten.begin(), mRowWritten.end(), 0);
    std::fill(mOutputRows.begin(), mOutputRows.end(), 0);
    std::fill(mOutputUnsettled.begin(), mOutputUnsettled.end(), 0);
    ClearDone();
}

void CRadarDecoderFrame::FinishChannel(int row, int rx, int64_t frameTag) {
    const size_t channel = ChannelIndex(row, rx);
    uint8_t* written = &mRowWritten[channel * mPlaneRows];
    for (int component = 0; component < 2; ++component) {
        const size_t k = PlaneIndex(row, 2 * rx + component);
        std::swap(mWork[k], mOutput[k]);
        mWorkValues[k] = Values(mWork[k]);
    }
    // The written rows go with the planes; the new working planes start with none.
    std::swap_ranges(written, written + mPlaneRows, &mOutputRows[channel * mPlaneRows]);
    std::fill(written, written + mPlaneRows, 0);
    mOutputUnsettled[channel] = 1;
    mDone[channel] = frameTag;
}

void CRadarDecoderFrame::SettleOutput(size_t channel) const {
    if (mOutputUnsettled[channel] == 0) return;
    mOutputUnsettled[channel] = 0;
    const uint8_t* written = &mOutputRows[channel * mPlaneRows];
    const size_t rowValues = static_cast<size_t>(mPlaneColumns);
    const size_t iPlane = channel / mRxTotal * 2 * mRxTotal + channel % mRxTotal * 2;
    int16_t* planes[2] = {Values(mOutput[iPlane]), Values(mOutput[iPlane + 1])};
    // One clear per run of unwritten rows: the rows past a Tx row's last chirp slot are one run.
    for (int r = 0; r < mPlaneRows;) {
        if (written[r] != 0) {
            ++r;
            continue;
        }
        int end = r + 1;
        while (end < mPlaneRows && written[end] == 0) ++end;
        for (int16_t* values : planes)
            std::memset(values + static_cast<size_t>(r) * rowValues, 0, static_cast<size_t>(end - r) * rowValues * sizeof(int16_t));
        r = end;
    }
}

void CRadarDecoderFrame::ClearChannel(int row, int rx) {
    uint8_t* written = &mRowWritten[ChannelIndex(row, rx) * mPlaneRows];
    std::fill(written, written + mPlaneRows, 0);
}

bool CRadarDecoderFrame::IsComplete(uint32_t rxMask) const {
    bool first = true;
    int64_t tag = kUnfinished;
    for (int t = 0; t < mRows; ++t) {
        for (int r = 0; r < mRxTotal && r < 32; ++r) {
            if (((rxMask >> r) & 1) == 0) continue;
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

const int16_t* CRadarDecoderFrame::GetOutputPlane(int row, int plane) const {
    SettleOutput(ChannelIndex(row, plane / 2));
    return reinterpret_cast<const int16_t*>(mOutput[PlaneIndex(row, plane)]->GetBuffer());
}

void CRadarDecoderFrame::BuildItems(uint64_t frameIndex, uint32_t countedRxMask, CDataFollowBufferList* list) {
    if (list == nullptr) return;
    const uint32_t count = static_cast<uint32_t>(GetPlaneSize());
    for (int t = 0; t < mRows; ++t) {
        for (int rx = 0; rx < mRxTotal; ++rx) {
            const size_t channel = ChannelIndex(t, rx);
            SettleOutput(channel);
            const bool counted = rx < 32 && ((countedRxMask >> rx) & 1) != 0;
            bool handedOn = false;
            for (int k = 2 * rx; k < 2 * rx + 2; ++k) {
                const size_t index = PlaneIndex(t, k);
                CBaseBuffer* fresh = counted ? NewPlane(false) : nullptr;
                if (fresh == nullptr) {
                    RadarPlaneItem_Append(list, frameIndex, t, k, Values(mOutput[index]), count);
                    continue;
                }
                list->AddItem(RadarPlaneItem_Wrap(frameIndex, t, k, mOutput[index]));
                mOutput[index] = fresh;
                handedOn = true;
            }
            // A recycled plane holds nothing of this frame's: cleared whole should it be read
            // before its channel finishes again.
            if (handedOn) {
                std::fill_n(&mOutputRows[channel * mPlaneRows], mPlaneRows, 0);
                mOutputUnsettled[channel] = 1;
            }
        }
    }
}

int16_t CRadarDecoderFrame::AverageSample(int16_t* average, int16_t value, int count) {
    const int32_t n = count > 0 ? count : 1;
    if (n <= 65536) {
        // |a (n - 1) + v| <= 32768 x 65536: 32 bits hold it, and 32-bit division is the cheap one.
        *average = WrapToInt16((static_cast<int32_t>(*average) * (n - 1) + value) / n);
    } else {
        *average = WrapToInt16((static_cast<int64_t>(*average) * (n - 1) + value) / n);
    }
    return WrapToInt16(static_cast<int32_t>(value) - *average);
}

void CRadarDecoderFrame::AverageRow(int16_t* values, int16_t* averages, int count, int averageCount) {
    const int32_t n = averageCount > 0 ? averageCount : 1;
    if (n > 65536) {
        for (int k = 0; k < count; ++k) values[k] = AverageSample(&averages[k], values[k], n);
        return;
    }
    // |a (n - 1) + v| <= 2^31 is exact in a double, and so is its truncated quotient: a sum that
    // n does not divide lies at least 1/n from an integer quotient, far more than the quotient's
    // rounding error (2^31 / n x 2^-53), so truncating the rounded quotient gives the integer one.
    // The division vectorises where the integer one does not.
    const double divisor = static_cast<double>(n);
    for (int k = 0; k < count; ++k) {
        const int32_t sum = static_cast<int32_t>(averages[k]) * (n - 1) + values[k];
        const int16_t average = WrapToInt16(static_cast<int32_t>(static_cast<double>(sum) / divisor));
        averages[k] = average;
        values[k] = WrapToInt16(static_cast<int32_t>(values[k]) - average);
    }
}
