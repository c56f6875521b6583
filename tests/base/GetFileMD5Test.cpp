/*
 * Compares GetFileMD5 with the md5sum program on files of chosen sizes, and checks what it returns
 * for paths it cannot read. Each test gets its own folder; the files written there are remembered
 * so that they can be deleted before the folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/base/GetFileMD5.h"
#include "common/base/MD5.h"

namespace {

// Turns the 16 digest bytes into 32 digits, high half first, which is the order md5sum prints.
std::string Hex(const unsigned char* digest) {
    std::string text;
    for (int i = 0; i < 16; ++i) {
        text += MD5::HEX[digest[i] >> 4];
        text += MD5::HEX[digest[i] & 0x0F];
    }
    return text;
}

class GetFileMD5Test : public testing::Test {
protected:
    void SetUp() override {
        mDir = testing::TempDir() + "filemd5_XXXXXX";
        // mkdtemp replaces the six X characters in place, so mDir holds the real path afterwards.
        ASSERT_NE(mkdtemp(mDir.data()), nullptr);
    }
    void TearDown() override {
        // rmdir fails on a folder that is not empty, so the files have to go first.
        for (const std::string& path : mFiles) {
            std::remove(path.c_str());
        }
        rmdir(mDir.c_str());
    }

    std::string WriteRandomFile(const std::string& name, size_t size) {
        const std::string path = mDir + "/" + name;
        std::vector<unsigned char> data(size);
        // Seeding with the size makes the contents the same on every run, so a failure can be
        // repeated.
        std::mt19937 rng(static_cast<unsigned>(size));
        for (auto& byte : data) {
            byte = static_cast<unsigned char>(rng());
        }
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file) {
            if (!data.empty()) {
                std::fwrite(data.data(), 1, data.size(), file);
            }
            std::fclose(file);
        }
        mFiles.push_back(path);
        return path;
    }

    static std::string Md5sum(const std::string& path) {
        FILE* pipe = popen(("md5sum " + path).c_str(), "r");
        char text[33] = {};
        // The array holds 32 digits and the terminator. If nothing can be read the result is an
        // empty text, which never equals a digest and so fails the comparison.
        if (pipe) {
            if (std::fscanf(pipe, "%32s", text) != 1) {
                text[0] = '\0';
            }
            pclose(pipe);
        }
        return text;
    }

    std::string mDir;
    std::vector<std::string> mFiles;
};

constexpr size_t kMiB = 1048576;

}  // namespace

TEST_F(GetFileMD5Test, MatchesMd5sumAroundTheChunkSize) {
    // One byte either side of 1 MiB, exactly 1 MiB and several times that, to catch a lost or
    // repeated piece where reads meet.
    for (size_t size : {size_t{0}, size_t{1}, kMiB - 1, kMiB, kMiB + 1, 5 * kMiB}) {
        SCOPED_TRACE(size);
        const std::string path = WriteRandomFile("f" + std::to_string(size), size);
        unsigned char out[16];
        // The fill makes any digest byte the call fails to write visible.
        std::memset(out, 0xAA, sizeof(out));
        EXPECT_EQ(GetFileMD5(path.c_str(), out), 1);
        EXPECT_EQ(Hex(out), Md5sum(path));
    }
}

// An empty file has a real digest; zeros mean "cannot be read".
TEST_F(GetFileMD5Test, EmptyFileGivesTheDigestOfNothing) {
    const std::string path = WriteRandomFile("empty", 0);
    unsigned char out[16];
    EXPECT_EQ(GetFileMD5(path.c_str(), out), 1);
    EXPECT_EQ(Hex(out), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(GetFileMD5Test, UnreadablePathsGiveZeroAndZeros) {
    const std::string missing = mDir + "/missing";
    // The cast gives all three entries one type, which the braced list needs. On Linux a folder
    // can be opened for reading and fails only when read.
    for (const char* path : {missing.c_str(), mDir.c_str(), static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(path ? path : "(null)");
        unsigned char out[16];
        std::memset(out, 0xAA, sizeof(out));
        EXPECT_EQ(GetFileMD5(path, out), 0);
        EXPECT_EQ(Hex(out), std::string(32, '0'));
    }
    EXPECT_EQ(GetFileMD5(missing.c_str(), nullptr), 0);
}
