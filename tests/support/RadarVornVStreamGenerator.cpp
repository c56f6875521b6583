/*
 * Builds packet streams for the RADAR_CHIP_SENSOR_VORNV set-up and the planes a decoder should
 * make of them. The channel masks give the Tx row and Rx column counts, which shape both the
 * packets and the plane order. MakeFramePackets produces the packets that Encode turns into bytes
 * and sorts into streams, and ExpectedFrame places the same packets' values straight into planes.
 * Averaging is a separate pass in ExpectedFrames, because its means carry over from frame to
 * frame.
 */
#include "tests/support/RadarVornVStreamGenerator.h"

#include <algorithm>
#include <bitset>

namespace zolt_test {

// Counts the set bits of the masks at index 1, so a Tx mask of 5 gives 2 rows. Bits above the low
// three (Tx) or two (Rx) are ignored.
RadarVornVStreamGenerator::RadarVornVStreamGenerator(const RadarVornVSettings& settings) : mSettings(settings) {
    mTxRows = static_cast<int>(std::bitset<3>(static_cast<unsigned>(mSettings.txChannelBit1) & 7).count());
    mRxCount = static_cast<int>(std::bitset<2>(static_cast<unsigned>(mSettings.rxChannelBit[1]) & 3).count());
}

// The fixed 8 bytes are the header word (4), checksum (2), counter byte and tailer. With 64 bins a
// raw packet takes 136 bytes and an I/Q packet 264.
size_t RadarVornVStreamGenerator::PacketBytes() const {
    return 8 + (IsRaw() ? 2 : 4) * static_cast<size_t>(mSettings.bins);
}

bool RadarVornVStreamGenerator::IsCounted(int rx) const {
    return rx >= 0 && rx < mRxCount && ((mSettings.rxChannelBit[1] >> (rx % 2)) & 1) != 0;
}

// Entries outside 0..mRxCount - 1 leave the column unchanged.
int RadarVornVStreamGenerator::RemappedRx(int rx) const {
    if (!mSettings.remap) return rx;
    const int mapped = mSettings.remapRxIndex[rx];
    return mapped >= 0 && mapped < mRxCount ? mapped : rx;
}

std::vector<RadarVornVPacket> RadarVornVStreamGenerator::MakeFramePackets(int frame) const {
    std::vector<RadarVornVPacket> out;
    // The counter has four bits and wraps: starting from 14, frame 3 gets 0.
    const int counter = (mSettings.firstFrameCounter + frame - 1) & 0x0F;
    for (int slot = 0; slot < SlotsSent(); ++slot) {
        for (int tx = 0; tx < mTxRows; ++tx) {
            for (int rx = 0; rx < mRxCount; ++rx) {
                if (!IsCounted(rx)) continue;
                RadarVornVPacket p;
                p.frame = frame;
                p.tx = tx;
                p.rx = rx;
                // The Tx rows of a slot share its chirp number; only the counter byte tells them
                // apart.
                p.chirp = slot;
                p.frameCounter = counter;
                const int components = IsRaw() ? 1 : 2;
                for (int b = 0; b < mSettings.bins; ++b) {
                    // Passing rx + 4 * tx as the column gives each Tx row its own values: Rx 1 of
                    // Tx 1 is coded as column 5.
                    for (int c = 0; c < components; ++c)
                        p.values.push_back(RadarStreamGenerator::SampleValue(frame, slot, rx + 4 * tx, b, c));
                }
                out.push_back(std::move(p));
            }
        }
    }
    return out;
}

std::vector<RadarVornVPacket> RadarVornVStreamGenerator::MakePackets(int firstFrame, int frameCount) const {
    std::vector<RadarVornVPacket> out;
    for (int f = firstFrame; f < firstFrame + frameCount; ++f) {
        std::vector<RadarVornVPacket> one = MakeFramePackets(f);
        out.insert(out.end(), std::make_move_iterator(one.begin()), std::make_move_iterator(one.end()));
    }
    return out;
}

std::vector<uint8_t> RadarVornVStreamGenerator::EncodePacket(const RadarVornVPacket& packet) const {
    std::vector<uint8_t> out(packet.garbageBefore);
    const int kind = packet.kind >= 0 ? packet.kind : (IsRaw() ? 0 : 2);
    // The field is the number of 32-bit payload words minus one. Two raw samples or one I/Q pair
    // fill a word, so 64 bins give 31 or 63. countDelta changes only this field, not the payload
    // sent.
    const int field = (IsRaw() ? mSettings.bins / 2 : mSettings.bins) - 1 + packet.countDelta;
    // Rx 1, kind 2, chirp 3 and field 63 give 0xAA60303F. The masks keep an oversized value out of
    // its neighbours, so chirp 300 is sent as 44.
    RadarStream_PutBE32(&out, 0xAAu << 24 | (static_cast<uint32_t>(packet.rx) & 3) << 22 |
                                  (static_cast<uint32_t>(kind) & 3) << 20 |
                                  (static_cast<uint32_t>(packet.chirp) & 0xFF) << 12 |
                                  (static_cast<uint32_t>(field) & 0x7FF));
    // The checksum covers the payload words only and wraps at 16 bits: 0xFFFF plus 2 gives 1.
    uint16_t sum = 0;
    for (int16_t v : packet.values) {
        RadarStream_PutBE16(&out, static_cast<uint16_t>(v));
        sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(v));
    }
    RadarStream_PutBE16(&out, static_cast<uint16_t>(sum + packet.checksumDelta));
    // Frame counter in the high nibble, Tx row in bits 2 and 3: counter 5 with Tx 2 gives 0x58.
    out.push_back(static_cast<uint8_t>((packet.frameCounter & 0x0F) << 4 | (packet.tx & 3) << 2));
    out.push_back(packet.badTail ? 0x54 : 0x55);
    return out;
}

std::vector<uint8_t> RadarVornVStreamGenerator::Encode(const std::vector<RadarVornVPacket>& packets) const {
    // Separate layouts have two streams per chip, at most four. Streams without packets are still
    // passed on, so the layout keeps its stream count.
    const int count = mSettings.layout == RadarStreamLayout::OneStream
                          ? 1
                          : std::min(2 * std::min(std::max(mSettings.chipCount, 1), 4), 4);
    std::vector<std::vector<uint8_t>> streams(count);
    for (const RadarVornVPacket& p : packets) {
        const int stream = count == 1 ? 0 : p.rx;
        if (stream >= count) continue;
        std::vector<uint8_t> bytes = EncodePacket(p);
        streams[stream].insert(streams[stream].end(), bytes.begin(), bytes.end());
    }
    return RadarStream_LayOut(streams, mSettings.layout, mSettings.mcuChunkBytes);
}

RadarExpectedFrame RadarVornVStreamGenerator::ExpectedFrame(int frame) const {
    const size_t planeSize = static_cast<size_t>(mSettings.chirps) * mSettings.bins;
    RadarExpectedFrame out;
    out.planes.assign(ItemsPerFrame(), std::vector<int16_t>(planeSize, 0));
    for (const RadarVornVPacket& p : MakeFramePackets(frame)) {
        const size_t base = static_cast<size_t>(p.tx) * 2 * mRxCount + 2 * RemappedRx(p.rx);
        for (int b = 0; b < mSettings.bins; ++b) {
            const size_t cell = static_cast<size_t>(p.chirp) * mSettings.bins + b;
            out.planes[base][cell] = IsRaw() ? p.values[b] : p.values[2 * b];
            if (!IsRaw()) out.planes[base + 1][cell] = p.values[2 * b + 1];
        }
    }
    return out;
}

std::vector<RadarExpectedFrame> RadarVornVStreamGenerator::ExpectedFrames(int frameCount) const {
    std::vector<RadarExpectedFrame> out;
    for (int f = 1; f <= frameCount; ++f) out.push_back(ExpectedFrame(f));
    if (!mSettings.averaging) return out;
    // Averaging runs over the rows the device sends (both components; raw Q and planes of
    // channels that send nothing stay 0).
    const int n = std::max(mSettings.averageCount, 1);
    // Later rows are not sent, so they are neither averaged nor changed.
    const size_t written = static_cast<size_t>(SlotsSent()) * mSettings.bins;
    std::vector<std::vector<int16_t>> averages(ItemsPerFrame(), std::vector<int16_t>(written, 0));
    for (RadarExpectedFrame& frame : out) {
        for (size_t k = 0; k < frame.planes.size(); ++k) {
            for (size_t i = 0; i < written; ++i) {
                const int32_t v = frame.planes[k][i];
                int16_t& a = averages[k][i];
                // The mean is updated before it is subtracted: with n = 4 and a mean of 0, a
                // sample of -100 sets it to -25 and leaves -75. The 64-bit product keeps a large n
                // from overflowing.
                a = RadarStream_ToInt16(static_cast<int32_t>((static_cast<int64_t>(a) * (n - 1) + v) / n));
                frame.planes[k][i] = RadarStream_ToInt16(v - a);
            }
        }
    }
    return out;
}

// Init comes first so that its values don't replace the settings written after it.
void RadarVornVStreamGenerator::ApplyTo(tagRADARPARAMETER* parameter) const {
    ZOLT_Interface_RadarParameter_Init(parameter);
    tagRADAR_CHIPCONFIG_INFO& chip = parameter->chipConfigInfo;
    parameter->fileReplayMode = 0;
    parameter->ostrelConfigInfo.useOstrel = 0;
    chip.chipType = RADAR_CHIP_SENSOR_VORNV;
    chip.chipCount = mSettings.chipCount;
    chip.dataType = mSettings.dataType;
    chip.dspOutputType = mSettings.dataType == 0 ? 1 : 0;
    chip.TxChannelBit[1] = mSettings.txChannelBit1;
    for (int i = 0; i < 4; ++i) chip.RxChannelBit[i] = mSettings.rxChannelBit[i];
    chip.chirpsPerFrame = mSettings.chirps;
    chip.samplesPerChirp = mSettings.bins;
    chip.DSRate = mSettings.dsRate;
    // The source type marks byte-dealt streams and the wrapper flag MCU chunks; one stream sets
    // neither.
    chip.sourceType = mSettings.layout == RadarStreamLayout::ByteDealt ? RADAR_SOURCE_DEVKX2 : RADAR_SOURCE_TTY;
    chip.MCUDataWrapper = mSettings.layout == RadarStreamLayout::MCUWrapped ? 1 : 0;
    parameter->bgRemoveInfo.BGChirpAccAvgEnable = mSettings.averaging ? 1 : 0;
    parameter->bgRemoveInfo.BGAccAvgCount = mSettings.averageCount;
    parameter->calibrationInfo.RxNeedRemap = mSettings.remap ? 1 : 0;
    for (int i = 0; i < 16; ++i) parameter->calibrationInfo.remapRxIndex[i] = mSettings.remapRxIndex[i];
}

}  // namespace zolt_test
