#pragma once
// Stream generator, peak lists: the packets a Quillet board sends in 2-D FFT peak mode, one list
// of detected cells per chip and frame, and the planes a decoder must make of them. Chip types
// 1 to 3 send 8-byte records (one cell, one energy for both receive channels), chip type 0
// 12-byte records (a cell and an energy per receive channel). Same use as
// RadarStreamGenerator.
#include <cstdint>
#include <vector>

#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/RadarStreamGenerator.h"

namespace zolt_test {

struct RadarPeakSettings {
    int chipType = 1;
    int chipCount = 1;
    int rxChannelBit[4] = {3, 3, 3, 3};
    int dopplerBins = 16;   // 2DFFTCalcSize
    int startColumn = 0;    // 2DFFTOutputStartCol
    int columns = 32;       // 2DFFTOutputCols; planes have startColumn + columns columns
    int peaksPerPacket = 4;
    RadarStreamLayout layout = RadarStreamLayout::OneStream;
    int mcuChunkBytes = 64;
    bool remap = false;
    int remapRxIndex[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

struct RadarPeakRecord {
    int doppler[2] = {0, 0};  // receive channel 0, 1 (8-byte records use [0])
    int range[2] = {0, 0};    // as sent, before the column offset
    int32_t energy[2] = {0, 0};
};

struct RadarPeakPacket {
    int frame = 1;
    int chip = 0;
    std::vector<RadarPeakRecord> records;
    int countField = -1;  // the header's count field as given instead of the records'
    int checksumDelta = 0;
    bool badTail = false;
    std::vector<uint8_t> garbageBefore;
};

class RadarPeakStreamGenerator {
public:
    explicit RadarPeakStreamGenerator(const RadarPeakSettings& settings);

    const RadarPeakSettings& Settings() const { return mSettings; }
    int ChipCount() const { return mChipCount; }
    int PlaneColumns() const { return mSettings.startColumn + mSettings.columns; }
    size_t ItemsPerFrame() const { return static_cast<size_t>(mChipCount) * 4 * mChipCount; }
    bool ShortRecords() const { return mSettings.chipType >= 1 && mSettings.chipType <= 3; }
    int StreamCount() const;

    std::vector<RadarPeakPacket> MakeFramePackets(int frame) const;
    std::vector<RadarPeakPacket> MakePackets(int firstFrame, int frameCount) const;
    std::vector<uint8_t> EncodePacket(const RadarPeakPacket& packet) const;
    std::vector<uint8_t> Encode(const std::vector<RadarPeakPacket>& packets) const;
    std::vector<uint8_t> Bytes(int frameCount) const { return Encode(MakePackets(1, frameCount)); }

    // Planes of frames 1..frameCount sent whole: chipCount rows, each all 4 x chipCount planes.
    std::vector<RadarExpectedFrame> ExpectedFrames(int frameCount) const;
    RadarExpectedFrame ExpectedFrame(int frame) const { return ExpectedFrames(frame).back(); }
    // trunc(sqrt(energy / 2)), 0 for energy <= 0.
    static int16_t ValueOfEnergy(int32_t energy);

    void ApplyTo(tagRADARPARAMETER* parameter) const;

private:
    int RemappedRx(int rx) const;

    RadarPeakSettings mSettings;
    int mChipCount;
};

}  // namespace zolt_test
