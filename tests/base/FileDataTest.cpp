/*
 * Checks reading a whole file into a buffer, writing and appending, and the two low-level loops
 * that read and write a stream fully. Results are compared with text written or read through the
 * temp folder helpers. The failure cases look at what the caller is left with: a null pointer, an
 * unchanged file or one traced warning.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/FileData.h"
#include "common/base/file_fully_internal.h"
#include "tests/support/TempFolder.h"

TEST(ReadFileData, ReadsWholeFileAndReportsSizeWithoutBuffer) {
    TempFolder dir;
    std::string content(300000, '\0');
    // The factor 7 is odd, so the bytes run through all 256 values, zero included; the comparison
    // below therefore passes the length explicitly.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    WriteText(dir / "a.bin", content);

    uint8_t* data = reinterpret_cast<uint8_t*>(1);
    ASSERT_EQ(ReadFileDataA((dir / "a.bin").c_str(), &data), 300000);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 300000), content);
    ReleaseFileData(data);

    EXPECT_EQ(ReadFileDataA((dir / "a.bin").c_str(), nullptr), 300000);
    // Widening char by char is correct only while the temp path is plain ASCII.
    std::wstring wide(dir.path().begin(), dir.path().end());
    EXPECT_EQ(ReadFileDataW((wide + L"\\a.bin").c_str(), nullptr), 300000);  // "\\" accepted
}

TEST(ReadFileData, NothingForEmptyMissingAndFolder) {
    TempFolder dir;
    WriteText(dir / "empty", "");
    for (std::string path : {dir / "empty", dir / "missing", dir.path()}) {
        // The pointer starts as a non-null dummy, so finding null afterwards proves that the call
        // itself reset it.
        uint8_t* data = reinterpret_cast<uint8_t*>(1);
        EXPECT_EQ(ReadFileDataA(path.c_str(), &data), 0) << path;
        EXPECT_EQ(data, nullptr) << path;
    }
    uint8_t* data = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(ReadFileDataA(nullptr, &data), 0);
    EXPECT_EQ(data, nullptr);
    ReleaseFileData(nullptr);
}

TEST(WriteFileData, WritesTruncatesAndAppends) {
    TempFolder dir;
    std::string path = dir / "w.txt";
    WriteFileDataA(path.c_str(), "hello world", 11, 0);
    // Shorter than the first text, so leftovers of "hello world" would show if the file weren't
    // truncated.
    WriteFileDataA(path.c_str(), "bye", 3, 0);
    EXPECT_EQ(ReadText(path), "bye");
    WriteFileDataA(path.c_str(), "-more", 5, 1);
    std::wstring wide(path.begin(), path.end());
    WriteFileDataW(wide.c_str(), "!", 1, 1);
    EXPECT_EQ(ReadText(path), "bye-more!");
    WriteFileDataA(path.c_str(), nullptr, 5, 0);  // null data: untouched
    EXPECT_EQ(ReadText(path), "bye-more!");
}

namespace {
std::vector<std::string> gLines;
void Collect(void*, int level, const char* line, int) { gLines.push_back(std::to_string(level) + ":" + line); }
}  // namespace

TEST(WriteFileData, TracesAWarningWhenTheFileCannotBeCreated) {
    TempFolder dir;
    gLines.clear();
    DbgOutputAddCallback(Collect, nullptr);
    std::string path = dir / "no/such/folder.txt";
    WriteFileDataA(path.c_str(), "x", 1, 0);
    // Removed before the assertions, because a failing ASSERT leaves the test and the callback
    // would stay registered for later tests.
    DbgOutputDelCallback(Collect);
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_NE(gLines[0].find("3:"), std::string::npos);
    EXPECT_NE(gLines[0].find("WriteFile failed create file:" + path + ", error=No such file or directory\r\n"),
              std::string::npos);
}

TEST(FileFully, ReadStopsAtEndAndNullArgumentsGiveZero) {
    TempFolder dir;
    WriteText(dir / "f", "12345");
    FILE* f = std::fopen((dir / "f").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[16] = {};
    // A request for zero bytes must not move the position, or the next read wouldn't get all five
    // bytes.
    EXPECT_EQ(ReadFileFully(f, buf, 0), 0u);
    EXPECT_EQ(ReadFileFully(f, buf, sizeof buf), 5u);
    // The buffer was zeroed, which supplies the terminator that the file doesn't contain.
    EXPECT_STREQ(buf, "12345");
    std::fclose(f);
    EXPECT_EQ(WriteFileFully(nullptr, buf, 3), 0u);
    EXPECT_EQ(ReadFileFully(nullptr, buf, 3), 0u);
}

TEST(ReadFileData, SizeOfAFileOverFourGiBIsNotCut) {
    TempFolder dir;
    std::string path = dir / "sparse";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Kept in 32 bits, 5 GiB + 3 would shrink to 1 GiB + 3, so a cut size can't pass by chance.
    const int64_t size = (5ll << 30) + 3;  // sparse: takes no space
    ASSERT_EQ(ftruncate(fileno(f), size), 0);
    std::fclose(f);
    EXPECT_EQ(ReadFileDataA(path.c_str(), nullptr), size);
}
