/*
 * Runs the folder listing calls, narrow and wide, on small trees built in temporary folders. One
 * group lists a single folder into separate folder and file lists; the other walks a subfolder and
 * appends file paths to one list. The tests pin down sort order, filter rules, hidden entries,
 * links and what becomes of entries already in a list. A list filled by a narrow call is read and
 * freed as narrow text, a wide one as wide text, so a list must be freed before it changes kind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/base/CPtrArrayCtrl.h"
#include "common/base/CPtrListCtrl.h"
#include "common/base/FileList.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {
// The list stores untyped pointers, so the cast is right only for entries that a narrow call put
// there. Taking the base type lets it read both list classes.
std::vector<std::string> Strings(CPtrCtrl& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) out.emplace_back(static_cast<const char*>(list.GetAt(i)));
    return out;
}
std::vector<std::wstring> WideStrings(CPtrCtrl& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.GetCount(); ++i) out.emplace_back(static_cast<const wchar_t*>(list.GetAt(i)));
    return out;
}
using Names = std::vector<std::string>;
}  // namespace

class FolderListing : public testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"b.gz", "a.DAT", "c.data", "d", "e.dat.bak", "f.dat2", ".h.dat", "sub2/x", "sub1/y",
                              ".hsub/z"})
            WriteText(dir / f, "x");
    }
    // Runs after every test, so a test may end with filled lists; one that lists twice frees them
    // itself in between.
    ~FolderListing() override {
        FreeFileListA(&folders);
        FreeFileListA(&files);
    }
    TempFolder dir;
    CPtrArrayCtrl folders;
    CPtrListCtrl files;
};

TEST_F(FolderListing, SortedNamesWithHiddenOnRequest) {
    // The last two arguments ask for hidden entries and for full paths. With both at 0 the results
    // are bare names, without .h.dat and .hsub.
    GetLocalFolderFileListA(dir.path().c_str(), &folders, &files, nullptr, 0, 0);
    EXPECT_EQ(Strings(folders), (Names{"sub1", "sub2"}));
    EXPECT_EQ(Strings(files), (Names{"a.DAT", "b.gz", "c.data", "d", "e.dat.bak", "f.dat2"}));
    FreeFileListA(&folders);
    FreeFileListA(&files);
    GetLocalFolderFileListA(dir.path().c_str(), &folders, &files, nullptr, 1, 1);
    EXPECT_EQ(Strings(folders), (Names{dir / ".hsub", dir / "sub1", dir / "sub2"}));
    EXPECT_EQ(Strings(files).front(), dir / ".h.dat");
    EXPECT_EQ(files.GetCount(), 7);
}

TEST_F(FolderListing, FilterTakesEveryItemWholeIgnoringCase) {
    GetLocalFolderFileListA(dir.path().c_str(), nullptr, &files, ".dat;.gz", 0, 0);
    EXPECT_EQ(Strings(files), (Names{"a.DAT", "b.gz"}));
    FreeFileListA(&files);
    GetLocalFolderFileListA(dir.path().c_str(), nullptr, &files, ".dat2;.dat", 0, 0);
    EXPECT_EQ(Strings(files), (Names{"a.DAT", "f.dat2"}));  // ".dat" counts although ".dat2" holds it
    FreeFileListA(&files);
    GetLocalFolderFileListA(dir.path().c_str(), &folders, &files, ".none", 0, 0);
    EXPECT_EQ(files.GetCount(), 0);
    EXPECT_EQ(folders.GetCount(), 2);  // folders are never filtered
}

TEST_F(FolderListing, ListsAreEmptiedFirstAndMissingFolderLeavesThemEmpty) {
    CPtrArrayCtrl stale;
    static char marker[] = "stale";
    // AddData keeps the pointer itself, so the entry refers to a static array; emptying the list
    // must drop it without freeing the text.
    stale.AddData(marker, -1);
    GetLocalFolderFileListA((dir / "missing").c_str(), &stale, nullptr, nullptr, 1, 0);
    EXPECT_EQ(stale.GetCount(), 0);
    GetLocalFolderFileListA(nullptr, &folders, &files, nullptr, 1, 0);
    EXPECT_EQ(folders.GetCount() + files.GetCount(), 0);
}

TEST_F(FolderListing, WideNamesAndLinks) {
    WriteText(dir / "\xc3\xa4.txt", "x");
    TempFolder outside;
    WriteText(outside / "o", "x");
    fs::create_directory_symlink(outside.path(), dir / "linkdir");
    fs::create_symlink(outside / "o", dir / "linkfile");
    std::wstring wdir(dir.path().begin(), dir.path().end());
    CPtrArrayCtrl wfolders, wfiles;
    // The name has two UTF-8 bytes before its dot on disk but one wide character in the result,
    // and .TXT still has to match it.
    GetLocalFolderFileListW(wdir.c_str(), &wfolders, &wfiles, L".TXT", 0, 1);
    EXPECT_EQ(WideStrings(wfiles), (std::vector<std::wstring>{wdir + L"/\u00e4.txt"}));
    EXPECT_EQ(WideStrings(wfolders), (std::vector<std::wstring>{wdir + L"/linkdir", wdir + L"/sub1", wdir + L"/sub2"}));
    FreeFileListW(&wfolders);
    FreeFileListW(&wfiles);
    GetLocalFolderFileListA(dir.path().c_str(), nullptr, &files, nullptr, 0, 0);
    // A link is listed as what it points to; names sort by bytes, so "\xc3\xa4" comes last.
    EXPECT_EQ(Strings(files), (Names{"a.DAT", "b.gz", "c.data", "d", "e.dat.bak", "f.dat2", "linkfile", "\xc3\xa4.txt"}));
}

TEST(SubFolderFileList, SubfoldersFilesComeBeforeTheFolderOwn) {
    TempFolder dir;
    for (const char* f : {"S/s.dat", "S/A/a.dat", "S/A/A1/a1.dat", "S/B/b.dat", "S/B/skip.txt", "S/A/.hid/h.dat"})
        WriteText(dir / f, "x");
    TempFolder outside;
    WriteText(outside / "out.dat", "x");
    // Neither link may be followed: out.dat would turn up as an extra path, and loop leads back up
    // to S.
    fs::create_directory_symlink(outside.path(), dir / "S/B/link");
    fs::create_directory_symlink(dir / "S", dir / "S/A/loop");
    CPtrArrayCtrl files;
    static char marker[] = "kept";
    files.AddData(marker, -1);
    GetSubFolderFileListA(dir.path().c_str(), "S", &files, ".dat", 0, 1);
    // The marker plus four matches; skip.txt fails the filter and h.dat sits in a hidden folder.
    ASSERT_EQ(files.GetCount(), 5);
    EXPECT_EQ(files.GetAt(0), marker);  // not emptied first
    // The static marker has to leave the list before FreeFileListA gets it.
    files.DeleteAt(0, 1);
    EXPECT_EQ(Strings(files), (Names{dir / "S/A/A1/a1.dat", dir / "S/A/a.dat", dir / "S/B/b.dat", dir / "S/s.dat"}));
    FreeFileListA(&files);
    GetSubFolderFileListA(dir.path().c_str(), "S", &files, ".dat", 0, 0);
    EXPECT_EQ(Strings(files), (Names{dir / "S/s.dat"}));
    FreeFileListA(&files);
    std::wstring wroot(dir.path().begin(), dir.path().end());
    // Hidden entries are on, so .hid is walked too and sorts before A1.
    GetSubFolderFileListW(wroot.c_str(), L"S/A", &files, nullptr, 1, 1);
    EXPECT_EQ(WideStrings(files), (std::vector<std::wstring>{wroot + L"/S/A/.hid/h.dat", wroot + L"/S/A/A1/a1.dat",
                                                            wroot + L"/S/A/a.dat"}));
    FreeFileListW(&files);
}

TEST(SubFolderFileList, PathsOver259CharactersAreWhole) {
    TempFolder dir;
    std::string deep = "r";
    // Five names of 60 characters with their slashes make 305 characters, past 259 even without
    // the temporary folder's path.
    for (int i = 0; i < 5; ++i) deep += "/" + std::string(60, static_cast<char>('p' + i));
    WriteText(dir / (deep + "/end.dat"), "x");
    CPtrArrayCtrl files;
    GetSubFolderFileListA(dir.path().c_str(), "r", &files, nullptr, 0, 1);
    ASSERT_EQ(files.GetCount(), 1);
    EXPECT_EQ(std::string(static_cast<const char*>(files.GetAt(0))), dir / (deep + "/end.dat"));
    FreeFileListA(&files);
    FreeFileListA(nullptr);
}
