#pragma once
// The range-Doppler planes of the 2-D decoders: per receive channel an I and a Q plane of
// planeRows (Doppler bins) x planeColumns (range bins) int16 values, plane 2r + component.
// A packet replaces its channel's planes with the window it carries; the planes are read
// straight into the frame's items and stay as they are after a frame, so a channel that is not
// counted keeps showing the last map it sent. Each channel's done entry holds the tag of the
// frame it last delivered, or kUndelivered.
#include <cstdint>
#include <vector>

#include "dataprocess/acquisition/CDataFollowBufferList.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarRangeDopplerPlanes {
public:
    static constexpr int64_t kUndelivered = -1;

    // rxCount channels of zeroed planes; averageCount > 0 turns background averaging on. False
    // (holding nothing) when memory runs out.
    bool Allocate(int rxCount, int planeRows, int planeColumns, int averageCount);
    void Free();
    // Planes and averages zeroed, nothing delivered.
    void Reset();
    bool IsAllocated() const { return !mPlanes.empty(); }
    int GetRxCount() const { return mRxCount; }
    int GetPlaneCount() const { return 2 * mRxCount; }
    uint64_t GetPlaneSize() const { return static_cast<uint64_t>(mPlaneRows) * mPlaneColumns; }

    // Zeroes channel rx's two planes and stores a windowRows x windowColumns block of
    // big-endian (I, Q) int16 pairs with its first value at plane cell (startRow, startColumn);
    // values falling outside the plane (either side) are dropped. Returns the 16-bit sum of all
    // I and Q values of the block, stored or not.
    uint16_t PlaceWindow(int rx, const unsigned char* values, int windowRows, int windowColumns, int64_t startRow,
                         int64_t startColumn);
    // Zeroes channel rx's planes (the peak lists write cells themselves).
    void ClearChannel(int rx);
    int16_t* GetPlane(int plane) { return mPlanes[static_cast<size_t>(plane)].data(); }
    const int16_t* GetPlane(int plane) const { return mPlanes[static_cast<size_t>(plane)].data(); }

    void MarkDelivered(int rx, int64_t tag) { mDone[static_cast<size_t>(rx)] = tag; }
    int64_t GetDone(int rx) const { return mDone[static_cast<size_t>(rx)]; }
    // Every channel in rxMask delivered, all with one tag.
    bool IsComplete(uint32_t rxMask) const;
    void ClearDone();

    // rows x planes items (channel = row, sub index = plane), each a copy of its plane.
    void BuildItems(uint64_t frameIndex, int rows, CDataFollowBufferList* list) const;

private:
    void StoreRow(int rx, int64_t planeRow, int64_t startColumn, const int16_t* i, const int16_t* q, int count);

    int mRxCount = 0;
    int mPlaneRows = 0;
    int mPlaneColumns = 0;
    int mAverageCount = 0;
    std::vector<std::vector<int16_t>> mPlanes;
    std::vector<std::vector<int16_t>> mAverages;  // empty without averaging
    std::vector<int64_t> mDone;
    std::vector<int16_t> mScratch;  // one window row of I, then Q
};
