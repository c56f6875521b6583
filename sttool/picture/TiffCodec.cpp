/*
 * Decodes TIFF bytes into a 32-bit bitmap and saves bitmaps as LZW-compressed TIFF files, both
 * through libtiff. Decoding opens the bytes through callbacks, checks the size and then takes one
 * of two ways: 8-bit grey, RGB and palette pictures are read by strip or tile, and other layouts
 * go through libtiff's RGBA reader. Both ways end in ConvertSamples, which writes the bitmap's
 * pixels. A failed read drops the bitmap, so no half-filled picture is returned.
 */
#include "sttool/picture/TiffCodec.h"

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace Gdiplus {

namespace {

// One strip or tile is at most a whole picture of the largest size, four samples a pixel.
constexpr uint64_t kMaxBlockBytes = static_cast<uint64_t>(kMaxPicturePixels) * 4;

// A damaged file is refused through the result; libtiff's messages would only reach stderr.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// unique_ptr does not call this for null, so a failed open needs no care here.
struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// The caller frees the result after the open call. Null when memory is short, in which case
// libtiff opens with its defaults.
TIFFOpenOptions* QuietOptions() {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return nullptr;
    // A block size made up by a damaged file is refused instead of being allocated.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxBlockBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    return options;
}

// The encoded bytes as a read-only file.
struct MemoryFile {
    const unsigned char* data;
    uint64_t size;
    // The next byte to read. A seek may leave it beyond size.
    uint64_t at;
};

tmsize_t ReadMemory(thandle_t handle, void* out, tmsize_t count) {
    auto* file = static_cast<MemoryFile*>(handle);
    // Testing the position here also keeps the subtraction below from wrapping. With 100 bytes,
    // position 90 and a count of 32, the last 10 bytes are copied.
    if (count <= 0 || file->at >= file->size) return 0;
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(count), file->size - file->at);
    std::memcpy(out, file->data + file->at, n);
    file->at += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t WriteNothing(thandle_t, void*, tmsize_t) { return 0; }
// SEEK_SET leaves base at 0. Eight bytes back from the end of 100 bytes gives 92. The position is
// not checked here; ReadMemory returns 0 for one past the end.
toff_t SeekMemory(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR) base = file->at;
    else if (whence == SEEK_END) base = file->size;
    // Offsets are unsigned: a step back arrives wrapped, and the sum wraps back.
    file->at = base + offset;
    return file->at;
}
// Nothing to release: the MemoryFile is a local of DecodeTiff, and the bytes belong to its caller.
int CloseMemory(thandle_t) { return 0; }
toff_t MemorySize(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }
// Returning 0 says that mapping is not possible, so libtiff uses ReadMemory.
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}

// How 8-bit contiguous samples make a pixel.
struct SampleLayout {
    enum { GREY, RGB, PALETTE } colour = GREY;
    int samples = 1;
    bool whiteIsZero = false;
    int alpha = -1;  // sample index of the alpha, -1: opaque
    bool premultiplied = false;
    // Red, green and blue maps owned by libtiff, valid only while the file is open.
    const uint16_t* map[3] = {nullptr, nullptr, nullptr};
    // The right shift that brings a map entry down to 8 bits.
    int mapShift = 8;
};

// Looks only at the first extra sample, which directly follows the colour samples; GetSampleLayout
// relies on that for the alpha's index. An extra sample of any other kind is not taken as alpha.
bool AlphaOf(TIFF* tif, bool* premultiplied) {
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    if (!TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0 || kinds == nullptr) return false;
    *premultiplied = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
    return kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA;
}

// False for layouts left to libtiff's RGBA reader.
bool GetSampleLayout(TIFF* tif, SampleLayout* layout) {
    // The getters are variadic and write through these pointers unchecked, so each variable must
    // have exactly the type its tag calls for.
    uint16_t bits = 0, samples = 0, planar = 0, format = 0, photometric = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
    // Separate planes are accepted with a single sample, because one plane is laid out just like
    // contiguous data.
    if (bits != 8 || format != SAMPLEFORMAT_UINT || (planar != PLANARCONFIG_CONTIG && samples > 1) || samples > 8)
        return false;
    layout->samples = samples;
    const int colourSamples = photometric == PHOTOMETRIC_RGB ? 3 : 1;
    if (samples < colourSamples) return false;
    bool premultiplied = false;
    if (samples > colourSamples && AlphaOf(tif, &premultiplied)) {
        layout->alpha = colourSamples;
        layout->premultiplied = premultiplied;
    }
    switch (photometric) {
        case PHOTOMETRIC_MINISWHITE: layout->whiteIsZero = true; [[fallthrough]];
        case PHOTOMETRIC_MINISBLACK: layout->colour = SampleLayout::GREY; return true;
        case PHOTOMETRIC_RGB: layout->colour = SampleLayout::RGB; return true;
        case PHOTOMETRIC_PALETTE: {
            layout->colour = SampleLayout::PALETTE;
            uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
            if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || r == nullptr || g == nullptr || b == nullptr) return false;
            layout->map[0] = r, layout->map[1] = g, layout->map[2] = b;
            // Old writers stored 8-bit entries; a map with no entry above 255 is one of those.
            bool eightBit = true;
            // The samples are 8 bits wide here, so each map has 256 entries.
            for (int i = 0; i < 256 && eightBit; ++i) eightBit = r[i] < 256 && g[i] < 256 && b[i] < 256;
            layout->mapShift = eightBit ? 0 : 8;
            return true;
        }
        default: return false;
    }
}

// Computes c * 255 / a, rounded to the nearest: 64 at alpha 128 gives 16384 / 128 = 128. A colour
// above its alpha, which a damaged file can hold, would pass 255 and is capped: 200 at alpha 100
// gives 510, stored as 255. The alpha must not be 0.
unsigned char Unpremultiply(unsigned c, unsigned a) {
    return static_cast<unsigned char>(std::min(255u, (c * 255 + a / 2) / a));
}

// count pixels of samples into B, G, R, A.
void ConvertSamples(const SampleLayout& l, const unsigned char* in, unsigned char* out, int count) {
    // The input advances by all samples of a pixel, so extra samples that are not alpha are
    // skipped.
    for (int i = 0; i < count; ++i, in += l.samples, out += 4) {
        unsigned r, g, b;
        if (l.colour == SampleLayout::RGB) {
            r = in[0], g = in[1], b = in[2];
        } else if (l.colour == SampleLayout::PALETTE) {
            r = l.map[0][in[0]] >> l.mapShift, g = l.map[1][in[0]] >> l.mapShift, b = l.map[2][in[0]] >> l.mapShift;
        } else {
            r = g = b = l.whiteIsZero ? 255u - in[0] : in[0];
        }
        const unsigned a = l.alpha >= 0 ? in[l.alpha] : 255u;
        // Full alpha leaves the colour unchanged, so the division is skipped. Alpha 0 would divide
        // by zero; such a pixel becomes transparent black.
        if (l.premultiplied && a != 255) {
            r = a == 0 ? 0 : Unpremultiply(r, a), g = a == 0 ? 0 : Unpremultiply(g, a), b = a == 0 ? 0 : Unpremultiply(b, a);
        }
        out[0] = static_cast<unsigned char>(b), out[1] = static_cast<unsigned char>(g);
        out[2] = static_cast<unsigned char>(r), out[3] = static_cast<unsigned char>(a);
    }
}

bool ReadTiles(TIFF* tif, const SampleLayout& l, Bitmap& bitmap) {
    const uint32_t width = static_cast<uint32_t>(bitmap.GetWidth()), height = static_cast<uint32_t>(bitmap.GetHeight());
    uint32_t tileWidth = 0, tileHeight = 0;
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight)) return false;
    const uint64_t tileRow = uint64_t{tileWidth} * l.samples, tileBytes = tileRow * tileHeight;
    // A tile side of 0 would also keep the loops below from advancing.
    if (tileWidth == 0 || tileHeight == 0 || tileBytes > kMaxBlockBytes || static_cast<uint64_t>(TIFFTileSize64(tif)) < tileBytes)
        return false;
    std::vector<unsigned char> tile(tileBytes);
    for (uint32_t y = 0; y < height; y += tileHeight)
        for (uint32_t x = 0; x < width; x += tileWidth) {
            if (TIFFReadTile(tif, tile.data(), x, y, 0, 0) < 0) return false;
            // Tiles at the right and bottom edges are stored at full size, so only the part over
            // the picture is taken: at width 100, the second 64-pixel tile gives 36 columns.
            const uint32_t rows = std::min(tileHeight, height - y), columns = std::min(tileWidth, width - x);
            for (uint32_t r = 0; r < rows; ++r)
                ConvertSamples(l, tile.data() + r * tileRow, bitmap.Row(static_cast<int>(y + r)) + uint64_t{x} * 4,
                               static_cast<int>(columns));
        }
    return true;
}

bool ReadStrips(TIFF* tif, const SampleLayout& l, Bitmap& bitmap) {
    const uint32_t width = static_cast<uint32_t>(bitmap.GetWidth()), height = static_cast<uint32_t>(bitmap.GetHeight());
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // Without the tag the value is the largest 32-bit number, meaning one strip for the whole
    // picture, and is cut to the height. A 0 becomes 1 so that the loop advances. The height is at
    // least 1, as DecodeTiff has checked.
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, height);
    const uint64_t rowBytes = uint64_t{width} * l.samples;
    if (rowBytes * rowsPerStrip > kMaxBlockBytes) return false;
    std::vector<unsigned char> strip(rowBytes * rowsPerStrip);
    for (uint32_t y = 0, s = 0; y < height; y += rowsPerStrip, ++s) {
        // The last strip may be shorter: 100 rows at 16 a strip make seven strips, the last with 4
        // rows.
        const uint32_t rows = std::min(rowsPerStrip, height - y);
        const auto wanted = static_cast<tmsize_t>(rowBytes * rows);
        // A short strip counts as a failure, since its missing rows would otherwise show the
        // previous strip's pixels.
        if (TIFFReadEncodedStrip(tif, s, strip.data(), wanted) < wanted) return false;
        for (uint32_t r = 0; r < rows; ++r)
            ConvertSamples(l, strip.data() + r * rowBytes, bitmap.Row(static_cast<int>(y + r)), static_cast<int>(width));
    }
    return true;
}

// Any other layout libtiff knows, through its RGBA reader (alpha comes back premultiplied); a
// damaged strip or tile refuses the picture, as in the sample reader.
bool ReadThroughRgba(TIFF* tif, Bitmap& bitmap) {
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
    // The orientation is given because libtiff's plain RGBA call puts the bottom row first. The
    // final 1 makes it stop at the first error.
    if (!TIFFReadRGBAImageOriented(tif, static_cast<uint32_t>(width), static_cast<uint32_t>(height), raster.data(),
                                   ORIENTATION_TOPLEFT, 1))
        return false;
    SampleLayout layout;
    // The raster holds red in the lowest byte of each word, so in memory, on a little-endian
    // machine, a pixel reads as R, G, B, A.
    layout.colour = SampleLayout::RGB;
    layout.samples = 4;
    layout.alpha = 3;
    bool premultiplied = false;
    // Only the return value matters here: libtiff multiplies straight alpha in while reading, so
    // either kind of alpha has to be divided out again.
    layout.premultiplied = AlphaOf(tif, &premultiplied);
    for (int y = 0; y < height; ++y)
        ConvertSamples(layout, reinterpret_cast<const unsigned char*>(raster.data() + static_cast<size_t>(y) * width),
                       bitmap.Row(y), width);
    return true;
}

}  // namespace

Bitmap* DecodeTiff(const unsigned char* data, size_t size, Status* status) {
    *status = UnknownImageFormat;
    // Declared before tif and so destroyed after it: libtiff keeps this address until the file is
    // closed.
    MemoryFile file{data, size, 0};
    TIFFOpenOptions* options = QuietOptions();
    TiffPtr tif(TIFFClientOpenExt("memory", "rm", &file, ReadMemory, WriteNothing, SeekMemory, CloseMemory, MemorySize,
                                  NoMap, NoUnmap, options));
    // libtiff copies the options while opening, so they can go at once, whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    if (!tif) return nullptr;
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) ||
        width == 0 || height == 0)
        return nullptr;
    // The product is taken in 64 bits, as 65536 x 65536 would come out as 0 in 32. The INT_MAX
    // tests cover the casts to int below.
    if (uint64_t{width} * height > static_cast<uint64_t>(kMaxPicturePixels) || width > INT_MAX || height > INT_MAX) {
        *status = OutOfMemory;
        return nullptr;
    }
    // Every byte of every row is written, or the bitmap is dropped.
    std::unique_ptr<Bitmap> bitmap(
        Bitmap::CreateUncleared(static_cast<int>(width), static_cast<int>(height), PixelFormat32bppARGB));
    if (!bitmap) {
        *status = OutOfMemory;
        return nullptr;
    }
    SampleLayout layout;
    bool read;
    // A refused layout may be partly filled in; the RGBA way ignores it and builds its own.
    if (GetSampleLayout(tif.get(), &layout))
        read = TIFFIsTiled(tif.get()) ? ReadTiles(tif.get(), layout, *bitmap) : ReadStrips(tif.get(), layout, *bitmap);
    else
        read = ReadThroughRgba(tif.get(), *bitmap);
    if (!read) return nullptr;
    *status = Ok;
    return bitmap.release();
}

Status SaveTiffFile(const Bitmap& bitmap, const char* path) {
    const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
    const bool opaque = bitmap.IsOpaqueFormat();
    std::vector<unsigned char> rows;
    int stride = 0;
    // Read before the file is opened, because opening for writing empties an existing file.
    const Status read = bitmap.ReadAllRows(PixelFormat32bppARGB, rows, &stride);
    if (read != Ok) return read;
    TIFFOpenOptions* options = QuietOptions();
    TiffPtr tif(TIFFOpenExt(path, "w", options));
    TIFFOpenOptionsFree(options);
    if (!tif) return Win32Error;
    const uint16_t samples = opaque ? 3 : 4;
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (!opaque) {
        // The fourth sample has to be declared as alpha, or AlphaOf would not recognise it when
        // the file is read back.
        const uint16_t straight = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif.get(), TIFFTAG_EXTRASAMPLES, 1, &straight);
    }
    // libtiff derives its default strip size from the row size, so this comes after the tags for
    // width, bits and samples.
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif.get(), 0));
    std::vector<unsigned char> line(static_cast<size_t>(width) * samples);
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = rows.data() + static_cast<size_t>(y) * stride;
        // Turns B, G, R, A into R, G, B, A: k = 0, 1, 2 takes bytes 2, 1, 0 and k = 3 takes the
        // alpha, which an opaque picture with three samples does not reach.
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < samples; ++k) line[static_cast<size_t>(x) * samples + k] = in[x * 4 + (k < 3 ? 2 - k : 3)];
        if (TIFFWriteScanline(tif.get(), line.data(), static_cast<uint32_t>(y), 0) < 0) return Win32Error;
    }
    // Flushing writes the directory: a full disk shows here.
    return TIFFFlush(tif.get()) ? Ok : Win32Error;
}

}  // namespace Gdiplus
