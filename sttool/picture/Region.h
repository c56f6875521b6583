#pragma once
// GDI regions as pixman regions, registered in the process's GDI handle registry so that
// DeleteObject frees them.
#include <vector>

#include "common/platform/win_types.h"

struct pixman_region32;

namespace Gdiplus {

// Builds a region from rectangles in batches (the way a region-data block fills up and is
// combined into the result), so a long list never needs one huge block. Null when memory is short.
class RegionBuilder {
public:
    static constexpr int kBatchRects = 2000;
    RegionBuilder();
    ~RegionBuilder();
    RegionBuilder(const RegionBuilder&) = delete;
    RegionBuilder& operator=(const RegionBuilder&) = delete;

    void Add(const RECT& r);
    // The region as a registered handle (an empty region when nothing was added); the builder
    // is spent afterwards. Null when memory was short.
    HRGN Finish();
    int BatchesCombined() const { return mBatches; }

private:
    void CombineBatch();

    std::vector<RECT> mPending;
    pixman_region32* mResult;
    int mBatches = 0;
    bool mFailed = false;
};

// The pixman region behind a region handle, else null.
pixman_region32* LookupRegion(HRGN region);

}  // namespace Gdiplus
