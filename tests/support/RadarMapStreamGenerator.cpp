/*
 * Builds synthetic radar map streams together with the planes a decoder should produce from them.
 * Settings fix the channel and row counts once; packets are then made per frame and channel,
 * encoded to bytes, and laid out over one or more streams. The expected frames come from the same
 * packet maker, so both sides share sample values. Packets can be altered between making and
 * encoding to produce damaged input, while the expected frames always describe unaltered packets.
 * The same settings also fill the parameter record and its text form.
 */
#include "tests/support/RadarMapStreamGenerator.h"

#include <algorithm>
#include <bitset>

namespace zolt_test {

namespace {
// Quillet old-format nibbles of the channel codes the decoder knows.
uint32_t OldNibbleOfCode(int code) {
    // HeaderWord passes 0, 1, 3 or 7, and 7 takes the default branch.
    switch (code) {
        case 0: return 0x3;
        case 1: return 0x7;
        case 3: return 0xB;
        default: return 0xF;
    }
}
}  // namespace

// Quillet has two receive channels per chip, and one row per chip with TDM or a single row
// without. Otherwise the set mask bits are counted: txChannelBit1 = 5 gives two rows.
RadarMapStreamGenerator::RadarMapStreamGenerator(const RadarMapSettings& settings) : mSettings(settings) {
    const int chips = std::min(std::max(mSettings.chipCount, 1), 4);
    if (IsQuillet()) {
        mRows = mSettings.txUseTDM != 0 ? chips : 1;
        mRxCount = 2 * chips;
    } else {
        mRows = static_cast<int>(std::bitset<3>(static_cast<unsigned>(mSettings.txChannelBit1) & 7).count());
        mRxCount = static_cast<int>(std::bitset<2>(static_cast<unsigned>(mSettings.rxChannelBit[1]) & 3).count());
    }
}

bool RadarMapStreamGenerator::IsCounted(int rx) const {
    if (rx < 0 || rx >= mRxCount) return false;
    // Quillet keeps one mask per chip, so rx 3 is bit 1 of rxChannelBit[1]; the other type has its
    // single mask in entry 1.
    const int mask = IsQuillet() ? mSettings.rxChannelBit[rx / 2] : mSettings.rxChannelBit[1];
    return ((mask >> (rx % 2)) & 1) != 0;
}

int RadarMapStreamGenerator::StreamCount() const {
    if (mSettings.layout == RadarStreamLayout::OneStream) return 1;
    const int chips = std::min(std::max(mSettings.chipCount, 1), 4);
    // One chip gives two streams; two, three or four chips give four.
    return std::min(2 * chips, 4);
}

int RadarMapStreamGenerator::RemappedRx(int rx) const {
    if (!mSettings.remap) return rx;
    const int mapped = mSettings.remapRxIndex[rx];
    // An entry outside the channel range falls back to the channel itself, which keeps
    // ExpectedFrames inside its plane array.
    return mapped >= 0 && mapped < mRxCount ? mapped : rx;
}

std::vector<RadarMapPacket> RadarMapStreamGenerator::MakeFramePackets(int frame) const {
    std::vector<RadarMapPacket> out;
    // Frames count from 1, so frame 1 carries firstFrameCounter itself.
    const int sequence = mSettings.firstFrameCounter + frame - 1;
    for (int rx = 0; rx < mRxCount; ++rx) {
        if (!IsCounted(rx)) continue;
        RadarMapPacket p;
        p.frame = frame;
        p.rx = rx;
        p.frameCounter = sequence & 0x0F;
        // The index wraps at the width its header can hold: sequence 513 stays 513 in the old
        // format but becomes 1 in the nine-bit ones.
        p.index = sequence & (mSettings.format == RadarMapFormat::QuilletOld ? 0xFFFF : 0x1FF);
        p.iq.resize(2 * WindowValues());
        for (int i = 0; i < mSettings.windowRows; ++i) {
            for (int j = 0; j < mSettings.windowColumns; ++j) {
                // Values are stored row by row in pairs: with 32 columns, row 1, column 2 is k =
                // 34 and fills iq[68] and iq[69].
                const size_t k = static_cast<size_t>(i) * mSettings.windowColumns + j;
                p.iq[2 * k] = RadarStreamGenerator::SampleValue(frame, i, rx, j, 0);
                p.iq[2 * k + 1] = RadarStreamGenerator::SampleValue(frame, i, rx, j, 1);
            }
        }
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<RadarMapPacket> RadarMapStreamGenerator::MakePackets(int firstFrame, int frameCount) const {
    std::vector<RadarMapPacket> out;
    for (int f = firstFrame; f < firstFrame + frameCount; ++f) {
        std::vector<RadarMapPacket> one = MakeFramePackets(f);
        out.insert(out.end(), std::make_move_iterator(one.begin()), std::make_move_iterator(one.end()));
    }
    return out;
}

// Packs marker byte 0xAA, channel, index and, except in the old format, a value count. A
// channelNibble of 0 or more replaces the computed one in the two Quillet formats, and countDelta
// shifts the count so that it disagrees with the payload.
uint32_t RadarMapStreamGenerator::HeaderWord(const RadarMapPacket& packet) const {
    const uint32_t w = static_cast<uint32_t>(WindowValues());
    const uint32_t index = static_cast<uint32_t>(packet.index);
    uint32_t word = 0xAAu << 24;
    switch (mSettings.format) {
        case RadarMapFormat::QuilletOld: {
            int code = packet.rx % 2 == 0 ? 3 : 7;
            // In a single stream rx 2 and rx 3 take codes 0 and 1; otherwise they would carry the
            // same nibbles as rx 0 and rx 1.
            if (packet.rx / 2 == 1 && mSettings.layout == RadarStreamLayout::OneStream) code = packet.rx % 2;
            const uint32_t nibble =
                packet.channelNibble >= 0 ? static_cast<uint32_t>(packet.channelNibble) : OldNibbleOfCode(code);
            return word | nibble << 20 | (index & 0xFFFF);
        }
        case RadarMapFormat::QuilletNew: {
            const uint32_t nibble = packet.channelNibble >= 0 ? static_cast<uint32_t>(packet.channelNibble)
                                                              : (packet.rx % 2 == 0 ? 0x4u : 0xCu);
            // The ninth index bit sits apart, at bit 11, just above the count. For rx 1, index
            // 0x101 and w = 0x200 the word is 0xAAC01A01.
            return word | nibble << 20 | (index & 0xFF) << 12 | ((index >> 8) & 1) << 11 |
                   (static_cast<uint32_t>(static_cast<int>(w) + 1 + packet.countDelta) & 0x7FF);
        }
        case RadarMapFormat::VornV:
            // The count here is w - 1, not w + 1, and the channel takes the top two bits of its
            // nibble: rx 1, index 2 and w = 0x200 give 0xAA4021FF.
            return word | (static_cast<uint32_t>(packet.rx) & 3) << 22 | (index & 0xFF) << 12 |
                   (static_cast<uint32_t>(static_cast<int>(w) - 1 + packet.countDelta) & 0x7FF);
    }
    return word;
}

std::vector<uint8_t> RadarMapStreamGenerator::EncodePacket(const RadarMapPacket& packet) const {
    std::vector<uint8_t> out(packet.garbageBefore);
    RadarStream_PutBE32(&out, HeaderWord(packet));
    // The checksum adds the payload's 16-bit values modulo 65536; the header and anything from
    // garbageBefore stay out of it.
    uint16_t sum = 0;
    for (int16_t v : packet.iq) {
        RadarStream_PutBE16(&out, static_cast<uint16_t>(v));
        sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(v));
    }
    RadarStream_PutBE16(&out, static_cast<uint16_t>(sum + packet.checksumDelta));
    if (mSettings.format == RadarMapFormat::QuilletOld) {
        out.push_back(0x55);
    } else {
        const int chip = std::min(packet.rx / 2, 3);
        // Frame counter 5 on rx 3 (chip 1) gives 0x51.
        out.push_back(static_cast<uint8_t>((packet.frameCounter & 0x0F) << 4 | chip));
    }
    out.push_back(packet.badTail ? 0x54 : 0x55);
    return out;
}

std::vector<uint8_t> RadarMapStreamGenerator::Encode(const std::vector<RadarMapPacket>& packets) const {
    const int count = StreamCount();
    std::vector<std::vector<uint8_t>> streams(count);
    for (const RadarMapPacket& p : packets) {
        const int stream = count == 1 ? 0 : StreamOfRx(p.rx);
        // Guards the indexing below; a packet mapped past the last stream is left out of the
        // output.
        if (stream >= count) continue;
        std::vector<uint8_t> bytes = EncodePacket(p);
        streams[stream].insert(streams[stream].end(), bytes.begin(), bytes.end());
    }
    return RadarStream_LayOut(streams, mSettings.layout, mSettings.mcuChunkBytes);
}

std::vector<RadarExpectedFrame> RadarMapStreamGenerator::ExpectedFrames(int frameCount) const {
    // The decoder replaces a channel's planes with each map it receives: zero, then the window
    // at its offset, cells off the plane dropped; averaging runs over the placed cells.
    const size_t planeSize = static_cast<size_t>(mSettings.dopplerBins) * mSettings.rangeBins;
    // Two planes per channel, kept across frames. Channels that send no packets stay zero
    // throughout.
    std::vector<std::vector<int16_t>> planes(2 * static_cast<size_t>(mRxCount), std::vector<int16_t>(planeSize, 0));
    std::vector<std::vector<int16_t>> averages = planes;
    const int n = std::max(mSettings.averageCount, 1);
    std::vector<RadarExpectedFrame> out;
    for (int f = 1; f <= frameCount; ++f) {
        for (const RadarMapPacket& p : MakeFramePackets(f)) {
            const size_t base = 2 * static_cast<size_t>(RemappedRx(p.rx));
            // Only the output planes are cleared; the running averages must carry over to the next
            // frame.
            for (size_t c = 0; c < 2; ++c) std::fill(planes[base + c].begin(), planes[base + c].end(), 0);
            for (int i = 0; i < mSettings.windowRows; ++i) {
                const long row = static_cast<long>(mSettings.startRow) + i;
                if (row < 0 || row >= mSettings.dopplerBins) continue;
                for (int j = 0; j < mSettings.windowColumns; ++j) {
                    const long col = static_cast<long>(mSettings.startColumn) + j;
                    if (col < 0 || col >= mSettings.rangeBins) continue;
                    const size_t cell = static_cast<size_t>(row * mSettings.rangeBins + col);
                    const size_t k = static_cast<size_t>(i) * mSettings.windowColumns + j;
                    for (size_t c = 0; c < 2; ++c) {
                        const int32_t v = p.iq[2 * k + c];
                        if (!mSettings.averaging) {
                            planes[base + c][cell] = static_cast<int16_t>(v);
                            continue;
                        }
                        int16_t& a = averages[base + c][cell];
                        // The average is updated first, then subtracted from the sample. With n =
                        // 4 and a constant 100, it goes 0, 25, 43 and the output is 75, then 57.
                        // With n = 1 the average equals the sample and the output is 0. The 64-bit
                        // product avoids overflow for large n.
                        a = RadarStream_ToInt16(static_cast<int32_t>((static_cast<int64_t>(a) * (n - 1) + v) / n));
                        planes[base + c][cell] = RadarStream_ToInt16(v - a);
                    }
                }
            }
        }
        RadarExpectedFrame frame;
        // Each row repeats the same set of planes, giving 2 * mRxCount * mRows planes per frame.
        for (int t = 0; t < mRows; ++t) frame.planes.insert(frame.planes.end(), planes.begin(), planes.end());
        out.push_back(std::move(frame));
    }
    return out;
}

// Gives the frame without averaging, whatever the settings say. It computes all frames from 1 and
// takes the last, so frame must be at least 1.
RadarExpectedFrame RadarMapStreamGenerator::ExpectedFrame(int frame) const {
    RadarMapSettings plain = mSettings;
    plain.averaging = false;
    RadarMapStreamGenerator g(plain);
    return g.ExpectedFrames(frame).back();
}

void RadarMapStreamGenerator::ApplyTo(tagRADARPARAMETER* parameter) const {
    // Init has to come first, since the assignments below cover only part of the record.
    ZOLT_Interface_RadarParameter_Init(parameter);
    tagRADAR_CHIPCONFIG_INFO& chip = parameter->chipConfigInfo;
    parameter->fileReplayMode = 0;
    parameter->ostrelConfigInfo.useOstrel = 0;
    chip.chipType = mSettings.chipType;
    chip.chipCount = mSettings.chipCount;
    chip.TxUseTDM = mSettings.txUseTDM;
    chip.newDataFormat = mSettings.format == RadarMapFormat::QuilletOld ? 0 : 1;
    chip.dataType = RADAR_DATA_2DFFT;
    for (int i = 0; i < 4; ++i) chip.RxChannelBit[i] = mSettings.rxChannelBit[i];
    chip.TxChannelBit[1] = mSettings.txChannelBit1;
    // rangeBins and dopplerBins are also the plane size in ExpectedFrames, so decoder and
    // expectation agree on the cell layout.
    chip.samplesPerChirp = mSettings.rangeBins;
    chip._2DFFTCalcSize = mSettings.dopplerBins;
    chip._2DFFTOutputRows = mSettings.windowRows;
    chip._2DFFTOutputCols = mSettings.windowColumns;
    chip._2DFFTOutputStartRow = mSettings.startRow;
    chip._2DFFTOutputStartCol = mSettings.startColumn;
    chip.sourceType = mSettings.layout == RadarStreamLayout::ByteDealt ? RADAR_SOURCE_DEVKX2 : RADAR_SOURCE_TTY;
    chip.MCUDataWrapper = mSettings.layout == RadarStreamLayout::MCUWrapped ? 1 : 0;
    parameter->bgRemoveInfo.BGChirpAccAvgEnable = mSettings.averaging ? 1 : 0;
    parameter->bgRemoveInfo.BGAccAvgCount = mSettings.averageCount;
    parameter->calibrationInfo.RxNeedRemap = mSettings.remap ? 1 : 0;
    for (int i = 0; i < 16; ++i) parameter->calibrationInfo.remapRxIndex[i] = mSettings.remapRxIndex[i];
}

std::string RadarMapStreamGenerator::ConfigText() const {
    // Uses ApplyTo as the filler, so a field added there reaches the text's record as well.
    return RadarStream_ConfigText([this](tagRADARPARAMETER* record) { ApplyTo(record); });
}

std::vector<std::string> RadarMapStreamGenerator::WriteFolder(const std::string& folder, int frameCount,
                                                              int files) const {
    // Stream bytes and configuration text come from the same settings and so match each other.
    return RadarStream_WriteFolder(folder, Bytes(frameCount), ConfigText(), files);
}

}  // namespace zolt_test
