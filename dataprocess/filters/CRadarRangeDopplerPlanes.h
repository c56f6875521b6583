#pragma once
// The range-Doppler planes of the 2-D decoders: per receive channel an I and a Q plane of
// planeRows (Doppler bins) x planeColumns (range bins) int16 values, plane 2r + component.
// A packet replaces its channel's planes with the window it carries (or, for the peak lists,
// with the cells it paints); the planes stay as they are after a frame, so a channel that is
// not counted keeps showing the last map it sent. Each channel's done entry holds the tag of
// the frame it last delivered, or kUndelivered.
//
// A frame's items hand over the planes of the channels that rewrite every cell before the
// next frame (a fresh plane takes their place), so a map costs one pass over its cells; the
// other items are copies. A plane written only by painted cells is zero elsewhere: it is
// cleared and copied through the list of its cells, not as a whole.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/base/CBaseBuffer.h"
#include "dataprocess/acquisition/CDataFollowBufferList.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ReadBlockPool;

class ZOLT_DATAPROCESS_API CRadarRangeDopplerPlanes {
public:
    static constexpr int64_t kUndelivered = -1;

    CRadarRangeDopplerPlanes();
    ~CRadarRangeDopplerPlanes();
    CRadarRangeDopplerPlanes(const CRadarRangeDopplerPlanes&) = delete;
    CRadarRangeDopplerPlanes& operator=(const CRadarRangeDopplerPlanes&) = delete;

    // rxCount channels of zeroed planes; averageCount > 0 turns background averaging on. False
    // (holding nothing) when memory runs out.
    bool Allocate(int rxCount, int planeRows, int planeColumns, int averageCount);
    // Bytes Allocate takes for these sizes (0 when it would refuse them).
    static uint64_t AllocationBytes(int rxCount, int planeRows, int planeColumns, int averageCount);
    void Free();
    // Planes and averages zeroed, nothing delivered.
    void Reset();
    bool IsAllocated() const { return !mPlanes.empty(); }
    int GetRxCount() const { return mRxCount; }
    int GetPlaneCount() const { return 2 * mRxCount; }
    uint64_t GetPlaneSize() const { return static_cast<uint64_t>(mPlaneRows) * mPlaneColumns; }

    // Rewrites every cell of channel rx's two planes: a windowRows x windowColumns block of
    // big-endian (I, Q) int16 pairs with its first value at plane cell (startRow, startColumn),
    // zero elsewhere; values falling outside the plane (either side) are dropped. Returns the
    // 16-bit sum of all I and Q values of the block, stored or not.
    uint16_t PlaceWindow(int rx, const unsigned char* values, int windowRows, int windowColumns, int64_t startRow,
                         int64_t startColumn);
    // Zeroes channel rx's planes.
    void ClearChannel(int rx);
    // Sets cell (row, column) of both planes of channel rx to value; the cell must lie in the plane.
    void PaintCell(int rx, int row, int column, int16_t value);
    const int16_t* GetPlane(int plane) const;

    void MarkDelivered(int rx, int64_t tag) { mDone[static_cast<size_t>(rx)] = tag; }
    int64_t GetDone(int rx) const { return mDone[static_cast<size_t>(rx)]; }
    // Every channel in rxMask delivered, all with one tag.
    bool IsComplete(uint32_t rxMask) const;
    void ClearDone();

    // rows x planes items (channel = row, sub index = plane) holding the planes' values, row
    // 0 first. The channels in rewrittenRxMask hand their planes to row 0's items: each must
    // rewrite all its cells (PlaceWindow) before the planes are read again.
    void BuildItems(uint64_t frameIndex, int rows, uint32_t rewrittenRxMask, CDataFollowBufferList* list);

private:
    int16_t* Values(int plane) { return reinterpret_cast<int16_t*>(mPlanes[static_cast<size_t>(plane)]->GetBuffer()); }
    CBaseBuffer* NewPlane() const;
    // A pool block holding a copy of plane k; null when memory runs out.
    CBaseBuffer* CopyPlane(int plane) const;
    void StoreRow(int rx, int64_t planeRow, int64_t startColumn, const int16_t* i, const int16_t* q, int count);
    void DeletePlanes();

    int mRxCount = 0;
    int mPlaneRows = 0;
    int mPlaneColumns = 0;
    int mAverageCount = 0;
    // Plane memory handed on with the items comes back here when the last node drops it.
    std::shared_ptr<ReadBlockPool> mPool;
    std::vector<CBaseBuffer*> mPlanes;
    std::vector<std::vector<int16_t>> mAverages;  // empty without averaging
    std::vector<int64_t> mDone;
    // Per channel: whether its planes are zero but for the listed painted cells.
    std::vector<uint8_t> mPaintedOnly;
    std::vector<std::vector<uint32_t>> mPainted;
    std::vector<int16_t> mScratch;  // one window row of I, then Q
};
