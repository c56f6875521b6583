/*
 * Checks the image codecs against Python's PIL in both directions: files saved here are read by
 * PIL, and files written by PIL are loaded here. Python scripts run through RunPythonPeer and
 * print pixels as decimal 0xAARRGGBB numbers, which the tests parse and compare with ArgbPixels.
 * Further tests cover bitmaps over bottom-up caller memory, conversion between file formats, and
 * cut, oversized or meaningless input. Files live in a TempFolder made by each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sttool/gdiplus/GdiplusLoad.h"
#include "sttool/gdiplus/GdiplusPixels.h"
#include "sttool/gdiplus/GdiplusStartup.h"
#include "tests/support/PeerRun.h"
#include "tests/support/TempFolder.h"
#include "tests/sttool/sttool_test_util.h"

using namespace Gdiplus;

namespace {

// Test processes run side by side: each peer script gets a file of its own.
std::string UniquePeerName(const char* stem) {
    static int counter = 0;
    // The process id separates parallel processes and the counter separates calls within one,
    // giving names such as pil_argb_4711_2.
    return std::string(stem) + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

// The unsigned factors make the product wrap modulo 2^32, so the value is well defined and the
// same in every run. The top byte varies as well, so the pixels get mixed alpha.
uint32_t Noise(int x, int y) { return static_cast<uint32_t>((x * 2654435761u) ^ (y * 40503u + 0x9E3779B9u)); }

std::vector<unsigned char> FileBytes(const std::string& path) {
    std::vector<unsigned char> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that can't be opened gives an empty vector, the same as an empty file.
    if (f == nullptr) return out;
    unsigned char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), f)) > 0;) out.insert(out.end(), chunk, chunk + n);
    std::fclose(f);
    return out;
}

// PIL's pixels of a file as 0xAARRGGBB, row by row (first line: format and size).
std::vector<uint32_t> PilArgb(const std::string& path, std::string* header = nullptr) {
    // The path is pasted into Python source between single quotes, so it must not contain a quote
    // or a backslash. PIL gives bytes in the order R, G, B, A, and the print line packs them with
    // alpha on top to match ArgbPixels.
    std::istringstream in(zolt_test::RunPythonPeer("from PIL import Image\n"
                                        "im = Image.open('" + path + "')\n"
                                        "print(im.format, im.size[0], im.size[1])\n"
                                        "b = im.convert('RGBA').tobytes()\n"
                                        "print(' '.join('%d' % (b[k+3] << 24 | b[k] << 16 | b[k+1] << 8 | b[k+2])"
                                        " for k in range(0, len(b), 4)))\n",
                                        UniquePeerName("pil_argb")));
    std::string first;
    std::getline(in, first);
    if (header != nullptr) *header = first;
    std::vector<uint32_t> out;
    // Reading stops at the first thing that is not a number, or at the end of the output.
    for (uint64_t v; in >> v;) out.push_back(static_cast<uint32_t>(v));
    return out;
}

// Alpha-0 pixels compare by alpha only.
std::vector<uint32_t> ClearInvisible(std::vector<uint32_t> pixels) {
    // A codec need not keep the colour under full transparency: 0x00123456 becomes 0, while
    // 0x01123456 is kept as it is.
    for (uint32_t& p : pixels)
        if ((p >> 24) == 0) p = 0;
    return pixels;
}

TEST(ImageCodecsTest, OurPngGifAndTiffGivePilOurPixels) {
    TempFolder folder;
    // PNG and TIFF keep any alpha; the GIF gets 200 colours and a transparent corner.
    BitmapPtr png = MakeArgb(13, 7, Noise);
    // x * 10 + y runs from 0 to 199 without repeats, so the colours and the transparent entry fit
    // a 256-entry palette and nothing has to be approximated. The largest product, 199 * 0x010307
    // = 0xC95A71, stays below the alpha byte.
    BitmapPtr gif = MakeArgb(20, 10, [](int x, int y) {
        return x < 3 && y < 3 ? 0u : 0xFF000000u | ((x * 10 + y) % 200) * 0x010307u;
    });
    // The bitmap pointers are borrowed; png and gif above keep ownership.
    struct Case {
        Bitmap* bitmap;
        const char* name;
        const char* format;
    } cases[] = {{png.get(), "a.png", "PNG"}, {gif.get(), "a.gif", "GIF"}, {png.get(), "a.tiff", "TIF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        // No format is passed, so the file name's ending has to select the encoder; the header
        // check below confirms that it did.
        ASSERT_EQ(Gdiplus_SaveBitmapToFileA(c.bitmap, path.c_str()), 1);
        std::string header;
        EXPECT_EQ(ClearInvisible(PilArgb(path, &header)), ClearInvisible(ArgbPixels(c.bitmap)));
        // PIL prints names such as TIFF, so only the first three letters are compared.
        EXPECT_EQ(header.substr(0, 3), c.format);
        // Reads the same file with our own decoder, so a wrong reader shows up even when PIL is
        // satisfied with the writer.
        BitmapPtr back(Gdiplus_LoadBitmapFromFileA(path.c_str()));
        ASSERT_TRUE(back);
        EXPECT_EQ(ClearInvisible(ArgbPixels(back.get())), ClearInvisible(ArgbPixels(c.bitmap)));
    }
}

TEST(ImageCodecsTest, ManyColoursGoThroughMedianCut) {
    TempFolder folder;
    // Every pixel has its own colour, 4096 in all against the 256 a GIF palette can hold, so the
    // encoder must approximate. The largest channel value is 63 * 4 = 252, so no channel spills
    // into the next.
    BitmapPtr smooth = MakeArgb(64, 64, [](int x, int y) { return 0xFF000000u | x * 4 << 16 | y * 4 << 8 | (x + y) * 2; });
    const std::string path = folder / "many.gif";
    ASSERT_EQ(Gdiplus_SaveBitmapToFileA(smooth.get(), path.c_str()), 1);
    const auto pil = PilArgb(path);
    const auto ours = ArgbPixels(smooth.get());
    // Has to hold before the loop, which indexes both vectors by the size of ours.
    ASSERT_EQ(pil.size(), ours.size());
    double error = 0;
    for (size_t k = 0; k < ours.size(); ++k)
        for (int shift : {0, 8, 16}) error += std::abs(int((pil[k] >> shift) & 0xFF) - int((ours[k] >> shift) & 0xFF));
    // The mean difference per colour channel, over 4096 * 3 = 12288 values, must stay below 6 of
    // 255 steps. Alpha is not part of it.
    EXPECT_LT(error / (ours.size() * 3), 6.0);
}

TEST(ImageCodecsTest, PilFilesGiveUsPilPixels) {
    TempFolder folder;
    // Saves all files first, then prints one line of pixels per file. The names in its last loop
    // must stay in the same order as the C++ loop below, because the lines carry no name.
    const std::string script =
        "from PIL import Image\nimport random\nrandom.seed(9)\n"
        "def noise(mode, n, w=11, h=6):\n"
        "    im = Image.new(mode, (w, h))\n"
        "    im.frombytes(bytes(random.randrange(256) for _ in range(w * h * n)))\n"
        "    return im\n"
        "d = '" + folder.path() + "/'\n"
        "noise('RGBA', 4).save(d + 'rgba.png')\n"
        "noise('RGB', 3).save(d + 'rgb.png')\n"
        "noise('L', 1).save(d + 'grey.png')\n"
        "p = noise('P', 1); p.putpalette([random.randrange(256) for _ in range(768)]); p.save(d + 'p.png')\n"
        "p.save(d + 'p.gif')\n"
        "t = noise('P', 1); t.putpalette([random.randrange(256) for _ in range(768)]); t.save(d + 't.gif', transparency=3)\n"
        "noise('RGB', 3, 40, 24).resize((160, 96)).save(d + 'photo.jpg', quality=92)\n"
        "noise('L', 1, 40, 24).resize((80, 48)).save(d + 'grey.jpg')\n"
        "for name in ('rgba.png', 'rgb.png', 'grey.png', 'p.png', 'p.gif', 't.gif', 'photo.jpg', 'grey.jpg'):\n"
        "    b = Image.open(d + name).convert('RGBA').tobytes()\n"
        "    print(' '.join('%d' % (b[k+3] << 24 | b[k] << 16 | b[k+1] << 8 | b[k+2]) for k in range(0, len(b), 4)))\n";
    std::istringstream lines(zolt_test::RunPythonPeer(script, UniquePeerName("pil_codecs")));
    for (const char* name : {"rgba.png", "rgb.png", "grey.png", "p.png", "p.gif", "t.gif", "photo.jpg", "grey.jpg"}) {
        SCOPED_TRACE(name);
        std::string line;
        std::getline(lines, line);
        std::istringstream in(line);
        std::vector<uint32_t> pil;
        for (uint64_t v; in >> v;) pil.push_back(static_cast<uint32_t>(v));
        // Goes through memory instead of a path, so the decoder must recognise the format from the
        // bytes alone.
        const auto bytes = FileBytes(folder / name);
        BitmapPtr b(Gdiplus_LoadBitmapFromData(bytes.data(), static_cast<unsigned>(bytes.size())));
        ASSERT_TRUE(b);
        const auto ours = ArgbPixels(b.get());
        ASSERT_EQ(ours.size(), pil.size());
        const bool jpeg = std::string(name).find(".jpg") != std::string::npos;
        int worst = 0;
        for (size_t k = 0; k < ours.size(); ++k)
            for (int shift : {0, 8, 16, 24}) {
                // Where PIL reports alpha 0 the colours may differ, as with palette entry 3 of
                // t.gif, but the alpha itself is still compared.
                if (shift != 24 && (pil[k] >> 24) == 0) continue;
                // Keeps the largest difference of any channel, so a single wrong pixel can't be
                // averaged away.
                worst = std::max(worst, std::abs(int((pil[k] >> shift) & 0xFF) - int((ours[k] >> shift) & 0xFF)));
            }
        // Both sides decode JPEG with libjpeg-turbo: at most one step apart.
        EXPECT_LE(worst, jpeg ? 1 : 0);
    }
}

TEST(ImageCodecsTest, PilTiffFilesGiveUsPilPixels) {
    TempFolder folder;
    // Strips of four rows (several per picture), tiles of 16 x 16 that the edges cut (made from
    // PIL's files by ImageMagick), and the bilevel layout read through libtiff's RGBA reader.
    const std::string script =
        "from PIL import Image, TiffImagePlugin\nimport random, shutil, subprocess\nrandom.seed(11)\n"
        "def noise(mode, n, w=37, h=23):\n"
        "    im = Image.new(mode, (w, h))\n"
        "    im.frombytes(bytes(random.randrange(256) for _ in range(w * h * n)))\n"
        "    return im\n"
        "d = '" + folder.path() + "/'\n"
        "TiffImagePlugin.STRIP_SIZE = 37 * 4 * 4\n"
        "noise('RGBA', 4).save(d + 'rgba.tif', compression='tiff_lzw')\n"
        "noise('RGB', 3).save(d + 'rgb.tif', compression='tiff_adobe_deflate')\n"
        "noise('L', 1).save(d + 'grey.tif', compression='packbits')\n"
        "p = noise('P', 1); p.putpalette([random.randrange(256) for _ in range(768)]); p.save(d + 'p.tif')\n"
        "noise('1', 1).save(d + 'bilevel.tif')\n"
        "names = ['rgba.tif', 'rgb.tif', 'grey.tif', 'p.tif', 'bilevel.tif']\n"
        "for name in ('rgba.tif', 'grey.tif', 'p.tif'):\n"
        "    subprocess.run([shutil.which('convert'), d + name, '-define', 'tiff:tile-geometry=16x16', d + 'tiled_' + name], check=True)\n"
        "    assert Image.open(d + 'tiled_' + name).tag_v2.get(322) == 16\n"
        "    names.append('tiled_' + name)\n"
        "assert len(Image.open(d + 'rgba.tif').tag_v2.get(273)) > 1\n"
        "for name in names:\n"
        "    b = Image.open(d + name).convert('RGBA').tobytes()\n"
        "    print(name, ' '.join('%d' % (b[k+3] << 24 | b[k] << 16 | b[k+1] << 8 | b[k+2]) for k in range(0, len(b), 4)))\n";
    // Each line starts with the file name, so the loop follows whatever order the script prints.
    // The script's own asserts make sure that the files really have several strips (tag 273) or
    // 16-pixel tiles (tag 322); otherwise the strip and tile readers might go untested.
    std::istringstream lines(zolt_test::RunPythonPeer(script, UniquePeerName("pil_tiff")));
    int files = 0;
    for (std::string line; std::getline(lines, line); ++files) {
        std::istringstream in(line);
        std::string name;
        in >> name;
        SCOPED_TRACE(name);
        std::vector<uint32_t> pil;
        for (uint64_t v; in >> v;) pil.push_back(static_cast<uint32_t>(v));
        BitmapPtr b(Gdiplus_LoadBitmapFromFileA((folder / name).c_str()));
        ASSERT_TRUE(b);
        // 37 x 23 is no multiple of 16: a tiled file needs 3 x 2 tiles, with only 5 columns used
        // in the last column and 7 rows in the last row.
        EXPECT_EQ(b->GetWidth(), 37);
        // An exact comparison, including the colours of transparent pixels.
        EXPECT_EQ(ArgbPixels(b.get()), pil);
    }
    // Five files from PIL and three tiled copies. Without this count, a script that printed
    // nothing would pass, since the loop would never run.
    EXPECT_EQ(files, 8);
}

TEST(ImageCodecsTest, NegativeStrideWrapsBottomUpMemory) {
    TempFolder folder;
    std::vector<uint32_t> memory(4 * 3);
    // Green tells the memory row (0x40, 0x80, 0xC0) and blue the column, so each pixel shows where
    // it came from.
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 4; ++x) memory[row * 4 + x] = 0xFF000000u | (row + 1) * 0x40 << 8 | x;
    // Element 8 is the first pixel of the third memory row. From there the stride of -16 bytes,
    // four pixels, walks back to the start.
    auto* last = reinterpret_cast<unsigned char*>(memory.data() + 8);
    BitmapPtr wrapped(Gdiplus_LoadBitmapFromImageBits(last, 4, 3, -16, PixelFormat32bppARGB));
    ASSERT_TRUE(wrapped);
    const std::string path = folder / "wrapped.png";
    ASSERT_EQ(Gdiplus_SaveBitmapToFileA(wrapped.get(), path.c_str()), 1);
    const auto pil = PilArgb(path);
    ASSERT_EQ(pil.size(), 12u);
    EXPECT_EQ(pil[0], memory[8]);   // the top row is the last one in memory
    // The bottom right pixel is the end of the first memory row, so rows are flipped but columns
    // are not.
    EXPECT_EQ(pil[11], memory[3]);
    // Changes to the caller's memory show in the bitmap.
    memory[8] = 0xFF123456;
    EXPECT_EQ(PixelAt(wrapped.get(), 0, 0), 0xFF123456u);
}

TEST(ImageCodecsTest, ConvertImageFormatToEachType) {
    TempFolder folder;
    // Keeps the low 24 bits of the noise and forces full alpha.
    BitmapPtr source = MakeArgb(9, 5, [](int x, int y) { return 0xFF000000u | Noise(x, y) % 0x1000000; });
    const std::string sourcePath = folder / "source.png";
    ASSERT_EQ(Gdiplus_SaveBitmapToFileA(source.get(), sourcePath.c_str()), 1);
    const std::string before = std::filesystem::current_path();
    // The converted file is written to the current folder under a name the call makes up, so the
    // test moves into its temporary folder. This affects the whole process, so the old folder is
    // restored at the end.
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    const std::wstring wideSource(sourcePath.begin(), sourcePath.end());
    // Type 7 is outside the known range and falls back to bmp, like type 0.
    struct Case {
        int type;
        int result;
        const char* ext;
        const char* format;
    } cases[] = {{0, 1, "bmp", "BMP"}, {1, 1, "jpg", "JPEG"}, {2, 1, "gif", "GIF"}, {3, 1, "tif", "TIFF"},
                 {4, 1, "png", "PNG"}, {7, 1, "bmp", "BMP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        wchar_t out[MAX_PATH] = {};
        EXPECT_EQ(Gdiplus_ConvertImageFormatW(wideSource.c_str(), out, c.type), c.result);
        const std::wstring name(out);
        ASSERT_EQ(name.substr(0, 5), L"Temp_");
        EXPECT_EQ(name.size(), 5u + 8 + 1 + 3);  // Temp_hh_mm_ss.ext
        const std::string narrow(name.begin(), name.end());
        EXPECT_EQ(narrow.substr(narrow.size() - 3), c.ext);
        if (c.result == 0) continue;
        std::string header;
        const auto pil = PilArgb(folder / narrow, &header);
        // PilArgb's first line holds format and size, so this shows that the content, not just the
        // extension, has the requested format.
        EXPECT_EQ(header, std::string(c.format) + " 9 5");
        // The name changes only once a second, and types 0 and 7 share an extension. Removing the
        // file keeps a later round from finding an older one under the same name.
        std::filesystem::remove(folder / narrow);
    }
    const char* untouched = "keep me";
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%s", untouched);
    EXPECT_EQ(Gdiplus_ConvertImageFormatA(sourcePath.c_str(), buffer, 4), 1);
    // The narrow variant returns 1 but doesn't write the new name into the buffer, so callers
    // can't learn it from there.
    EXPECT_STREQ(buffer, untouched);
    // A source that doesn't exist gives 0, and so do null names in the wide variant.
    EXPECT_EQ(Gdiplus_ConvertImageFormatA((folder / "missing.png").c_str(), buffer, 4), 0);
    EXPECT_EQ(Gdiplus_ConvertImageFormatW(nullptr, nullptr, 0), 0);
    ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST(ImageCodecsTest, DamagedAndHugePicturesAreRefusedCleanly) {
    TempFolder folder;
    BitmapPtr source = MakeArgb(16, 16, Noise);
    for (const char* name : {"d.png", "d.jpg", "d.gif", "d.tiff"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Gdiplus_SaveBitmapToFileA(source.get(), (folder / name).c_str()), 1);
        const auto bytes = FileBytes(folder / name);
        // Tries every seventh length from 0 up, so cuts fall in headers, tables and pixel data
        // alike. A decoder may refuse or return a partly decoded picture, but a returned one must
        // have the full width of 16.
        for (size_t cut = 0; cut < bytes.size(); cut += 7) {
            BitmapPtr b(Gdiplus_LoadBitmapFromData(bytes.data(), static_cast<unsigned>(cut)));
            if (b) {
                EXPECT_EQ(b->GetWidth(), 16);
            }
        }
    }
    // A PNG header claiming 2^20 x 2^20 pixels: refused before any allocation.
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                      0, 0x10, 0, 0, 0, 0x10, 0, 0, 8, 6, 0, 0, 0};
    // A PNG chunk's checksum covers its type and data, 4 + 13 = 17 bytes, which start after the
    // 8-byte signature and the 4-byte length. With a correct value, a bad checksum can't be what
    // gets the file refused.
    const uLong crc = crc32(0, png.data() + 12, 17);
    // PNG stores numbers with the high byte first, so the shift goes from 24 down to 0.
    for (int k = 3; k >= 0; --k) png.push_back(static_cast<unsigned char>(crc >> (8 * k)));
    EXPECT_EQ(Gdiplus_LoadBitmapFromData(png.data(), static_cast<unsigned>(png.size())), nullptr);
    // A TIFF of 2^20 x 2^20 pixels with one strip of four bytes: refused as too large.
    const unsigned char tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 5, 0,               // header, five entries
                                  0x00, 1, 4, 0, 1, 0, 0, 0, 0, 0, 0x10, 0,      // width
                                  0x01, 1, 4, 0, 1, 0, 0, 0, 0, 0, 0x10, 0,      // height
                                  0x06, 1, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,         // grey
                                  0x11, 1, 4, 0, 1, 0, 0, 0, 74, 0, 0, 0,        // strip at 74
                                  0x17, 1, 4, 0, 1, 0, 0, 0, 4, 0, 0, 0,         // of 4 bytes
                                  0, 0, 0, 0, 1, 2, 3, 4};
    // The strip offset of 74 follows from the layout: 8 bytes of header, 2 for the count, 5 * 12
    // for the entries and 4 for the link to the next directory. Adding an entry would move it by
    // 12.
    EXPECT_EQ(Gdiplus_LoadBitmapFromData(tiff, sizeof(tiff)), nullptr);
    const unsigned char text[] = "not a picture";
    // Bytes that match no known format give null, as do a null pointer with a nonzero size and a
    // valid pointer with size 0.
    EXPECT_EQ(Gdiplus_LoadBitmapFromData(text, sizeof(text)), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromData(nullptr, 10), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromData(text, 0), nullptr);
}

}  // namespace
