// The test tool's image helpers next to their bare libraries, in one run: PNG and JPEG loads of a
// 2 Mpx picture against libpng's simplified read and libjpeg-turbo's scanline read of the same
// bytes, and the region from a 2000 x 2000 noisy alpha channel against one pixman region built
// from the same rectangles.
#include <benchmark/benchmark.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <pixman.h>
#include <png.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/platform/process_wide/gdi_objects.h"
#include "sttool/gdiplus/GdiplusLoad.h"
#include "sttool/gdiplus/GdiplusPixels.h"

namespace {

// Each library call and the helper it is compared with get the same prepared input, and only the
// work on that input is timed. One pixel buffer is encoded in memory to PNG and to JPEG, and each
// benchmark fetches its bytes before its loop, so the encoding stays out of the measurement. The
// region pair shares one alpha array: the pixman side turns it into boxes first, the helper side
// wraps it in a bitmap first. The inputs are function-local statics, built on first use and then
// kept for the whole run.
constexpr int kW = 2048, kH = 1024;

// A smooth picture with some noise: typical of photographs and drawings alike.
const std::vector<unsigned char>& Bgra() {
    // The lambda runs once, on the first call. The fixed seed gives the same pixels in every run,
    // so timings of different runs can be compared.
    static const std::vector<unsigned char> pixels = [] {
        std::vector<unsigned char> out(size_t{kW} * kH * 4);
        std::mt19937 rng(7);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                unsigned char* p = &out[(size_t{static_cast<size_t>(y)} * kW + x) * 4];
                // The cast keeps the low eight bits: at x = 2047 the slope gives 255, and noise of
                // 3 makes 258, stored as 2.
                p[0] = static_cast<unsigned char>(x / 8 + (rng() & 7));
                p[1] = static_cast<unsigned char>(y / 4 + (rng() & 7));
                // The largest value is (2047 + 1023) / 12 = 255, so this channel never wraps.
                p[2] = static_cast<unsigned char>((x + y) / 12);
                p[3] = 255;
            }
        return out;
    }();
    return pixels;
}

const std::vector<unsigned char>& PngBytes() {
    static const std::vector<unsigned char> bytes = [] {
        png_image image;
        // The simplified API expects a zeroed structure with the version set; its opaque pointer
        // must be null before the first call.
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        image.width = kW;
        image.height = kH;
        image.format = PNG_FORMAT_BGRA;
        png_alloc_size_t size = 0;
        // With a null buffer libpng only computes the size needed. The second call does the
        // writing, into a vector of that size. A row stride of 0 means tightly packed rows.
        png_image_write_to_memory(&image, nullptr, &size, 0, Bgra().data(), 0, nullptr);
        std::vector<unsigned char> out(size);
        png_image_write_to_memory(&image, out.data(), &size, 0, Bgra().data(), 0, nullptr);
        // The second call sets size to the bytes really written, so the vector is cut to match.
        out.resize(size);
        return out;
    }();
    return bytes;
}

const std::vector<unsigned char>& JpegBytes() {
    static const std::vector<unsigned char> bytes = [] {
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        // The error manager has to be in place before jpeg_create_compress, which can already
        // report errors through it.
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // Starting from a null buffer and size 0, the library allocates the output with malloc and
        // grows it as needed; the caller has to free it.
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = kW;
        info.image_height = kH;
        info.input_components = 4;
        info.in_color_space = JCS_EXT_BGRA;
        // The defaults are derived from in_color_space, so that must be set first. The quality
        // comes afterwards, or the defaults would overwrite it.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            // The row pointer type is not const, but the compressor only reads the row.
            // next_scanline is advanced by jpeg_write_scanlines, which is what ends the loop.
            JSAMPROW row = const_cast<unsigned char*>(Bgra().data()) + size_t{info.next_scanline} * kW * 4;
            jpeg_write_scanlines(&info, &row, 1);
        }
        // Finishing flushes the last data and stores the final buffer and size, so the copy below
        // must come after it.
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::vector<unsigned char> out(buffer, buffer + size);
        std::free(buffer);
        return out;
    }();
    return bytes;
}

void BM_BareLibpng(benchmark::State& state) {
    const auto& bytes = PngBytes();
    // The output is allocated once, outside the loop, so the bare read does not pay for an
    // allocation in each iteration.
    std::vector<unsigned char> out(size_t{kW} * kH * 4);
    for (auto _ : state) {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
        // The header read fills in the file's own format. Setting it between the two calls asks
        // png_image_finish_read to convert to BGRA.
        image.format = PNG_FORMAT_BGRA;
        png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
        benchmark::DoNotOptimize(out[0]);
    }
}

void BM_LoadPng(benchmark::State& state) {
    const auto& bytes = PngBytes();
    for (auto _ : state) {
        Gdiplus::Bitmap* b = Gdiplus_LoadBitmapFromData(bytes.data(), static_cast<unsigned>(bytes.size()));
        benchmark::DoNotOptimize(b);
        // Deleting inside the loop keeps decoded bitmaps from piling up, and makes creation and
        // release part of the measured time.
        Gdiplus_DeleteBitmap(b);
    }
}

void BM_BareLibjpeg(benchmark::State& state) {
    const auto& bytes = JpegBytes();
    std::vector<unsigned char> out(size_t{kW} * kH * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), bytes.size());
        jpeg_read_header(&info, TRUE);
        // jpeg_read_header picks a default output colour space, so the choice has to come after it
        // and before jpeg_start_decompress. BGR takes three bytes per pixel, as the size of out
        // assumes.
        info.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = out.data() + size_t{info.output_scanline} * kW * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        // The decompressor is created and destroyed in each iteration, so its setup counts as it
        // would for a single load.
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(out[0]);
    }
}

void BM_LoadJpeg(benchmark::State& state) {
    const auto& bytes = JpegBytes();
    for (auto _ : state) {
        Gdiplus::Bitmap* b = Gdiplus_LoadBitmapFromData(bytes.data(), static_cast<unsigned>(bytes.size()));
        benchmark::DoNotOptimize(b);
        Gdiplus_DeleteBitmap(b);
    }
}

constexpr int kRegionSide = 2000;

// Alpha noise: about half the pixels opaque, in short runs.
std::vector<uint32_t>& NoisyAlpha() {
    static std::vector<uint32_t> pixels = [] {
        std::vector<uint32_t> out(size_t{kRegionSide} * kRegionSide);
        std::mt19937 rng(11);
        // One random bit decides each pixel, giving alpha 255 or 0 with nothing between.
        for (auto& p : out) p = (rng() & 0x100) != 0 ? 0xFF000000u : 0u;
        return out;
    }();
    return pixels;
}

void BM_BarePixmanRegion(benchmark::State& state) {
    // The same rectangles, found once outside the loop.
    std::vector<pixman_box32_t> boxes;
    const auto& pixels = NoisyAlpha();
    for (int y = 0; y < kRegionSide; ++y)
        for (int x = 0; x < kRegionSide;) {
            while (x < kRegionSide && pixels[size_t{static_cast<size_t>(y)} * kRegionSide + x] == 0) ++x;
            // A row that ends in transparent pixels has no further run, so no empty box is added.
            if (x == kRegionSide) break;
            const int start = x;
            while (x < kRegionSide && pixels[size_t{static_cast<size_t>(y)} * kRegionSide + x] != 0) ++x;
            // Boxes are half-open: opaque pixels 3, 4 and 5 in row y give {3, y, 6, y + 1}. The
            // scan yields them by row, then from left to right.
            boxes.push_back({start, y, x, y + 1});
        }
    for (auto _ : state) {
        pixman_region32_t region;
        pixman_region32_init_rects(&region, boxes.data(), static_cast<int>(boxes.size()));
        benchmark::DoNotOptimize(pixman_region32_n_rects(&region));
        // The region owns storage for its boxes, so each one is released before the next iteration
        // initialises another.
        pixman_region32_fini(&region);
    }
}

void BM_CreateRgnFromBitmap(benchmark::State& state) {
    Gdiplus::Bitmap* bitmap =
        Gdiplus_LoadBitmapFromImageBits(reinterpret_cast<unsigned char*>(NoisyAlpha().data()), kRegionSide,
                                        kRegionSide, kRegionSide * 4, Gdiplus::PixelFormat32bppARGB);
    for (auto _ : state) {
        HRGN region = Gdiplus_CreateRgnFromBitmap(bitmap, 128);
        benchmark::DoNotOptimize(region);
        // Each region is deleted within its iteration, so GDI handles do not accumulate; the
        // deletion is timed too.
        DeleteObject(region);
    }
    Gdiplus_DeleteBitmap(bitmap);
}

BENCHMARK(BM_BareLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLibjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePixmanRegion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateRgnFromBitmap)->Unit(benchmark::kMillisecond);

}  // namespace
