#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "sttool/gdiplus/GdiplusLoad.h"
#include "sttool/gdiplus/GdiplusPixels.h"
#include "tests/support/PeerRun.h"
#include "tests/support/TempFolder.h"
#include "tests/sttool/sttool_test_util.h"

using namespace Gdiplus;

namespace {

uint32_t Noise(int x, int y) { return static_cast<uint32_t>((x * 2654435761u) ^ (y * 40503u + 0x9E3779B9u)); }

// PIL's view of a file: mode, size and every pixel as hex RGBA.
std::string PilPixels(const std::string& path) {
    return zolt_test::RunPythonPeer("from PIL import Image\n"
                         "im = Image.open('" + path + "')\n"
                         "print(im.mode, im.size[0], im.size[1])\n"
                         "print(im.convert('RGBA').tobytes().hex())\n",
                         "pil_pixels_" + std::to_string(getpid()));
}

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
    BitmapPtr rgb(Bitmap::Create(5, 3, PixelFormat24bppRGB));
    BitmapPtr indexed(Bitmap::Create(6, 2, PixelFormat8bppIndexed));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 15; ++x) rgb->Row(y)[x] = static_cast<unsigned char>(Noise(x, y));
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
        EXPECT_EQ(back->GetPixelFormat(), c.bitmap->GetPixelFormat());
        EXPECT_EQ(ArgbPixels(back.get()), ArgbPixels(c.bitmap));
    }
}

TEST(BmpCodecTest, PilFilesGiveUsPilPixels) {
    TempFolder folder;
    const std::string script = "from PIL import Image\nimport random\nrandom.seed(5)\n"
                               "for mode, name in (('RGB', 'rgb'), ('RGBA', 'rgba'), ('P', 'p'), ('L', 'l')):\n"
                               "    im = Image.new(mode, (9, 4))\n"
                               "    n = {'RGB': 3, 'RGBA': 4, 'P': 1, 'L': 1}[mode]\n"
                               "    im.frombytes(bytes(random.randrange(256) for _ in range(9 * 4 * n)))\n"
                               "    if mode == 'P': im.putpalette([random.randrange(256) for _ in range(768)])\n"
                               "    im.save('" + folder.path() + "/' + name + '.bmp')\n"
                               "    print(im.convert('RGBA').tobytes().hex())\n";
    std::istringstream expected(zolt_test::RunPythonPeer(script, "pil_bmp_" + std::to_string(getpid())));
    for (const char* name : {"rgb", "rgba", "p", "l"}) {
        SCOPED_TRACE(name);
        std::string line;
        std::getline(expected, line);
        BitmapPtr b(Gdiplus_LoadBitmapFromFileA((folder / (std::string(name) + ".bmp")).c_str()));
        ASSERT_TRUE(b);
        EXPECT_EQ(OurPixelsAsRgbaHex(b.get()), line);
    }
}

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
    for (size_t cut = 0; cut < file.size(); ++cut)
        EXPECT_EQ(Gdiplus_LoadBitmapFromData(file.data(), static_cast<unsigned>(cut)), nullptr) << cut;
    std::vector<unsigned char> huge = file;
    huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;  // width 2^31 - 1
    EXPECT_EQ(Gdiplus_LoadBitmapFromData(huge.data(), static_cast<unsigned>(huge.size())), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromFileA((folder / "missing.bmp").c_str()), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromFileA(nullptr), nullptr);
    EXPECT_EQ(Gdiplus_SaveBitmapToFileA(argb.get(), (folder / "no/such/folder.bmp").c_str()), 0);
    EXPECT_NE(Gdiplus_BitmapLastError(argb.get()), Ok);
}

}  // namespace
