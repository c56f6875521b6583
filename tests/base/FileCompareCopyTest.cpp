/*
 * Checks the comparison of two files' contents and the file copy that reports its progress. The
 * comparison is held against the cmp command on files larger than three megabytes, and the copy's
 * result is in turn verified with that comparison. A recording listener keeps each progress call,
 * so the tests can compare the whole sequence and not just the last one.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/base/FileCompare.h"
#include "common/base/FileCopyWithCallback.h"
#include "tests/support/TempFolder.h"

namespace {
// i * 31 alone repeats every 256 bytes; the XOR with i >> 11 changes the pattern from one
// 2048-byte block to the next.
std::string Pattern(size_t size, int seed) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 31 + seed) ^ (i >> 11));
    return s;
}

struct Recorder : IFileCopyProgressListener {
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    uint64_t user = 0;
    void OnFileCopyProgress(uint64_t userValue, uint64_t copied, uint64_t total) override {
        user = userValue;
        calls.emplace_back(copied, total);
    }
};
}  // namespace

TEST(IsFileDataEqual, AgreesWithCmp) {
    TempFolder dir;
    const std::string big = Pattern(3 * 1048576 + 5, 1);
    std::string lateDiff = big;
    lateDiff[3 * 1048576 + 2] ^= 1;  // differs only in the last chunk
    // A pure prefix of the big file: no shared byte differs, so only the length can tell them
    // apart.
    std::string shorter = big.substr(0, big.size() - 1);
    WriteText(dir / "a", big);
    WriteText(dir / "same", big);
    WriteText(dir / "late", lateDiff);
    WriteText(dir / "short", shorter);
    WriteText(dir / "e1", "");
    WriteText(dir / "e2", "");
    for (const char* other : {"same", "late", "short", "e1"}) {
        // cmp exits with 0 only for equal files, which is turned into the 1 that the function
        // returns.
        int cmpSays = RunShell("cmp -s '" + (dir / "a") + "' '" + (dir / other) + "'") == 0 ? 1 : 0;
        EXPECT_EQ(IsFileDataEqual((dir / "a").c_str(), (dir / other).c_str()), cmpSays) << other;
    }
    EXPECT_EQ(IsFileDataEqual((dir / "e1").c_str(), (dir / "e2").c_str()), 1);
    EXPECT_EQ(IsFileDataEqual((dir / "a").c_str(), (dir / "missing").c_str()), 0);
    EXPECT_EQ(IsFileDataEqual(nullptr, (dir / "a").c_str()), 0);
    std::filesystem::create_directory(dir / "d1");
    std::filesystem::create_directory(dir / "d2");
    EXPECT_EQ(IsFileDataEqual((dir / "d1").c_str(), (dir / "d2").c_str()), 0);  // folders are no files
}

TEST(CopyFileWithCallback, ReportsEveryMegabyteAndCopiesExactly) {
    TempFolder dir;
    WriteText(dir / "src", Pattern(2621440, 3));
    // The old content is longer than the source, so a copy that doesn't truncate would leave a
    // tail of 'x' behind.
    WriteText(dir / "dst", std::string(5000000, 'x'));  // overwritten, not merged
    Recorder progress;
    EXPECT_EQ(CopyFileWithCallback((dir / "src").c_str(), (dir / "dst").c_str(), &progress, 77), 1);
    // 2621440 bytes are 2.5 MiB: one call at the start, one after each full MiB, and a last one
    // for the remaining half.
    std::vector<std::pair<uint64_t, uint64_t>> expected = {
        {0, 2621440}, {1048576, 2621440}, {2097152, 2621440}, {2621440, 2621440}};
    EXPECT_EQ(progress.calls, expected);
    EXPECT_EQ(progress.user, 77u);
    EXPECT_EQ(IsFileDataEqual((dir / "src").c_str(), (dir / "dst").c_str()), 1);
}

TEST(CopyFileWithCallback, EmptySourceAndFailures) {
    TempFolder dir;
    WriteText(dir / "empty", "");
    Recorder progress;
    EXPECT_EQ(CopyFileWithCallback((dir / "empty").c_str(), (dir / "copy").c_str(), &progress, 0), 1);
    // With an empty source the listener isn't called at all, yet the copy succeeds and the target
    // is created.
    EXPECT_TRUE(progress.calls.empty());
    EXPECT_EQ(ReadText(dir / "copy"), "");
    EXPECT_TRUE(std::filesystem::exists(dir / "copy"));

    EXPECT_EQ(CopyFileWithCallback((dir / "missing").c_str(), (dir / "c2").c_str(), nullptr, 0), 0);
    // A source that can't be read must not leave an empty target behind; the folder used as a
    // source below follows the same rule.
    EXPECT_FALSE(std::filesystem::exists(dir / "c2"));
    EXPECT_EQ(CopyFileWithCallback((dir / "empty").c_str(), (dir / "no/folder/c3").c_str(), nullptr, 0), 0);
    EXPECT_EQ(CopyFileWithCallback(nullptr, (dir / "c4").c_str(), nullptr, 0), 0);
    EXPECT_EQ(CopyFileWithCallback(dir.path().c_str(), (dir / "c5").c_str(), nullptr, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "c5"));
}

TEST(CopyFileWithCallback, AFullDeviceIsAFailure) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempFolder dir;
    WriteText(dir / "src", Pattern(100, 1));
    // The device accepts the open but refuses data. With buffered output, 100 bytes may fail only
    // at the flush or close, so those results count too.
    EXPECT_EQ(CopyFileWithCallback((dir / "src").c_str(), "/dev/full", nullptr, 0), 0);
}
