/*
 * Keeps a window's last painting in memory, so that Render runs OnPaint again only after a size
 * change or while the dirty flag is set. A cairo surface wraps the same pixels without copying
 * them, so it has to be renewed along with the buffer.
 */
#include "sttool/ui/LayerPixels.h"

#include <cairo.h>

#include <algorithm>

#include "sttool/ui/Gdi.h"
#include "sttool/ui/Window.h"

namespace ui {

LayerPixels::~LayerPixels() {
    if (mSurface != nullptr) cairo_surface_destroy(mSurface);
}

void LayerPixels::Resize(int width, int height) {
    // Goes before the buffer is reallocated, as it points into it.
    if (mSurface != nullptr) cairo_surface_destroy(mSurface);
    mSurface = nullptr;
    mWidth = width;
    mHeight = height;
    mPixels.assign(static_cast<size_t>(width) * height, 0);
    mPixels.shrink_to_fit();
    if (!mPixels.empty())
        mSurface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(mPixels.data()),
                                                       CAIRO_FORMAT_RGB24, width, height, width * 4);
    mDirty = true;
}

bool LayerPixels::Render(Window* window, uint32_t fill) {
    const RECT client = window->GetClientRect();
    const int width = std::max(0, static_cast<int>(client.right)), height = std::max(0, static_cast<int>(client.bottom));
    if (width != mWidth || height != mHeight) Resize(width, height);
    if (mPixels.empty()) return false;
    if (!mDirty) return true;
    // Cleared first: an invalidation while the window draws (an auto-scaling chart) asks for
    // one paint more.
    mDirty = false;
    std::fill(mPixels.begin(), mPixels.end(), fill);
    {
        // Its own scope, so that the drawing is flushed into the pixels before the layer's surface
        // is told they changed behind its back.
        DC dc(mPixels.data(), width, height, width * 4);
        window->OnPaint(dc);
    }
    cairo_surface_mark_dirty(mSurface);
    return true;
}

}  // namespace ui
