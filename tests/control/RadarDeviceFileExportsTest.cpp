// The file replay device's exports act on the control object's own device: its handle, the
// host's data source and the total it gives, seeks, loop and a forced file switch.
#include "dataprocess/control/RadarDeviceFileExports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/base/CPtrCtrl.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/acquisition/devices/CRadarDevice_File.h"
#include "tests/support/TempFolder.h"
#include "tests/support/PipelineTestKit.h"

using zolt_test::PatternBytes;

namespace {

constexpr size_t kMiB = 1048576;

class ListingSource : public IFileRadarDataSource {
public:
    void OnFileRadarGetFileList(CPtrCtrl* files) override {
        ++listCalls;
        for (const std::string& name : files_) {
            char* copy = new char[name.size() + 1];
            std::memcpy(copy, name.c_str(), name.size() + 1);
            files->AddData(copy);
        }
    }
    void OnFileRadarReadLoopStart(uint64_t) override { ++loops; }
    std::vector<std::string> files_;
    int listCalls = 0;
    int loops = 0;
};

// Two recordings of 1 and 2 MiB listed by a data source, with a missing file between them.
class FileExports : public ::testing::Test {
protected:
    void SetUp() override {
        bytes = PatternBytes(3 * kMiB, 7);
        const std::string first = temp / "RadarData_1.dat";
        const std::string second = temp / "RadarData_2.dat";
        std::ofstream(first, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), kMiB);
        std::ofstream(second, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data() + kMiB), 2 * kMiB);
        source.files_ = {first, temp / "missing.dat", second};
        ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(&source, 9);
    }
    void TearDown() override {
        Device()->Stop();
        ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(nullptr, 0);
        ZOLT_Interface_RadarDevice_File_SetLoopReadFile(0);
    }
    static CRadarDevice_File* Device() {
        return dynamic_cast<CRadarDevice_File*>(ZOLT_Interface_RadarDevice_File_GetDefault());
    }
    // The next read's bytes through the handle, compared with the recording at offset.
    void ExpectNextReadAt(size_t offset) {
        std::vector<uint8_t> block(4096);
        ASSERT_EQ(Device()->ReadData(block.data(), 4096, 100, 0), 4096);
        EXPECT_TRUE(std::equal(block.begin(), block.end(), bytes.begin() + offset)) << "offset " << offset;
    }
    // Reads through the handle until it gives nothing; the byte count.
    size_t Drain() {
        std::vector<uint8_t> block(65536);
        size_t total = 0;
        for (int empty = 0; empty < 3;) {
            const int got = Device()->ReadData(block.data(), 65536, 100, 0);
            if (got <= 0) {
                ++empty;
            } else {
                empty = 0;
                total += static_cast<size_t>(got);
            }
            if (total > 8 * kMiB) break;
        }
        return total;
    }

    TempFolder temp;
    std::vector<uint8_t> bytes;
    ListingSource source;
};

TEST_F(FileExports, DefaultIsTheControlObjectsDeviceAndTheSourceGivesItsList) {
    ASSERT_NE(Device(), nullptr);
    EXPECT_EQ(ZOLT_Interface_RadarDevice_File_GetDefault(), RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_FILE));
    EXPECT_EQ(source.listCalls, 1);
    EXPECT_EQ(Device()->GetFileCount(), 3);
    // The missing file adds nothing to the total.
    EXPECT_DOUBLE_EQ(Device()->GetTotalMB(), 3.0);
    Device()->Start();
    ExpectNextReadAt(0);
}

TEST_F(FileExports, SeeksLandInTheListAndAreLimitedToIt) {
    struct Case {
        const char* name;
        void (*seek)();
        long long offset;  // -1: past the end, nothing more to read
    };
    const Case cases[] = {
        {"half", [] { ZOLT_Interface_RadarDevice_File_SeekToPercent(50); }, static_cast<long long>(kMiB * 3 / 2)},
        {"pos 2.25", [] { ZOLT_Interface_RadarDevice_File_SeekToPos(2.25); }, static_cast<long long>(kMiB * 9 / 4)},
        {"negative", [] { ZOLT_Interface_RadarDevice_File_SeekToPos(-4.0); }, 0},
        {"150 percent", [] { ZOLT_Interface_RadarDevice_File_SeekToPercent(150); }, -1},
        {"beyond", [] { ZOLT_Interface_RadarDevice_File_SeekToPos(99.0); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device()->Start();
        c.seek();
        if (c.offset >= 0) {
            ExpectNextReadAt(static_cast<size_t>(c.offset));
        } else {
            EXPECT_EQ(Drain(), 0u);
        }
        Device()->Stop();
        // Stop empties the list: the next round takes it from the source again.
        ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(&source, 9);
    }
}

TEST_F(FileExports, LoopAndForcedSwitch) {
    // A file that cannot be opened ends the replay where it comes: leave it out here.
    source.files_.erase(source.files_.begin() + 1);
    ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(&source, 9);
    Device()->Start();
    ExpectNextReadAt(0);
    // The rest of the first file is skipped.
    ZOLT_Interface_RadarDevice_File_ForceSwitchFile();
    ExpectNextReadAt(kMiB);
    ZOLT_Interface_RadarDevice_File_SetLoopReadFile(1);
    // The read that starts the list again gives the first file's first bytes.
    std::vector<uint8_t> block(65536);
    int got = 0;
    do {
        got = Device()->ReadData(block.data(), 65536, 100, 0);
        ASSERT_GT(got, 0);
    } while (source.loops == 0);
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + got, bytes.begin()));
    ZOLT_Interface_RadarDevice_File_SetLoopReadFile(0);
    EXPECT_EQ(Drain(), 3 * kMiB - static_cast<size_t>(got));
}

}  // namespace
