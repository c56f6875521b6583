/*
 * Turns the bytes of a BMP file into a Bitmap and writes a Bitmap out as a BMP file. Decoding
 * first reduces the headers to one BmpLayout, then checks that the pixel data fits the input, and
 * only then allocates the picture and fills it from the top row down. Run-length data is expanded
 * as a whole before that allocation; other rows are copied, unpacked or taken apart by masks one
 * at a time. Saving copies the rows out, hands them to the shared writers and judges the outcome
 * by the file's size.
 */
#include "sttool/picture/BmpCodec.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "common/imaging/BitmapFile.h"
#include "sttool/picture/BmpRle.h"
#include "sttool/picture/PixelRows.h"

namespace Gdiplus {

namespace {

// Reads 1 to 4 little-endian bytes whatever the host's byte order: 34 12 gives 0x1234. Callers
// check the bounds.
uint32_t LE(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; --k) v = v << 8 | p[k];
    return v;
}

// One channel taken out of a pixel by its mask, scaled to 8 bits.
struct MaskChannel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    explicit MaskChannel(uint32_t m) : mask(m) {
        // Without this return the loop below would find no set bit to stop at.
        if (m == 0) return;
        while (((m >> shift) & 1) == 0) ++shift;
        max = m >> shift;
    }
    unsigned Get(uint32_t pixel, unsigned missing) const {
        if (mask == 0 || max == 0) return missing;
        // The 5-5-5 green mask 0x03E0 has shift 5 and max 31, so a field of 16 becomes 16 * 255 /
        // 31 = 131. The 64-bit product keeps wide masks from overflowing.
        return static_cast<unsigned>(uint64_t{(pixel & mask) >> shift} * 255 / max);
    }
};

}  // namespace

namespace {

constexpr uint32_t kRle8 = 1, kRle4 = 2;

// What the headers say, in one form for the 12-byte core header and the info headers.
struct BmpLayout {
    int32_t width = 0, height = 0;
    bool topDown = false;
    int bits = 0;
    uint32_t compression = BI_RGB;
    uint32_t colours = 0;
    // Offset from the start of the file, as is offBits.
    uint64_t paletteAt = 0;
    int paletteEntry = 4;  // RGBQUAD; the core header's table holds RGBTRIPLEs
    uint32_t masks[4] = {0, 0, 0, 0};
    uint32_t offBits = 0;
};

bool ReadLayout(const unsigned char* data, size_t size, BmpLayout& l) {
    // The 14-byte file header and the smallest info header, 12 bytes, must be there before any
    // field is read.
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return false;
    l.offBits = LE(data + 10, 4);
    const uint32_t infoSize = LE(data + 14, 4);
    const unsigned char* info = data + 14;
    if (infoSize == 12) {
        // The core header's sizes are 16 bits and unsigned, so its rows are bottom-up, and
        // compression keeps its default BI_RGB.
        l.width = static_cast<int32_t>(LE(info + 4, 2));
        l.height = static_cast<int32_t>(LE(info + 6, 2));
        l.bits = static_cast<int>(LE(info + 10, 2));
        l.paletteEntry = 3;
    } else {
        if (infoSize < 40 || 14 + uint64_t{infoSize} > size) return false;
        const int32_t rawHeight = static_cast<int32_t>(LE(info + 8, 4));
        // INT32_MIN has no positive counterpart, so std::abs below would overflow.
        if (rawHeight == INT32_MIN) return false;
        l.width = static_cast<int32_t>(LE(info + 4, 4));
        l.topDown = rawHeight < 0;
        l.height = std::abs(rawHeight);
        l.bits = static_cast<int>(LE(info + 14, 2));
        l.compression = LE(info + 16, 4);
        l.colours = LE(info + 32, 4);
    }
    l.paletteAt = 14 + uint64_t{infoSize};
    if (l.width <= 0 || l.height <= 0) return false;
    switch (l.compression) {
    case BI_RGB:
        if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 16 && l.bits != 24 && l.bits != 32)
            return false;
        // 16-bit pixels without masks are 5-5-5.
        if (l.bits == 16) l.masks[0] = 0x7C00, l.masks[1] = 0x03E0, l.masks[2] = 0x001F;
        return true;
    case BI_BITFIELDS: {
        if (l.bits != 16 && l.bits != 32) return false;
        // The masks follow a 40-byte header, or sit inside a larger one.
        const uint64_t at = 14 + 40;
        if (at + 12 > size) return false;
        for (int k = 0; k < 3; ++k) l.masks[k] = LE(data + at + 4 * k, 4);
        // The alpha mask is the fourth, at header offset 52, so only a header of 56 bytes or more
        // contains it.
        if (infoSize >= 56 && at + 16 <= size) l.masks[3] = LE(data + at + 12, 4);
        // After a 40-byte header the three masks push the colour table from offset 54 to 66; in a
        // larger header infoSize already counts them.
        if (infoSize == 40) l.paletteAt += 12;
        return true;
    }
    case kRle8:
        return l.bits == 8;
    case kRle4:
        return l.bits == 4;
    default:
        return false;
    }
}

// The colour table; an index past the entries the file holds is a grey of its own value, as
// common readers show it.
void ReadPalette(const unsigned char* data, const BmpLayout& l, std::vector<ARGB>& palette) {
    const uint32_t most = 1u << l.bits;
    // A count of 0 means the full table, and one too large is cut to it: 16 entries for 4 bits.
    const uint32_t colours = l.colours == 0 || l.colours > most ? most : l.colours;
    palette.resize(256);
    for (uint32_t k = 0; k < 256; ++k) palette[k] = 0xFF000000u | k * 0x010101u;
    // An entry is read only if it ends by offBits, which DecodeBmp has already held to the input's
    // size.
    for (uint32_t k = 0; k < colours && l.paletteAt + static_cast<uint64_t>(l.paletteEntry) * (k + 1) <= l.offBits; ++k)
        palette[k] = 0xFF000000u | (LE(data + l.paletteAt + static_cast<uint64_t>(l.paletteEntry) * k, 3) & 0xFFFFFF);
}

// Indices of 1 or 4 bits, the leftmost pixel in the high bits.
void UnpackIndices(const unsigned char* source, int width, int bits, unsigned char* dest) {
    const int perByte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    for (int x = 0; x < width; ++x) {
        // With 4 bits the shifts run 4, 0; with 1 bit they run 7, 6 and so on down to 0.
        const int shift = 8 - bits * (x % perByte + 1);
        dest[x] = static_cast<unsigned char>((source[x / perByte] >> shift) & mask);
    }
}

}  // namespace

Bitmap* DecodeBmp(const unsigned char* data, size_t size, Status* status) {
    *status = UnknownImageFormat;
    BmpLayout l;
    if (!ReadLayout(data, size, l)) return nullptr;
    const int width = l.width, height = l.height, bits = l.bits;
    if (int64_t{width} * height > kMaxPicturePixels) {
        *status = OutOfMemory;
        return nullptr;
    }
    // Must come before the subtractions below, which would wrap around if offBits were larger than
    // size.
    if (l.offBits > size) return nullptr;
    const bool rle = l.compression == kRle8 || l.compression == kRle4;
    // File rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, giving (120 + 31) >> 5 =
    // 4 words, or 16 bytes.
    const uint64_t rowBytes = ((uint64_t{static_cast<uint32_t>(width)} * bits + 31) >> 5) * 4;
    if (!rle && rowBytes * height > size - l.offBits) return nullptr;
    std::vector<uint8_t> runs;
    if (rle && !ExpandBmpRle(data + l.offBits, size - l.offBits, bits, width, height, runs)) return nullptr;

    // Sixteen-bit pixels need the alpha channel only when an alpha mask was given; 32-bit files
    // become 32bppARGB in either case.
    const PixelFormat format = bits <= 8                                   ? PixelFormat8bppIndexed
                               : bits == 24 || (bits == 16 && l.masks[3] == 0) ? PixelFormat24bppRGB
                                                                             : PixelFormat32bppARGB;
    std::unique_ptr<Bitmap> bitmap(Bitmap::Create(width, height, format));
    if (!bitmap) {
        *status = OutOfMemory;
        return nullptr;
    }
    if (bits <= 8) ReadPalette(data, l, bitmap->Palette());
    const uint32_t offBits = l.offBits;
    // These files already store blue, green, red and then alpha, the order the mask branch writes,
    // so their rows can be copied.
    const bool direct = l.compression == BI_RGB && bits >= 24;
    // 32-bit pixels without an alpha mask: an all-zero alpha byte means an opaque picture.
    bool alphaSeen = false;
    // One non-zero alpha byte is enough to end the scan, and then every pixel keeps its stored
    // alpha, zeros included.
    if (bits == 32 && l.compression == BI_RGB)
        for (int y = 0; y < height && !alphaSeen; ++y)
            for (int x = 0; x < width && !alphaSeen; ++x) alphaSeen = data[offBits + y * rowBytes + x * 4 + 3] != 0;
    const MaskChannel red(l.masks[0]), green(l.masks[1]), blue(l.masks[2]), alpha(l.masks[3]);
    for (int y = 0; y < height; ++y) {
        // In a bottom-up file of 3 rows, picture row 0 comes from file row 2.
        const int fileRow = l.topDown ? y : height - 1 - y;
        unsigned char* dest = bitmap->Row(y);
        if (rle) {
            // The expanded rows hold one byte a pixel and no padding, so they are width bytes
            // apart, unlike the bitmap's.
            std::memcpy(dest, runs.data() + static_cast<size_t>(fileRow) * width, static_cast<size_t>(width));
            continue;
        }
        const unsigned char* source = data + offBits + fileRow * rowBytes;
        if (bits < 8) {
            UnpackIndices(source, width, bits, dest);
        } else if (bits == 8 || direct) {
            std::memcpy(dest, source, static_cast<size_t>(width) * (bits / 8));
            if (bits == 32 && !alphaSeen)
                for (int x = 0; x < width; ++x) dest[x * 4 + 3] = 0xFF;
        } else {
            const int step = bits / 8;
            const int outStep = GetPixelFormatSize(format) / 8;
            for (int x = 0; x < width; ++x) {
                const uint32_t p = LE(source + x * step, step);
                unsigned char* d = dest + x * outStep;
                d[0] = static_cast<unsigned char>(blue.Get(p, 0));
                d[1] = static_cast<unsigned char>(green.Get(p, 0));
                d[2] = static_cast<unsigned char>(red.Get(p, 0));
                // Without an alpha mask the missing value 255 makes each pixel opaque.
                if (outStep == 4) d[3] = static_cast<unsigned char>(alpha.Get(p, 255));
            }
        }
    }
    *status = Ok;
    return bitmap.release();
}

Status SaveBmpFile(const Bitmap& bitmap, const char* path) {
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    const PixelFormat format = bitmap.GetPixelFormat();
    std::vector<unsigned char> pixels;
    int stride = 0;
    const Status read = bitmap.ReadAllRows(format, pixels, &stride);
    if (read != Ok) return read;
    std::vector<uint32_t> table;
    // The writer gets the colours without their alpha byte.
    for (ARGB c : bitmap.Palette()) table.push_back(c & 0xFFFFFF);
    std::error_code ignored;
    // An old file must go first: left in place after a failed write, one of the same size would
    // pass the check at the end.
    std::filesystem::remove(path, ignored);
    // Both writers take the buffer's first row as the picture's top with a negative height.
    if (format == PixelFormat32bppARGB)
        SaveRgbBufferToBmpFileV5(pixels.data(), width, -height, 32, stride, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u,
                                 nullptr, 0, path);
    else
        SaveRgbBufferToBmpFile(pixels.data(), width, -height, GetPixelFormatSize(format), stride,
                               table.empty() ? nullptr : table.data(), static_cast<int>(table.size()), path);
    // The writers report nothing: a file of the full size is the proof.
    const uint64_t header = 14 + (format == PixelFormat32bppARGB ? 124 : 40) + 4 * table.size();
    const uintmax_t written = std::filesystem::file_size(path, ignored);
    // For an 8-bit picture with 256 colours the headers and table take 14 + 40 + 1024 = 1078
    // bytes. A file that cannot be measured also counts as a failure.
    if (ignored || written != header + pixels.size()) return Win32Error;
    return Ok;
}

}  // namespace Gdiplus
