/*
 * Checks library startup and shutdown, the mapping from file names to picture type numbers, and
 * the lookup of encoder class ids by MIME type or type number. Lookups return 1 when they find an
 * encoder and 0 otherwise, and the id goes to the caller's CLSID.
 */
#include <gtest/gtest.h>

#include "sttool/gdiplus/GdiplusStartup.h"

using namespace Gdiplus;

namespace {

TEST(GdiplusStartupTest, InitHoldsTheStartupRecords) {
    GdiplusStartupBlock* block = Gdiplus_Init();
    ASSERT_NE(block, nullptr);
    EXPECT_NE(block->token, 0u);
    EXPECT_EQ(block->input.GdiplusVersion, 1u);
    EXPECT_EQ(block->input.DebugEventCallback, nullptr);
    EXPECT_EQ(block->input.SuppressBackgroundThread, FALSE);
    EXPECT_EQ(block->input.SuppressExternalCodecs, FALSE);
    // Ends the use of the block from Gdiplus_Init, so its fields are read before this. A null
    // block is accepted.
    Gdiplus_DeInit(block);
    Gdiplus_DeInit(nullptr);
}

TEST(GdiplusStartupTest, PictureTypeByFileName) {
    // Only the ending after the last dot of the file name counts, in any case, so the dot in
    // dir.bmp/file is ignored. Everything not recognised gets 4, including an empty name.
    struct Case {
        const char* name;
        int type;
    } cases[] = {
        {"a/b/PICTURE.BMP", 0}, {"x.Jpg", 1}, {"x.jpeg", 1}, {"anim.GIF", 2}, {"scan.tiff", 3}, {"scan.tif", 4},
        {"p.png", 4},           {"noext", 4}, {"dir.bmp/file", 4}, {"", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Gdiplus_GetPictureTypeByFileNameA(c.name), c.type);
        // Widening char by char is enough because the names are plain ASCII.
        const std::wstring wide(c.name, c.name + std::char_traits<char>::length(c.name));
        EXPECT_EQ(Gdiplus_GetPictureTypeByFileNameW(wide.c_str()), c.type);
    }
}

TEST(GdiplusStartupTest, EncodersByMimeTypeAndPictureType) {
    CLSID bmp{}, other{};
    ASSERT_EQ(Gdiplus_GetEncoderClsidByFormatTypeW(L"image/bmp", &bmp), 1);
    ASSERT_EQ(Gdiplus_GetEncoderClsidByFormatTypeA("IMAGE/BMP", &other), 1);
    EXPECT_TRUE(bmp == other);
    // Types outside 1 ... 4 select the bmp encoder.
    for (int type : {0, -1, 5, 99}) {
        // Cleared each time, so a match can't be left over from the previous call.
        other = CLSID{};
        EXPECT_EQ(Gdiplus_GetEncoderClsidByPictureType(type, &other), 1);
        EXPECT_TRUE(bmp == other);
    }
    // Type 3 is the TIFF encoder, found by its MIME type in any case.
    CLSID tiff{};
    ASSERT_EQ(Gdiplus_GetEncoderClsidByFormatTypeW(L"image/tiff", &tiff), 1);
    EXPECT_FALSE(tiff == bmp);
    ASSERT_EQ(Gdiplus_GetEncoderClsidByFormatTypeA("Image/TIFF", &other), 1);
    EXPECT_TRUE(tiff == other);
    ASSERT_EQ(Gdiplus_GetEncoderClsidByPictureType(3, &other), 1);
    EXPECT_TRUE(tiff == other);
    // A mere prefix of image/bmp must not match; the whole type is compared.
    EXPECT_EQ(Gdiplus_GetEncoderClsidByFormatTypeA("image/bm", &other), 0);
    EXPECT_EQ(Gdiplus_GetEncoderClsidByFormatTypeA(nullptr, &other), 0);
}

}  // namespace
