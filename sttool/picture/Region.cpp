/*
 * Makes pixman regions from rectangle lists and gives them out as GDI handles. DeleteRegion is
 * passed both when a region is registered and when it is looked up, so the two calls have to keep
 * naming the same function.
 */
#include "sttool/picture/Region.h"

#include <pixman.h>

#include <climits>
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

HRGN MakeRegionFromRects(const RECT* rects, size_t count) {
    static_assert(sizeof(pixman_box32_t) == sizeof(RECT), "a RECT is a pixman box: x1, y1, x2, y2");
    // pixman takes the count as an int, which a larger value would not fit.
    if (count > static_cast<size_t>(INT_MAX)) return nullptr;
    auto* region = new (std::nothrow) pixman_region32_t;
    if (region == nullptr) return nullptr;
    const bool made = pixman_region32_init_rects(region, reinterpret_cast<const pixman_box32_t*>(rects),
                                                 static_cast<int>(count)) != 0;
    HRGN handle = made ? GdiRegisterObject(region, DeleteRegion) : nullptr;
    // Without a handle the registry has not taken the region over, so it is freed here.
    if (handle == nullptr) DeleteRegion(region);
    return handle;
}

pixman_region32* LookupRegion(HRGN region) {
    return static_cast<pixman_region32*>(GdiLookupObject(region, DeleteRegion));
}

}  // namespace Gdiplus
