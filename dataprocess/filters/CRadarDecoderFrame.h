#pragma once
// The planes of the frame a stream decoder is rebuilding, and the rule that says when it is
// whole. Each Tx row has 2 x Rx-total planes (I of Rx r at 2r, Q at 2r + 1). A channel that
// finishes its planes moves them to its output slots and records the frame tag it finished
// with; the frame is complete when every counted channel has finished with one and the same
// tag, so a channel that lost a frame cannot pair its old planes with the others' new ones.
#include <cstdint>
#include <vector>

#include "common/base/CBaseBuffer.h"
#include "dataprocess/acquisition/CDataFollowBufferList.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDecoderFrame {
public:
    static constexpr int64_t kUnfinished = -1;

    CRadarDecoderFrame();
    virtual ~CRadarDecoderFrame();
    CRadarDecoderFrame(const CRadarDecoderFrame&) = delete;
    CRadarDecoderFrame& operator=(const CRadarDecoderFrame&) = delete;

    // rows x 2 x rxTotal zeroed planes of planeSize values; averageCount > 0 turns background
    // averaging on with that count. Returns false (and holds nothing) when memory runs out.
    bool Allocate(int rows, int rxTotal, uint64_t planeSize, int averageCount);
    void Free();
    // Planes, averages and output slots zeroed; every channel unfinished.
    void Reset();

    int GetRowCount() const { return mRows; }
    int GetRxTotal() const { return mRxTotal; }
    uint64_t GetPlaneSize() const { return mPlaneSize; }
    bool IsAllocated() const { return !mPlanes.empty(); }

    // Stores one complex sample at index of (row, rx), through the background average when on.
    void StoreSample(int row, int rx, uint64_t index, int16_t i, int16_t q) {
        const uint64_t base = PlaneOffset(row, 2 * rx) + index;
        if (mAverageCount > 0) {
            mPlaneMemory[base] = SubtractAverage(&mAverageMemory[base], i);
            mPlaneMemory[base + mPlaneSize] = SubtractAverage(&mAverageMemory[base + mPlaneSize], q);
        } else {
            mPlaneMemory[base] = i;
            mPlaneMemory[base + mPlaneSize] = q;
        }
    }
    int16_t* GetPlane(int row, int plane) { return &mPlaneMemory[PlaneOffset(row, plane)]; }
    // The plane of the last finished frame of a channel (what the next frame emits).
    const int16_t* GetOutputPlane(int row, int plane) const;

    // The channel's I and Q planes become its output, its working planes start from zero and its
    // done entry takes the tag (a later finish overwrites it).
    void FinishChannel(int row, int rx, int64_t frameTag);
    // Zeroes the working I and Q planes of one channel (a channel whose frame was abandoned).
    void ClearChannel(int row, int rx);
    int64_t GetDone(int row, int rx) const { return mDone[static_cast<size_t>(row) * mRxTotal + rx]; }
    // Every row of every receive channel in rxMask has finished, all with one tag.
    bool IsComplete(uint32_t rxMask) const;
    void ClearDone();

    // One plane item per row and plane, row-major, each with a private copy of the output plane.
    void BuildItems(uint64_t frameIndex, CDataFollowBufferList* list) const;

    // a' = (a (N - 1) + v) / N truncated toward zero, stored as int16; returns v - a' as int16.
    static int16_t AverageSample(int16_t* average, int16_t value, int count);

private:
    uint64_t PlaneOffset(int row, int plane) const {
        return (static_cast<uint64_t>(row) * (2 * mRxTotal) + plane) * mPlaneSize;
    }
    int16_t SubtractAverage(int16_t* average, int16_t value) const {
        return AverageSample(average, value, mAverageCount);
    }

    int mRows;
    int mRxTotal;
    uint64_t mPlaneSize;
    int mAverageCount;
    std::vector<int16_t> mPlanes;
    std::vector<int16_t> mAverages;
    std::vector<int16_t> mOutputs;
    int16_t* mPlaneMemory;
    int16_t* mAverageMemory;
    std::vector<int64_t> mDone;
};
