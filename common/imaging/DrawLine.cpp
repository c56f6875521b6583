/*
 * Draws a thick line by sliding a square pen along an integer error-stepped path, and reports the
 * path to an optional callback. The full square is painted once at the start; after that each step
 * paints just the row or column the move uncovers. With a null buffer nothing is painted and only
 * the callback runs.
 */
#include "common/imaging/DrawLine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

class LineSweep {
public:
    LineSweep(unsigned char* buffer, int width, int height, int stride, int bpp, int t, const void* pattern,
              ILinePointCallback* callback)
        : mBuffer(buffer),
          mHeight(height),
          mStride(stride),
          mBpp(bpp),
          mT(t),
          mPattern(static_cast<const unsigned char*>(pattern)),
          mCallback(callback) {
        (void)width;
    }

    void Report(int x, int y) {
        if (mCallback == nullptr) return;
        // Drops a point equal to the one before it, since the column and the main loop can both
        // report the same position. mReported lets the first point through whatever its packed
        // value.
        const uint64_t point = PackPoint(x, y);
        if (mReported && point == mLast) return;
        mReported = true;
        mLast = point;
        mCallback->OnLinePoint(point, -1);
    }

    unsigned char* At(int x, int y) const {
        return mBuffer + static_cast<int64_t>(y) * mStride + static_cast<int64_t>(x) * mBpp;
    }

    // (x, y) is the top left corner of the pen. Each row copies the same mT pixels, so pattern
    // must hold at least thickness * bytesPerPixel bytes.
    void Square(int x, int y) {
        if (mBuffer == nullptr) return;
        for (int r = 0; r < mT; ++r) std::memcpy(At(x, y + r), mPattern, static_cast<size_t>(mT) * mBpp);
    }

    void LeadingRow(int x, int y, int sy) {
        if (mBuffer == nullptr) return;
        std::memcpy(At(x, sy > 0 ? y + mT - 1 : y), mPattern, static_cast<size_t>(mT) * mBpp);
    }

    // Paints the right edge of the pen when moving right, otherwise the left edge, using the first
    // pixel of pattern. The reported x is the pen's corner, not the painted column.
    void LeadingColumn(int x, int y, int sx) {
        const int column = sx > 0 ? x + mT - 1 : x;
        for (int row = y; row < y + mT && row < mHeight; ++row) {
            if (mBuffer != nullptr) std::memcpy(At(column, row), mPattern, static_cast<size_t>(mBpp));
            Report(x, row);
        }
    }

private:
    unsigned char* mBuffer;
    int mHeight;
    int mStride;
    int mBpp;
    int mT;
    const unsigned char* mPattern;
    ILinePointCallback* mCallback;
    bool mReported = false;
    uint64_t mLast = 0;
};

}  // namespace

void DrawLineOnBuffer(unsigned char* buffer, uint64_t start, uint64_t end, int width, int height, int stride,
                      int bytesPerPixel, int thickness, const void* pattern, ILinePointCallback* callback) {
    if (buffer != nullptr && (pattern == nullptr || bytesPerPixel <= 0)) return;
    const int t = std::max(thickness, 1);
    if (width < t || height < t) return;
    // Ends are clamped so the whole pen fits: width 10 and thickness 3 allow x up to 7, covering 7
    // to 9. Clamping moves an end point, so a line reaching outside can change slope.
    const int maxX = width - t, maxY = height - t;
    int x = std::clamp(PackedX(start), 0, maxX), y = std::clamp(PackedY(start), 0, maxY);
    const int x1 = std::clamp(PackedX(end), 0, maxX), y1 = std::clamp(PackedY(end), 0, maxY);

    LineSweep sweep(buffer, width, height, stride, bytesPerPixel, t, pattern, callback);
    sweep.Square(x, y);
    sweep.Report(x, y);
    const int dx = std::abs(x1 - x), dy = std::abs(y1 - y);
    const int sx = x1 < x ? -1 : 1, sy = y1 < y ? -1 : 1;
    auto outside = [&](int px, int py) { return px < 0 || px > maxX || py < 0 || py > maxY; };
    // The longer axis advances on every step, and the other when the error reaches 0. Equal
    // lengths use the second branch, and identical ends leave just the first square.
    if (dy > dx) {
        int e = -dy;
        for (int k = 0; k < dy; ++k) {
            bool sideways = false;
            e += 2 * dx;
            if (e >= 0) {
                e -= 2 * dy;
                x += sx;
                sideways = true;
            }
            y += sy;
            if (outside(x, y)) break;
            if (sideways) sweep.LeadingColumn(x, y, sx);
            sweep.LeadingRow(x, y, sy);
            sweep.Report(x, y);
        }
    } else if (dx > 0) {
        // For dx = 4, dy = 2 from (0, 0), e starts at -4 and reaches 0 on steps 1 and 3, giving
        // (1,1), (2,1), (3,2), (4,2).
        int e = -dx;
        for (int k = 0; k < dx; ++k) {
            bool vertical = false;
            e += 2 * dy;
            if (e >= 0) {
                e -= 2 * dx;
                y += sy;
                vertical = true;
            }
            x += sx;
            if (outside(x, y)) break;
            if (vertical) {
                sweep.LeadingRow(x, y, sy);
                sweep.Report(x, y);
            }
            sweep.LeadingColumn(x, y, sx);
        }
    }
}
