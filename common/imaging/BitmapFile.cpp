/*
 * Builds DIB headers and colour tables in memory, then either hands them to GDI for a bitmap
 * section or writes them with the pixels to a BMP file. CreateBitmapInfo is the step that
 * CreateHBitmap and the 40-byte save share, while the version 5 save fills its own header. Both
 * saves check that the sizes fit 32 bits before WriteBmp opens the file, so a refused picture
 * leaves no file behind.
 */
#include "common/imaging/BitmapFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/base/little_endian_internal.h"
#include "common/imaging/bitmap_info_internal.h"

namespace {

constexpr uint64_t kMaxImageBytes = 0xFFFFFFFFu;

// The value is widened before it is negated because INT_MIN has no positive int; it gives
// 2147483648 here.
uint64_t Magnitude(int v) { return v < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(v)) : v; }

// A null table or a count of 0 or less means no table, and the callers then choose a system
// palette or none.
bool HasTable(const void* table, int entries) { return table != nullptr && entries > 0; }

// Fields go out one by one at fixed offsets, so the 40 bytes do not depend on how the struct lies
// in memory.
void PutInfoHeader(unsigned char* out, const BITMAPINFOHEADER& h) {
    PutLE(out + 0, h.biSize, 4);
    PutLE(out + 4, static_cast<uint32_t>(h.biWidth), 4);
    PutLE(out + 8, static_cast<uint32_t>(h.biHeight), 4);
    PutLE(out + 12, h.biPlanes, 2);
    PutLE(out + 14, h.biBitCount, 2);
    PutLE(out + 16, h.biCompression, 4);
    PutLE(out + 20, h.biSizeImage, 4);
    PutLE(out + 24, static_cast<uint32_t>(h.biXPelsPerMeter), 4);
    PutLE(out + 28, static_cast<uint32_t>(h.biYPelsPerMeter), 4);
    PutLE(out + 32, h.biClrUsed, 4);
    PutLE(out + 36, h.biClrImportant, 4);
}

// The version 5 header opens with the 40-byte header's fields.
void PutV5Header(unsigned char* out, const BITMAPV5HEADER& h) {
    // The fields after bV5CSType are not written below and stay zero through this.
    std::memset(out, 0, sizeof(BITMAPV5HEADER));
    const BITMAPINFOHEADER base = {h.bV5Size,          h.bV5Width,       h.bV5Height,      h.bV5Planes,
                                   h.bV5BitCount,      h.bV5Compression, h.bV5SizeImage,   h.bV5XPelsPerMeter,
                                   h.bV5YPelsPerMeter, h.bV5ClrUsed,     h.bV5ClrImportant};
    PutInfoHeader(out, base);
    const DWORD tail[] = {h.bV5RedMask, h.bV5GreenMask, h.bV5BlueMask, h.bV5AlphaMask, h.bV5CSType};
    // The four masks land at offsets 40 to 52 and the colour space type at 56.
    for (size_t k = 0; k < sizeof(tail) / sizeof(tail[0]); ++k) PutLE(out + 40 + 4 * k, tail[k], 4);
}

void PutTable(unsigned char* out, const uint32_t* table, int entries) {
    for (int k = 0; k < entries; ++k) PutLE(out + 4 * k, table[k], 4);
}

// A file's info block: header bytes plus table, ready to write.
struct InfoBlock {
    std::vector<unsigned char> bytes;
    bool ok = false;
};

// Writes the file header, the info block and |height| padded rows; bottomFirst walks the
// source from its last row. Sizes were checked by the caller.
void WriteBmp(const char* path, const std::vector<unsigned char>& info, const unsigned char* pixels,
              int width, int height, int bitsPerPixel, int stride, bool lastRowFirst) {
    const uint64_t row = PaddedRowLength(width, bitsPerPixel);
    const uint64_t rows = Magnitude(height);
    std::vector<unsigned char> line(static_cast<size_t>(row), 0);
    FILE* file = std::fopen(path, "wbe");
    if (file == nullptr) return;
    unsigned char header[14];
    // Stored low byte first, this gives the letters BM that open a bitmap file.
    PutLE(header + 0, 0x4D42, 2);
    PutLE(header + 2, rows * row + info.size() + 14, 4);
    PutLE(header + 6, 0, 4);
    // Where the pixels start: 40 + 14 = 54 without a table, 40 + 1024 + 14 = 1078 with 256
    // entries.
    PutLE(header + 10, info.size() + 14, 4);
    std::fwrite(header, 1, sizeof(header), file);
    std::fwrite(info.data(), 1, info.size(), file);
    // Copies no more than the padded row and no more than the stride. Three 24-bit pixels pad to
    // 12 bytes; with a stride of 9, 9 bytes are copied and the last 3 keep the zeros the line was
    // made with.
    const size_t take = static_cast<size_t>(std::clamp<int64_t>(stride, 0, static_cast<int64_t>(row)));
    for (uint64_t k = 0; k < rows; ++k) {
        // With three rows, last row first reads source rows 2, 1, 0.
        const uint64_t source = lastRowFirst ? rows - 1 - k : k;
        std::memcpy(line.data(), pixels + static_cast<int64_t>(source) * stride, take);
        if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) break;
    }
    std::fclose(file);
}

// Image and file must both stay addressable by the headers' 32-bit fields.
bool FitsFile(int width, int height, int bitsPerPixel, uint64_t infoSize) {
    return PaddedRowLength(width, bitsPerPixel) * Magnitude(height) + infoSize + 14 <= kMaxImageBytes;
}

}  // namespace

// Rounds the row's bits up to whole 32-bit words. Five 24-bit pixels are 120 bits: (120 + 31) >> 5
// = 4 words, or 16 bytes. The arithmetic is 64-bit, so a large width does not overflow.
uint64_t PaddedRowLength(int width, int bitsPerPixel) {
    return ((Magnitude(width) * Magnitude(bitsPerPixel) + 31) >> 5) * 4;
}

// Returns one malloc block, the header with its table right behind it, which the caller releases
// with free. Null means a depth outside 1 to 32, an image over the size limit, or no memory for
// the block.
BITMAPINFOHEADER* CreateBitmapInfo(int width, int height, int bitsPerPixel, const void* table, int entries,
                                   int* size) {
    if (bitsPerPixel <= 0 || bitsPerPixel > 32) return nullptr;
    const uint64_t image = PaddedRowLength(width, bitsPerPixel) * Magnitude(height);
    if (image > kMaxImageBytes) return nullptr;
    std::vector<uint32_t> palette;
    if (HasTable(table, entries)) {
        palette.resize(static_cast<size_t>(entries));
        std::memcpy(palette.data(), table, palette.size() * 4);  // the caller's table may be unaligned
    } else if (bitsPerPixel <= 8) {
        // An indexed picture without a table gets one entry per possible pixel value, 256 at 8
        // bits. Deeper pictures without a table get none.
        palette.resize(size_t{1} << bitsPerPixel);
        GdiSystemPalette(bitsPerPixel, palette.data());
    }
    const size_t blockSize = sizeof(BITMAPINFOHEADER) + 4 * palette.size();
    BITMAPINFOHEADER* info = static_cast<BITMAPINFOHEADER*>(std::malloc(blockSize));
    if (info == nullptr) return nullptr;
    info->biSize = 40;
    info->biWidth = static_cast<int32_t>(Magnitude(width));
    // The sign flips because a DIB header marks a top-down picture by a negative height: 480 from
    // the caller is stored as -480.
    info->biHeight = static_cast<int32_t>(-static_cast<int64_t>(height));
    info->biPlanes = 1;
    info->biBitCount = static_cast<WORD>(bitsPerPixel);
    // At 16 and 32 bits a table is taken as channel masks, not colours, and BI_BITFIELDS tells
    // readers so.
    info->biCompression =
        (bitsPerPixel == 16 || bitsPerPixel == 32) && HasTable(table, entries) ? BI_BITFIELDS : BI_RGB;
    info->biSizeImage = static_cast<DWORD>(image);
    info->biXPelsPerMeter = 0;
    info->biYPelsPerMeter = 0;
    // This counts every table entry, masks included. CreateHBitmap and the 40-byte save take the
    // table's length from here, so it must match what is copied behind the header.
    info->biClrUsed = static_cast<DWORD>(palette.size());
    info->biClrImportant = 0;
    if (!palette.empty()) std::memcpy(info + 1, palette.data(), 4 * palette.size());
    if (size != nullptr) *size = static_cast<int>(blockSize);
    return info;
}

HBITMAP CreateHBitmap(void** pixels, int width, int height, int bitsPerPixel, const void* table,
                      int entries) {
    // INT32_MIN has no positive 32-bit counterpart, so neither the width's magnitude nor the
    // negated height would fit its header field.
    if (width == INT32_MIN || height == INT32_MIN) return nullptr;
    BITMAPINFOHEADER* info = CreateBitmapInfo(width, height, bitsPerPixel, table, entries, nullptr);
    if (info == nullptr) return nullptr;
    HBITMAP bitmap = GdiCreateDIBSection(info, info->biClrUsed > 0 ? info + 1 : nullptr,
                                         static_cast<int>(info->biClrUsed));
    std::free(info);
    const tagDIBOBJECT* dib = GdiGetDIBObject(bitmap);
    if (dib != nullptr && pixels != nullptr) {
        if (*pixels != nullptr)
            std::memcpy(dib->bits, *pixels, dib->bitsSize);
        else
            *pixels = dib->bits;
    }
    return bitmap;
}

void SaveRgbBufferToBmpFile(const unsigned char* pixels, int width, int height, int bitsPerPixel, int stride,
                            const void* table, int entries, const char* path) {
    if (pixels == nullptr || path == nullptr || width == INT32_MIN || height == INT32_MIN) return;
    int size = 0;
    BITMAPINFOHEADER* info = CreateBitmapInfo(width, height, bitsPerPixel, table, entries, &size);
    if (info == nullptr) return;  // before the file exists: a failure leaves no file
    std::vector<unsigned char> block(static_cast<size_t>(size));
    PutInfoHeader(block.data(), *info);
    // The table follows the 40 header bytes directly, as it does in the block from
    // CreateBitmapInfo, whose size was used for this buffer.
    PutTable(block.data() + 40, reinterpret_cast<const uint32_t*>(info + 1),
             static_cast<int>(info->biClrUsed));
    std::free(info);
    if (!FitsFile(width, height, bitsPerPixel, block.size())) return;
    // The row order must agree with the sign stored in the header. Height 2 was stored as -2,
    // top-down, and writes rows 0, 1; height -2 was stored as 2, bottom-up, and writes rows 1, 0.
    WriteBmp(path, block, pixels, width, height, bitsPerPixel, stride, height <= 0);
}

void SaveRgbBufferToBmpFileV5(const unsigned char* pixels, int width, int height, int bitsPerPixel,
                              int stride, unsigned redMask, unsigned greenMask, unsigned blueMask,
                              unsigned alphaMask, const void* table, int entries, const char* path) {
    if (pixels == nullptr || path == nullptr || width == INT32_MIN || height == INT32_MIN) return;
    // This path does not go through CreateBitmapInfo, so it checks the depth itself, before the
    // depth is used as a shift count for the palette size.
    if (bitsPerPixel <= 0 || bitsPerPixel > 32) return;
    std::vector<uint32_t> palette;
    if (HasTable(table, entries)) {
        palette.resize(static_cast<size_t>(entries));
        std::memcpy(palette.data(), table, palette.size() * 4);
    } else if (bitsPerPixel <= 8) {
        // An indexed file without its table cannot be read back.
        palette.resize(size_t{1} << bitsPerPixel);
        GdiSystemPalette(bitsPerPixel, palette.data());
    }
    const uint64_t infoSize = sizeof(BITMAPV5HEADER) + 4 * palette.size();
    // Must come before the header is filled: it ensures that the image size fits the DWORD it is
    // cast to.
    if (!FitsFile(width, height, bitsPerPixel, infoSize)) return;
    BITMAPV5HEADER h{};
    h.bV5Size = sizeof(BITMAPV5HEADER);
    h.bV5Width = static_cast<int32_t>(Magnitude(width));
    h.bV5Height = static_cast<int32_t>(Magnitude(height));
    h.bV5Planes = 1;
    h.bV5BitCount = static_cast<WORD>(bitsPerPixel);
    // Bit fields are defined for 16 and 32 bits per pixel only; readers refuse them elsewhere.
    h.bV5Compression = bitsPerPixel == 16 || bitsPerPixel == 32 ? BI_BITFIELDS : BI_RGB;
    h.bV5SizeImage = static_cast<DWORD>(PaddedRowLength(width, bitsPerPixel) * Magnitude(height));
    // 2835 pixels per metre is about 72 per inch (72 / 0.0254 = 2834.6).
    h.bV5XPelsPerMeter = 2835;
    h.bV5YPelsPerMeter = 2835;
    h.bV5ClrUsed = bitsPerPixel <= 8 ? static_cast<DWORD>(palette.size()) : 0;
    h.bV5RedMask = redMask;
    h.bV5GreenMask = greenMask;
    h.bV5BlueMask = blueMask;
    h.bV5AlphaMask = alphaMask;
    h.bV5CSType = LCS_sRGB;
    std::vector<unsigned char> block(static_cast<size_t>(infoSize));
    PutV5Header(block.data(), h);
    PutTable(block.data() + sizeof(BITMAPV5HEADER), palette.data(), static_cast<int>(palette.size()));
    // The stored height is positive for either sign, so the first row written is the bottom one.
    // Height 2 writes rows 0, 1 and puts row 0 at the bottom; height -2 writes rows 1, 0 and keeps
    // row 0 on top.
    WriteBmp(path, block, pixels, width, height, bitsPerPixel, stride, height <= 0);
}

void SaveRgb565BufferToBmpFile(const unsigned char* pixels, int width, int height, int stride,
                               const char* path) {
    // The masks give red the top five bits, green the middle six and blue the low five. An alpha
    // mask of 0 declares no alpha channel.
    SaveRgbBufferToBmpFileV5(pixels, width, height, 16, stride, 0xF800, 0x07E0, 0x001F, 0, nullptr, 0, path);
}
