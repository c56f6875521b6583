#pragma once
// What a self-drawn window showed last, kept between paints. The screen asks a window to paint
// far more often than its content changes: a redraw of a window above it or inside it repaints
// the area beneath as well. Only an invalidation (or a new size) makes the window draw again;
// every other paint copies these pixels. The buffer stays while the size does, so a paint
// allocates nothing after the first.
#include <cstdint>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class Window;

class LayerPixels {
public:
    LayerPixels() = default;
    ~LayerPixels();
    LayerPixels(const LayerPixels&) = delete;
    LayerPixels& operator=(const LayerPixels&) = delete;

    // The window draws again at its next paint.
    void MarkDirty() { mDirty = true; }
    // Invalidated and not painted since.
    bool IsDirty() const { return mDirty; }
    // The window's client area: pre-filled with fill (32-bit, blue low) and drawn by the window
    // when marked or resized, else as it was. False for an empty area.
    bool Render(Window* window, uint32_t fill);

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    const uint32_t* GetPixels() const { return mPixels.data(); }
    // The same pixels as a cairo surface (RGB24), made once per size; null for an empty area.
    cairo_surface_t* GetSurface() const { return mSurface; }

private:
    void Resize(int width, int height);

    std::vector<uint32_t> mPixels;
    int mWidth = 0, mHeight = 0;
    bool mDirty = true;
    cairo_surface_t* mSurface = nullptr;
};

}  // namespace ui
