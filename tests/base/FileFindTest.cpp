/*
 * Checks the search for a name in one folder or through its subfolders, and the reading of a
 * file's three times. The search tests share a fixture that builds a small tree, with the same
 * name at different depths and with hidden entries. Searches return 1 or 0 and can also write the
 * path that was found, so the tests check both the answer and which of several hits came first.
 * The time test sets known times and compares the result with stat.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/base/FileFind.h"
#include "common/base/FileInfo.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

class FileFind : public testing::Test {
protected:
    void SetUp() override {
        // "target" lies under both a and b to show the search order, and "deep" can only be
        // reached through a hidden folder.
        for (const char* f : {"A.TXT", ".secret", "a/x.txt", "a/a1/target", "b/target", "b/.hid/deep"})
            WriteText(dir / f, "x");
    }
    TempFolder dir;
};

TEST_F(FileFind, InFolderIsExactAndCaseSensitive) {
    EXPECT_EQ(FindFileInFolderA(dir.path().c_str(), "A.TXT", 0), 1);
    EXPECT_EQ(FindFileInFolderA(dir.path().c_str(), "a.txt", 0), 0);
    EXPECT_EQ(FindFileInFolderA(dir.path().c_str(), "a", 0), 1);  // folders count too
    // Names with a leading dot count only when the last argument is 1.
    EXPECT_EQ(FindFileInFolderA(dir.path().c_str(), ".secret", 0), 0);
    EXPECT_EQ(FindFileInFolderA(dir.path().c_str(), ".secret", 1), 1);
    EXPECT_EQ(FindFileInFolderW(std::wstring(dir.path().begin(), dir.path().end()).c_str(), L"A.TXT", 0), 1);
    EXPECT_EQ(FindFileInFolderA((dir / "missing").c_str(), "A.TXT", 1), 0);
    EXPECT_EQ(FindFileInFolderA(nullptr, "A.TXT", 1), 0);
}

TEST_F(FileFind, SubFolderSearchIsDepthFirstInNameOrder) {
    char out[260] = "untouched";
    // No "target" lies directly in the root, so without the subfolder flag this is a miss, and a
    // miss must leave the caller's buffer alone.
    EXPECT_EQ(FindFileInSubFolderA(dir.path().c_str(), nullptr, "target", 0, 0, out), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(FindFileInSubFolderA(dir.path().c_str(), nullptr, "target", 0, 1, out), 1);
    EXPECT_EQ(std::string(out), dir / "a/a1/target");
    // The second argument narrows the search to a folder below the root, and the path written
    // still includes the root.
    EXPECT_EQ(FindFileInSubFolderA(dir.path().c_str(), "b", "target", 0, 0, out), 1);
    EXPECT_EQ(std::string(out), dir / "b/target");
    // The name itself isn't hidden, but its parent .hid is, so the folder isn't entered without
    // the hidden flag.
    EXPECT_EQ(FindFileInSubFolderA(dir.path().c_str(), nullptr, "deep", 0, 1, nullptr), 0);
    EXPECT_EQ(FindFileInSubFolderA(dir.path().c_str(), nullptr, "deep", 1, 1, nullptr), 1);
    wchar_t wout[260];
    std::wstring wroot(dir.path().begin(), dir.path().end());
    EXPECT_EQ(FindFileInSubFolderW(wroot.c_str(), L"a", L"target", 0, 1, wout), 1);
    EXPECT_EQ(std::wstring(wout), wroot + L"/a/a1/target");
}

TEST_F(FileFind, AHitThatDoesNotFitIsPassedOver) {
    std::string deep = "a";
    // Five levels of 61 characters add 305, which is already more than the 300 characters of out.
    for (int i = 0; i < 5; ++i) deep += "/" + std::string(60, 'd');
    WriteText(dir / (deep + "/far"), "x");
    WriteText(dir / "b/far", "x");
    char out[300];
    ASSERT_EQ(FindFileInSubFolderA(dir.path().c_str(), nullptr, "far", 0, 1, out), 1);
    EXPECT_EQ(std::string(out), dir / "b/far");  // the deeper hit comes first but is too long
    EXPECT_EQ(FindFileInSubFolderA(dir.path().c_str(), nullptr, "far", 0, 1, nullptr), 1);
}

TEST_F(FileFind, LinksAreNotEntered) {
    TempFolder outside;
    WriteText(outside / "only_outside", "x");
    fs::create_directory_symlink(outside.path(), dir / "a/link");
    // This link leads back to the root, so a search that followed it would go round in a circle.
    // The search for a missing name below has to walk the whole tree and still end.
    fs::create_directory_symlink(dir.path(), dir / "b/loop");
    EXPECT_EQ(FindFileInSubFolderA(dir.path().c_str(), nullptr, "only_outside", 1, 1, nullptr), 0);
    EXPECT_EQ(FindFileInSubFolderA(dir.path().c_str(), nullptr, "nothing_here", 1, 1, nullptr), 0);
}

TEST(GetFileSystemTime, AgreesWithStat) {
    TempFolder dir;
    WriteText(dir / "f", "x");
    // Two different times, so swapped access and write results would be noticed.
    struct timespec times[2] = {{1600000000, 0}, {1700000123, 0}};  // access, write
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "f").c_str(), times, 0), 0);
    SYSTEMTIME created{}, accessed{}, written{};
    ASSERT_EQ(GetFileSystemTimeA((dir / "f").c_str(), &created, &accessed, &written), 1);
    struct stat st;
    ASSERT_EQ(stat((dir / "f").c_str(), &st), 0);
    // The fields are compared as local time. tm counts years from 1900 and months from 0, hence
    // the offsets.
    auto same = [](const SYSTEMTIME& s, time_t t) {
        tm local;
        localtime_r(&t, &local);
        return s.wYear == local.tm_year + 1900 && s.wMonth == local.tm_mon + 1 && s.wDay == local.tm_mday &&
               s.wHour == local.tm_hour && s.wMinute == local.tm_min && s.wSecond == local.tm_sec;
    };
    EXPECT_TRUE(same(written, st.st_mtim.tv_sec));
    EXPECT_TRUE(same(accessed, st.st_atim.tv_sec));
    // utimensat can't set the creation time, so only a lower bound is checked.
    EXPECT_GE(created.wYear, 2024);  // birth time: when the test wrote it

    SYSTEMTIME untouched{};
    untouched.wYear = 1;
    EXPECT_EQ(GetFileSystemTimeA((dir / "missing").c_str(), &untouched, nullptr, nullptr), 0);
    EXPECT_EQ(untouched.wYear, 1);
    // Null outputs are allowed, so a caller can ask for just one of the three times.
    EXPECT_EQ(GetFileSystemTimeW(std::wstring(dir.path().begin(), dir.path().end()).append(L"/f").c_str(), nullptr,
                                 nullptr, &written),
              1);
}
