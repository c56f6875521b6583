#pragma once
// Result-record writer: the byte streams of boards that run their algorithm themselves, built
// from chosen values, with the faults a real link shows (garbage, false sync bytes, lost
// records) and the cut points of a delivery in blocks.
//
//   RadarResultRecordWriter w;
//   w.AddVS10({150, 15708, 15, 70, 5, 0x12345678});   one record (values as sent)
//   w.AddGarbage(7, seed);   w.AddFalseSync();           bytes that are no record
//   w.Bytes(), w.RecordOffsets()                         the stream and where each record starts
//   MakeVSRecords(count, seed)                           plausible values (lost ones: skip some)
//   RandomCuts(size, count, seed)                        sorted block boundaries
//   ResultRecordConfigText(driverType, version)          the configuration text of the set-up
//   WriteResultRecordFolder(folder, bytes, config, n)    a replay folder
//   ResultRecordStreamCallback(bytes)                    the simulated board's stream, once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/SimulatedBoard.h"

namespace zolt_test {

// 18 bytes: AA 55, distance (cm), phase (1/10000 rad), breath, heart, gate, extra word.
struct VS10Record {
    int16_t distanceCm = 0;
    int32_t phase = 0;
    int16_t breath = 0;
    int16_t heart = 0;
    int16_t gate = 0;
    uint32_t extraInfo = 0;
};

// 12 bytes: AA 55, distance (cm), phase (1/1000 of the board's unit), breath, heart.
struct VSRecord {
    int16_t distanceCm = 0;
    int32_t phase = 0;
    int16_t breath = 0;
    int16_t heart = 0;
};

// 12 bytes: AA FF, sensor gesture code, float value, two unread bytes, 88 CC.
struct GestureRecord {
    uint16_t code = 0;
    float value = 0;
};

// 304 bytes: AA, three unread bytes, four waves of 37 big-endian values, status, two unread
// bytes, 55.
struct ABDRecord {
    uint16_t waves[4][37] = {};
    uint8_t status = 0;
};

// 20 bytes: AA FF, two unread bytes, frame number, two unread bytes, x, y, scale numerator and
// denominator, two unread bytes, 55 CC.
struct MTTRecordV0 {
    uint16_t frame = 0;
    int16_t x = 0;
    int16_t y = 0;
    uint16_t numerator = 1;
    uint16_t denominator = 1;
};

// One target of a version-1 record: x, y (mm) and velocity (cm/s) are sent as sign and
// magnitude (bit 15 set: positive), magnitudes up to 32767.
struct MTTTarget {
    int x = 0;
    int y = 0;
    int velocity = 0;
    uint16_t rangeScale = 1;
};

std::vector<uint8_t> EncodeGestureRecord(const GestureRecord& record);
std::vector<uint8_t> EncodeABDRecord(const ABDRecord& record);
std::vector<uint8_t> EncodeMTTRecordV0(const MTTRecordV0& record);
// AA FF, n, the targets, 55 CC.
std::vector<uint8_t> EncodeMTTRecordV1(const std::vector<MTTTarget>& targets);
uint16_t MTTSignMagnitude(int value);

std::vector<uint8_t> EncodeVS10Record(const VS10Record& record);
std::vector<uint8_t> EncodeVSRecord(const VSRecord& record);

class RadarResultRecordWriter {
public:
    void AddVS10(const VS10Record& record);
    void AddVS(const VSRecord& record);
    // Bytes that hold no 0xAA, so no record can start in them.
    void AddGarbage(size_t count, uint32_t seed);
    // A lone sync byte (0xAA followed by something other than 0x55), or bytes given as they are.
    void AddFalseSync();
    void AddRaw(const std::vector<uint8_t>& bytes);

    const std::vector<uint8_t>& Bytes() const { return mBytes; }
    const std::vector<size_t>& RecordOffsets() const { return mOffsets; }

private:
    void AddRecord(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> mBytes;
    std::vector<size_t> mOffsets;
};

// Values a sensor could send, varying record by record.
std::vector<VS10Record> MakeVS10Records(size_t count, uint32_t seed);
std::vector<VSRecord> MakeVSRecords(size_t count, uint32_t seed);
// count sorted distinct cut offsets strictly inside 0..size.
std::vector<size_t> RandomCuts(size_t size, size_t count, uint32_t seed);

// The configuration text of the default profile with the given driver type and [VITALSIGN]
// version (other sections at their defaults).
std::string ResultRecordConfigText(int driverType, int vitalSignVersion);
// bytes as "RadarData_1.dat" .. "RadarData_<files>.dat" plus "FILE_Radar_Config.ini".
std::vector<std::string> WriteResultRecordFolder(const std::string& folder, const std::vector<uint8_t>& bytes,
                                                 const std::string& configText, int files);
// The stream of a simulated board: the bytes once, then nothing.
SimulatedBoard::StreamCallback ResultRecordStreamCallback(std::vector<uint8_t> bytes);

}  // namespace zolt_test
