#pragma once
// GDI regions as pixman regions, registered in the process's GDI handle registry so that
// DeleteObject frees them.
#include <cstddef>
#include <vector>

#include "common/platform/win_types.h"

struct pixman_region32;

namespace Gdiplus {

// Builds a region from rectangles. They are collected and made into one region at the end:
// combining a batch at a time into the growing result (as the design's region-data blocks of
// 2000 rectangles do) copies the whole result per batch, which is quadratic in the rectangles.
class RegionBuilder {
public:
    RegionBuilder();
    ~RegionBuilder();
    RegionBuilder(const RegionBuilder&) = delete;
    RegionBuilder& operator=(const RegionBuilder&) = delete;

    void Add(const RECT& r);
    // The region as a registered handle (an empty region when nothing was added); the builder
    // is spent afterwards. Null when memory was short.
    HRGN Finish();

private:
    std::vector<RECT> mRects;
    bool mFailed = false;
};

// The pixman region behind a region handle, else null.
pixman_region32* LookupRegion(HRGN region);

}  // namespace Gdiplus
