/*
 * Builds peak-list packets from the settings and works out the planes a decoder must make of them.
 * MakeFramePackets computes the cells and energies by formula, EncodePacket turns one packet into
 * bytes, and Encode sorts the packets into streams and lays them out. ExpectedFrames runs the same
 * MakeFramePackets straight into planes without going through the bytes, so it describes undamaged
 * packets only. ApplyTo writes the matching set-up into a radar parameter. Nothing but the
 * settings and the clamped chip count is kept between calls, so equal settings give equal output.
 */
#include "tests/support/RadarPeakStreamGenerator.h"

#include <algorithm>
#include <cmath>

namespace zolt_test {

RadarPeakStreamGenerator::RadarPeakStreamGenerator(const RadarPeakSettings& settings) : mSettings(settings) {
    mChipCount = std::min(std::max(mSettings.chipCount, 1), 4);
}

// Two streams per chip, at most four. Encode fills only the even stream of a pair, so the odd
// streams stay empty.
int RadarPeakStreamGenerator::StreamCount() const {
    return mSettings.layout == RadarStreamLayout::OneStream ? 1 : std::min(2 * mChipCount, 4);
}

// The table is indexed by the receive channel within a chip, so entries 0 and 1 serve all chips
// alike. A target other than 0 or 1, such as the default -1, leaves the channel where it is.
int RadarPeakStreamGenerator::RemappedRx(int rx) const {
    if (!mSettings.remap) return rx;
    const int mapped = mSettings.remapRxIndex[rx];
    return mapped >= 0 && mapped < 2 ? mapped : rx;
}

// The largest int32 energy gives 32767, so the result fits in int16. An energy of 9801 gives
// sqrt(4900.5), cut to 70.
int16_t RadarPeakStreamGenerator::ValueOfEnergy(int32_t energy) {
    return energy <= 0 ? 0 : static_cast<int16_t>(std::floor(std::sqrt(energy / 2.0)));
}

std::vector<RadarPeakPacket> RadarPeakStreamGenerator::MakeFramePackets(int frame) const {
    std::vector<RadarPeakPacket> out;
    for (int chip = 0; chip < mChipCount; ++chip) {
        // Bit 0 of the mask alone decides whether the chip sends. A chip without it gets no
        // packet, and its expected planes stay zero.
        if (((mSettings.rxChannelBit[chip] & 1) == 0)) continue;
        RadarPeakPacket p;
        p.frame = frame;
        p.chip = chip;
        for (int k = 0; k < mSettings.peaksPerPacket; ++k) {
            RadarPeakRecord r;
            const int a = 50 + frame * 13 + k * 7 + chip * 3;
            for (int rx = 0; rx < 2; ++rx) {
                // The two receive channels differ by one row and two columns, so swapping them
                // shows up in the planes. The max keeps a size of 0 from dividing by zero.
                r.doppler[rx] = (frame * 3 + k * 5 + chip + rx) % std::max(mSettings.dopplerBins, 1);
                r.range[rx] = (frame * 7 + k * 3 + chip * 2 + 2 * rx) % std::max(mSettings.columns, 1);
                // Twice a square, so the decoded value is a + 100 * rx again. Odd peaks add 1 to
                // check the truncation: frame 1, chip 0, k = 1 has a = 70 and energy 9801, which
                // still decodes to 70.
                r.energy[rx] = 2 * (a + 100 * rx) * (a + 100 * rx) + (k & 1);
            }
            p.records.push_back(r);
        }
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<RadarPeakPacket> RadarPeakStreamGenerator::MakePackets(int firstFrame, int frameCount) const {
    std::vector<RadarPeakPacket> out;
    for (int f = firstFrame; f < firstFrame + frameCount; ++f) {
        std::vector<RadarPeakPacket> one = MakeFramePackets(f);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

std::vector<uint8_t> RadarPeakStreamGenerator::EncodePacket(const RadarPeakPacket& packet) const {
    std::vector<uint8_t> out(packet.garbageBefore);
    const uint32_t count = static_cast<uint32_t>(packet.records.size());
    uint32_t header = 0xAAu << 24;
    if (ShortRecords()) {
        // The count is in 32-bit words: two per 8-byte record plus the trailer, so 4 records give
        // 9. A countField of 0 or more replaces it, cut to the field's 11 bits.
        const uint32_t field = packet.countField >= 0 ? static_cast<uint32_t>(packet.countField) : 2 * count + 1;
        header |= field & 0x7FF;
    } else {
        // Three words per 12-byte record plus the trailer, so 4 records give 13. The field has 6
        // bits and holds up to 20 records (61); only this layout carries the chip in the header.
        const uint32_t field = packet.countField >= 0 ? static_cast<uint32_t>(packet.countField) : 3 * count + 1;
        header |= (static_cast<uint32_t>(packet.chip) & 0xF) << 16 | (field & 0x3F);
    }
    RadarStream_PutBE32(&out, header);
    uint16_t sum = 0;
    // The sum starts here, which leaves the garbage and the header out of it.
    const size_t body = out.size();
    for (const RadarPeakRecord& r : packet.records) {
        if (ShortRecords()) {
            out.insert(out.end(), {0, static_cast<uint8_t>(r.doppler[0]), 0, static_cast<uint8_t>(r.range[0])});
            RadarStream_PutBE32(&out, static_cast<uint32_t>(r.energy[0]));
            // Same result as adding big-endian 16-bit words, because the high byte of both cell
            // words is 0.
            sum = static_cast<uint16_t>(sum + (r.doppler[0] & 0xFF) + (r.range[0] & 0xFF) +
                                        (static_cast<uint32_t>(r.energy[0]) >> 16) +
                                        (static_cast<uint32_t>(r.energy[0]) & 0xFFFF));
        } else {
            out.insert(out.end(), {static_cast<uint8_t>(r.doppler[0]), static_cast<uint8_t>(r.range[0]),
                                   static_cast<uint8_t>(r.doppler[1]), static_cast<uint8_t>(r.range[1])});
            RadarStream_PutBE32(&out, static_cast<uint32_t>(r.energy[0]));
            RadarStream_PutBE32(&out, static_cast<uint32_t>(r.energy[1]));
        }
    }
    if (!ShortRecords()) {
        for (size_t k = body; k + 1 < out.size(); k += 2)
            sum = static_cast<uint16_t>(sum + (out[k] << 8 | out[k + 1]));
    }
    RadarStream_PutBE16(&out, static_cast<uint16_t>(sum + packet.checksumDelta));
    out.push_back(static_cast<uint8_t>(packet.chip & 3));
    out.push_back(packet.badTail ? 0x54 : 0x55);
    return out;
}

std::vector<uint8_t> RadarPeakStreamGenerator::Encode(const std::vector<RadarPeakPacket>& packets) const {
    const int count = StreamCount();
    std::vector<std::vector<uint8_t>> streams(count);
    for (const RadarPeakPacket& p : packets) {
        // Chip 0 goes to stream 0 and chip 1 to stream 2. Chips 2 and 3 would need streams 4 and
        // 6, so their packets are left out unless all chips share one stream.
        const int stream = count == 1 ? 0 : 2 * p.chip;
        if (stream >= count) continue;
        std::vector<uint8_t> bytes = EncodePacket(p);
        streams[stream].insert(streams[stream].end(), bytes.begin(), bytes.end());
    }
    return RadarStream_LayOut(streams, mSettings.layout, mSettings.mcuChunkBytes);
}

std::vector<RadarExpectedFrame> RadarPeakStreamGenerator::ExpectedFrames(int frameCount) const {
    const int columns = PlaneColumns();
    const size_t planeSize = static_cast<size_t>(mSettings.dopplerBins) * columns;
    // The planes outlive the frame loop, but each packet clears its own chip's four planes first,
    // so no peaks of an earlier frame remain. Chip 1, receive channel 0, Q is plane 4 + 0 + 1 = 5.
    std::vector<std::vector<int16_t>> planes(4 * static_cast<size_t>(mChipCount), std::vector<int16_t>(planeSize, 0));
    std::vector<RadarExpectedFrame> out;
    for (int f = 1; f <= frameCount; ++f) {
        for (const RadarPeakPacket& p : MakeFramePackets(f)) {
            const int rx[2] = {RemappedRx(0), RemappedRx(1)};
            for (int r : rx) {
                for (int c = 0; c < 2; ++c) {
                    std::vector<int16_t>& plane = planes[4 * p.chip + 2 * r + c];
                    std::fill(plane.begin(), plane.end(), 0);
                }
            }
            for (const RadarPeakRecord& rec : p.records) {
                int cellRx[2];
                bool inside = true;
                for (int k = 0; k < 2; ++k) {
                    const int src = ShortRecords() ? 0 : k;
                    // The column wraps at 256: range 10 with a start column of 250 lands in column
                    // 4.
                    const int col = (rec.range[src] + mSettings.startColumn) % 256;
                    // One cell outside the plane drops the record for both receive channels, not
                    // just for its own.
                    inside = inside && rec.doppler[src] < mSettings.dopplerBins && col < columns;
                    cellRx[k] = rec.doppler[src] * columns + col;
                }
                if (!inside) continue;
                for (int k = 0; k < 2; ++k) {
                    const int16_t v = ValueOfEnergy(rec.energy[ShortRecords() ? 0 : k]);
                    planes[4 * p.chip + 2 * rx[k]][cellRx[k]] = v;
                    planes[4 * p.chip + 2 * rx[k] + 1][cellRx[k]] = v;
                }
            }
        }
        RadarExpectedFrame frame;
        // Each row repeats the full set of planes, so two chips give 2 x 8 = 16 planes, as
        // ItemsPerFrame says.
        for (int t = 0; t < mChipCount; ++t) frame.planes.insert(frame.planes.end(), planes.begin(), planes.end());
        out.push_back(std::move(frame));
    }
    return out;
}

void RadarPeakStreamGenerator::ApplyTo(tagRADARPARAMETER* parameter) const {
    // Init comes first, so that it cannot overwrite the fields set below.
    ZOLT_Interface_RadarParameter_Init(parameter);
    tagRADAR_CHIPCONFIG_INFO& chip = parameter->chipConfigInfo;
    parameter->fileReplayMode = 0;
    parameter->ostrelConfigInfo.useOstrel = 0;
    chip.chipType = mSettings.chipType;
    chip.chipCount = mSettings.chipCount;
    chip.TxUseTDM = 0;
    chip.newDataFormat = 1;
    chip.dataType = RADAR_DATA_2DFFT_PEAK;
    for (int i = 0; i < 4; ++i) chip.RxChannelBit[i] = mSettings.rxChannelBit[i];
    chip._2DFFTCalcSize = mSettings.dopplerBins;
    chip._2DFFTOutputStartCol = mSettings.startColumn;
    chip._2DFFTOutputCols = mSettings.columns;
    chip.sourceType = mSettings.layout == RadarStreamLayout::ByteDealt ? RADAR_SOURCE_DEVKX2 : RADAR_SOURCE_TTY;
    chip.MCUDataWrapper = mSettings.layout == RadarStreamLayout::MCUWrapped ? 1 : 0;
    parameter->calibrationInfo.RxNeedRemap = mSettings.remap ? 1 : 0;
    for (int i = 0; i < 16; ++i) parameter->calibrationInfo.remapRxIndex[i] = mSettings.remapRxIndex[i];
}

}  // namespace zolt_test
