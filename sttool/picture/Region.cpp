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

RegionBuilder::RegionBuilder() : mResult(new (std::nothrow) pixman_region32_t) {
    if (mResult != nullptr)
        pixman_region32_init(mResult);
    else
        mFailed = true;
    mPending.reserve(100);
}

RegionBuilder::~RegionBuilder() {
    if (mResult != nullptr) DeleteRegion(mResult);
}

void RegionBuilder::Add(const RECT& r) {
    if (mFailed) return;
    mPending.push_back(r);
    if (static_cast<int>(mPending.size()) == kBatchRects) CombineBatch();
}

void RegionBuilder::CombineBatch() {
    if (mPending.empty() || mFailed) return;
    std::vector<pixman_box32_t> boxes(mPending.size());
    for (size_t k = 0; k < mPending.size(); ++k)
        boxes[k] = {mPending[k].left, mPending[k].top, mPending[k].right, mPending[k].bottom};
    pixman_region32_t batch;
    if (!pixman_region32_init_rects(&batch, boxes.data(), static_cast<int>(boxes.size())) ||
        !pixman_region32_union(mResult, mResult, &batch))
        mFailed = true;
    pixman_region32_fini(&batch);
    mPending.clear();
    ++mBatches;
}

HRGN RegionBuilder::Finish() {
    CombineBatch();
    if (mFailed || mResult == nullptr) return nullptr;
    HRGN handle = GdiRegisterObject(mResult, DeleteRegion);
    if (handle != nullptr) mResult = nullptr;
    return handle;
}

pixman_region32* LookupRegion(HRGN region) {
    return static_cast<pixman_region32*>(GdiLookupObject(region, DeleteRegion));
}

}  // namespace Gdiplus
