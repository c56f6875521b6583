#pragma once
// Decoded plane items: what every stream decoder emits for one frame, one item per Tx row and
// plane. channel = Tx row, subIndex = 2 x Rx index + component (0 I, 1 Q), frameIndex = the
// decoder's frame counter, data = a private copy of the plane: int16 values in host byte
// order, row-major, one row per chirp slot (or Doppler bin), one column per range bin.
// Items of one frame go out t-major, then by subIndex.
#include <cstdint>

#include "dataprocess/acquisition/CDataFollowBufferList.h"
#include "dataprocess/acquisition/DataFollowBuffer.h"
#include "dataprocess/zolt_dataprocess_export.h"

enum eRADAR_PLANE_COMPONENT {
    RADAR_PLANE_I = 0,
    RADAR_PLANE_Q = 1,
};

inline constexpr int RadarPlaneItem_SubIndex(int rxIndex, int component) { return 2 * rxIndex + component; }
inline constexpr int RadarPlaneItem_RxIndex(int subIndex) { return subIndex / 2; }
inline constexpr int RadarPlaneItem_Component(int subIndex) { return subIndex & 1; }

// The items of one frame are built together and may share one tick: while a stamp is open on a
// thread, the items built there carry its tick (read once when it opened) instead of reading
// the clock per item. Stamps nest; the innermost one counts.
class ZOLT_DATAPROCESS_API CRadarPlaneItemStamp {
public:
    CRadarPlaneItemStamp();
    ~CRadarPlaneItemStamp();
    CRadarPlaneItemStamp(const CRadarPlaneItemStamp&) = delete;
    CRadarPlaneItemStamp& operator=(const CRadarPlaneItemStamp&) = delete;

    uint64_t GetTimeStamp() const { return mTimeStamp; }

private:
    uint64_t mTimeStamp;
    const CRadarPlaneItemStamp* mOuter;
};

// The time stamp an item built now gets: the open stamp's tick, else MS_GetTime.
ZOLT_DATAPROCESS_API uint64_t RadarPlaneItem_TimeStamp();

// A new heap item (free with delete, or hand to a list) holding a copy of count values,
// stamped with RadarPlaneItem_TimeStamp. A null values pointer gives count zeros. Without the
// memory for them the item holds no values (a length of 0), with a line at most once a second.
ZOLT_DATAPROCESS_API tagDATAFOLLOWBUFFER* RadarPlaneItem_Create(uint64_t frameIndex, int row, int subIndex,
                                                               const int16_t* values, uint32_t count);
// A new heap item around a plane block the caller hands over (null: an item without data).
ZOLT_DATAPROCESS_API tagDATAFOLLOWBUFFER* RadarPlaneItem_Wrap(uint64_t frameIndex, int row, int subIndex,
                                                             CBaseBuffer* block);
// Creates the item and appends it to the frame's list (which counts its bytes).
ZOLT_DATAPROCESS_API void RadarPlaneItem_Append(CDataFollowBufferList* list, uint64_t frameIndex, int row,
                                               int subIndex, const int16_t* values, uint32_t count);

// Read side. The values of an item's block (null without a block); the block's memory is
// allocated by the buffer, so it is aligned for int16.
ZOLT_DATAPROCESS_API const int16_t* RadarPlaneItem_GetValues(const tagDATAFOLLOWBUFFER* item);
// Number of int16 values the item holds (0 for null or an empty block).
ZOLT_DATAPROCESS_API uint32_t RadarPlaneItem_GetValueCount(const tagDATAFOLLOWBUFFER* item);
