#pragma once
// Stream generator, VornV chirp packets: what a VornV board (chip type 6) sends in raw or 1-D
// FFT mode outside its DSP record format, one packet per chirp, Tx row and receive channel, and
// the planes a decoder must make of them. The device numbers only the chirps it sends (0 to
// chirps / DSRate - 1). Same use as RadarStreamGenerator. The first frame carries counter
// firstFrameCounter (1 by default: the decoder skips a device frame with counter 0).
#include <cstdint>
#include <vector>

#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/RadarStreamGenerator.h"

namespace zolt_test {

struct RadarVornVSettings {
    int dataType = 1;  // 0 raw (real samples), 1 range FFT
    int chipCount = 1;
    int txChannelBit1 = 1;
    int rxChannelBit[4] = {3, 3, 3, 3};
    int chirps = 32;
    int bins = 64;
    int dsRate = 1;
    int firstFrameCounter = 1;
    RadarStreamLayout layout = RadarStreamLayout::OneStream;
    int mcuChunkBytes = 256;
    bool averaging = false;
    int averageCount = 1;
    bool remap = false;
    int remapRxIndex[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

struct RadarVornVPacket {
    int frame = 1;
    int tx = 0;
    int rx = 0;
    int chirp = 0;
    int frameCounter = 0;
    std::vector<int16_t> values;  // raw: bins samples; FFT: bins pairs of I, Q
    int kind = -1;                // the header's kind as given instead of the data type's
    int checksumDelta = 0;
    int countDelta = 0;
    bool badTail = false;
    std::vector<uint8_t> garbageBefore;
};

class RadarVornVStreamGenerator {
public:
    explicit RadarVornVStreamGenerator(const RadarVornVSettings& settings);

    const RadarVornVSettings& Settings() const { return mSettings; }
    int TxRows() const { return mTxRows; }
    int RxCount() const { return mRxCount; }
    size_t ItemsPerFrame() const { return static_cast<size_t>(mTxRows) * 2 * mRxCount; }
    size_t PacketBytes() const;
    bool IsCounted(int rx) const;
    int SlotsSent() const { return mSettings.chirps / std::max(mSettings.dsRate, 1); }

    std::vector<RadarVornVPacket> MakeFramePackets(int frame) const;
    std::vector<RadarVornVPacket> MakePackets(int firstFrame, int frameCount) const;
    std::vector<uint8_t> EncodePacket(const RadarVornVPacket& packet) const;
    std::vector<uint8_t> Encode(const std::vector<RadarVornVPacket>& packets) const;
    std::vector<uint8_t> Bytes(int frameCount) const { return Encode(MakePackets(1, frameCount)); }

    std::vector<RadarExpectedFrame> ExpectedFrames(int frameCount) const;
    RadarExpectedFrame ExpectedFrame(int frame) const;

    void ApplyTo(tagRADARPARAMETER* parameter) const;

private:
    int RemappedRx(int rx) const;
    bool IsRaw() const { return mSettings.dataType == 0; }

    RadarVornVSettings mSettings;
    int mTxRows;
    int mRxCount;
};

}  // namespace zolt_test
