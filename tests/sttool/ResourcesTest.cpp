/*
 * Checks that a picture in the program's resources is found by type, id and language, through the
 * narrow and the wide loader. The language stays set until the next SetResourceLanguage call, so
 * the test sets it before the loads that depend on it and goes back to 0 for the rest. The pixel
 * at (1, 1) tells which entry was loaded, as both are 7 x 5.
 */
#include <gtest/gtest.h>

#include "sttool/gdiplus/GdiplusLoad.h"
#include "sttool/picture/ResourceTable.h"
#include "tests/sttool/sttool_test_util.h"

using namespace Gdiplus;

namespace {

// The test program carries PNG 101 (neutral 7 x 5, German 7 x 5 grey) and PNG 65535 (a BMP).
TEST(ResourcesTest, LookupByTypeIdAndLanguage) {
    SetResourceLanguage(0);
    BitmapPtr neutral(Gdiplus_LoadBitmapFromResourceA(nullptr, "png", 101));
    ASSERT_TRUE(neutral);
    EXPECT_EQ(neutral->GetWidth(), 7);
    const uint32_t colourful = PixelAt(neutral.get(), 1, 1);

    SetResourceLanguage(1031);
    BitmapPtr german(Gdiplus_LoadBitmapFromResourceW(nullptr, L"PNG", 101));
    ASSERT_TRUE(german);
    const uint32_t grey = PixelAt(german.get(), 1, 1);
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_NE(grey, colourful);
    SetResourceLanguage(1033);  // no English entry: the neutral one
    BitmapPtr fallback(Gdiplus_LoadBitmapFromResourceW(nullptr, L"PNG", 101));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(PixelAt(fallback.get(), 1, 1), colourful);
    SetResourceLanguage(0);

    struct Case {
        const char* type;
        int id;
        // The two forms differ only at -1, where the wide one finds 65535, its low 16 bits. 101 +
        // 0x10000 is 65637, whose low 16 bits are 101, and both find it.
        bool narrowFinds, wideFinds;
    } cases[] = {
        {"PNG", 0, false, false},        {"PNG", -1, false, true},  // -1 is id 65535 to the wide form
        {"PNG", 101 + 0x10000, true, true}, {"GIF", 101, false, false}, {nullptr, 101, false, false},
        {"PNG", 102, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        BitmapPtr narrow(Gdiplus_LoadBitmapFromResourceA(nullptr, c.type, c.id));
        EXPECT_EQ(narrow != nullptr, c.narrowFinds);
        const std::wstring wide = c.type != nullptr ? std::wstring(c.type, c.type + std::char_traits<char>::length(c.type)) : L"";
        BitmapPtr w(Gdiplus_LoadBitmapFromResourceW(nullptr, c.type != nullptr ? wide.c_str() : nullptr, c.id));
        EXPECT_EQ(w != nullptr, c.wideFinds);
    }
    // A module other than null finds nothing, though PNG 101 exists.
    int other = 0;
    EXPECT_EQ(Gdiplus_LoadBitmapFromResourceW(&other, L"PNG", 101), nullptr);
}

}  // namespace
