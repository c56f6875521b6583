/*
 * Checks bitmap creation at three levels: the header block in memory, the GDI handles with their
 * pixels and deleters, and the BMP files on disk. Row order is the rule that runs through them,
 * with the sign of the height choosing top-down or bottom-up, and the plain and V5 writers treat
 * that sign differently. Header cases come from a table. The file tests first compare bytes at
 * fixed offsets, then write a grid of depths, heights and writers, which a Python script opens
 * with Pillow and compares with the raw source rows.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "common/imaging/BitmapFile.h"
#include "common/imaging/bitmap_info_internal.h"
#include "common/platform/process_wide/gdi_objects.h"
#include "tests/imaging/imaging_test_util.h"

namespace {

// The values up to entries are the arguments of the call; those from biHeight on are the expected
// results.
struct InfoCase {
    const char* name;
    int width, height, bits;
    int entries;  // of a mask table, 0 for none
    int32_t biHeight;
    uint32_t sizeImage, compression, clrUsed;
    int size;
};

// Rows are padded to 4 bytes: 5 pixels of 16 bits are 10 bytes, stored as 12, and two rows give
// 24. The block is 40 bytes plus 4 for each table entry, so 256 entries give 1064. The stored
// height has the opposite sign of the one asked for, and a table on a 24-bit bitmap leaves
// compression at 0.
const InfoCase kInfoCases[] = {
    {"Rgb24NoTable", 4, 3, 24, 0, -3, 36, 0, 0, 40},
    {"Rgb32Masks", 4, 3, 32, 3, -3, 48, 3, 3, 52},
    {"Rgb24WithTable", 4, 3, 24, 3, -3, 36, 0, 3, 52},
    {"Rgb16Masks", 5, -2, 16, 3, 2, 24, 3, 3, 52},
    {"Indexed8SystemPalette", 3, 2, 8, 0, -2, 8, 0, 256, 1064},
    {"Mono1SystemPalette", 9, 1, 1, 0, -1, 4, 0, 2, 48},
    {"NegativeWidth", -3, 2, 24, 0, -2, 24, 0, 0, 40},
};

// GoogleTest finds this through the argument's namespace, so it must stay beside InfoCase;
// failures then show the case name and not raw bytes.
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class CreateBitmapInfoTest : public testing::TestWithParam<InfoCase> {};

}  // namespace

TEST_P(CreateBitmapInfoTest, HeaderFields) {
    const InfoCase& c = GetParam();
    const uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
    int size = 0;
    BITMAPINFOHEADER* info =
        CreateBitmapInfo(c.width, c.height, c.bits, c.entries ? masks : nullptr, c.entries, &size);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->biSize, 40u);
    EXPECT_EQ(info->biWidth, std::abs(c.width));
    EXPECT_EQ(info->biHeight, c.biHeight);
    EXPECT_EQ(info->biPlanes, 1);
    EXPECT_EQ(info->biBitCount, c.bits);
    EXPECT_EQ(info->biSizeImage, c.sizeImage);
    EXPECT_EQ(info->biCompression, c.compression);
    EXPECT_EQ(info->biClrUsed, c.clrUsed);
    EXPECT_EQ(size, c.size);
    // The colour table follows the 40-byte header directly, so one step of the header pointer
    // reaches it.
    const uint32_t* table = reinterpret_cast<const uint32_t*>(info + 1);
    if (c.entries) {
        EXPECT_EQ(table[0], 0xFF0000u);
        EXPECT_EQ(table[2], 0xFFu);
    } else if (c.bits <= 8) {
        // The grey ramp stands in for the screen's palette.
        EXPECT_EQ(table[0], 0u);
        EXPECT_EQ(table[c.clrUsed - 1], 0xFFFFFFu);
    }
    // The block belongs to the caller and is released with free.
    std::free(info);
}

INSTANTIATE_TEST_SUITE_P(Cases, CreateBitmapInfoTest, testing::ValuesIn(kInfoCases),
                         [](const testing::TestParamInfo<InfoCase>& i) { return std::string(i.param.name); });

// The first size is 65536 x 4 x 65536 = 2^34 bytes, which would wrap to 0 in 32 bits; the second
// is 4,900,000,000 bytes, just over 2^32. A depth of 0 is refused too. The null last argument
// shows that the size result is optional.
TEST(CreateBitmapInfoTest, SizesBeyondFourGigabytesAreRefused) {
    EXPECT_EQ(CreateBitmapInfo(65536, 65536, 32, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(CreateBitmapInfo(70000, -70000, 8, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(CreateBitmapInfo(4, 4, 0, nullptr, 0, nullptr), nullptr);
}

// The pointer passed in decides the mode. When it is null, the bitmap gets zeroed pixels and their
// address is handed out; when it is set, the pixels are copied from it and the pointer is left
// alone.
TEST(CreateHBitmapTest, HandsOutOrCopiesThePixels) {
    void* bits = nullptr;
    HBITMAP own = CreateHBitmap(&bits, 3, 2, 24, nullptr, 0);
    ASSERT_NE(own, nullptr);
    const tagDIBOBJECT* dib = GdiGetDIBObject(own);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(bits, dib->bits);
    // 3 pixels of 3 bytes make 9, padded to 12, times 2 rows.
    EXPECT_EQ(dib->bitsSize, 24u);
    EXPECT_TRUE(dib->topDown);
    EXPECT_EQ(dib->header.biHeight, -2);
    for (size_t k = 0; k < dib->bitsSize; ++k) EXPECT_EQ(dib->bits[k], 0);

    std::vector<unsigned char> mine = RandomBytes(24, 1);
    void* source = mine.data();
    HBITMAP copy = CreateHBitmap(&source, 3, -2, 24, nullptr, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(source, mine.data());
    const tagDIBOBJECT* copied = GdiGetDIBObject(copy);
    ASSERT_NE(copied, nullptr);
    // The negative height gives a bottom-up bitmap, the reverse of the first one.
    EXPECT_FALSE(copied->topDown);
    EXPECT_EQ(std::vector<unsigned char>(copied->bits, copied->bits + 24), mine);

    EXPECT_EQ(DeleteObject(own), TRUE);
    EXPECT_EQ(DeleteObject(copy), TRUE);
    // A deleted handle is no longer known, so a second delete reports FALSE and the lookup below
    // gives null.
    EXPECT_EQ(DeleteObject(copy), FALSE);
    EXPECT_EQ(GdiGetDIBObject(copy), nullptr);
}

TEST(CreateHBitmapTest, OversizedRequestsGiveNull) {
    void* bits = nullptr;
    EXPECT_EQ(CreateHBitmap(&bits, 100000, 100000, 32, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    // The absolute value of INT32_MIN does not fit in 32 bits, so this width cannot simply be
    // negated.
    EXPECT_EQ(CreateHBitmap(nullptr, INT32_MIN, 1, 32, nullptr, 0), nullptr);
}

TEST(GdiObjectsTest, DeleteObjectUsesTheCreatorsDeleter) {
    static int deleted = 0;
    int object = 0;
    // The deleter adds the object's value plus one, 0 + 1, so a total of 1 proves that it ran once
    // and received the registered pointer. The later deletes must leave that total unchanged.
    HGDIOBJ handle = GdiRegisterObject(&object, [](void* p) { deleted += *static_cast<int*>(p) + 1; });
    EXPECT_EQ(handle, &object);
    EXPECT_EQ(GdiGetDIBObject(handle), nullptr);  // not a bitmap
    EXPECT_EQ(DeleteObject(handle), TRUE);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(DeleteObject(handle), FALSE);
    EXPECT_EQ(DeleteObject(nullptr), FALSE);
    EXPECT_EQ(deleted, 1);
}

namespace {

class BmpWriterTest : public testing::Test {
protected:
    TempFolder folder;
};

}  // namespace

TEST_F(BmpWriterTest, FileLayoutOfBothWriters) {
    // 24-bit, width 3, stride 9: rows of 12 bytes, 9 source bytes and 3 zero bytes.
    const std::vector<unsigned char> pixels = RandomBytes(18, 7);
    const std::string a = folder / "a.bmp";
    SaveRgbBufferToBmpFile(pixels.data(), 3, -2, 24, 9, nullptr, 0, a.c_str());
    std::vector<unsigned char> f = ReadBytes(a);
    // 14 bytes of file header, 40 of info header and 2 rows of 12 bytes. Offset 10 holds the start
    // of the pixels, and offset 22 is the height, 8 bytes into the info header.
    ASSERT_EQ(f.size(), 14u + 40 + 24);
    EXPECT_EQ(ReadLE16(f, 0), 0x4D42);
    EXPECT_EQ(ReadLE32(f, 2), f.size());
    EXPECT_EQ(ReadLE32(f, 10), 54u);
    EXPECT_EQ(static_cast<int32_t>(ReadLE32(f, 22)), 2);                        // height -2: bottom-up file
    EXPECT_TRUE(std::equal(pixels.begin() + 9, pixels.end(), f.begin() + 54));  // second row first
    EXPECT_EQ(f[54 + 9] | f[54 + 10] | f[54 + 11], 0);

    SaveRgbBufferToBmpFile(pixels.data(), 3, 2, 24, 9, nullptr, 0, a.c_str());
    f = ReadBytes(a);
    // A positive height is stored negated, which marks a top-down file, so the first source row
    // also comes first in the file.
    EXPECT_EQ(static_cast<int32_t>(ReadLE32(f, 22)), -2);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 9, f.begin() + 54));

    const std::string b = folder / "b.bmp";
    SaveRgbBufferToBmpFileV5(pixels.data(), 3, 2, 24, 9, 0xFF0000, 0xFF00, 0xFF, 0, nullptr, 0, b.c_str());
    f = ReadBytes(b);
    // The V5 writer keeps the sign: height 2 makes a bottom-up file, yet source row 0 is still
    // written first and so becomes the bottom row of the picture. Its header has 124 bytes, which
    // puts the pixels at 14 + 124 = 138.
    EXPECT_EQ(static_cast<int32_t>(ReadLE32(f, 22)), 2);
    EXPECT_EQ(ReadLE32(f, 14 + 16), 0u);  // bit fields only for 16 and 32 bits per pixel
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 9, f.begin() + 138));

    const std::string c = folder / "c.bmp";
    SaveRgb565BufferToBmpFile(pixels.data(), 3, 2, 6, c.c_str());
    f = ReadBytes(c);
    EXPECT_EQ(ReadLE32(f, 10), 138u);
    // Compression 3 announces bit fields; the red, green, blue and alpha masks follow from header
    // offset 40 on, with alpha 0 because 5-6-5 has none.
    EXPECT_EQ(ReadLE32(f, 14 + 16), 3u);
    EXPECT_EQ(ReadLE32(f, 14 + 40), 0xF800u);
    EXPECT_EQ(ReadLE32(f, 14 + 44), 0x07E0u);
    EXPECT_EQ(ReadLE32(f, 14 + 48), 0x001Fu);
    EXPECT_EQ(ReadLE32(f, 14 + 52), 0u);
    EXPECT_EQ(ReadLE32(f, 14 + 56), 0x73524742u);

    // Height 0: the headers and no rows.
    SaveRgbBufferToBmpFile(pixels.data(), 3, 0, 24, 9, nullptr, 0, a.c_str());
    EXPECT_EQ(ReadBytes(a).size(), 54u);
}

// All four calls share one path, so a single check at the end covers them. The source has only 64
// bytes, so the oversized requests must be refused before pixels are read.
TEST_F(BmpWriterTest, BadRequestsWriteNoFile) {
    const std::vector<unsigned char> pixels(64);
    const std::string a = folder / "none.bmp";
    SaveRgbBufferToBmpFile(nullptr, 3, 2, 24, 9, nullptr, 0, a.c_str());
    SaveRgbBufferToBmpFile(pixels.data(), 70000, 70000, 24, 9, nullptr, 0, a.c_str());
    SaveRgbBufferToBmpFileV5(pixels.data(), 70000, -70000, 32, 9, 0, 0, 0, 0, nullptr, 0, a.c_str());
    SaveRgbBufferToBmpFile(pixels.data(), 3, 2, 0, 9, nullptr, 0, a.c_str());
    EXPECT_FALSE(std::filesystem::exists(a));
}

// PIL opens every file; each pixel must sit where the row-order rules put it.
TEST_F(BmpWriterTest, PillowReadsEveryDepthFromBothWriters) {
    struct Depth {
        int bits, width;
    };
    static const uint32_t kMasks565[3] = {0xF800, 0x07E0, 0x001F};
    const Depth depths[] = {{1, 13}, {4, 7}, {8, 5}, {16, 5}, {24, 3}, {32, 4}};
    std::ostringstream list;
    int n = 0;
    for (const Depth& d : depths) {
        // One spare byte makes the source stride differ from the file's row length in either
        // direction: 13 pixels of 1 bit give 3 against 4, 4 pixels of 32 bits give 17 against 16.
        const int stride = (d.width * d.bits + 7) / 8 + 1;  // not the padded length
        const std::vector<unsigned char> pixels = RandomBytes(static_cast<size_t>(stride) * 3, 40 + d.bits);
        uint32_t table[256];
        // The script's table() repeats this formula, so both must change together. Entry 1 is
        // 0x112233, and no two entries are equal, so a wrong index shows up as a wrong colour.
        for (int k = 0; k < 256; ++k) table[k] = static_cast<uint32_t>(k * 0x010203 + 0x102030) & 0xFFFFFF;
        const int entries = d.bits <= 8 ? 1 << d.bits : 0;
        for (int writer = 0; writer < 2; ++writer)
            for (int height : {3, -3}) {
                const std::string path = folder / ("f" + std::to_string(n++) + ".bmp");
                if (writer == 0 && d.bits == 16)  // 5-6-5 needs its masks in the 40-byte header's table
                    SaveRgbBufferToBmpFile(pixels.data(), d.width, height, 16, stride, kMasks565, 3,
                                           path.c_str());
                else if (writer == 0)
                    SaveRgbBufferToBmpFile(pixels.data(), d.width, height, d.bits, stride,
                                           entries ? table : nullptr, entries, path.c_str());
                else if (d.bits == 16)
                    SaveRgb565BufferToBmpFile(pixels.data(), d.width, height, stride, path.c_str());
                else
                    SaveRgbBufferToBmpFileV5(pixels.data(), d.width, height, d.bits, stride, 0xFF0000, 0xFF00,
                                             0xFF, d.bits == 32 ? 0xFF000000 : 0, entries ? table : nullptr,
                                             entries, path.c_str());
                // The source row that is the picture's top row.
                const bool topFirst = writer == 0 || height <= 0;
                // The raw copy keeps the spare stride bytes, because the script steps through it
                // by stride. The flag is 0 only for the V5 writers with height 3, where picture
                // row y is source row 2 - y.
                WriteBytes(path + ".raw", pixels.data(), pixels.size());
                list << path << ' ' << d.bits << ' ' << d.width << ' ' << stride << ' ' << (topFirst ? 1 : 0)
                     << '\n';
            }
    }
    WriteText(folder / "list.txt", list.str());
    // The script splits each list line at blanks and has the folder path pasted into a quoted
    // string, so the path may contain neither blanks nor quotes. For 16 bits it allows a
    // difference of 7, since a full 5-bit channel can widen to 31 x 8 = 248 or to 255. For 32 bits
    // it compares colours only, not alpha.
    const std::string script = R"(
from PIL import Image
def table(k):
    v = (k * 0x010203 + 0x102030) & 0xFFFFFF
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255)
bad = 0
for line in open(')" + folder.path() +
                               R"(/list.txt'):
    path, bits, width, stride, top_first = line.split()
    bits, width, stride, top_first = int(bits), int(width), int(stride), int(top_first)
    raw = open(path + '.raw', 'rb').read()
    im = Image.open(path)
    im.load()
    im = im.convert('RGBA')
    for y in range(3):
        src = y if top_first else 2 - y
        row = raw[src * stride:(src + 1) * stride]
        for x in range(width):
            if bits <= 8:
                bitpos = x * bits
                idx = (row[bitpos // 8] >> (8 - bits - bitpos % 8)) & ((1 << bits) - 1)
                want = table(idx) + (255,)
            elif bits == 16:
                p = row[2 * x] | row[2 * x + 1] << 8
                r, g, b = (p >> 11) & 31, (p >> 5) & 63, p & 31
                want = ((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255)
            elif bits == 24:
                want = (row[3 * x + 2], row[3 * x + 1], row[3 * x], 255)
            else:
                want = (row[4 * x + 2], row[4 * x + 1], row[4 * x], None)
            got = im.getpixel((x, y))
            if bits == 16:
                ok = all(abs(a - b) <= 7 for a, b in zip(got[:3], want[:3]))
            elif bits == 32:
                ok = got[:3] == want[:3]
            else:
                ok = got == want
            if not ok:
                bad += 1
                if bad < 5: print(path, bits, x, y, got, want)
print('bad', bad)
)";
    // Up to four mismatches are printed before the count, so a failure here shows the file, the
    // pixel and both colours.
    EXPECT_EQ(zolt_test::RunPythonPeer(script, "imaging_bmp_pil"), "bad 0\n");
}
