/*
 * Checks the bitmap file reader and writers against Pillow, an independent implementation. Pixels
 * from both sides are brought to the same form, a string of hex digits in red, green, blue, alpha
 * order, and compared as text. Files travel both ways: ours are read by Pillow, and Pillow's, with
 * many further variants, by our decoder. The remaining tests feed in cut or altered data and
 * expect a null result instead of a partly filled picture. Each test works in its own temporary
 * folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/imaging/BitmapFile.h"
#include "sttool/gdiplus/GdiplusLoad.h"
#include "sttool/gdiplus/GdiplusPixels.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/PeerRun.h"
#include "tests/support/TempFolder.h"
#include "tests/sttool/sttool_test_util.h"

using namespace Gdiplus;

namespace {

// A repeatable pattern in which neighbouring pixels differ, so swapped rows, columns or channels
// show up. The unsigned arithmetic wraps by definition. Noise(0, 0) is 0x9E3779B9, so the alpha
// byte varies too and is not simply 255.
uint32_t Noise(int x, int y) { return static_cast<uint32_t>((x * 2654435761u) ^ (y * 40503u + 0x9E3779B9u)); }

// PIL's view of a file: mode, size and every pixel as hex RGBA.
std::string PilPixels(const std::string& path) {
    // The process number keeps the script files of parallel test processes apart.
    return zolt_test::RunPythonPeer("from PIL import Image\n"
                         "im = Image.open('" + path + "')\n"
                         "print(im.mode, im.size[0], im.size[1])\n"
                         "print(im.convert('RGBA').tobytes().hex())\n",
                         "pil_pixels_" + std::to_string(getpid()));
}

// Turns each ARGB word into the byte order Pillow prints, with alpha last: 0x80112233 becomes
// 11223380. The cell holds those eight digits and the terminating null.
std::string OurPixelsAsRgbaHex(Bitmap* b) {
    std::string hex;
    char cell[9];
    for (uint32_t c : ArgbPixels(b)) {
        std::snprintf(cell, sizeof(cell), "%02x%02x%02x%02x", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24);
        hex += cell;
    }
    return hex;
}

TEST(BmpCodecTest, OurFilesGivePilOurPixels) {
    TempFolder folder;
    BitmapPtr argb = MakeArgb(7, 5, Noise);
    // Five pixels of 3 bytes make 15, and the format pads rows to a multiple of 4, so this size
    // and the 6-byte indexed rows below also test the padding.
    BitmapPtr rgb(Bitmap::Create(5, 3, PixelFormat24bppRGB));
    BitmapPtr indexed(Bitmap::Create(6, 2, PixelFormat8bppIndexed));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 15; ++x) rgb->Row(y)[x] = static_cast<unsigned char>(Noise(x, y));
    // Alpha is forced to 255 because Pillow reports palette colours as opaque; random alpha here
    // would make the comparison fail.
    for (int k = 0; k < 256; ++k) indexed->Palette()[k] = 0xFF000000u | (Noise(k, 7) & 0xFFFFFF);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) indexed->Row(y)[x] = static_cast<unsigned char>(Noise(x, y) >> 8);
    struct Case {
        Bitmap* bitmap;
        const char* mode;
    } cases[] = {{argb.get(), "RGBA"}, {rgb.get(), "RGB"}, {indexed.get(), "P"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string path = folder / (std::string(c.mode) + ".bmp");
        ASSERT_EQ(Gdiplus_SaveBitmapToFileA(c.bitmap, path.c_str()), 1);
        const std::string expected = std::string(c.mode) + " " + std::to_string(c.bitmap->GetWidth()) + " " +
                                     std::to_string(c.bitmap->GetHeight()) + "\n" + OurPixelsAsRgbaHex(c.bitmap) +
                                     "\n";
        EXPECT_EQ(PilPixels(path), expected);
        // And back through our decoder, format kept.
        BitmapPtr back(Gdiplus_LoadBitmapFromFileA(path.c_str()));
        ASSERT_TRUE(back);
        // Equal pixels alone would not show that a 24-bit or indexed picture had been widened to
        // 32 bits on loading.
        EXPECT_EQ(back->GetPixelFormat(), c.bitmap->GetPixelFormat());
        EXPECT_EQ(ArgbPixels(back.get()), ArgbPixels(c.bitmap));
    }
}

TEST(BmpCodecTest, PilFilesGiveUsPilPixels) {
    TempFolder folder;
    // The fixed seed makes each run use the same pixels. Nine columns need padding in the 3-byte
    // and 1-byte modes.
    const std::string script = "from PIL import Image\nimport random\nrandom.seed(5)\n"
                               "for mode, name in (('RGB', 'rgb'), ('RGBA', 'rgba'), ('P', 'p'), ('L', 'l')):\n"
                               "    im = Image.new(mode, (9, 4))\n"
                               "    n = {'RGB': 3, 'RGBA': 4, 'P': 1, 'L': 1}[mode]\n"
                               "    im.frombytes(bytes(random.randrange(256) for _ in range(9 * 4 * n)))\n"
                               "    if mode == 'P': im.putpalette([random.randrange(256) for _ in range(768)])\n"
                               "    im.save('" + folder.path() + "/' + name + '.bmp')\n"
                               "    print(im.convert('RGBA').tobytes().hex())\n";
    std::istringstream expected(zolt_test::RunPythonPeer(script, "pil_bmp_" + std::to_string(getpid())));
    // The names have to stay in the order of the script's loop, since each pass takes the next
    // line of its output.
    for (const char* name : {"rgb", "rgba", "p", "l"}) {
        SCOPED_TRACE(name);
        std::string line;
        std::getline(expected, line);
        BitmapPtr b(Gdiplus_LoadBitmapFromFileA((folder / (std::string(name) + ".bmp")).c_str()));
        ASSERT_TRUE(b);
        EXPECT_EQ(OurPixelsAsRgbaHex(b.get()), line);
    }
}

// Starts from a good file that our own writer made, so each refusal below is due to the one thing
// that was changed.
TEST(BmpCodecTest, DamagedFilesAreRefused) {
    TempFolder folder;
    BitmapPtr argb = MakeArgb(4, 4, Noise);
    const std::string path = folder / "a.bmp";
    ASSERT_EQ(Gdiplus_SaveBitmapToFileA(argb.get(), path.c_str()), 1);
    std::vector<unsigned char> file;
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        unsigned char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), f)) > 0;) file.insert(file.end(), chunk, chunk + n);
        std::fclose(f);
    }
    // Every shorter length is tried, from no data at all to one byte missing at the end.
    for (size_t cut = 0; cut < file.size(); ++cut)
        EXPECT_EQ(Gdiplus_LoadBitmapFromData(file.data(), static_cast<unsigned>(cut)), nullptr) << cut;
    // Bytes 18 to 21 hold the width, lowest byte first. At 32 bits per pixel a row of that width
    // has a byte count far beyond 32 bits, so the size calculation must not wrap to something
    // small.
    std::vector<unsigned char> huge = file;
    huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;  // width 2^31 - 1
    EXPECT_EQ(Gdiplus_LoadBitmapFromData(huge.data(), static_cast<unsigned>(huge.size())), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromFileA((folder / "missing.bmp").c_str()), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromFileA(nullptr), nullptr);
    // Saving does not create missing folders. It returns 0 and leaves an error on the bitmap,
    // though the same bitmap was saved without trouble above.
    EXPECT_EQ(Gdiplus_SaveBitmapToFileA(argb.get(), (folder / "no/such/folder.bmp").c_str()), 0);
    EXPECT_NE(Gdiplus_BitmapLastError(argb.get()), Ok);
}

// Files of every kind: our own writers' (every depth, with and without a colour table or masks,
// both row orders, both header kinds), Pillow's, ImageMagick's and hand-made ones from the file
// format (run-length coded, core headers, short tables). Every file Pillow reads decodes to
// Pillow's pixels.
TEST(BmpCodecTest, EveryFilePillowReadsGivesPillowsPixels) {
    // Our writers, Pillow and ImageMagick write two levels below the scratch folder, and nowhere else.
    TempFolder scratch;
    std::filesystem::create_directories(scratch / "kinds/bmp");
    const std::string before = zolt_test::FolderSnapshot(scratch.path(), scratch / "kinds");
    // Offers the same slash operator and path() as TempFolder, but for the inner folder.
    struct {
        std::string dir;
        std::string operator/(const std::string& name) const { return dir + "/" + name; }
        const std::string& path() const { return dir; }
    } const folder{scratch / "kinds/bmp"};
    // With 13 columns every depth below 32 bits needs padding: 24 bits give 39 bytes in a stride
    // of 40, and 1 bit gives 13 bits in a stride of 4.
    const int w = 13, h = 5;
    uint32_t seed = 1;
    // A linear congruential generator with a fixed start. Its low bits repeat after short cycles,
    // so the callers shift them out and use the high ones.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        const int stride = (w * bits + 31) / 32 * 4;
        std::vector<unsigned char> pixels(static_cast<size_t>(stride) * h);
        for (unsigned char& b : pixels) b = static_cast<unsigned char>(next() >> 24);
        // Holds colours up to 8 bits and the three channel masks for 16 and 32 bits. It stays
        // empty for 24 bits, where both passes of withTable therefore write the same kind of file.
        std::vector<uint32_t> table;
        if (bits <= 8)
            for (int k = 0; k < (1 << bits); ++k) table.push_back(next() >> 8);
        else if (bits == 16)
            table = {0xF800, 0x07E0, 0x001F};
        else if (bits == 32)
            table = {0xFF0000, 0xFF00, 0xFF};
        for (int height : {h, -h})
            for (bool withTable : {false, true}) {
                const std::string stem = std::to_string(bits) + (withTable ? "_table" : "") + (height < 0 ? "_topdown" : "");
                const void* t = withTable && !table.empty() ? table.data() : nullptr;
                const int n = t != nullptr ? static_cast<int>(table.size()) : 0;
                SaveRgbBufferToBmpFile(pixels.data(), w, height, bits, stride, t, n, (folder / ("ours_" + stem + ".bmp")).c_str());
                // At these depths the V5 header is written with explicit masks, which the blocks
                // below do.
                if (bits == 16 || bits == 32) continue;
                SaveRgbBufferToBmpFileV5(pixels.data(), w, height, bits, stride, 0, 0, 0, 0, t, n,
                                         (folder / ("ours_v5_" + stem + ".bmp")).c_str());
            }
        if (bits == 16)
            for (int height : {h, -h}) {
                // The same pixel bytes are stored once as 5-6-5 and once as 5-5-5, so only the
                // masks tell a reader which colours are meant.
                const std::string stem = height < 0 ? "_topdown" : "";
                SaveRgb565BufferToBmpFile(pixels.data(), w, height, stride, (folder / ("ours_v5_565" + stem + ".bmp")).c_str());
                SaveRgbBufferToBmpFileV5(pixels.data(), w, height, 16, stride, 0x7C00, 0x03E0, 0x001F, 0, nullptr, 0,
                                         (folder / ("ours_v5_555" + stem + ".bmp")).c_str());
            }
        if (bits == 32)
            SaveRgbBufferToBmpFileV5(pixels.data(), w, -h, 32, stride, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, nullptr, 0,
                                     (folder / "ours_v5_argb.bmp").c_str());
    }
    // The script adds its own files to the folder and reports on them line by line: name, mode,
    // width, height and pixels, or just the name and the word refused.
    zolt_test::PeerResult pil =
        zolt_test::RunPeer(zolt_test::PeerRun(zolt_test::ProjectSourceDir() + "/tests/sttool/bmp_variants.py", {folder.path()}));
    ASSERT_TRUE(zolt_test::PeerOk(pil));
    EXPECT_EQ(zolt_test::FolderSnapshot(scratch.path(), scratch / "kinds"), before);
    std::istringstream lines(pil.out);
    int read = 0;
    for (std::string name, mode; lines >> name >> mode;) {
        SCOPED_TRACE(name);
        // Without Pillow's pixels there is nothing to compare with, and such a line has no further
        // fields to read.
        if (mode == "refused") continue;
        int width = 0, height = 0;
        std::string hex;
        lines >> width >> height >> hex;
        const std::string path = folder / (name + ".bmp");
        BitmapPtr b(Gdiplus_LoadBitmapFromFileA(path.c_str()));
        ASSERT_TRUE(b) << mode;
        ++read;
        // Equal sizes also give both hex strings the same length, which the indexing below relies
        // on.
        ASSERT_EQ(b->GetWidth(), width);
        ASSERT_EQ(b->GetHeight(), height);
        std::string ours = OurPixelsAsRgbaHex(b.get());
        // A 32-bit file without masks: Pillow drops the fourth byte, we keep it as alpha when any
        // pixel sets it. The colours must agree all the same.
        const std::string file = ReadText(path);
        // Byte 14 starts the header size, byte 28 the depth and bytes 30 to 33 the compression,
        // where 0 means that no masks are given.
        const bool plain32 = file.size() > 34 && static_cast<unsigned char>(file[14]) >= 40 && file[28] == 32 &&
                             file[30] == 0 && file[31] == 0 && file[32] == 0 && file[33] == 0;
        // Each pixel takes eight digits, the last two being alpha. Copying those from Pillow's
        // text leaves just the colours to be compared.
        if (plain32)
            for (size_t k = 6; k < hex.size(); k += 8) ours[k] = hex[k], ours[k + 1] = hex[k + 1];
        EXPECT_EQ(ours, hex) << mode;
    }
    // Keeps the test from passing when the script lists nothing or refuses every file.
    EXPECT_GT(read, 0);
}

// Builds an 8-bit run-length file by hand. The last cut tried is 71 of 74 bytes, which splits the
// second run after its count byte; a file lacking only the end mark is not tried.
TEST(BmpCodecTest, CutRunLengthFilesAreRefused) {
    // 2 x 2, RLE8, bottom row first: a run of index 1 (green), end of row, a run of index 2 (red),
    // end of picture.
    const unsigned char runs[] = {2, 1, 0, 0, 2, 2, 0, 1};
    // File header, info header and three colours of 4 bytes: the pixel data begins at byte 66.
    const size_t pixelsAt = 14 + 40 + 3 * 4;
    std::vector<unsigned char> file(pixelsAt + sizeof(runs), 0);
    // Writes a number with its lowest byte first, as the format stores it.
    auto put = [&file](size_t at, uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) file[at + k] = static_cast<unsigned char>(v >> (8 * k));
    };
    file[0] = 'B', file[1] = 'M';
    put(2, static_cast<uint32_t>(file.size()), 4);
    put(10, static_cast<uint32_t>(pixelsAt), 4);
    // Header size 40, width 2, height 2, one plane, 8 bits, compression 1 for RLE8, and three
    // colours in the table.
    put(14, 40, 4), put(18, 2, 4), put(22, 2, 4), put(26, 1, 2), put(28, 8, 2), put(30, 1, 4), put(46, 3, 4);
    put(54, 0x000000, 4), put(58, 0x00FF00, 4), put(62, 0xFF0000, 4);
    std::copy(std::begin(runs), std::end(runs), file.begin() + pixelsAt);
    BitmapPtr whole(Gdiplus_LoadBitmapFromData(file.data(), static_cast<unsigned>(file.size())));
    ASSERT_TRUE(whole);
    // The file starts with the bottom row, so the green run comes out last and the red one first.
    EXPECT_EQ(ArgbPixels(whole.get()), (std::vector<uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF00FF00}));
    // Cut anywhere before the second row is whole: refused.
    for (size_t cut = 0; cut + 2 < file.size(); ++cut)
        EXPECT_EQ(Gdiplus_LoadBitmapFromData(file.data(), static_cast<unsigned>(cut)), nullptr) << cut;
}

}  // namespace
