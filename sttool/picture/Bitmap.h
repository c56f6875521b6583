#pragma once
// The picture the image helpers hand around: a size, one of three pixel formats, rows one
// stride apart (negative strides run bottom-up in memory), pixels owned or borrowed from the
// caller, a palette for the indexed format and the last failing status, which reading resets.
#include <cstddef>
#include <memory>
#include <vector>

#include "common/platform/win_types.h"
#include "sttool/picture/GdiplusTypes.h"
#include "sttool/picture/LastStatus.h"

namespace Gdiplus {

// Pictures larger than this many pixels are refused before anything is allocated.
constexpr int64_t kMaxPicturePixels = int64_t{1} << 26;

class Bitmap {
public:
    // Zeroed pixels of its own; null for a bad size or format, or short memory.
    static Bitmap* Create(int width, int height, PixelFormat format);
    // The same with the pixels left as allocated, for a decoder that writes every byte of every
    // row: clearing a picture of some megapixels first costs a tenth of a PNG decode.
    static Bitmap* CreateUncleared(int width, int height, PixelFormat format);
    // Over the caller's rows: nothing is copied and the memory must outlive the bitmap.
    static Bitmap* Wrap(unsigned char* pixels, int width, int height, int stride, PixelFormat format);
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    PixelFormat GetPixelFormat() const { return mFormat; }
    int GetStride() const { return mStride; }
    unsigned char* Row(int y) { return mScan0 + static_cast<ptrdiff_t>(y) * mStride; }
    const unsigned char* Row(int y) const { return mScan0 + static_cast<ptrdiff_t>(y) * mStride; }
    // 256 entries for the indexed format, else empty.
    std::vector<ARGB>& Palette() { return mPalette; }
    const std::vector<ARGB>& Palette() const { return mPalette; }

    // No pixel can carry alpha: 24bppRGB, or indexed with every palette entry opaque (encoders
    // then write no alpha samples).
    bool IsOpaqueFormat() const;

    // The last failing status, reset to Ok by reading it.
    Status GetLastStatus() { return mLastStatus.Read(); }
    // Keeps a failure; Ok leaves the stored status alone.
    Status SetStatus(Status status) { return mLastStatus.Keep(status); }

    // Copies the rectangle (clipped by the caller) converted into format, rows one stride apart.
    // InvalidParameter for an empty rectangle or a conversion that does not exist.
    Status ReadPixels(const RECT& rect, PixelFormat format, unsigned char* out, ptrdiff_t outStride) const;
    // The whole picture in format, padded rows one after another (stride in *stride).
    Status ReadAllRows(PixelFormat format, std::vector<unsigned char>& rows, int* stride) const;
    // The inverse: writes rows in format back into the rectangle.
    Status WritePixels(const RECT& rect, PixelFormat format, const unsigned char* in, ptrdiff_t inStride);

private:
    static Bitmap* Allocate(int width, int height, PixelFormat format, bool cleared);

    Bitmap() = default;

    int mWidth = 0;
    int mHeight = 0;
    PixelFormat mFormat = PixelFormat32bppARGB;
    int mStride = 0;
    unsigned char* mScan0 = nullptr;
    std::unique_ptr<unsigned char[]> mOwned;
    std::vector<ARGB> mPalette;
    LastStatus mLastStatus;
};

// The rectangle of the bitmap that r covers (possibly empty).
RECT ClipToBitmap(const Bitmap& bitmap, const RECT& r);
inline bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace Gdiplus
