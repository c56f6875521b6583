#pragma once
// Stream generator for plain ADC streams: the raw records an FPGA board frames with a sync word
// and a chirp index, and the header-less self-test stream. Settings describe the set-up;
// MakeFrameRecords gives one frame's records (a test may drop or damage any); Encode lays them
// out at the spacing the chirp timing asks, plus one trailing byte; ExpectedFrames gives what
// the decoder emits; ApplyTo fills the record.
//
// Sample values encode frame, chirp, Rx, sample and I/Q (RadarStreamGenerator::SampleValue);
// words the decoder must skip (sample times between stored ones, the offset) hold 0x5A5A.
#include <cstdint>
#include <vector>

#include "dataprocess/parameter/RadarParameter.h"

namespace zolt_test {

struct RawStreamSettings {
    int chipType = 0;
    int chipCount = 1;
    int sourceType = RADAR_SOURCE_TTY;
    int txUseTDM = 0;
    int rxChannelBit[4] = {3, 3, 3, 3};
    int chirps = 8;
    int bins = 16;        // samplesPerChirp
    int sampleSize = 16;  // rawSampleSize
    int sampleRate = 1;
    int sampleOffset = 0;
    int dspOutputType = 0;
    // Chirp timing (microseconds) and the sample clock of the frame window.
    double chirpUs[4] = {2.0, 40.0, 4.0, 2.0};
    double framePreUs = 10.0;
    double frameNopUs = 10.0;
    int samplesPerSecond = 2500000;
    bool averaging = false;
    int averageCount = 1;
    bool remap = false;
    int remapRxIndex[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

struct RawRecord {
    int frame = 1;
    int chirp = 0;
    std::vector<uint8_t> garbageBefore;
    bool badSync = false;  // one byte of the sync word changed
};

struct RawExpectedFrame {
    std::vector<int> subIndexes;  // per item, in emission order
    std::vector<std::vector<int16_t>> planes;
};

class RadarRawStreamGenerator {
public:
    explicit RadarRawStreamGenerator(const RawStreamSettings& settings);

    const RawStreamSettings& Settings() const { return mSettings; }
    int TxCount() const { return mTxCount; }
    int RxTotal() const { return mRxTotal; }
    int RxPerChip() const { return mRxPerChip; }
    int Rate() const { return mRate; }
    int Offset() const { return mOffset; }
    int Words() const { return static_cast<int>(mWordPlanes.size()); }
    size_t RecordBytes() const;
    // Distance between two record starts: the chirp period in sample words, at least a record.
    size_t Spacing() const;

    // The 12-bit word a real (Vorn) channel sends for a value, and what the decoder makes of it.
    static uint16_t RealWord(int16_t value) { return static_cast<uint16_t>(value) & 0x0FFF; }

    std::vector<RawRecord> MakeFrameRecords(int frame) const;
    std::vector<RawRecord> MakeRecords(int firstFrame, int frameCount) const;
    std::vector<uint8_t> EncodeRecord(const RawRecord& record) const;
    // Records at Spacing() apart, then one byte (a record needs one byte after it to be taken).
    std::vector<uint8_t> Encode(const std::vector<RawRecord>& records) const;
    std::vector<uint8_t> Bytes(int frameCount) const { return Encode(MakeRecords(1, frameCount)); }

    // What the decoder emits for the records sent in this order (the planes are kept between
    // frames; a frame goes out when chirp chirps - 1 ends an unbroken run from chirp 0).
    std::vector<RawExpectedFrame> ExpectedFrames(const std::vector<RawRecord>& records) const;
    std::vector<RawExpectedFrame> ExpectedFrames(int frameCount) const { return ExpectedFrames(MakeRecords(1, frameCount)); }

    void ApplyTo(tagRADARPARAMETER* parameter) const;

private:
    int16_t StoredValue(int frame, int chirp, int plane, int sample) const;

    RawStreamSettings mSettings;
    int mTxCount;
    int mRxPerChip;
    int mRxTotal;
    int mRate;
    int mOffset;
    bool mReal;
    std::vector<int> mWordPlanes;
};

// The self-test stream: frames of R x E samples (complex: I, Q little-endian int16; real: one
// int16), then one sample of padding for each channel (a frame is cut once more than it holds
// has arrived).
struct BistStreamSettings {
    int chipType = RADAR_CHIP_SENSOR_VORNV;
    int sourceType = RADAR_SOURCE_TTY;
    int dspOutputType = 1;  // 0 with a Vorn chip: real samples
    int rxChannelBit = 1;
    int chirps = 2;
    int sampleSize = 4;
};

class RadarBistStreamGenerator {
public:
    explicit RadarBistStreamGenerator(const BistStreamSettings& settings);
    int Channels() const { return mChannels; }       // R
    int RxPerChip() const { return mRxPerChip; }
    int PlaneValues() const { return mSettings.chirps * mSettings.sampleSize; }  // E
    int SampleBytes() const { return mReal ? 2 : 4; }
    size_t FrameBytes() const { return static_cast<size_t>(mChannels) * PlaneValues() * SampleBytes(); }
    uint32_t PaddingBytes() const { return static_cast<uint32_t>(mChannels * SampleBytes()); }
    static uint16_t Word(int frame, int sample, int component);
    std::vector<uint8_t> Bytes(int frameCount) const;
    // Per frame: 2 x Rx-per-chip planes (I, Q of each channel) in emission order.
    std::vector<std::vector<std::vector<int16_t>>> ExpectedFrames(int frameCount) const;
    void ApplyTo(tagRADARPARAMETER* parameter) const;

private:
    BistStreamSettings mSettings;
    int mChannels;
    int mRxPerChip;
    bool mReal;
};

}  // namespace zolt_test
