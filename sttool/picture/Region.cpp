#include "sttool/picture/Region.h"

#include <pixman.h>

#include <new>

#include "common/platform/process_wide/gdi_objects.h"

namespace Gdiplus {

namespace {

void DeleteRegion(void* object) {
    auto* region = static_cast<pixman_region32_t*>(object);
    pixman_region32_fini(region);
    delete region;
}

}  // namespace

RegionBuilder::RegionBuilder() = default;
RegionBuilder::~RegionBuilder() = default;

void RegionBuilder::Add(const RECT& r) {
    if (mFailed) return;
    try {
        mRects.push_back(r);
    } catch (const std::bad_alloc&) {
        mFailed = true;
    }
}

HRGN RegionBuilder::Finish() {
    if (mFailed) return nullptr;
    static_assert(sizeof(pixman_box32_t) == sizeof(RECT), "a RECT is a pixman box: x1, y1, x2, y2");
    auto* region = new (std::nothrow) pixman_region32_t;
    if (region == nullptr) return nullptr;
    const bool made = pixman_region32_init_rects(region, reinterpret_cast<const pixman_box32_t*>(mRects.data()),
                                                 static_cast<int>(mRects.size())) != 0;
    std::vector<RECT>().swap(mRects);
    HRGN handle = made ? GdiRegisterObject(region, DeleteRegion) : nullptr;
    if (handle == nullptr) DeleteRegion(region);
    return handle;
}

pixman_region32* LookupRegion(HRGN region) {
    return static_cast<pixman_region32*>(GdiLookupObject(region, DeleteRegion));
}

}  // namespace Gdiplus
