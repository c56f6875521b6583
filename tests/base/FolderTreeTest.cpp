/*
 * Tests creating, querying, deleting and copying folder trees on real temporary folders. The
 * deletion and copy fixtures each build a fixed tree before a test and then look at the disk,
 * since most of these calls are judged by what they leave behind. Copies are compared with a
 * reference made by cp, using diff. Links, loops, a copy into its own source, long paths and a
 * path that cannot be converted are covered as special cases.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/base/FileInfo.h"
#include "common/base/FolderTree.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

TEST(RecursiveCreateDirectory, CreatesEveryMissingParent) {
    TempFolder dir;
    std::string deep = dir / "x/y/z";
    RecursiveCreateDirectoryA(deep.c_str());
    EXPECT_TRUE(fs::is_directory(deep));
    RecursiveCreateDirectoryA(deep.c_str());  // existing: no harm
    // The wide path mixes in backslashes and ends with one; the folders must still come out as
    // w1/w2 and not as one name holding backslashes.
    std::wstring wide = std::wstring(dir.path().begin(), dir.path().end()) + L"\\w1\\w2\\";
    RecursiveCreateDirectoryW(wide.c_str());
    EXPECT_TRUE(fs::is_directory(dir / "w1/w2"));
    // Empty, root and null paths leave nothing to create; the calls just have to return.
    RecursiveCreateDirectoryA("");
    RecursiveCreateDirectoryA("/");
    RecursiveCreateDirectoryA(nullptr);
}

TEST(RecursiveCreateDirectory, HandlesPathsOver259Characters) {
    TempFolder dir;
    std::string deep = dir.path();
    // Six names of 50 characters with their slashes add 306 characters to the root.
    for (int i = 0; i < 6; ++i) deep += "/" + std::string(50, static_cast<char>('a' + i));
    ASSERT_GT(deep.size(), 300u);
    RecursiveCreateDirectoryA(deep.c_str());
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_EQ(IsDirA(deep.c_str()), 1);
}

TEST(IsDirAndIsFileExist, FilesFoldersAndMissing) {
    TempFolder dir;
    WriteText(dir / "f.txt", "x");
    EXPECT_EQ(IsDirA(dir.path().c_str()), 1);
    EXPECT_EQ(IsDirA((dir / "f.txt").c_str()), 0);
    EXPECT_EQ(IsFileExistA((dir / "f.txt").c_str()), 1);
    // A folder counts as existing too, so a 1 from this call does not mean a regular file; IsDirA
    // tells them apart.
    EXPECT_EQ(IsFileExistA(dir.path().c_str()), 1);
    EXPECT_EQ(IsFileExistA((dir / "none").c_str()), 0);
    EXPECT_EQ(IsFileExistW(L"/no/such/zolt/path"), 0);
    EXPECT_EQ(IsDirW(std::wstring(dir.path().begin(), dir.path().end()).c_str()), 1);
    EXPECT_EQ(IsDirA(nullptr), 0);
    EXPECT_EQ(IsFileExistA(nullptr), 0);
}

class RemoveFileTree : public testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"a.dat", "b.gz", ".hidden.dat", "keep.txt", "s1/c.dat", "s1/keep.txt", "s1/s2/d.dat",
                              "s3/e.dat"})
            WriteText(dir / f, "data");
    }
    // Follows links, so a link whose target is gone reads as missing. The link test therefore asks
    // for the status of the link itself.
    bool Has(const char* f) const { return fs::exists(dir / f); }
    TempFolder dir;
};

TEST_F(RemoveFileTree, FilteredRecursiveDeleteKeepsOtherFilesAndTheirFolders) {
    // A subfolder goes once nothing is left in it: s1/s2 and s3 lose their single file and vanish,
    // while s1 stays because of its keep.txt.
    RemoveFileA(dir.path().c_str(), ".DAT;.gz", 1, 1);
    for (const char* gone : {"a.dat", "b.gz", ".hidden.dat", "s1/c.dat", "s1/s2/d.dat", "s1/s2", "s3"})
        EXPECT_FALSE(Has(gone)) << gone;
    for (const char* kept : {"keep.txt", "s1/keep.txt", "s1"}) EXPECT_TRUE(Has(kept)) << kept;
    EXPECT_TRUE(fs::is_directory(dir.path()));
}

TEST_F(RemoveFileTree, WithoutRecurseOnlyTheFolderItself) {
    // A null filter matches all files, and the last argument at 0 keeps the call out of the
    // subfolders.
    RemoveFileA(dir.path().c_str(), nullptr, 1, 0);
    EXPECT_FALSE(Has("a.dat"));
    EXPECT_FALSE(Has("keep.txt"));
    EXPECT_TRUE(Has("s1/c.dat"));
    EXPECT_TRUE(Has("s3/e.dat"));
}

TEST_F(RemoveFileTree, LinksAreRemovedButNeverFollowed) {
    TempFolder outside;
    WriteText(outside / "precious.dat", "keep me");
    WriteText(outside / "sub/deep.dat", "keep me");
    fs::create_directory_symlink(outside.path(), dir / "s1/linkdir");
    fs::create_symlink(outside / "precious.dat", dir / "linkfile.dat");
    // Following this link would start again at the top of the tree being deleted.
    fs::create_directory_symlink(dir.path(), dir / "s3/loop");  // a loop back to the top
    RemoveFileW(std::wstring(dir.path().begin(), dir.path().end()).c_str(), nullptr, 1, 1);
    EXPECT_EQ(ReadText(outside / "precious.dat"), "keep me");
    EXPECT_EQ(ReadText(outside / "sub/deep.dat"), "keep me");
    // symlink_status looks at the link and not its target; plain exists would report on
    // precious.dat, which is still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "linkfile.dat")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "s1/linkdir")));
    EXPECT_FALSE(Has("s1"));
    EXPECT_FALSE(Has("s3"));
}

class CopyTree : public testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"a.txt", ".hidden", "sub/b.bin", "sub/deeper/c", "empty_dir/.keep", "other/d"})
            WriteText(src / f, std::string("content of ") + f);
        // The file was written just to get its parent folder made; removing it leaves an empty
        // folder for the copy to reproduce.
        fs::remove(src / "empty_dir/.keep");
    }
    // diff returns 0 when both trees have the same names and contents.
    int DiffR(const std::string& a, const std::string& b) { return RunShell("diff -r '" + a + "' '" + b + "'"); }
    TempFolder src;
    TempFolder work;
};

TEST_F(CopyTree, EqualsCpR) {
    // The target must not exist yet, or cp would put the source folder inside it instead of
    // copying its contents there.
    ASSERT_EQ(RunShell("cp -r '" + src.path() + "' '" + (work / "ref") + "'"), 0);
    // The old text has 36 characters and the new one 16, so an overwrite that did not shorten the
    // file would leave a tail for diff to find.
    WriteText(work / "mine/a.txt", "old text that is longer than the new");
    RecursiveCopyDirectoryA(src.path().c_str(), (work / "mine").c_str());
    EXPECT_EQ(DiffR(work / "ref", work / "mine"), 0);
    EXPECT_TRUE(fs::is_directory(work / "mine/empty_dir"));
}

TEST_F(CopyTree, IntoItsOwnSubfolderEnds) {
    // The reference is taken before the call, because afterwards the source also holds the copy.
    ASSERT_EQ(RunShell("cp -r '" + src.path() + "' '" + (work / "ref") + "'"), 0);
    std::wstring wsrc(src.path().begin(), src.path().end());
    RecursiveCopyDirectoryW(wsrc.c_str(), (wsrc + L"/other/copy").c_str());
    ASSERT_TRUE(fs::is_directory(src / "other/copy"));
    // The copy holds the tree as it was, without a copy of itself.
    EXPECT_EQ(DiffR(work / "ref", src / "other/copy"), 0);
}

TEST_F(CopyTree, LongPathsAreCopiedWhole) {
    std::string deep = "sub";
    for (int i = 0; i < 5; ++i) deep += "/" + std::string(60, static_cast<char>('k' + i));
    WriteText(src / (deep + "/long.txt"), "far down");
    RecursiveCopyDirectoryA(src.path().c_str(), (work / "copy").c_str());
    ASSERT_GT((work / "copy/" + deep + "/long.txt").size(), 300u);
    EXPECT_EQ(ReadText(work / "copy/" + deep + "/long.txt"), "far down");
}

TEST(RemoveFile, AnUnconvertibleWidePathDeletesNothingHere) {
    TempFolder dir;
    WriteText(dir / "victim.txt", "x");
    std::string saved = std::filesystem::current_path();
    // If the failed conversion were treated as an empty or relative path, the calls would work on
    // the current folder, so that folder is made the one holding victim.txt.
    std::filesystem::current_path(dir.path());
    const wchar_t bad[] = {0xD800, 0};  // a lone surrogate has no UTF-8 form
    RemoveFileW(bad, nullptr, 1, 1);
    RecursiveCopyDirectoryW(bad, L"copy");
    std::filesystem::current_path(saved);
    EXPECT_TRUE(fs::exists(dir / "victim.txt"));
}
