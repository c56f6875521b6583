#include "dataprocess/filters/CRadarRangeDopplerPlanes.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>
#include <new>

#include "dataprocess/acquisition/ReadBlockPool_internal.h"
#include "dataprocess/filters/CRadarDecoderFrame.h"
#include "dataprocess/filters/RadarPlaneItem.h"
#include "dataprocess/filters/RadarStreamSamples.h"

namespace {
// Past this share of a plane, painted cells are cleared and copied with the whole plane.
constexpr uint64_t kPaintedShare = 16;

// The short gaps beside a window row cost more in calls to memset (or in the string store the
// compiler would turn this loop into) than in plain vector stores.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void ZeroValues(int16_t* values, int64_t count) {
    // Empty gaps are normal: when a window spans the full plane width, the end of one row is
    // already the start of the next.
    if (count <= 0) return;
    if (count >= 256) {
        std::memset(values, 0, static_cast<size_t>(count) * sizeof(int16_t));
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    int64_t k = 0;
    // A gap can begin at any cell, so the stores are unaligned. With count 19 this loop clears
    // values 0 to 15 and the next one the last 3.
    for (; k + 8 <= count; k += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(values + k), zero);
    for (; k < count; ++k) values[k] = 0;
}
}  // namespace

CRadarRangeDopplerPlanes::CRadarRangeDopplerPlanes() : mPool(ReadBlockPool::Create()) {}

// The planes are raw owning pointers. This body runs before the members are destroyed, so the
// planes are deleted while mPool still holds the pool.
CRadarRangeDopplerPlanes::~CRadarRangeDopplerPlanes() { DeletePlanes(); }

// Sizes a pool block for one plane, for example 64 x 256 cells give 32768 bytes. The caller owns
// the result, or gets null when sizing fails. The block is not cleared and may hold old values, so
// it has to be overwritten before anyone reads it.
CBaseBuffer* CRadarRangeDopplerPlanes::NewPlane() const {
    const uint32_t bytes = static_cast<uint32_t>(GetPlaneSize() * sizeof(int16_t));
    CBaseBuffer* plane = mPool->NewBlock();
    if (!plane->SetBufferSize(bytes)) {
        delete plane;
        return nullptr;
    }
    plane->SetAvailSize(bytes);
    return plane;
}

void CRadarRangeDopplerPlanes::DeletePlanes() {
    for (CBaseBuffer* plane : mPlanes) delete plane;
    mPlanes.clear();
}

// Starts with Free, so a refused or failed call leaves all sizes at 0. The sizes are set before
// any plane is made because NewPlane and GetPlaneCount read them.
bool CRadarRangeDopplerPlanes::Allocate(int rxCount, int planeRows, int planeColumns, int averageCount) {
    Free();
    if (rxCount < 1 || planeRows < 1 || planeColumns < 1) return false;
    mRxCount = rxCount;
    mPlaneRows = planeRows;
    mPlaneColumns = planeColumns;
    mAverageCount = averageCount > 0 ? averageCount : 0;
    try {
        const size_t size = static_cast<size_t>(GetPlaneSize());
        // Null entries first: if a block fails halfway, Free can still delete the whole vector,
        // since deleting null does nothing.
        mPlanes.assign(static_cast<size_t>(GetPlaneCount()), nullptr);
        for (CBaseBuffer*& plane : mPlanes) {
            plane = NewPlane();
            if (plane == nullptr) throw std::bad_alloc();
            plane->MemSetBuffer(0);
        }
        if (mAverageCount > 0) mAverages.assign(static_cast<size_t>(GetPlaneCount()), std::vector<int16_t>(size, 0));
        mDone.assign(static_cast<size_t>(rxCount), kUndelivered);
        // Fresh planes are all zero, so each channel begins as painted-only with an empty list,
        // the same state ClearChannel leaves.
        mPaintedOnly.assign(static_cast<size_t>(rxCount), 1);
        mPainted.assign(static_cast<size_t>(rxCount), std::vector<uint32_t>());
    } catch (const std::bad_alloc&) {
        Free();
        return false;
    }
    return true;
}

// Computed in 64 bits so that large sizes do not overflow an int. Four channels of 64 x 256
// without averaging need 8 planes of 32768 bytes, 262144 in all, plus the small entries; averaging
// doubles the plane part.
uint64_t CRadarRangeDopplerPlanes::AllocationBytes(int rxCount, int planeRows, int planeColumns, int averageCount) {
    if (rxCount < 1 || planeRows < 1 || planeColumns < 1) return 0;
    const uint64_t planes = 2 * uint64_t(rxCount);
    const uint64_t planeBytes = uint64_t(planeRows) * uint64_t(planeColumns) * sizeof(int16_t);
    // The planes, their averages and the per-channel entries.
    return planes * planeBytes * (averageCount > 0 ? 2 : 1) + planes * sizeof(CBaseBuffer*) +
           uint64_t(rxCount) * (sizeof(int64_t) + sizeof(uint8_t) + sizeof(std::vector<uint32_t>));
}

void CRadarRangeDopplerPlanes::Free() {
    DeletePlanes();
    // A fresh pool: the idle planes go now, and the next geometry's are not made at this size.
    mPool = ReadBlockPool::Create();
    // Swapping with an empty temporary releases the memory, whereas clear() would keep the
    // capacity.
    std::vector<std::vector<int16_t>>().swap(mAverages);
    std::vector<int64_t>().swap(mDone);
    std::vector<uint8_t>().swap(mPaintedOnly);
    std::vector<std::vector<uint32_t>>().swap(mPainted);
    std::vector<int16_t>().swap(mScratch);
    mRxCount = 0;
    mPlaneRows = 0;
    mPlaneColumns = 0;
    mAverageCount = 0;
}

// Keeps the memory and the sizes. The averages are cleared too, or the old background would carry
// over into the next frames.
void CRadarRangeDopplerPlanes::Reset() {
    for (int rx = 0; rx < mRxCount; ++rx) ClearChannel(rx);
    for (auto& plane : mAverages) std::fill(plane.begin(), plane.end(), 0);
    ClearDone();
}

void CRadarRangeDopplerPlanes::ClearChannel(int rx) {
    std::vector<uint32_t>& painted = mPainted[static_cast<size_t>(rx)];
    for (int component = 0; component < 2; ++component) {
        int16_t* values = Values(2 * rx + component);
        // With the flag set, cells not in the list are already zero, so only the listed ones are
        // visited. A cell listed twice is just zeroed twice.
        if (mPaintedOnly[static_cast<size_t>(rx)] != 0) {
            for (uint32_t cell : painted) values[cell] = 0;
        } else {
            ZeroValues(values, static_cast<int64_t>(GetPlaneSize()));
        }
    }
    painted.clear();
    mPaintedOnly[static_cast<size_t>(rx)] = 1;
}

void CRadarRangeDopplerPlanes::PaintCell(int rx, int row, int column, int16_t value) {
    const uint32_t cell = static_cast<uint32_t>(row) * static_cast<uint32_t>(mPlaneColumns) + static_cast<uint32_t>(column);
    Values(2 * rx)[cell] = value;
    Values(2 * rx + 1)[cell] = value;
    if (mPaintedOnly[static_cast<size_t>(rx)] == 0) return;
    std::vector<uint32_t>& painted = mPainted[static_cast<size_t>(rx)];
    // A 64 x 256 plane has 16384 cells and so lists up to 1024; the next call drops the list and
    // the channel counts as fully written until ClearChannel. Painting a cell again adds another
    // entry, and a plane under 16 cells has a limit of 0.
    if (painted.size() < GetPlaneSize() / kPaintedShare) {
        painted.push_back(cell);
    } else {
        painted.clear();
        mPaintedOnly[static_cast<size_t>(rx)] = 0;
    }
}

// Points into the live block. BuildItems may exchange that block, so the pointer must not be kept
// across it.
const int16_t* CRadarRangeDopplerPlanes::GetPlane(int plane) const {
    return reinterpret_cast<const int16_t*>(mPlanes[static_cast<size_t>(plane)]->GetBuffer());
}

void CRadarRangeDopplerPlanes::StoreRow(int rx, int64_t planeRow, int64_t startColumn, const int16_t* i,
                                        const int16_t* q, int count) {
    // Only the part of the row inside 0..planeColumns-1 is kept.
    const int64_t first = std::max<int64_t>(0, -startColumn);
    // With 256 columns and 10 values, startColumn -3 gives first 3 and last 10, so 7 values land
    // in columns 0 to 6; startColumn 250 gives 0 and 6. The row itself is not checked here,
    // PlaceWindow does that.
    const int64_t last = std::min<int64_t>(count, mPlaneColumns - startColumn);
    if (first >= last) return;
    const size_t offset = static_cast<size_t>(planeRow * mPlaneColumns + startColumn + first);
    int16_t* planeI = Values(2 * rx) + offset;
    int16_t* planeQ = Values(2 * rx + 1) + offset;
    const size_t n = static_cast<size_t>(last - first);
    if (mAverageCount == 0) {
        std::copy(i + first, i + first + n, planeI);
        std::copy(q + first, q + first + n, planeQ);
        return;
    }
    // The averages use the same cell layout as the planes, hence the same offset. Cells outside
    // the window keep their average although PlaceWindow zeroes them in the plane.
    int16_t* averageI = mAverages[static_cast<size_t>(2 * rx)].data() + offset;
    int16_t* averageQ = mAverages[static_cast<size_t>(2 * rx + 1)].data() + offset;
    for (size_t k = 0; k < n; ++k) {
        planeI[k] = CRadarDecoderFrame::AverageSample(&averageI[k], i[first + k], mAverageCount);
        planeQ[k] = CRadarDecoderFrame::AverageSample(&averageQ[k], q[first + k], mAverageCount);
    }
}

uint16_t CRadarRangeDopplerPlanes::PlaceWindow(int rx, const unsigned char* values, int windowRows,
                                               int windowColumns, int64_t startRow, int64_t startColumn) {
    // The cell list no longer describes what the planes will hold. If the flag stayed set,
    // CopyPlane would copy only listed cells and lose the map.
    mPainted[static_cast<size_t>(rx)].clear();
    mPaintedOnly[static_cast<size_t>(rx)] = 0;
    int16_t* planeI = Values(2 * rx);
    int16_t* planeQ = Values(2 * rx + 1);
    const int64_t columns = mPlaneColumns;
    const int64_t size = static_cast<int64_t>(GetPlaneSize());
    if (windowRows < 1 || windowColumns < 1) {
        ZeroValues(planeI, size);
        ZeroValues(planeQ, size);
        return 0;
    }
    // The plane cells the window covers: rows [rowBegin, rowEnd), columns [columnBegin, columnEnd).
    const int64_t rowBegin = std::min<int64_t>(std::max<int64_t>(startRow, 0), mPlaneRows);
    // With 64 plane rows, startRow -2 and 10 window rows give rows 0 to 8. A window starting at
    // row 70 gives 64 for both ends: the outer max keeps the range empty rather than negative.
    const int64_t rowEnd = std::max<int64_t>(std::min<int64_t>(startRow + windowRows, mPlaneRows), rowBegin);
    const int64_t columnBegin = std::min<int64_t>(std::max<int64_t>(startColumn, 0), columns);
    const int64_t columnEnd = std::max<int64_t>(std::min<int64_t>(startColumn + windowColumns, columns), columnBegin);
    const bool covers = rowBegin < rowEnd && columnBegin < columnEnd;
    // Every cell is written once: the zeros around the window are the spans between its rows.
    const int64_t head = covers ? rowBegin * columns + columnBegin : size;
    ZeroValues(planeI, head);
    ZeroValues(planeQ, head);
    // Decoding straight into the plane needs whole rows that fit its width and no averaging. Rows
    // above or below the plane do not rule it out, as they are decoded apart.
    const bool direct = mAverageCount == 0 && startColumn >= 0 && startColumn + windowColumns <= columns;
    mScratch.resize(2 * static_cast<size_t>(windowColumns));
    int16_t* scratchI = mScratch.data();
    int16_t* scratchQ = mScratch.data() + windowColumns;
    const size_t rowBytes = 4 * static_cast<size_t>(windowColumns);
    if (direct && covers) {
        // One pass: the rows in the plane decoded where they are kept, the gaps between them
        // zeroed on the way; rows above or below the plane only count in the sum.
        const int64_t firstRow = rowBegin - startRow;
        const int64_t insideRows = rowEnd - rowBegin;
        uint16_t sum = 0;
        // These rows lie above the plane, for example the first 2 when startRow is -2. They go to
        // the scratch row only for the sum, which wraps at 16 bits.
        for (int64_t r = 0; r < firstRow; ++r)
            sum = static_cast<uint16_t>(
                sum + RadarStream_DecodeIQBE(values + r * rowBytes, windowColumns, scratchI, scratchQ));
        const int64_t offset = rowBegin * columns + startColumn;
        sum = static_cast<uint16_t>(
            sum + RadarStream_DecodeIQBERows(values + firstRow * rowBytes, static_cast<int>(insideRows),
                                             windowColumns, columns, true, planeI + offset, planeQ + offset));
        for (int64_t r = firstRow + insideRows; r < windowRows; ++r)
            sum = static_cast<uint16_t>(
                sum + RadarStream_DecodeIQBE(values + r * rowBytes, windowColumns, scratchI, scratchQ));
        // One past the last window cell. With 256 columns, rowEnd 8 and columnEnd 100 it is 7 *
        // 256 + 100 = 1892, and all from there on is cleared.
        const int64_t tail = (rowEnd - 1) * columns + columnEnd;
        ZeroValues(planeI + tail, size - tail);
        ZeroValues(planeQ + tail, size - tail);
        return sum;
    }
    // Rows partly outside the plane, or averaged: decoded a row at a time, then stored.
    uint16_t sum = 0;
    for (int r = 0; r < windowRows; ++r) {
        const int64_t planeRow = startRow + r;
        const bool inside = planeRow >= 0 && planeRow < mPlaneRows;
        sum = static_cast<uint16_t>(
            sum + RadarStream_DecodeIQBE(values + r * rowBytes, windowColumns, scratchI, scratchQ));
        // The row was decoded first because the sum covers dropped rows too.
        if (!inside) continue;
        StoreRow(rx, planeRow, startColumn, scratchI, scratchQ, windowColumns);
        if (covers) {
            // From the end of this row's window cells to the start of the next row's (or the plane's end).
            const int64_t from = planeRow * columns + columnEnd;
            // With 256 columns and a window over columns 10 to 99, the gap after row 3 runs from
            // 868 to 1034, which is 166 cells.
            const int64_t to = planeRow + 1 < rowEnd ? (planeRow + 1) * columns + columnBegin : size;
            ZeroValues(planeI + from, to - from);
            ZeroValues(planeQ + from, to - from);
        }
    }
    return sum;
}

// Channels outside the mask are ignored: with mask 5, tags 7, -1, 7 are complete, while 7, -1, 8
// are not. A mask that selects no existing channel yields true.
bool CRadarRangeDopplerPlanes::IsComplete(uint32_t rxMask) const {
    bool first = true;
    int64_t tag = kUndelivered;
    // The bound of 32 keeps the shift of the 32-bit mask defined.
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

CBaseBuffer* CRadarRangeDopplerPlanes::CopyPlane(int plane) const {
    CBaseBuffer* copy = NewPlane();
    if (copy == nullptr) return nullptr;
    int16_t* to = reinterpret_cast<int16_t*>(copy->GetBuffer());
    const int16_t* from = GetPlane(plane);
    // Planes 2r and 2r + 1 share the painted state of channel r.
    const size_t rx = static_cast<size_t>(plane / 2);
    if (mPaintedOnly[rx] != 0) {
        // Writing zeros and the few painted cells costs half of reading the whole plane too.
        std::memset(to, 0, static_cast<size_t>(GetPlaneSize()) * sizeof(int16_t));
        for (uint32_t cell : mPainted[rx]) to[cell] = from[cell];
    } else {
        std::memcpy(to, from, static_cast<size_t>(GetPlaneSize()) * sizeof(int16_t));
    }
    return copy;
}

void CRadarRangeDopplerPlanes::BuildItems(uint64_t frameIndex, int rows, uint32_t rewrittenRxMask,
                                          CDataFollowBufferList* list) {
    if (list == nullptr) return;
    const uint32_t count = static_cast<uint32_t>(GetPlaneSize());
    // Rows after the first are copies, taken before row 0 may hand the planes over.
    std::vector<tagDATAFOLLOWBUFFER*> later;
    // The max matters for rows 0, where -1 would turn into a huge size_t.
    later.reserve(static_cast<size_t>(std::max(rows - 1, 0)) * GetPlaneCount());
    for (int t = 1; t < rows; ++t) {
        for (int k = 0; k < GetPlaneCount(); ++k) {
            CBaseBuffer* copy = CopyPlane(k);
            // If no block could be had for the copy, the item is created from the live plane's
            // values instead.
            later.push_back(copy != nullptr ? RadarPlaneItem_Wrap(frameIndex, t, k, copy)
                                            : RadarPlaneItem_Create(frameIndex, t, k, GetPlane(k), count));
        }
    }
    if (rows >= 1) {
        for (int k = 0; k < GetPlaneCount(); ++k) {
            const int rx = k / 2;
            CBaseBuffer* block = nullptr;
            // The plane's own block leaves with the item only if a replacement exists; otherwise
            // it stays and is copied below. With two channels and mask 1, planes 0 and 1 are
            // handed over and planes 2 and 3 copied.
            if (rx < 32 && ((rewrittenRxMask >> rx) & 1) != 0) {
                CBaseBuffer* fresh = NewPlane();
                if (fresh != nullptr) {
                    block = mPlanes[static_cast<size_t>(k)];
                    mPlanes[static_cast<size_t>(k)] = fresh;
                    mPaintedOnly[static_cast<size_t>(rx)] = 0;  // the fresh plane holds old values
                }
            }
            if (block == nullptr) block = CopyPlane(k);
            list->AddItem(block != nullptr ? RadarPlaneItem_Wrap(frameIndex, 0, k, block)
                                           : RadarPlaneItem_Create(frameIndex, 0, k, GetPlane(k), count));
        }
    }
    for (tagDATAFOLLOWBUFFER* item : later) list->AddItem(item);
}
