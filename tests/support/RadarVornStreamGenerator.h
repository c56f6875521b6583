#pragma once
// Stream generator for the Vorn chips' DSP records: raw chirps (three 16-bit channels per
// sample), range-FFT cell lists of one chirp, or range-Doppler cell lists, each record from one
// sync word to the next, and a trailing sync word so the last record can be taken. Settings
// describe the set-up; MakeFrameRecords gives one frame's records (a test may drop or damage
// any); Encode lays them out (one stream, or one stream per chip dealt byte by byte);
// ExpectedFrames gives what the decoder emits; ApplyTo fills the record.
#include <cstdint>
#include <vector>

#include "dataprocess/parameter/RadarParameter.h"

namespace zolt_test {

struct VornStreamSettings {
    int chipType = RADAR_CHIP_SENSOR_VORNIV;
    int chipCount = 1;
    int txUseTDM = 0;
    int dataType = RADAR_DATA_HAS_RAW;  // 5 raw, 6 map, 7 FFT
    int chirps = 4;
    int bins = 8;
    int dsRate = 1;
    int rangeStart = 0;    // 1DFFTOutputStartCol (FFT) or 2DFFTOutputStartCol (map)
    int dopplerStart = 0;  // 2DFFTOutputStartRow (map)
    bool perChipStreams = false;  // source type 3: one stream per chip, dealt byte by byte
    // FFT and map records carry every cell, or (sparse) only those whose hash picks them.
    bool sparse = false;
    bool averaging = false;
    int averageCount = 1;
    bool remap = false;
    int remapRxIndex[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

struct VornCell {
    int doppler = 0;  // map only
    int range = 0;
    int16_t iq[6] = {};  // I, Q of channels 0..2
};

struct VornRecord {
    int frame = 1;
    int chirp = 0;          // chirp index (map: the Tx row)
    int chirpCounter = 0;   // byte 8
    int frameByte = 1;      // byte 9
    std::vector<int16_t> samples;  // raw: bins x 3 values
    std::vector<VornCell> cells;   // FFT and map
    bool missingMarker = false;
    std::vector<uint8_t> garbageBefore;
};

struct VornExpectedFrame {
    std::vector<std::vector<int16_t>> planes;  // emission order: row-major, then 2 x Rx + I/Q
};

class RadarVornStreamGenerator {
public:
    explicit RadarVornStreamGenerator(const VornStreamSettings& settings);

    const VornStreamSettings& Settings() const { return mSettings; }
    int TxCount() const { return mTxCount; }
    int RxTotal() const { return mRxTotal; }
    int ChirpStep() const { return mTxCount * std::max(mSettings.dsRate, 1); }
    size_t Items() const { return static_cast<size_t>(mTxCount) * 2 * mRxTotal; }
    bool IsMap() const { return mSettings.dataType == RADAR_DATA_HAS_RDM; }

    // Records of frame n (from 1): raw/FFT chirp by chirp, rows in turn; map one per Tx row.
    // Chirp counters run on by the chirp step per row from the stream's start.
    std::vector<VornRecord> MakeFrameRecords(int frame) const;
    std::vector<VornRecord> MakeRecords(int firstFrame, int frameCount) const;
    std::vector<uint8_t> EncodeRecord(const VornRecord& record) const;
    // The records, then a trailing sync word (and its fixed fields).
    std::vector<uint8_t> Encode(const std::vector<VornRecord>& records) const;
    std::vector<uint8_t> Bytes(int frameCount) const { return Encode(MakeRecords(1, frameCount)); }

    // Planes of frames 1..frameCount sent whole.
    std::vector<VornExpectedFrame> ExpectedFrames(int frameCount) const;

    void ApplyTo(tagRADARPARAMETER* parameter) const;

private:
    int RemappedRx(int rx) const;
    bool CellSent(int frame, int row, int doppler, int range) const;

    VornStreamSettings mSettings;
    int mTxCount;
    int mRxTotal;
};

}  // namespace zolt_test
