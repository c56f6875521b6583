#pragma once
// Stream generator for the Sarvo chip: one packet per chirp and receive channel (raw 12- or
// 16-bit samples, or I/Q range bins), little-endian words from the ADC interface or big-endian
// from the DSP, the chips' streams dealt byte by byte, extra chirp waves interleaved by frame,
// by chirp block or chirp by chirp. MakeFramePackets gives one frame's packets (a test may drop
// or damage any); Encode lays them out; ExpectedFrames gives what the decoder emits.
#include <cstdint>
#include <vector>

#include "dataprocess/parameter/RadarParameter.h"

namespace zolt_test {

struct SarvoStreamSettings {
    int chipCount = 1;
    int txUseTDM = 0;
    int rxChannelBit[4] = {15, 15, 15, 15};
    int dataType = RADAR_DATA_HAS_FFT;  // 0 raw 12-bit, 5 raw 16-bit, 7 FFT
    int dspOutputType = 0;              // 0: little-endian words
    int chirps = 8;
    int bins = 8;
    int dsRate = 1;
    int extraWaveCount = 0;
    int waveIndex = 0;  // dataProcessWaveIndex: the decoder takes wave waveIndex + 1
    int frameAlternate = 0;
    int chirpCombineMode = 0;
    bool averaging = false;
    int averageCount = 1;
    bool remap = false;
    int remapRxIndex[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

struct SarvoPacket {
    int frame = 1;
    int chirp = 0;
    int chip = 0;
    int rx = 0;             // within the chip
    int headerChip = -1;    // -1: the chip
    int frameByte = 1;
    std::vector<uint16_t> words;  // bins x (I, Q) 16-bit words as sent (raw: the sample, 0)
    bool badTag = false;
    std::vector<uint8_t> garbageBefore;
};

struct SarvoExpectedFrame {
    int frame = 0;  // the generated frame it comes from
    std::vector<std::vector<int16_t>> planes;
};

class RadarSarvoStreamGenerator {
public:
    explicit RadarSarvoStreamGenerator(const SarvoStreamSettings& settings);

    const SarvoStreamSettings& Settings() const { return mSettings; }
    int TxCount() const { return mTxCount; }
    int RxTotal() const { return 4 * mChips; }
    int ChirpStep() const { return mTxCount * std::max(mSettings.dsRate, 1); }
    size_t Items() const { return static_cast<size_t>(mTxCount) * 2 * RxTotal(); }
    bool IsRxEnabled(int column) const { return ((mSettings.rxChannelBit[column / 4] >> (column % 4)) & 1) != 0; }

    static uint32_t HeaderWord(int rx, int chip, int chirp, int frameByte);
    std::vector<SarvoPacket> MakeFramePackets(int frame) const;
    std::vector<SarvoPacket> MakePackets(int firstFrame, int frameCount) const;
    std::vector<uint8_t> EncodePacket(const SarvoPacket& packet) const;
    // Each chip's packets in its own stream, dealt byte by byte when there are several.
    std::vector<uint8_t> Encode(const std::vector<SarvoPacket>& packets) const;
    std::vector<uint8_t> Bytes(int frameCount) const { return Encode(MakePackets(1, frameCount)); }

    // The frames the decoder emits for frames 1..frameCount sent whole.
    std::vector<SarvoExpectedFrame> ExpectedFrames(int frameCount) const;
    // One frame's planes (no averaging), whether or not its wave is selected.
    std::vector<std::vector<int16_t>> FramePlanes(int frame) const;
    bool IsFrameSelected(int frame) const;

    void ApplyTo(tagRADARPARAMETER* parameter) const;

private:
    int16_t DecodedI(uint16_t word) const;
    int RemappedRx(int column) const;
    // Where a chirp's packet lands: slot, or -1 when its wave is not the selected one.
    int SlotOfChirp(int chirp) const;

    SarvoStreamSettings mSettings;
    int mChips;
    int mTxCount;
};

}  // namespace zolt_test
