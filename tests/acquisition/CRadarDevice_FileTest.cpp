/*
 * Exercises the device that replays recorded radar files as if they were a board's stream. The
 * fixture writes generated bytes as plain or gzip files into a temporary folder, points the device
 * at them and compares what ReadData returns with the bytes written. A recording data source is
 * registered with the device where a test needs to see the callbacks. It logs them in order, and
 * its fields let a test supply the file list, redirect a file, change its start offset or refuse
 * it. The file list has to be built before Start, since Start already opens the first file and the
 * reads then walk through the list.
 */
#include "dataprocess/acquisition/devices/CRadarDevice_File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "common/base/CPtrCtrl.h"
#include "common/base/DbgOutput.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/PeerRun.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarStreamGenerator.h"

using zolt_test::RadarStreamGenerator;
using zolt_test::RadarStreamSettings;
using zolt_test::TraceRecorder;
namespace fs = std::filesystem;

namespace {

// The device's MB figures for totals, progress and seek positions count 1048576 bytes, so 300000
// bytes are about 0.286 MB.
constexpr size_t kMiB = 1048576;
constexpr uint64_t kUser = 0x5151;

// Events hold bare file names, so the expected lists do not depend on where the temporary folder
// lies.
std::string BaseName(const char* path) { return path == nullptr ? "" : fs::path(path).filename().string(); }

// Makes a new[] copy with its own terminator. The pointer goes into the device's file list through
// AddData and is not freed on this side.
char* NewName(const std::string& name) {
    char* copy = new char[name.size() + 1];
    std::copy(name.begin(), name.end(), copy);
    copy[name.size()] = '\0';
    return copy;
}

// Records every call as a line; the list it gives and its answers at file start are set by the
// test.
class RecordingDataSource : public IFileRadarDataSource {
public:
    void OnFileRadarReadStart(uint64_t user) override { Add("Start", user); }
    void OnFileRadarReadLoopStart(uint64_t user) override { Add("LoopStart", user); }
    void OnFileRadarReadEnd(uint64_t user) override { Add("End", user); }
    // An empty list adds nothing, and the device then falls back to its folder. Calls are counted
    // apart from the events because this callback carries no user value to check.
    void OnFileRadarGetFileList(CPtrCtrl* files) override {
        ++listCalls;
        for (const std::string& name : list) files->AddData(NewName(name));
    }
    // The event is logged before path and offset are changed, so it shows what the device proposed
    // and not what the test put in its place. A result of 0 tells the device not to read the file.
    int OnFileRadarReadFileStart(char* path, int* startOffset, uint64_t user) override {
        Add("FileStart " + BaseName(path) + " " + std::to_string(*startOffset), user);
        // Writes up to 260 bytes with the terminator, so the caller's buffer must be at least that
        // large; a longer path would be cut.
        if (!redirectTo.empty()) std::snprintf(path, 260, "%s", redirectTo.c_str());
        if (replaceOffset >= 0) *startOffset = replaceOffset;
        return refuseFiles ? 0 : 1;
    }
    void OnFileRadarReadFileEnd(char* path, uint64_t user) override { Add("FileEnd " + BaseName(path), user); }
    // Keeps the latest pair and logs no event; otherwise the expected event lists would depend on
    // how many blocks a test reads.
    void OnFileRadarReadProcess(double totalMB, double readMB) override {
        std::lock_guard<std::mutex> lock(mutex);
        lastTotal = totalMB;
        lastRead = readMB;
    }

    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        events.clear();
    }
    // Puts back the answers given to the device as well as the event log, for tests that run
    // several cases on one fixture. lastTotal, lastRead and wrongUser keep their values.
    void Reset() {
        Clear();
        list.clear();
        redirectTo.clear();
        replaceOffset = -1;
        refuseFiles = false;
        listCalls = 0;
    }

    std::vector<std::string> list;
    std::string redirectTo;
    // A negative value leaves the device's offset alone; 0 is a real replacement.
    int replaceOffset = -1;
    bool refuseFiles = false;
    int listCalls = 0;
    std::mutex mutex;
    double lastTotal = -1.0;
    double lastRead = -1.0;
    // Stays 0 while the callbacks carry kUser; otherwise it holds the last value that differed.
    uint64_t wrongUser = 0;

private:
    // Common path of the logged callbacks: checks the user value and appends the line under the
    // mutex that Events and Clear also take.
    void Add(const std::string& event, uint64_t user) {
        std::lock_guard<std::mutex> lock(mutex);
        if (user != kUser) wrongUser = user;
        events.push_back(event);
    }
    std::vector<std::string> events;
};

// Recording bytes from the stream generator (a Quillet 1-D FFT stream): realistic and
// compressible, and every frame differs.
std::vector<uint8_t> RecordingBytes(size_t size) {
    RadarStreamSettings settings;
    RadarStreamGenerator generator(settings);
    const size_t perFrame = generator.Bytes(1).size();
    // The division rounds down, so one more frame is generated and the surplus cut off. With
    // frames of 4000 bytes, a size of 10000 would give 2 + 1 frames, 12000 bytes, trimmed to
    // 10000.
    std::vector<uint8_t> bytes = generator.Bytes(static_cast<int>(size / perFrame + 1));
    bytes.resize(size);
    return bytes;
}

void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A file that cannot be opened gives an empty vector, so callers that need content have to check
// for it.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets its own folder, source and device. The members are public because the case tables
// below use plain functions that reach them through a FileDevice pointer. The source is declared
// before the device, so it is destroyed after the device that was given its address.
class FileDevice : public ::testing::Test {
public:
    // Writes the bytes as files of the given sizes, named RadarData_<n>.dat from 1; with gzip they
    // are compressed by gzip itself (RadarData_<n>.dat.gz).
    std::vector<std::string> WriteRecording(const std::vector<uint8_t>& bytes, const std::vector<size_t>& sizes,
                                            bool gzip) {
        std::vector<std::string> paths;
        // Running start of the next file within bytes. The sizes must not add up to more than
        // bytes holds, as nothing here checks it.
        size_t at = 0;
        for (size_t i = 0; i < sizes.size(); ++i) {
            const std::string path = temp / ("RadarData_" + std::to_string(i + 1) + ".dat");
            WriteBytes(path, bytes.data() + at, sizes[i]);
            at += sizes[i];
            if (gzip) {
                // gzip replaces the plain file with one ending in .gz, hence the different path
                // returned. The -n option leaves name and time out of the header.
                EXPECT_EQ(RunShell("gzip -n '" + path + "'"), 0);
                paths.push_back(path + ".gz");
            } else {
                paths.push_back(path);
            }
        }
        return paths;
    }
    // The refresh comes last so that the list is built from the compression mode and folder just
    // set.
    void UseFolder(bool gzip) {
        device.SetCompressData(gzip ? 1 : 0);
        device.SetDataFolder(temp.path().c_str());
        device.RefreshFileList();
    }
    // Reads until the device gives nothing, in blocks of blockSize; the sizes of the blocks go to
    // blockSizes when given.
    std::vector<uint8_t> ReadAll(int blockSize = 65536, std::vector<int>* blockSizes = nullptr) {
        std::vector<uint8_t> all;
        std::vector<uint8_t> block(static_cast<size_t>(blockSize));
        // Three empty reads in a row count as the end, and a block with data starts the count
        // again, so one empty read does not cut the result short. Do not use this on a looping
        // replay that has data: it would not return.
        for (int empty = 0; empty < 3;) {
            const int got = device.ReadData(block.data(), blockSize, 100, 0);
            if (got <= 0) {
                ++empty;
                continue;
            }
            empty = 0;
            if (blockSizes != nullptr) blockSizes->push_back(got);
            all.insert(all.end(), block.begin(), block.begin() + got);
        }
        return all;
    }

    TempFolder temp;
    RecordingDataSource source;
    CRadarDevice_File device;
};

// Length is compared before content, which puts numbered recordings in numeric order without
// parsing digits: RadarData_9.dat has 15 characters and RadarData_10.dat has 16, so 9 comes first.
// For the same reason b.dat precedes a9.dat. Null sorts before the empty string, and equal lengths
// compare without regard to case.
TEST(CompareReplayFileName, OrdersByLengthThenIgnoringCase) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {nullptr, nullptr, 0},      {nullptr, "", -1},        {"", nullptr, 1},
        {"b.dat", "a9.dat", -1},    {"a9.dat", "A10.dat", -1}, {"A10.dat", "a10.DAT", 0},
        {"RadarData_9.dat", "RadarData_10.dat", -1},           {"abc", "abd", -1},
        {"ABD", "abc", 1},          {"x", "x", 0},
    };
    for (const Case& c : cases) {
        const int result = CompareReplayFileName(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since the sign is what callers rely on and not the
        // size of the number.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null");
    }

    std::vector<const char*> names = {"b.dat", "A10.dat", "a9.dat"};
    std::sort(names.begin(), names.end(), [](const char* a, const char* b) { return CompareReplayFileName(a, b) < 0; });
    EXPECT_STREQ(names[0], "b.dat");
    EXPECT_STREQ(names[1], "a9.dat");
    EXPECT_STREQ(names[2], "A10.dat");
}

// Irreflexive, asymmetric, transitive, and equivalence is transitive: std::sort may rely on it.
TEST(CompareReplayFileName, IsAStrictWeakOrder) {
    // The names are picked to upset a careless comparison. The characters _ and [ lie between Z
    // and a in ASCII, so their place against letters depends on which way case is folded, and the
    // bytes above 0x7F are negative where char is signed. All 17 names are tried in every
    // combination of three, 4913 in total.
    const std::vector<const char*> names = {nullptr, "", "a", "A", "b", "ab", "AB", "aB", "a_", "a[", "Z",
                                            "z9.dat", "Z9.DAT", "z10.dat", "\xc3\xa9", "\xc3\x89", "~"};
    auto less = [](const char* a, const char* b) { return CompareReplayFileName(a, b) < 0; };
    // Equivalent means that neither sorts before the other, which is how std::sort sees names such
    // as ab and AB.
    auto equivalent = [&](const char* a, const char* b) { return !less(a, b) && !less(b, a); };
    for (const char* a : names) {
        EXPECT_FALSE(less(a, a));
        for (const char* b : names) {
            if (less(a, b)) {
                EXPECT_FALSE(less(b, a));
            }
            for (const char* c : names) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c));
                }
                if (equivalent(a, b) && equivalent(b, c)) {
                    EXPECT_TRUE(equivalent(a, c));
                }
            }
        }
    }
}

TEST_F(FileDevice, FolderListIsSortedByLengthThenNameAndKeepsOnlyRecordings) {
    for (const char* name : {"RadarData_10.dat", "RadarData_9.dat", "RadarData_2.GZ", "notes.txt",
                             "FILE_Radar_Config.ini", "b.dat"})
        WriteText(temp / name, "x");
    fs::create_directories(temp / "folder.dat");
    UseFolder(false);
    // Four of the seven entries remain: the text file, the ini file and the directory are left out
    // although the directory's name ends in .dat. The upper-case .GZ file is listed even in plain
    // mode and precedes RadarData_9.dat because its name is one character shorter.
    ASSERT_EQ(device.GetFileCount(), 4);
    const char* expected[] = {"b.dat", "RadarData_2.GZ", "RadarData_9.dat", "RadarData_10.dat"};
    for (int i = 0; i < 4; ++i) {
        CBaseStringA name;
        device.GetFileName(i, &name);
        EXPECT_EQ(std::string(name.GetString()), temp / expected[i]);
    }
    CBaseStringA outside;
    // Index 4 is one past the last entry and must give an empty name.
    device.GetFileName(4, &outside);
    EXPECT_STREQ(outside.GetString(), "");
}

TEST_F(FileDevice, ReadsTheListInOrderWithoutMixingFiles) {
    const std::vector<uint8_t> bytes = RecordingBytes(300000);
    WriteRecording(bytes, {100000, 120000, 80000}, false);
    UseFolder(false);
    device.SetFileRadarDataSource(&source, kUser);  // gives no list: the folder's stays
    EXPECT_EQ(device.GetFileCount(), 3);
    source.list = {temp / "RadarData_1.dat", temp / "RadarData_2.dat", temp / "RadarData_3.dat"};
    device.SetFileRadarDataSource(&source, kUser);
    EXPECT_NEAR(device.GetTotalMB(), 300000.0 / kMiB, 1e-12);

    // Start opens the first file itself, so FileStart is logged before Start in the events below.
    device.Start();
    std::vector<int> blocks;
    // Reading never joins two files in one block: 100000 bytes come as 65536 + 34464, 120000 as
    // 65536 + 54464 and 80000 as 65536 + 14464.
    EXPECT_EQ(ReadAll(65536, &blocks), bytes);
    // Each file's last block stops at the file's end.
    EXPECT_EQ(blocks, (std::vector<int>{65536, 34464, 65536, 54464, 65536, 14464}));
    EXPECT_EQ(source.Events(), (std::vector<std::string>{
                                   "FileStart RadarData_1.dat 0", "Start", "FileEnd RadarData_1.dat",
                                   "FileStart RadarData_2.dat 0", "FileEnd RadarData_2.dat",
                                   "FileStart RadarData_3.dat 0", "FileEnd RadarData_3.dat", "End"}));
    EXPECT_EQ(source.wrongUser, 0u);
    EXPECT_NEAR(source.lastRead, 300000.0 / kMiB, 1e-9);
    EXPECT_NEAR(source.lastTotal, 300000.0 / kMiB, 1e-12);

    // Ended: nothing more until the next Start.
    uint8_t one[16];
    EXPECT_EQ(device.ReadData(one, 16, 10, 1), 0);
    // A new Start rewinds to the first file. The smaller block shows that the content does not
    // depend on the block size.
    device.Start();
    EXPECT_EQ(ReadAll(4096), bytes);
}

TEST_F(FileDevice, WaitFullCollectsAcrossReadsButNotAcrossFiles) {
    const std::vector<uint8_t> bytes = RecordingBytes(30000);
    WriteRecording(bytes, {10000, 20000}, false);
    UseFolder(false);
    device.Start();
    std::vector<uint8_t> block(25000);
    // With the last argument set to 1 the read tries to fill the buffer, yet it stops at the end
    // of a file: 25000 bytes are asked for and the first file's 10000 come back. The second call
    // begins with the second file, at byte 10000 of the recording.
    EXPECT_EQ(device.ReadData(block.data(), 25000, 1000, 1), 10000);
    EXPECT_EQ(device.ReadData(block.data(), 25000, 1000, 1), 20000);
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 20000, bytes.begin() + 10000));
    EXPECT_EQ(device.ReadData(block.data(), 25000, 1000, 1), 0);
    // A null buffer is answered with 0.
    EXPECT_EQ(device.ReadData(nullptr, 25000, 1000, 1), 0);
}

// The parameter selects gzip files. The same expectations hold for both forms, so positions,
// offsets and progress count uncompressed bytes.
class FileDeviceSeek : public FileDevice, public ::testing::WithParamInterface<bool> {};

// Files of 3 and 2 MiB, a seek to 4 MiB: the second file opens 1 MiB in.
TEST_P(FileDeviceSeek, SeekLandsInTheSecondFile) {
    const bool gzip = GetParam();
    const std::vector<uint8_t> bytes = RecordingBytes(5 * kMiB);
    WriteRecording(bytes, {3 * kMiB, 2 * kMiB}, gzip);
    UseFolder(gzip);
    device.SetFileRadarDataSource(&source, kUser);  // no list of its own: the folder's stays
    ASSERT_EQ(device.GetFileCount(), 2);
    EXPECT_DOUBLE_EQ(device.GetTotalMB(), 5.0);

    device.Start();
    device.SeekToPos(4.0);
    // Cleared after the seek, so the event expected below proves that the second file is opened by
    // the next read and not inside SeekToPos.
    source.Clear();
    std::vector<uint8_t> block(4096);
    ASSERT_EQ(device.ReadData(block.data(), 4096, 1000, 0), 4096);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), bytes.begin() + 4 * kMiB));
    EXPECT_EQ(source.Events(), (std::vector<std::string>{"FileStart RadarData_2.dat" +
                                                         std::string(gzip ? ".gz" : "") + " 1048576"}));
    EXPECT_EQ(device.GetCurrentFileIndex(), 1);
    EXPECT_DOUBLE_EQ(source.lastTotal, 5.0);
    // Progress counts from the start of the recording and includes the skipped part: 4 MB plus the
    // 4096 bytes just read.
    EXPECT_DOUBLE_EQ(source.lastRead, 4.0 + 4096.0 / kMiB);

    // The rest of the second file, then the end.
    std::vector<uint8_t> rest = ReadAll();
    EXPECT_TRUE(rest.size() == kMiB - 4096 && std::equal(rest.begin(), rest.end(), bytes.begin() + 4 * kMiB + 4096));
    EXPECT_DOUBLE_EQ(source.lastRead, 5.0);
}

TEST_P(FileDeviceSeek, SeekBeyondTheEndEndsTheReplay) {
    const bool gzip = GetParam();
    WriteRecording(RecordingBytes(3 * kMiB), {2 * kMiB, kMiB}, gzip);
    UseFolder(gzip);
    device.SetFileRadarDataSource(&source, kUser);
    device.Start();
    // The target is held to the end of the recording. Of 3 MB the first file covers 2, so the
    // second opens at offset 1048576, its own size, delivers nothing and is closed before the end
    // is reported.
    device.SeekToPercent(150);
    source.Clear();
    uint8_t block[4096];
    EXPECT_EQ(device.ReadData(block, 4096, 1000, 0), 0);
    const std::string second = std::string("RadarData_2.dat") + (gzip ? ".gz" : "");
    EXPECT_EQ(source.Events(), (std::vector<std::string>{"FileStart " + second + " 1048576", "FileEnd " + second,
                                                         "End"}));
    EXPECT_EQ(device.ReadData(block, 4096, 10, 0), 0);
}

TEST_P(FileDeviceSeek, SeekBackToTheStartReplaysEverything) {
    const bool gzip = GetParam();
    const std::vector<uint8_t> bytes = RecordingBytes(600000);
    WriteRecording(bytes, {400000, 200000}, gzip);
    UseFolder(gzip);
    device.Start();
    std::vector<uint8_t> block(500000);
    // Reads the first file to its end, so the seek has to go back over data already delivered; for
    // gzip that means decompressing from the beginning again.
    ASSERT_EQ(device.ReadData(block.data(), 500000, 1000, 1), 400000);
    device.SeekToPercent(0);
    EXPECT_EQ(ReadAll(), bytes);
}

INSTANTIATE_TEST_SUITE_P(PlainAndGzip, FileDeviceSeek, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Gzip" : "Plain"; });

TEST_F(FileDevice, LoopGoesBackToTheFirstFile) {
    const std::vector<uint8_t> bytes = RecordingBytes(50000);
    WriteRecording(bytes, {30000, 20000}, false);
    UseFolder(false);
    device.SetFileRadarDataSource(&source, kUser);
    device.SetLoopReadFile(1);
    device.Start();
    std::vector<uint8_t> block(65536);
    std::vector<uint8_t> all;
    // The block is larger than either file, so a read returns one whole file: 30000, 50000, 80000,
    // 100000 and then 130000 bytes in total. That is two full rounds plus the first file of a
    // third.
    while (all.size() < 130000) {
        const int got = device.ReadData(block.data(), 65536, 100, 0);
        ASSERT_GT(got, 0);
        all.insert(all.end(), block.begin(), block.begin() + got);
    }
    std::vector<uint8_t> expected = bytes;
    expected.insert(expected.end(), bytes.begin(), bytes.end());
    expected.insert(expected.end(), bytes.begin(), bytes.begin() + 30000);
    EXPECT_EQ(all, expected);
    const std::vector<std::string> events = source.Events();
    const std::vector<std::string> firstLoop = {"FileStart RadarData_1.dat 0", "Start",
                                                "FileEnd RadarData_1.dat",     "FileStart RadarData_2.dat 0",
                                                "FileEnd RadarData_2.dat",     "LoopStart",
                                                "FileStart RadarData_1.dat 0"};
    ASSERT_GE(events.size(), firstLoop.size());
    EXPECT_TRUE(std::equal(firstLoop.begin(), firstLoop.end(), events.begin()));
    // A looping replay reports LoopStart between rounds and does not report End.
    EXPECT_EQ(std::count(events.begin(), events.end(), "End"), 0);
    // Progress starts again with the loop.
    EXPECT_NEAR(source.lastRead, 30000.0 / kMiB, 1e-9);
}

// A looping list of files that give nothing ends each read without spinning.
TEST_F(FileDevice, LoopOverEmptyFilesDoesNotSpin) {
    WriteText(temp / "RadarData_1.dat", "");
    WriteText(temp / "RadarData_2.dat", "");
    UseFolder(false);
    device.SetLoopReadFile(1);
    device.Start();
    uint8_t block[64];
    for (int i = 0; i < 5; ++i) EXPECT_EQ(device.ReadData(block, 64, 50, 1), 0);
}

TEST_F(FileDevice, ForceSwitchMovesOnAtTheNextRead) {
    const std::vector<uint8_t> bytes = RecordingBytes(40000);
    WriteRecording(bytes, {20000, 20000}, false);
    UseFolder(false);
    device.Start();
    uint8_t block[1000];
    ASSERT_EQ(device.ReadData(block, 1000, 100, 0), 1000);
    // After 1000 bytes the other 19000 of the first file are dropped, so the next block must start
    // at byte 20000 of the recording.
    device.ForceSwitchFile();
    ASSERT_EQ(device.ReadData(block, 1000, 100, 0), 1000);
    EXPECT_TRUE(std::equal(block, block + 1000, bytes.begin() + 20000));
    EXPECT_EQ(device.GetCurrentFileIndex(), 1);
}

// One way to damage a recording. The damage functions capture nothing, so they convert to plain
// function pointers and get all they need as arguments.
struct DamageCase {
    const char* name;
    // Damages the gzip file of `original`; the bytes a replay must still deliver come back.
    std::vector<uint8_t> (*damage)(const std::string& gzPath, const std::vector<uint8_t>& original);
    // Part of the warning expected exactly once for the damaged file.
    const char* errorText;
};

// The reference for what survives is python's zlib fed in small pieces, independent of our reader.
std::vector<uint8_t> PythonSurvivingPrefix(const std::string& gzPath, const std::string& outPath) {
    // Feeding one byte at a time matters: a call that raises an error returns no output, so
    // whatever a larger piece had decoded before the error would be lost from the reference. The
    // value 31 makes zlib expect a gzip header and trailer.
    const std::string script =
        "import sys, zlib\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "d = zlib.decompressobj(31)\n"
        "out = bytearray()\n"
        "for i in range(0, len(data), 1):\n"
        "    try:\n"
        "        out += d.decompress(data[i:i + 1])\n"
        "    except zlib.error:\n"
        "        break\n"
        "open(sys.argv[2], 'wb').write(out)\n";
    WriteText(outPath + ".py", script);
    EXPECT_TRUE(zolt_test::PeerOk(zolt_test::RunPeer({outPath + ".py", {gzPath, outPath}})));
    return ReadBytes(outPath);
}

TEST_F(FileDevice, DamagedGzipEndsTheFileKeepingItsPrefix) {
    const DamageCase cases[] = {
        {"truncated",
         [](const std::string& path, const std::vector<uint8_t>&) {
             // Cutting the file in half removes the end of the compressed data along with the
             // trailer, so the decoder runs out of input without meeting a wrong byte.
             fs::resize_file(path, fs::file_size(path) / 2);
             return PythonSurvivingPrefix(path, path + ".expected");
         },
         "unexpected end of file"},
        {"bad check value",
         [](const std::string& path, const std::vector<uint8_t>& original) {
             std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
             // A gzip member ends with four bytes of CRC and four of length, so eight bytes before
             // the end is the first CRC byte.
             file.seekp(-8, std::ios::end);
             file.put('\x5a');  // inside the CRC: every byte decodes, the check fails
             return original;
         },
         "incorrect data check"},
        {"bad block after a member",
         [](const std::string& path, const std::vector<uint8_t>& original) {
             // A second member whose first block has the reserved type.
             std::ofstream(path, std::ios::binary | std::ios::app)
                 << std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x07\x01\x02\x03", 14);
             return original;
         },
         "invalid block type"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the folder is emptied and rebuilt for each of them.
        fs::remove_all(temp.path());
        fs::create_directories(temp.path());
        const std::vector<uint8_t> bytes = RecordingBytes(700000);
        const std::vector<std::string> paths = WriteRecording(bytes, {700000}, true);
        const std::vector<uint8_t> expected = c.damage(paths[0], bytes);
        // Takes the reference output and its script out of the replay folder. Removing a file that
        // was not made is no error, which covers the cases that do not run python.
        fs::remove(paths[0] + ".expected");
        fs::remove(paths[0] + ".expected.py");
        // Checks the reference itself: an empty or differing prefix would make the comparison with
        // the device worthless.
        ASSERT_GT(expected.size(), 0u);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));

        // Created inside the loop so that the warning count covers this case alone.
        TraceRecorder traces;
        source.Clear();
        UseFolder(true);
        device.SetFileRadarDataSource(&source, kUser);
        device.Start();
        EXPECT_EQ(ReadAll(8192), expected);
        // To the data source a damaged file looks like any other that ended: the usual FileEnd and
        // End follow, and the warning is what tells them apart.
        EXPECT_EQ(source.Events(), (std::vector<std::string>{"FileStart RadarData_1.dat.gz 0", "Start",
                                                             "FileEnd RadarData_1.dat.gz", "End"}));
        EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, c.errorText), 1);
        device.Stop();
    }
}

TEST_F(FileDevice, GzipTotalIsTheUncompressedSize) {
    const std::vector<uint8_t> bytes = RecordingBytes(3 * kMiB + 12345);
    WriteRecording(bytes, {3 * kMiB, 12345}, true);
    WriteText(temp / "RadarData_3.dat.gz", "");  // opens, holds nothing
    UseFolder(true);
    // The total is 3 MB plus 12345 bytes, about 3.0118 MB, whatever the compressed files take on
    // disk.
    EXPECT_DOUBLE_EQ(device.GetTotalMB(), 3.0 + 12345.0 / kMiB);
    device.Start();
    EXPECT_EQ(ReadAll(), bytes);
}

// The data source gives the list, may redirect or skip a file, and sees offsets as int.
TEST_F(FileDevice, DataSourceListReplacesTheFolderAndCanRedirect) {
    const std::vector<uint8_t> bytes = RecordingBytes(30000);
    WriteRecording(bytes, {10000, 20000}, false);
    fs::create_directories(temp / "other");
    WriteBytes(temp / "other/Elsewhere.dat", bytes.data() + 10000, 5000);
    source.list = {temp / "RadarData_2.dat"};
    device.SetDataFolder(temp.path().c_str());
    device.SetFileRadarDataSource(&source, kUser);
    EXPECT_EQ(device.GetFileCount(), 1);
    EXPECT_EQ(device.RefreshFileList(), 1);  // asks the source again
    // One call came from SetFileRadarDataSource and one from RefreshFileList.
    EXPECT_EQ(source.listCalls, 2);
    EXPECT_NEAR(device.GetTotalMB(), 20000.0 / kMiB, 1e-12);

    source.redirectTo = temp / "other/Elsewhere.dat";
    source.replaceOffset = 1000;
    device.Start();
    // Elsewhere.dat holds bytes 10000 to 14999 of the recording. Starting 1000 in leaves 11000 to
    // 14999, so both the new path and the new offset were used.
    EXPECT_EQ(ReadAll(), std::vector<uint8_t>(bytes.begin() + 11000, bytes.begin() + 15000));
    CBaseStringA path;
    device.GetCurrentPath(&path);
    EXPECT_EQ(std::string(path.GetString()), "");  // closed at the end

    // Without a list of its own the folder is used again.
    source.list.clear();
    source.redirectTo.clear();
    source.replaceOffset = -1;
    // Two again: the folder's own recordings, without the file in the subfolder.
    EXPECT_EQ(device.RefreshFileList(), 2);
}

TEST_F(FileDevice, NothingToReplayReportsTheEndBeforeTheStart) {
    struct Case {
        const char* name;
        // Brings the device into one state with nothing to read; it runs after the common reset
        // and before Start.
        void (*setUp)(FileDevice* test);
    };
    const Case cases[] = {
        {"empty folder", [](FileDevice* t) { t->UseFolder(false); }},
        {"no folder", [](FileDevice* t) { t->device.RefreshFileList(); }},
        // An empty list with a source set: the index is outside the list.
        {"source without files", [](FileDevice* t) { t->device.ClearFileList(); }},
        {"source refuses the file",
         [](FileDevice* t) {
             WriteText(t->temp / "RadarData_1.dat", "abc");
             t->UseFolder(false);
             t->source.refuseFiles = true;
         }},
        {"a folder named like a recording",
         [](FileDevice* t) {
             fs::create_directories(t->temp / "RadarData_1.dat");
             t->source.list = {t->temp / "RadarData_1.dat"};
             t->device.RefreshFileList();
         }},
        {"a pipe named like a recording",
         [](FileDevice* t) {
             // Opening a pipe that has no writer would normally block, so a replay that tried to
             // read this entry could hang the test.
             ASSERT_EQ(RunShell("mkfifo '" + (t->temp / "RadarData_1.dat") + "'"), 0);
             t->UseFolder(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(temp.path());
        fs::create_directories(temp.path());
        source.Reset();
        // The device is reused, so list and folder from the previous case are wiped before setUp
        // builds its own state.
        device.SetFileRadarDataSource(&source, kUser);
        device.ClearFileList();
        device.SetDataFolder("");
        c.setUp(this);
        source.Clear();
        // Start tries to open a first file before it reports itself, so a failure gives End first
        // and Start last.
        device.Start();
        const std::vector<std::string> events = source.Events();
        // Stops here if fewer than two events came; the unsigned index below would wrap around
        // otherwise.
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[events.size() - 2], "End");
        EXPECT_EQ(events.back(), "Start");
        uint8_t block[64];
        EXPECT_EQ(device.ReadData(block, 64, 10, 1), 0);
        device.Stop();
    }
}

// A listed file that cannot be opened ends the replay after the files before it, and a warning
// names it, so that a host can tell an early end from the end of the recording. A file the data
// source skips, and the end of the list, say nothing.
TEST_F(FileDevice, AFileThatCannotBeOpenedEndsTheReplayNamingIt) {
    struct Case {
        const char* name;
        // Changes what the device will find at the second file, given its path.
        void (*second)(const std::string& path, FileDevice* test);
        const char* why;  // nullptr: no line
    };
    const Case cases[] = {
        {"missing", [](const std::string& path, FileDevice*) { fs::remove(path); }, "missing or not a file"},
        {"a folder in its place",
         [](const std::string& path, FileDevice*) {
             fs::remove(path);
             fs::create_directories(path);
         },
         "missing or not a file"},
        {"the source skips it", [](const std::string&, FileDevice* t) { t->source.refuseFiles = true; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(temp.path());
        fs::create_directories(temp.path());
        source.Reset();
        const std::vector<uint8_t> bytes = RecordingBytes(30000);
        const std::vector<std::string> paths = WriteRecording(bytes, {10000, 10000, 10000}, false);
        source.list = paths;
        device.SetFileRadarDataSource(&source, kUser);
        ASSERT_EQ(device.GetFileCount(), 3);
        device.Start();
        // Done after Start, when the list is fixed at three files and the first is already open.
        // The trouble is thus met when the second file's turn comes, and the third must not be
        // read in any of the cases.
        c.second(paths[1], this);
        TraceRecorder traces;
        EXPECT_EQ(ReadAll(4096), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10000));
        const std::vector<std::string> lines = traces.Messages("cannot read data file");
        if (c.why == nullptr) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix and leaves the rest of the line free.
            EXPECT_EQ(lines[0].rfind("CRadarDevice_File: cannot read data file " + paths[1] + " (" + c.why +
                                         "), the replay ends",
                                     0),
                      0u)
                << lines[0];
            // The second file was offered to the source but never opened, so it has a FileStart
            // without a FileEnd.
            EXPECT_EQ(source.Events(),
                      (std::vector<std::string>{"FileStart RadarData_1.dat 0", "Start", "FileEnd RadarData_1.dat",
                                                "FileStart RadarData_2.dat 0", "End"}));
        }
        device.Stop();
    }
    // The last file read to its end: no line.
    fs::remove_all(temp.path());
    fs::create_directories(temp.path());
    source.Reset();
    source.list = WriteRecording(RecordingBytes(5000), {5000}, false);
    device.SetFileRadarDataSource(&source, kUser);
    TraceRecorder traces;
    device.Start();
    EXPECT_EQ(ReadAll(4096).size(), 5000u);
    EXPECT_TRUE(traces.Messages("cannot read data file").empty());
    device.Stop();
}

// Offsets past 2 GiB stay 64-bit; the data source sees INT_MAX (a sparse file, no disk used).
TEST_F(FileDevice, SeekBeyondTwoGiBKeepsTheOffset) {
    const std::string path = temp / "RadarData_1.dat";
    // 2684355337 bytes, above the 2147483647 an int can hold.
    const uint64_t target = 2560ull * kMiB + 777;
    {
        std::ofstream out(path, std::ios::binary);
        // Seeking past the end before writing leaves a hole, which takes no space on file systems
        // with sparse files.
        out.seekp(static_cast<std::streamoff>(target));
        out << "MARK";
    }
    fs::resize_file(path, 3072ull * kMiB);
    UseFolder(false);
    device.SetFileRadarDataSource(&source, kUser);
    EXPECT_DOUBLE_EQ(device.GetTotalMB(), 3072.0);
    device.Start();
    // Dividing by a power of two is exact in a double here, so the device can recover the offset
    // to the byte.
    device.SeekToPos(static_cast<double>(target) / kMiB);
    source.Clear();
    char block[4] = {};
    ASSERT_EQ(device.ReadData(reinterpret_cast<uint8_t*>(block), 4, 1000, 1), 4);
    EXPECT_EQ(std::string(block, 4), "MARK");
    // The source's int offset is capped, yet MARK was read from the true position, so the capped
    // value did not replace the device's own offset.
    EXPECT_EQ(source.Events(), (std::vector<std::string>{"FileStart RadarData_1.dat " + std::to_string(INT_MAX)}));
}

// A block is one frame's bytes of the loaded configuration, within the boards' bounds: the
// configuration of a folder from elsewhere may say anything.
TEST_F(FileDevice, BlockSizeIsOneFrameWithinTheBoardsBounds) {
    struct SizeCase {
        int bytesPerFrame;
        int expected;
        const char* trace;  // the line it leaves, or null
    };
    // Values from 1 to 102400 pass unchanged, with both limits included. Larger ones are cut to
    // 102400, while zero and negative ones give 4096, and both corrections leave a trace line.
    const SizeCase cases[] = {
        {12345, 12345, nullptr},
        {1, 1, nullptr},
        {102400, 102400, nullptr},
        {102401, 102400, "CRadarDevice_File: bytesPerFrame(102401) above 102400, block size 102400 used\r\n"},
        {2000000000, 102400, "CRadarDevice_File: bytesPerFrame(2000000000) above 102400, block size 102400 used\r\n"},
        {0, 4096, "CRadarDevice_File: bytesPerFrame(0) not above 0, block size 4096 used\r\n"},
        {-5, 4096, "CRadarDevice_File: bytesPerFrame(-5) not above 0, block size 4096 used\r\n"},
        {INT_MIN, 4096, "CRadarDevice_File: bytesPerFrame(-2147483648) not above 0, block size 4096 used\r\n"},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.bytesPerFrame);
        TraceRecorder traces;
        // The device looks at the global configuration when asked, so no new Start or list is
        // needed between cases.
        gRadarParameter.chipConfigInfo.bytesPerFrame = c.bytesPerFrame;
        EXPECT_EQ(device.GetReadBlockBufferSize(), c.expected);
        const std::vector<std::string> lines = traces.Messages("CRadarDevice_File: bytesPerFrame");
        if (c.trace == nullptr) {
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{c.trace});
        }
    }
}

TEST_F(FileDevice, SlotsAndIdentity) {
    gRadarParameter.chipConfigInfo.bytesPerFrame = 12345;
    EXPECT_EQ(device.GetReadBlockBufferSize(), 12345);
    // Calls go through the interface, as a host would make them. No board is behind this device,
    // so connection and command mode succeed at once and the register slots give fixed answers.
    // These differ between the single and list forms: a single read gives 0 but a list read 1, a
    // single write 1 but a list write 0.
    IRadarDevice* d = &device;
    uint32_t value = 0;
    const uint32_t addr[1] = {1};
    EXPECT_EQ(d->IsConnected(), 1);
    EXPECT_EQ(d->ReConnect(), 1);
    EXPECT_EQ(d->StartCmdMode(1, 10), 1);
    EXPECT_EQ(d->StopCmdMode(), 1);
    EXPECT_EQ(d->GetRegisterItemReadMaxCount(0, 0), 1);
    EXPECT_EQ(d->GetRegisterItemWriteMaxCount(0, 0), 1);
    EXPECT_EQ(d->ReadRegisterItem(0, 0, 0, 1, &value), 0);
    EXPECT_EQ(d->WriteRegisterItem(0, 0, 0, 1, 2), 1);
    EXPECT_EQ(d->WriteRegisterItem_NoCheckAck(0, 0, 0, 1, 2), 1);
    EXPECT_EQ(d->ReadRegisterItemList(0, 0, 0, addr, &value, 1), 1);
    EXPECT_EQ(d->WriteRegisterItemList(0, 0, 0, addr, addr, 1), 0);
    EXPECT_EQ(d->WriteRegisterItemList_NoCheckAck(0, 0, 0, addr, addr, 1), 0);
    EXPECT_EQ(d->ReadFPGARegisterItem(0, 0, 1, &value), 0);
    EXPECT_EQ(d->WriteFPGARegisterItem(0, 0, 1, 2), 0);
    EXPECT_EQ(d->ReadCmdData(nullptr, 4, 10, 0), 0);
    EXPECT_EQ(d->WriteCmdData(nullptr, 4, 10), 0);
    CBaseStringA text;
    d->GetVersion(&text);
    EXPECT_STREQ(text.GetString(), "FILE_1.0.0");
    d->GetSerialNumber(&text);
    EXPECT_STREQ(text.GetString(), "F_01_0000");
    // The parameters are global and outlive the test, so they are initialised again to keep 12345
    // from reaching later ones.
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

}  // namespace
