#pragma once
// The planes of the frame a stream decoder is rebuilding, and the rule that says when it is
// whole. Each Tx row has 2 x Rx-total planes (I of Rx r at 2r, Q at 2r + 1), each planeRows x
// planeColumns int16 values. A channel that finishes its planes hands them to its output slots
// and records the frame tag it finished with; the frame is complete when every counted channel
// has finished with one and the same tag, so a channel that lost a frame cannot pair its old
// planes with the others' new ones.
//
// Rows a channel did not write in a frame read as zero in the planes it finishes. The working
// and output planes trade places instead of being copied, and a frame's items take over the
// output planes of the counted channels, so a frame costs one pass over its samples. The
// unwritten rows are cleared when an output is read or handed on, not when it is finished: a
// finish that a later one overwrites before any frame carries it (a row that finishes twice in
// a frame) clears nothing. Plane memory comes back recycled and may hold anything, as a node
// that was handed a plane may have written into it, so no row is taken to be zero unless this
// frame cleared it.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/base/CBaseBuffer.h"
#include "dataprocess/acquisition/CDataFollowBufferList.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ReadBlockPool;

// One row of a channel's I and Q planes, opened for writing (see OpenRow).
struct tagRADAR_PLANE_ROW {
    int16_t* i = nullptr;
    int16_t* q = nullptr;
    int16_t* averageI = nullptr;  // null without background averaging
    int16_t* averageQ = nullptr;
};

class ZOLT_DATAPROCESS_API CRadarDecoderFrame {
public:
    static constexpr int64_t kUnfinished = -1;

    CRadarDecoderFrame();
    virtual ~CRadarDecoderFrame();
    CRadarDecoderFrame(const CRadarDecoderFrame&) = delete;
    CRadarDecoderFrame& operator=(const CRadarDecoderFrame&) = delete;

    // rows x 2 x rxTotal zeroed planes of planeRows x planeColumns values; averageCount > 0
    // turns background averaging on with that count. False (holding nothing) when memory runs
    // out.
    bool Allocate(int rows, int rxTotal, int planeRows, int planeColumns, int averageCount);
    // Bytes Allocate takes for these sizes (0 when it would refuse them).
    static uint64_t AllocationBytes(int rows, int rxTotal, int planeRows, int planeColumns, int averageCount);
    void Free();
    // Planes, averages and outputs zeroed; every channel unfinished.
    void Reset();

    int GetRowCount() const { return mRows; }
    int GetRxTotal() const { return mRxTotal; }
    int GetPlaneRows() const { return mPlaneRows; }
    int GetPlaneColumns() const { return mPlaneColumns; }
    uint64_t GetPlaneSize() const { return static_cast<uint64_t>(mPlaneRows) * mPlaneColumns; }
    bool IsAllocated() const { return !mWork.empty(); }

    // The working row planeRow of channel (row, rx), marked as written in this frame.
    tagRADAR_PLANE_ROW OpenRow(int row, int rx, int planeRow) {
        mRowWritten[ChannelIndex(row, rx) * mPlaneRows + planeRow] = 1;
        const size_t iPlane = PlaneIndex(row, 2 * rx);
        const size_t offset = static_cast<size_t>(planeRow) * mPlaneColumns;
        tagRADAR_PLANE_ROW target;
        target.i = mWorkValues[iPlane] + offset;
        target.q = mWorkValues[iPlane + 1] + offset;
        if (mAverageCount > 0) {
            target.averageI = &mAverages[iPlane * GetPlaneSize() + offset];
            target.averageQ = &mAverages[(iPlane + 1) * GetPlaneSize() + offset];
        }
        return target;
    }
    // Stores one complex sample of an open row, through the background average when on.
    void StoreSample(const tagRADAR_PLANE_ROW& target, int column, int16_t i, int16_t q) const {
        if (target.averageI != nullptr) {
            target.i[column] = AverageSample(&target.averageI[column], i, mAverageCount);
            target.q[column] = AverageSample(&target.averageQ[column], q, mAverageCount);
        } else {
            target.i[column] = i;
            target.q[column] = q;
        }
    }

    // Runs the first count values of an open row (written raw) through the background average;
    // nothing when averaging is off.
    void ApplyAverage(const tagRADAR_PLANE_ROW& target, int count) const {
        if (target.averageI == nullptr) return;
        AverageRow(target.i, target.averageI, count, mAverageCount);
        AverageRow(target.q, target.averageQ, count, mAverageCount);
    }

    // The channel's planes become its output (rows it did not write read as zero); it starts
    // the next frame empty, and its done entry takes the tag (a later finish overwrites it).
    void FinishChannel(int row, int rx, int64_t frameTag);
    // Forgets what a channel wrote in this frame (a channel whose frame was abandoned).
    void ClearChannel(int row, int rx);
    int64_t GetDone(int row, int rx) const { return mDone[ChannelIndex(row, rx)]; }
    // Every row of every receive channel in rxMask has finished, all with one tag.
    bool IsComplete(uint32_t rxMask) const;
    void ClearDone();
    // The output plane of (row, plane): what the next frame emits for it.
    const int16_t* GetOutputPlane(int row, int plane) const;

    // One plane item per row and plane, row-major. Channels in countedRxMask hand their output
    // planes to the items (they finish again before the next frame completes); the others'
    // outputs are copied, as they may be emitted again.
    void BuildItems(uint64_t frameIndex, uint32_t countedRxMask, CDataFollowBufferList* list);

    // a' = (a (N - 1) + v) / N truncated toward zero, stored as int16; returns v - a' as int16.
    // A count below 1 counts as 1.
    static int16_t AverageSample(int16_t* average, int16_t value, int count);
    // AverageSample over count values in place (values[k] becomes the returned difference), a
    // row at a time: the per-value call and its integer division cost most of an averaged frame.
    static void AverageRow(int16_t* values, int16_t* averages, int count, int averageCount);

private:
    size_t ChannelIndex(int row, int rx) const { return static_cast<size_t>(row) * mRxTotal + rx; }
    size_t PlaneIndex(int row, int plane) const { return static_cast<size_t>(row) * 2 * mRxTotal + plane; }
    CBaseBuffer* NewPlane(bool zeroed) const;
    int16_t* Values(CBaseBuffer* plane) const { return reinterpret_cast<int16_t*>(plane->GetBuffer()); }
    void DeletePlanes();
    // Clears the rows of the channel's output planes that its frame did not write, once.
    void SettleOutput(size_t channel) const;

    int mRows;
    int mRxTotal;
    int mPlaneRows;
    int mPlaneColumns;
    int mAverageCount;
    // Plane memory handed on with the items comes back here when the last node drops it.
    std::shared_ptr<ReadBlockPool> mPlanePool;
    std::vector<CBaseBuffer*> mWork;     // per plane
    std::vector<CBaseBuffer*> mOutput;   // per plane
    // The values of mWork, read once per swap: a row is opened per packet.
    std::vector<int16_t*> mWorkValues;
    std::vector<int16_t> mAverages;      // all planes, when averaging
    std::vector<uint8_t> mRowWritten;    // per channel, per plane row
    // Per channel, per plane row: the rows the output planes hold from the frame that finished
    // them; with mOutputUnsettled set, the other rows are still to be cleared.
    std::vector<uint8_t> mOutputRows;
    mutable std::vector<uint8_t> mOutputUnsettled;  // per channel
    std::vector<int64_t> mDone;          // per channel
};
