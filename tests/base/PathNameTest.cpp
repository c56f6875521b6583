/*
 * Checks path helpers that join, split and change path text in buffers of 260 characters,
 * terminator included. Both "/" and "\" count as separators. The helpers below wrap the narrow and
 * wide calls, supply the buffer and, where a status is returned, expect it to be 1. Several tests
 * pass the same buffer as input and output or place a marker behind it, so overlap and limits are
 * covered too.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/base/PathName.h"

namespace {
std::string Combine(const char* folder, const char* name) {
    char out[260];
    EXPECT_EQ(CombinePathNameA(out, folder, name), 1);
    return out;
}
std::string ParentA(const char* path) {
    char out[260];
    EXPECT_EQ(GetFileParentDirA(out, path), 1);
    return out;
}
std::wstring ParentW(const wchar_t* path) {
    wchar_t out[260];
    EXPECT_EQ(GetFileParentDirW(out, path), 1);
    return out;
}
// The preset text shows whether the call wrote anything at all.
std::string Ext(const char* path, int outLength = 260) {
    char out[260] = "untouched";
    GetFileExtNameA(path, out, outLength);
    return out;
}
// The extension is changed in place, so the path is first copied into a buffer of full size.
std::string SetExt(const char* path, const char* ext) {
    char buf[260];
    snprintf(buf, sizeof buf, "%s", path);
    SetFileExtNameA(buf, ext);
    return buf;
}
}  // namespace

TEST(CombinePathName, JoinsWithOneSeparator) {
    EXPECT_EQ(Combine("/a", "b.txt"), "/a/b.txt");
    EXPECT_EQ(Combine("/a/", "b.txt"), "/a/b.txt");
    EXPECT_EQ(Combine("\\a\\", "b.txt"), "\\a\\b.txt");
    EXPECT_EQ(Combine("", "b.txt"), "b.txt");
    EXPECT_EQ(Combine(nullptr, "b.txt"), "b.txt");
    // A missing name leaves the folder with its separator, while a missing folder adds none.
    EXPECT_EQ(Combine("/a", nullptr), "/a/");
    // Only the end of the folder is looked at; a separator that starts the name is kept.
    EXPECT_EQ(Combine("/a/", "/b"), "/a//b");
    EXPECT_EQ(CombinePathNameA(nullptr, "a", "b"), 0);

    char inPlace[260] = "/data";
    // Output and folder are the same buffer here, so the folder must not be overwritten before it
    // is used.
    CombinePathNameA(inPlace, inPlace, "x.dat");
    EXPECT_STREQ(inPlace, "/data/x.dat");
    wchar_t wide[260];
    CombinePathNameW(wide, L"/a", L"b");
    EXPECT_STREQ(wide, L"/a/b");
}

TEST(CombinePathName, CutsAt259Characters) {
    std::string folder(250, 'f');
    std::string name(30, 'n');
    char out[300];
    memset(out, 'X', sizeof out);
    // Uncut, this would be 250 + 1 + 30 = 281 characters. 259 remain, with 8 from the name, and
    // the marker at index 260 must stay.
    CombinePathNameA(out, folder.c_str(), name.c_str());
    EXPECT_EQ(strlen(out), 259u);
    EXPECT_EQ(out[260], 'X');
}

TEST(FixToPathName, AppendsSeparatorOnlyWhereNeededAndWhereItFits) {
    char path[260] = "/a";
    // The result is the length before a separator is added: 2 for "/a", then 3 for "/a/", which
    // needs none.
    EXPECT_EQ(FixToPathNameA(path), 2);
    EXPECT_STREQ(path, "/a/");
    EXPECT_EQ(FixToPathNameA(path), 3);
    EXPECT_STREQ(path, "/a/");
    char empty[260] = "";
    EXPECT_EQ(FixToPathNameA(empty), 0);
    EXPECT_STREQ(empty, "");

    char full[261];
    memset(full, 'a', 259);
    full[259] = '\0';
    full[260] = 'X';
    EXPECT_EQ(FixToPathNameA(full), 259);
    EXPECT_EQ(strlen(full), 259u);  // no room left for the separator
    EXPECT_EQ(full[260], 'X');

    FixToFileNameA(path);
    EXPECT_STREQ(path, "/a");
    FixToFileNameA(path);
    EXPECT_STREQ(path, "/a");
    wchar_t wide[260] = L"\\a\\";
    FixToFileNameW(wide);
    EXPECT_STREQ(wide, L"\\a");
}

TEST(GetFileParentDir, NarrowDropsAndWideKeepsTheSeparator) {
    EXPECT_EQ(ParentA("/a/b.txt"), "/a");
    EXPECT_EQ(ParentW(L"/a/b.txt"), L"/a/");
    // A separator at the end does not count as a level, so the parent of "/a/b/" is "/a" and not
    // "/a/b".
    EXPECT_EQ(ParentA("/a/b/"), "/a");
    EXPECT_EQ(ParentA("\\dir\\prog"), "\\dir");
    EXPECT_EQ(ParentA("b.txt"), "");
    EXPECT_EQ(ParentW(L"b.txt"), L"");
    // Just below the root the parent is the root.
    EXPECT_EQ(ParentA("/a"), "/");
    EXPECT_EQ(ParentW(L"/a"), L"/");
    // The root itself has no parent and gives an empty text.
    EXPECT_EQ(ParentA("/"), "");

    char inPlace[260] = "/x/y/z";
    GetFileParentDirA(inPlace, inPlace);
    EXPECT_STREQ(inPlace, "/x/y");
    EXPECT_EQ(GetFileParentDirA(nullptr, "/a"), 0);
    EXPECT_EQ(GetFileParentDirA(inPlace, nullptr), 0);
}

TEST(GetFileShortName, TextAfterTheLastSeparator) {
    char out[260];
    GetFileShortNameA(out, "/a/b.txt");
    EXPECT_STREQ(out, "b.txt");
    GetFileShortNameA(out, "c:\\x\\prog");
    EXPECT_STREQ(out, "prog");
    GetFileShortNameA(out, "plain");
    EXPECT_STREQ(out, "plain");
    wchar_t wide[260];
    GetFileShortNameW(wide, L"/a/");
    EXPECT_STREQ(wide, L"");
    EXPECT_EQ(GetFileShortNameA(nullptr, "a"), 0);
}

TEST(GetFileExtName, OnlyADotInTheFileNameCounts) {
    EXPECT_EQ(Ext("a.tar.gz"), "gz");
    EXPECT_EQ(Ext("a"), "");
    EXPECT_EQ(Ext("/d.x/a"), "");  // the dot of a folder name is no extension
    EXPECT_EQ(Ext("/d.x/a.bin"), "bin");
    // The length counts the terminator, so 4 leaves room for three characters.
    EXPECT_EQ(Ext("file.longext", 4), "lon");
    // With a length of 0 not even a terminator may be written.
    EXPECT_EQ(Ext("file.txt", 0), "untouched");
    EXPECT_EQ(Ext(nullptr), "");
    wchar_t wide[8];
    GetFileExtNameW(L"x.dat", wide, 8);
    EXPECT_STREQ(wide, L"dat");
}

TEST(SetFileExtName, ReplacesAppendsOrCuts) {
    // The new extension brings its own dot, and an empty one removes the old dot as well.
    EXPECT_EQ(SetExt("a.txt", ".bin"), "a.bin");
    EXPECT_EQ(SetExt("a.txt", ""), "a");
    EXPECT_EQ(SetExt("a", ".bin"), "a.bin");
    EXPECT_EQ(SetExt("/d.x/a", ".bin"), "/d.x/a.bin");  // the file name is kept
    EXPECT_EQ(SetExt("\\d.x\\a.old", ".new"), "\\d.x\\a.new");
    wchar_t wide[260] = L"w.a";
    SetFileExtNameW(wide, L".bb");
    EXPECT_STREQ(wide, L"w.bb");
}

TEST(SetFileExtName, NeverWritesPast259Characters) {
    char path[261];
    memset(path, 'a', 257);
    path[257] = '\0';
    path[260] = 'X';
    // 257 + 4 characters are over the limit, so the path stays whole instead of getting a
    // shortened extension.
    SetFileExtNameA(path, ".bin");  // 261 characters would not fit
    EXPECT_EQ(strlen(path), 257u);
    EXPECT_EQ(path[260], 'X');
    SetFileExtNameA(path, ".b");  // exactly 259 fits
    EXPECT_EQ(strlen(path), 259u);
}
