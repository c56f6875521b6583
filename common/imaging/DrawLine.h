#pragma once
// Thick lines on pixel buffers: a T x T square swept along a Bresenham path, with an optional
// observer of the squares' positions.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

// Packed point: x in the low, y in the high 32 bits, both signed.
inline uint64_t PackPoint(int x, int y) {
    return static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32 | static_cast<uint32_t>(x);
}
inline int PackedX(uint64_t point) { return static_cast<int32_t>(static_cast<uint32_t>(point)); }
inline int PackedY(uint64_t point) { return static_cast<int32_t>(static_cast<uint32_t>(point >> 32)); }

class ILinePointCallback {
public:
    // The first two slots are reserved; the drawer never calls them.
    virtual void OnLineBegin(uint64_t start, uint64_t end) { (void)start, (void)end; }
    virtual void OnLineEnd() {}
    // One square position (its top-left corner); tag is always -1.
    virtual void OnLinePoint(uint64_t point, int tag) = 0;

protected:
    ~ILinePointCallback() = default;
};

// buffer may be null (positions are still reported); pattern: one row of max(thickness, 1)
// pixels, required with a buffer. End points are clamped to the buffer axis by axis.
ZOLT_COMMON_API void DrawLineOnBuffer(unsigned char* buffer, uint64_t start, uint64_t end, int width,
                                      int height, int stride, int bytesPerPixel, int thickness,
                                      const void* pattern, ILinePointCallback* callback);
