/*
 * Turns chosen values into the byte streams of several result-record formats and packs them for
 * tests. Each Encode function builds one record on its own; the writer class appends such records,
 * garbage and raw bytes to one buffer and notes where the records it encoded begin. The Make
 * functions and RandomCuts draw from a seeded mt19937, so a given seed gives the same output
 * again. The finished bytes then go out either as a replay folder, split over files beside a
 * configuration text, or through a callback that serves them by offset.
 */
#include "tests/support/RadarResultRecordWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>

#include "common/base/CBaseStringA.h"
#include "dataprocess/parameter/RadarConfigFile.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/RadarStreamGenerator.h"

namespace zolt_test {

namespace {
// Lowest byte first: 0x12345678 is appended as 78 56 34 12.
void PutLE32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

// The casts to unsigned keep the two's complement bits, so a phase of -1 goes out as FF FF FF FF.
std::vector<uint8_t> EncodeVS10Record(const VS10Record& r) {
    std::vector<uint8_t> out = {0xAA, 0x55};
    PutLE16(&out, static_cast<uint16_t>(r.distanceCm));
    PutLE32(&out, static_cast<uint32_t>(r.phase));
    PutLE16(&out, static_cast<uint16_t>(r.breath));
    PutLE16(&out, static_cast<uint16_t>(r.heart));
    PutLE16(&out, static_cast<uint16_t>(r.gate));
    PutLE32(&out, r.extraInfo);
    return out;
}

std::vector<uint8_t> EncodeVSRecord(const VSRecord& r) {
    std::vector<uint8_t> out = {0xAA, 0x55};
    PutLE16(&out, static_cast<uint16_t>(r.distanceCm));
    PutLE32(&out, static_cast<uint32_t>(r.phase));
    PutLE16(&out, static_cast<uint16_t>(r.breath));
    PutLE16(&out, static_cast<uint16_t>(r.heart));
    return out;
}

// The float travels as its bit pattern, copied with memcpy because a cast would convert the value
// instead: 1.0f is 0x3F800000 and is sent as 00 00 80 3F.
std::vector<uint8_t> EncodeGestureRecord(const GestureRecord& r) {
    std::vector<uint8_t> out = {0xAA, 0xFF};
    PutLE16(&out, r.code);
    uint32_t bits;
    std::memcpy(&bits, &r.value, sizeof(bits));
    PutLE32(&out, bits);
    out.insert(out.end(), {0x00, 0x00, 0x88, 0xCC});
    return out;
}

// The waves go out one after another, high byte first, unlike the little-endian fields of the
// other records: 0x0102 becomes 01 02. The length is 4 + 4 * 37 * 2 + 4 = 304 bytes.
std::vector<uint8_t> EncodeABDRecord(const ABDRecord& r) {
    std::vector<uint8_t> out = {0xAA, 0x00, 0x00, 0x00};
    for (const auto& wave : r.waves) {
        for (uint16_t v : wave) {
            out.push_back(static_cast<uint8_t>(v >> 8));
            out.push_back(static_cast<uint8_t>(v));
        }
    }
    out.insert(out.end(), {r.status, 0x00, 0x00, 0x55});
    return out;
}

std::vector<uint8_t> EncodeMTTRecordV0(const MTTRecordV0& r) {
    std::vector<uint8_t> out = {0xAA, 0xFF, 0x00, 0x00};
    PutLE16(&out, r.frame);
    PutLE16(&out, 0);
    PutLE16(&out, static_cast<uint16_t>(r.x));
    PutLE16(&out, static_cast<uint16_t>(r.y));
    PutLE16(&out, r.numerator);
    PutLE16(&out, r.denominator);
    out.insert(out.end(), {0x00, 0x00, 0x55, 0xCC});
    return out;
}

// Zero counts as positive. 100 gives 0x8064, -100 gives 0x0064 and 0 gives 0x8000.
uint16_t MTTSignMagnitude(int value) {
    const int magnitude = value < 0 ? -value : value;
    return static_cast<uint16_t>((magnitude & 0x7FFF) | (value >= 0 ? 0x8000 : 0));
}

// A record takes 4 + 8 * n + 2 bytes, so two targets make 22; an empty list still gives the valid
// frame AA FF 00 00 55 CC.
std::vector<uint8_t> EncodeMTTRecordV1(const std::vector<MTTTarget>& targets) {
    std::vector<uint8_t> out = {0xAA, 0xFF};
    PutLE16(&out, static_cast<uint16_t>(targets.size()));
    for (const MTTTarget& t : targets) {
        PutLE16(&out, MTTSignMagnitude(t.x));
        PutLE16(&out, MTTSignMagnitude(t.y));
        PutLE16(&out, MTTSignMagnitude(t.velocity));
        PutLE16(&out, t.rangeScale);
    }
    out.push_back(0x55);
    out.push_back(0xCC);
    return out;
}

// The offset is taken before the bytes are appended, so it is the record's first byte. Seven
// garbage bytes, a VS10 record and a VS record give the offsets 7 and 25.
void RadarResultRecordWriter::AddRecord(const std::vector<uint8_t>& bytes) {
    mOffsets.push_back(mBytes.size());
    mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
}

void RadarResultRecordWriter::AddVS10(const VS10Record& record) { AddRecord(EncodeVS10Record(record)); }

void RadarResultRecordWriter::AddVS(const VSRecord& record) { AddRecord(EncodeVSRecord(record)); }

// Advances the stream without an entry in mOffsets, so later record offsets include these bytes. A
// drawn 0xAA is replaced, not skipped, which keeps the length at exactly count.
void RadarResultRecordWriter::AddGarbage(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = static_cast<uint8_t>(rng());
        if (b == 0xAA) b = 0x5A;
        mBytes.push_back(b);
    }
}

void RadarResultRecordWriter::AddFalseSync() {
    mBytes.push_back(0xAA);
    mBytes.push_back(0x56);
}

// No offset is noted, even if the bytes form a whole record; a test that needs the position must
// take Bytes().size() beforehand.
void RadarResultRecordWriter::AddRaw(const std::vector<uint8_t>& bytes) {
    mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
}

// Ranges: distance 30..329, phase -31416..31415 (about -pi..pi in 1/10000 rad), breath 8..27,
// heart 50..109, gate 1..10. The fields share one generator, so adding or reordering a draw
// changes the later values for the same seed.
std::vector<VS10Record> MakeVS10Records(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<VS10Record> out(count);
    for (size_t i = 0; i < count; ++i) {
        VS10Record& r = out[i];
        r.distanceCm = static_cast<int16_t>(30 + rng() % 300);
        // The cast comes before the subtraction because rng() is unsigned; without it the lower
        // half of the range would wrap instead of going negative.
        r.phase = static_cast<int32_t>(rng() % 62832) - 31416;
        r.breath = static_cast<int16_t>(8 + rng() % 20);
        r.heart = static_cast<int16_t>(50 + rng() % 60);
        r.gate = static_cast<int16_t>(r.distanceCm / 30);
        r.extraInfo = static_cast<uint32_t>(rng());
    }
    return out;
}

std::vector<VSRecord> MakeVSRecords(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<VSRecord> out(count);
    // A slow breathing movement with a faster heart ripple and noise, as the board's phase.
    const double pi = 3.141592653589793;
    // With 20 records to a unit of t, the slow wave repeats every 80 records and the ripple about
    // every 17. At i = 20, t is 1 and the wave is 800 + 114 = 914; the noise of -20..20 then gives
    // a phase of 894..934. The phase stays within -940..940.
    for (size_t i = 0; i < count; ++i) {
        VSRecord& r = out[i];
        const double t = static_cast<double>(i) / 20.0;
        const double wave = 800 * std::sin(2 * pi * 0.25 * t) + 120 * std::sin(2 * pi * 1.2 * t);
        r.distanceCm = static_cast<int16_t>(150 + static_cast<int>(rng() % 5));
        r.phase = static_cast<int32_t>(wave) + static_cast<int32_t>(rng() % 41) - 20;
        r.breath = static_cast<int16_t>(12 + rng() % 8);
        r.heart = static_cast<int16_t>(60 + rng() % 30);
    }
    return out;
}

std::vector<size_t> RandomCuts(size_t size, size_t count, uint32_t seed) {
    std::set<size_t> cuts;
    // Below two bytes there is no offset strictly inside, and size - 1 would be zero as a divisor
    // or wrap around.
    if (size < 2) return {};
    // Just size - 1 distinct offsets exist, so without this limit the loop below could not end.
    // Size 10 with count 20 gives the nine cuts 1..9; the set keeps them sorted and free of
    // duplicates.
    count = std::min(count, size - 1);
    std::mt19937 rng(seed);
    while (cuts.size() < count) cuts.insert(1 + rng() % (size - 1));
    return std::vector<size_t>(cuts.begin(), cuts.end());
}

std::string ResultRecordConfigText(int driverType, int vitalSignVersion) {
    std::unique_ptr<tagRADARPARAMETER> record(new tagRADARPARAMETER());
    ZOLT_Interface_RadarParameter_Init(record.get());
    record->chipConfigInfo.driverType = driverType;
    record->vitalSignInfo.version = vitalSignVersion;
    CBaseStringA text;
    ZOLT_Interface_RadarParameter_SaveToBuffer(&text, record.get());
    ZOLT_Interface_RadarParameter_Init(record.get());  // empties its lists
    return std::string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

std::vector<std::string> WriteResultRecordFolder(const std::string& folder, const std::vector<uint8_t>& bytes,
                                                 const std::string& configText, int files) {
    std::filesystem::create_directories(folder);
    files = std::max(files, 1);
    std::vector<std::string> paths;
    // Rounded up so that the files together hold all bytes: 10 bytes in 4 files split as 3, 3, 3,
    // 1.
    const size_t per = (bytes.size() + files - 1) / files;
    for (int i = 0; i < files; ++i) {
        const std::string path = folder + "/RadarData_" + std::to_string(i + 1) + ".dat";
        std::ofstream out(path, std::ios::binary);
        // Both ends are limited to the size, since rounding up can use up the bytes early. Six
        // bytes in 5 files split as 2, 2, 2, 0, 0; the empty files are still created and listed.
        const size_t begin = std::min(bytes.size(), per * i);
        const size_t end = std::min(bytes.size(), begin + per);
        out.write(reinterpret_cast<const char*>(bytes.data() + begin), static_cast<std::streamsize>(end - begin));
        paths.push_back(path);
    }
    // The configuration file is not among the returned paths, which hold the data files in stream
    // order.
    std::ofstream config(folder + "/FILE_Radar_Config.ini", std::ios::binary);
    config << configText;
    return paths;
}

// The bytes sit behind a shared_ptr, so copies of the callback share one buffer that lives as long
// as the last of them. The callback keeps no position: the caller's offset decides what is served.
// For 100 bytes and a max of 64, offsets 0, 64 and 100 return 64, 36 and 0.
SimulatedBoard::StreamCallback ResultRecordStreamCallback(std::vector<uint8_t> bytes) {
    auto shared = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    return [shared](uint8_t* out, size_t max, uint64_t offset) -> size_t {
        // Must come before the subtraction below, which is unsigned and would wrap for an offset
        // past the end.
        if (offset >= shared->size()) return 0;
        const size_t n = std::min<size_t>(max, shared->size() - offset);
        std::copy(shared->begin() + static_cast<std::ptrdiff_t>(offset),
                  shared->begin() + static_cast<std::ptrdiff_t>(offset + n), out);
        return n;
    };
}

}  // namespace zolt_test
