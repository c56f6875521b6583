// The program exports its image helpers under their plain C names for other programs.
#include "tests/support/TestPaths.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// The list works both ways: the test below wants each of these names exported and rejects an
// exported function with Gdiplus in its name that is not here, so a helper added, renamed or
// dropped needs the same change in this list.
const char* const kExported[] = {
    "Gdiplus_BitmapLastError", "Gdiplus_BitmapOK", "Gdiplus_ConvertImageFormatA", "Gdiplus_ConvertImageFormatW",
    "Gdiplus_CopyBitmap", "Gdiplus_CreateBitmap", "Gdiplus_CreateColorBmp", "Gdiplus_CreateRgnFromBitmap",
    "Gdiplus_DeInit", "Gdiplus_DeleteBitmap", "Gdiplus_DisposeBitmapByMode", "Gdiplus_DrawAlphaBitmap",
    "Gdiplus_DrawBitmap", "Gdiplus_DrawRect", "Gdiplus_DrawText", "Gdiplus_FillPolygon", "Gdiplus_FillRect",
    "Gdiplus_GetBitmapBuffer", "Gdiplus_GetBitmapFromBitmap", "Gdiplus_GetBitmapFromBitmapByRect",
    "Gdiplus_GetEncoderClsidByFormatTypeA", "Gdiplus_GetEncoderClsidByFormatTypeW",
    "Gdiplus_GetEncoderClsidByPictureType", "Gdiplus_GetHBitmap", "Gdiplus_GetPictureTypeByFileNameA",
    "Gdiplus_GetPictureTypeByFileNameW", "Gdiplus_GetStringFormat", "Gdiplus_Gray", "Gdiplus_Init",
    "Gdiplus_LoadBitmapFromData", "Gdiplus_LoadBitmapFromFileA", "Gdiplus_LoadBitmapFromFileW",
    "Gdiplus_LoadBitmapFromImageBits", "Gdiplus_LoadBitmapFromResourceA", "Gdiplus_LoadBitmapFromResourceW",
    "Gdiplus_ModifyBitmapFormat", "Gdiplus_ResizeBitmap", "Gdiplus_SaveBitmapToFileA", "Gdiplus_SaveBitmapToFileW",
    "Gdiplus_SetBitmapAlpha", "Gdiplus_StretchBitmap",
};

// Defined text symbols of the program's dynamic symbol table, by name.
std::set<std::string> DynamicFunctions(const std::string& program) {
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only '" + program + "'";
    FILE* pipe = popen(command.c_str(), "r");
    // No pipe gives an empty set. So does a missing nm, since popen still starts the shell, so the
    // caller has to take empty as a failure.
    if (pipe == nullptr) return names;
    char line[1024];
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        char type = 0;
        char name[900];
        // From "0000000000001139 T Gdiplus_Init" the address is skipped and not counted, so 2
        // means type and name were both read. Only T passes, which leaves out data and weak
        // symbols. The width 899 leaves one byte of name for the terminator.
        if (std::sscanf(line, "%*s %c %899s", &type, name) == 2 && type == 'T') names.insert(name);
    }
    pclose(pipe);
    return names;
}

TEST(ProgramExportsTest, ProgramExportsEveryImageHelperByItsCName) {
    const std::set<std::string> names = DynamicFunctions(zolt_test::TestPath("ZOLT_STTOOL_PROGRAM"));
    ASSERT_FALSE(names.empty()) << "nm read nothing from " << zolt_test::TestPath("ZOLT_STTOOL_PROGRAM");
    std::set<std::string> expected(std::begin(kExported), std::end(kExported));
    for (const std::string& name : expected) EXPECT_EQ(names.count(name), 1u) << name;
    // No other helper, and nothing of the library under a C++ name.
    for (const std::string& name : names) {
        // A mangled C++ name keeps its namespace readable, as in _ZN7Gdiplus6BitmapD1Ev, so
        // searching the whole name catches it too.
        if (name.find("Gdiplus") != std::string::npos) {
            EXPECT_EQ(expected.count(name), 1u) << name;
        }
    }
}

}  // namespace
