#pragma once
// Stream generator, range-Doppler maps: the packets a Quillet board (old or new format) or a
// VornV board sends in 2-D FFT mode, one window of one receive channel's map per packet, and
// the planes a decoder must make of them. Same use as RadarStreamGenerator: MakeFramePackets
// (a test may drop or damage packets), Encode in the chosen layout, ExpectedFrames, ApplyTo, ConfigText, WriteFolder.
//
// Values encode frame, window row, Rx, window column and I/Q. Quillet channel codes: Rx 0 and 1
// of a chip as codes 3 and 7 with the chip index in the counter byte (new format) or the
// stream; on one old-format stream chip 1's receive channels go as codes 0 and 1 (nibbles 0x3,
// 0x7), chip 0's as 3 and 7 (nibbles 0xB, 0xF). VornV: the receive channel in bits 23..22.
#include <cstdint>
#include <string>
#include <vector>

#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/RadarStreamGenerator.h"

namespace zolt_test {

enum class RadarMapFormat { QuilletOld, QuilletNew, VornV };

struct RadarMapSettings {
    RadarMapFormat format = RadarMapFormat::QuilletNew;
    int chipType = 0;  // VornV set-ups use 6
    int chipCount = 1;
    int txUseTDM = 0;
    int rxChannelBit[4] = {3, 3, 3, 3};
    int txChannelBit1 = 1;  // VornV: TxChannelBit[1], the Tx rows
    int dopplerBins = 16;   // 2DFFTCalcSize
    int rangeBins = 32;     // samplesPerChirp
    int windowRows = 16;
    int windowColumns = 32;
    int startRow = 0;
    int startColumn = 0;
    int firstFrameCounter = 0;
    RadarStreamLayout layout = RadarStreamLayout::OneStream;
    int mcuChunkBytes = 256;
    bool averaging = false;
    int averageCount = 1;
    bool remap = false;
    int remapRxIndex[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

struct RadarMapPacket {
    int frame = 1;
    int rx = 0;              // receive channel (plane column before remapping)
    int frameCounter = 0;    // 4-bit counter (Quillet new format: counter byte bits 7..4)
    int index = 0;           // the header's index field
    int channelNibble = -1;  // Quillet: bits 23..20 as given instead of the channel's own
    std::vector<int16_t> iq;  // windowRows x windowColumns pairs of I, Q
    int checksumDelta = 0;
    int countDelta = 0;
    bool badTail = false;
    std::vector<uint8_t> garbageBefore;
};

class RadarMapStreamGenerator {
public:
    explicit RadarMapStreamGenerator(const RadarMapSettings& settings);

    const RadarMapSettings& Settings() const { return mSettings; }
    // Rows of a frame (Tx count, or VornV's Tx rows) and receive channels with planes.
    int Rows() const { return mRows; }
    int RxCount() const { return mRxCount; }
    size_t ItemsPerFrame() const { return static_cast<size_t>(mRows) * 2 * mRxCount; }
    size_t PacketBytes() const { return 8 + 4 * WindowValues(); }
    size_t WindowValues() const {
        return static_cast<size_t>(mSettings.windowRows) * static_cast<size_t>(mSettings.windowColumns);
    }
    // A receive channel that the decoder waits for.
    bool IsCounted(int rx) const;
    int StreamCount() const;

    std::vector<RadarMapPacket> MakeFramePackets(int frame) const;
    std::vector<RadarMapPacket> MakePackets(int firstFrame, int frameCount) const;
    std::vector<uint8_t> EncodePacket(const RadarMapPacket& packet) const;
    std::vector<uint8_t> Encode(const std::vector<RadarMapPacket>& packets) const;
    std::vector<uint8_t> Bytes(int frameCount) const { return Encode(MakePackets(1, frameCount)); }

    // Planes of frames 1..frameCount sent whole, in emission order (row-major, then plane).
    std::vector<RadarExpectedFrame> ExpectedFrames(int frameCount) const;
    RadarExpectedFrame ExpectedFrame(int frame) const;

    void ApplyTo(tagRADARPARAMETER* parameter) const;
    std::string ConfigText() const;
    // The replay folder of frames 1..frameCount (see RadarStream_WriteFolder).
    std::vector<std::string> WriteFolder(const std::string& folder, int frameCount, int files) const;

private:
    uint32_t HeaderWord(const RadarMapPacket& packet) const;
    int StreamOfRx(int rx) const { return rx; }
    int RemappedRx(int rx) const;
    bool IsQuillet() const { return mSettings.format != RadarMapFormat::VornV; }

    RadarMapSettings mSettings;
    int mRows;
    int mRxCount;
};

}  // namespace zolt_test
