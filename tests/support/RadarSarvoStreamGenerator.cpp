/*
 * Produces a packet stream for a set-up of one to four chips and, from the same packets, the
 * frames a decoder should give for it. MakeFramePackets is the common source: Encode turns its
 * packets into bytes, interleaving the chips, while FramePlanes sorts them into planes by slot, Tx
 * and remapped Rx. ExpectedFrames adds the choice of frames and the running average on top.
 * ApplyTo writes the same settings into the parameter record, so stream, expectation and
 * configuration must be changed together. The methods keep no state between calls; the averages
 * live inside one ExpectedFrames call.
 */
#include "tests/support/RadarSarvoStreamGenerator.h"

#include <algorithm>

#include "tests/support/RadarStreamGenerator.h"

namespace zolt_test {

namespace {
// Highest byte first: 0x12345678 is appended as 12 34 56 78. The shift has to be signed, as the
// loop ends when it reaches -8.
void PutBE32(std::vector<uint8_t>* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

// The limit of 4 matches the two chip bits of the header word, and the minimum of 1 ensures that
// Encode has a stream to return. With TDM there is one Tx per chip, otherwise a single one.
RadarSarvoStreamGenerator::RadarSarvoStreamGenerator(const SarvoStreamSettings& settings) : mSettings(settings) {
    mChips = std::min(std::max(mSettings.chipCount, 1), 4);
    mTxCount = mSettings.txUseTDM != 0 ? mChips : 1;
}

// Layout from the top: 0xFF, two bits Rx, two bits chip, two zero bits, ten bits chirp, eight bits
// frame. Rx 2, chip 1, chirp 5, frame byte 7 give 0xFF900507. Larger values are cut to their
// field, so chirp 1024 is sent as 0.
uint32_t RadarSarvoStreamGenerator::HeaderWord(int rx, int chip, int chirp, int frameByte) {
    return 0xFFu << 24 | static_cast<uint32_t>(rx & 3) << 22 | static_cast<uint32_t>(chip & 3) << 20 |
           static_cast<uint32_t>(chirp & 0x3FF) << 8 | static_cast<uint32_t>(frameByte & 0xFF);
}

// For RADAR_DATA_RAW bit 11 is the sign and is spread over the top four bits: 0x0FFF becomes -1,
// 0x0800 becomes -2048 and 0x07FF stays 2047. Other data types use the full 16 bits.
int16_t RadarSarvoStreamGenerator::DecodedI(uint16_t word) const {
    if (mSettings.dataType == RADAR_DATA_RAW && (word & 0x0800) != 0) return Signed16(word | 0xF000);
    return Signed16(word);
}

// Maps the column a packet came from to the column its data is stored in. An entry that is
// negative or not below RxTotal() leaves the column where it is. If two columns map to the same
// target, the later packet overwrites the earlier one in FramePlanes.
int RadarSarvoStreamGenerator::RemappedRx(int column) const {
    if (!mSettings.remap) return column;
    const int mapped = mSettings.remapRxIndex[column];
    return mapped >= 0 && mapped < RxTotal() ? mapped : column;
}

// Gives the row a chirp is stored in, or -1 if it belongs to another wave. A waveIndex of -1
// selects the first wave. With 8 chirps, two waves, waveIndex 0 and a step of 1, block mode takes
// chirps 4..7 and interleaved mode chirps 1, 3, 5, 7, both as rows 0..3.
int RadarSarvoStreamGenerator::SlotOfChirp(int chirp) const {
    const int s = ChirpStep();
    const int waves = mSettings.extraWaveCount + 1;
    const int w = mSettings.waveIndex + 1;
    if (waves < 2 || mSettings.frameAlternate != 0) return chirp / s;
    if (mSettings.chirpCombineMode == 1) {
        // The block length is a divisor, so chirps must be at least the number of waves here.
        // Chirps left over after the division match no wave: with 10 chirps and 3 waves, chirp 9
        // falls in block 3 and is dropped.
        const int block = mSettings.chirps / waves;
        return chirp / block == w ? (chirp - block * w) / s : -1;
    }
    return chirp % waves == w ? (chirp / waves) / s : -1;
}

// Frames count from 1, hence the - 1. With two alternating waves, waveIndex 0 selects frames 2, 4,
// 6 and waveIndex -1 selects 1, 3, 5.
bool RadarSarvoStreamGenerator::IsFrameSelected(int frame) const {
    const int waves = mSettings.extraWaveCount + 1;
    if (waves < 2 || mSettings.frameAlternate == 0) return true;
    return (frame - 1) % waves == mSettings.waveIndex + 1;
}

// Packets come in sending order: chirp, then chip, then Rx. Each step group sends its first
// mTxCount chirps, so a step of 4 with two Tx sends 0, 1, 4, 5. Chirps of waves that are not
// selected are sent too; SlotOfChirp sorts them out later.
std::vector<SarvoPacket> RadarSarvoStreamGenerator::MakeFramePackets(int frame) const {
    std::vector<SarvoPacket> out;
    const int s = ChirpStep();
    const bool raw = mSettings.dataType != RADAR_DATA_HAS_FFT;
    for (int k = 0; k * s < mSettings.chirps; ++k) {
        for (int t = 0; t < mTxCount; ++t) {
            const int chirp = k * s + t;
            // Cuts the last group short when the chirp count is not a multiple of the step.
            if (chirp >= mSettings.chirps) continue;
            for (int chip = 0; chip < mChips; ++chip) {
                for (int rx = 0; rx < 4; ++rx) {
                    // A disabled Rx sends no packet, but its column still counts in the plane
                    // layout.
                    if (!IsRxEnabled(chip * 4 + rx)) continue;
                    SarvoPacket p;
                    p.frame = frame;
                    p.chirp = chirp;
                    p.chip = chip;
                    p.rx = rx;
                    p.frameByte = frame & 0xFF;
                    for (int b = 0; b < mSettings.bins; ++b) {
                        const int column = chip * 4 + rx;
                        const uint16_t i = static_cast<uint16_t>(RadarStreamGenerator::SampleValue(frame, chirp, column, b, 0));
                        const uint16_t q = static_cast<uint16_t>(RadarStreamGenerator::SampleValue(frame, chirp, column, b, 1));
                        // Only the low 12 bits are sent for RADAR_DATA_RAW, and DecodedI restores
                        // the sign: -1 goes out as 0x0FFF and comes back as -1.
                        p.words.push_back(raw && mSettings.dataType == RADAR_DATA_RAW ? (i & 0x0FFF) : i);
                        p.words.push_back(raw ? 0x5A5A : q);  // raw: the other half of the word is not read
                    }
                    out.push_back(std::move(p));
                }
            }
        }
    }
    return out;
}

std::vector<SarvoPacket> RadarSarvoStreamGenerator::MakePackets(int firstFrame, int frameCount) const {
    std::vector<SarvoPacket> out;
    for (int f = firstFrame; f < firstFrame + frameCount; ++f) {
        std::vector<SarvoPacket> one = MakeFramePackets(f);
        out.insert(out.end(), std::make_move_iterator(one.begin()), std::make_move_iterator(one.end()));
    }
    return out;
}

// A packet is its garbage, 4 header bytes, 4 bytes per bin and 4 closing bytes: 72 bytes for 16
// bins without garbage. A headerChip of 0 or more changes just the number written in the header;
// Encode still places the packet in the stream of packet.chip.
std::vector<uint8_t> RadarSarvoStreamGenerator::EncodePacket(const SarvoPacket& packet) const {
    std::vector<uint8_t> out(packet.garbageBefore);
    PutBE32(&out, HeaderWord(packet.rx, packet.headerChip >= 0 ? packet.headerChip : packet.chip, packet.chirp,
                             packet.frameByte));
    const bool little = mSettings.dspOutputType == 0;
    const bool raw = mSettings.dataType != RADAR_DATA_HAS_FFT;
    for (size_t k = 0; k + 1 < packet.words.size(); k += 2) {
        // Raw: the sample is in bytes 0..1 (little-endian) or 2..3 (big-endian) of its word.
        uint16_t first = packet.words[k];
        uint16_t second = packet.words[k + 1];
        if (raw && !little) std::swap(first, second);
        for (uint16_t v : {first, second}) {
            if (little) {
                out.push_back(static_cast<uint8_t>(v));
                out.push_back(static_cast<uint8_t>(v >> 8));
            } else {
                out.push_back(static_cast<uint8_t>(v >> 8));
                out.push_back(static_cast<uint8_t>(v));
            }
        }
    }
    out.insert(out.end(), {0x01, 0x02, 0x03});
    // The bad tag replaces one byte without changing the length, so the packets after it keep
    // their positions.
    out.push_back(packet.badTag ? 0xAB : 0xAA);
    return out;
}

// Collects one byte stream per chip and then takes one byte from each in turn. Streams A0 A1 A2
// and B0 become A0 B0 A1 00 A2 00. Removing a packet shortens its own chip's stream alone, so that
// chip's later packets move against those of the other chips.
std::vector<uint8_t> RadarSarvoStreamGenerator::Encode(const std::vector<SarvoPacket>& packets) const {
    std::vector<std::vector<uint8_t>> streams(mChips);
    for (const SarvoPacket& p : packets) {
        std::vector<uint8_t> bytes = EncodePacket(p);
        std::vector<uint8_t>& s = streams[std::min(std::max(p.chip, 0), mChips - 1)];
        s.insert(s.end(), bytes.begin(), bytes.end());
    }
    if (mChips == 1) return streams[0];
    size_t longest = 0;
    for (const auto& s : streams) longest = std::max(longest, s.size());
    std::vector<uint8_t> out;
    for (size_t j = 0; j < longest; ++j)
        for (const auto& s : streams) out.push_back(j < s.size() ? s[j] : 0);
    return out;
}

std::vector<std::vector<int16_t>> RadarSarvoStreamGenerator::FramePlanes(int frame) const {
    const int bins = mSettings.bins;
    const size_t planeSize = static_cast<size_t>(mSettings.chirps) * bins;
    std::vector<std::vector<int16_t>> planes(static_cast<size_t>(mTxCount) * 2 * RxTotal(),
                                             std::vector<int16_t>(planeSize, 0));
    const bool raw = mSettings.dataType != RADAR_DATA_HAS_FFT;
    for (const SarvoPacket& p : MakeFramePackets(frame)) {
        const int slot = SlotOfChirp(p.chirp);
        if (slot < 0) continue;
        // Agrees with the t of MakeFramePackets as long as ChirpStep() is a multiple of mTxCount.
        const int t = p.chirp % mTxCount;
        const int column = RemappedRx(p.chip * 4 + p.rx);
        const size_t base = static_cast<size_t>(t) * 2 * RxTotal() + 2 * column;
        for (int b = 0; b < bins; ++b) {
            const size_t cell = static_cast<size_t>(slot) * bins + b;
            planes[base][cell] = DecodedI(p.words[2 * b]);
            planes[base + 1][cell] = raw ? 0 : Signed16(p.words[2 * b + 1]);
        }
    }
    return planes;
}

// The averages start at zero with frame 1 and carry over from one selected frame to the next, so
// the frames must be worked through in order. Frames that are not selected leave them untouched.
std::vector<SarvoExpectedFrame> RadarSarvoStreamGenerator::ExpectedFrames(int frameCount) const {
    std::vector<SarvoExpectedFrame> out;
    std::vector<std::vector<int16_t>> averages;
    const int n = std::max(mSettings.averageCount, 1);
    for (int f = 1; f <= frameCount; ++f) {
        if (!IsFrameSelected(f)) continue;
        SarvoExpectedFrame frame;
        frame.frame = f;
        frame.planes = FramePlanes(f);
        if (mSettings.averaging) {
            // Cells a packet wrote: those of the frame's written rows (every cell of a row).
            if (averages.empty()) averages.assign(frame.planes.size(), std::vector<int16_t>(frame.planes[0].size(), 0));
            std::vector<std::vector<uint8_t>> written(frame.planes.size(),
                                                      std::vector<uint8_t>(frame.planes[0].size(), 0));
            for (const SarvoPacket& p : MakeFramePackets(f)) {
                const int slot = SlotOfChirp(p.chirp);
                if (slot < 0) continue;
                // Has to follow the plane and slot arithmetic of FramePlanes, or the marks would
                // fall on other cells than the data.
                const size_t base = static_cast<size_t>(p.chirp % mTxCount) * 2 * RxTotal() + 2 * RemappedRx(p.chip * 4 + p.rx);
                for (int b = 0; b < mSettings.bins; ++b) {
                    written[base][static_cast<size_t>(slot) * mSettings.bins + b] = 1;
                    written[base + 1][static_cast<size_t>(slot) * mSettings.bins + b] = 1;
                }
            }
            for (size_t k = 0; k < frame.planes.size(); ++k)
                for (size_t i = 0; i < frame.planes[k].size(); ++i) {
                    if (!written[k][i]) continue;
                    // The new value enters the average before it is subtracted. With n = 4 and a
                    // steady 100, the average goes 25, 43 and the output 75, 57, as the division
                    // drops the fraction. With n = 1 the output is 0.
                    averages[k][i] = Signed16((averages[k][i] * (n - 1) + frame.planes[k][i]) / n);
                    frame.planes[k][i] = Signed16(frame.planes[k][i] - averages[k][i]);
                }
        }
        out.push_back(std::move(frame));
    }
    return out;
}

// Init comes first because it resets the record and would undo the settings written after it.
// chipCount is passed on as given while the generator limits it, so keep it within 1..4 for the
// two to agree.
void RadarSarvoStreamGenerator::ApplyTo(tagRADARPARAMETER* parameter) const {
    ZOLT_Interface_RadarParameter_Init(parameter);
    tagRADAR_CHIPCONFIG_INFO& chip = parameter->chipConfigInfo;
    parameter->fileReplayMode = 0;
    parameter->ostrelConfigInfo.useOstrel = 0;
    chip.chipType = RADAR_CHIP_SENSOR_SARVO;
    chip.chipCount = mSettings.chipCount;
    chip.TxUseTDM = mSettings.txUseTDM;
    chip.dataType = mSettings.dataType;
    chip.dspOutputType = mSettings.dspOutputType;
    chip.sourceType = RADAR_SOURCE_TTY;
    chip.MCUDataWrapper = 0;
    for (int i = 0; i < 4; ++i) chip.RxChannelBit[i] = mSettings.rxChannelBit[i];
    chip.chirpsPerFrame = mSettings.chirps;
    chip.samplesPerChirp = mSettings.bins;
    chip.DSRate = mSettings.dsRate;
    parameter->extraWaveInfo.extraWaveCount = mSettings.extraWaveCount;
    parameter->extraWaveInfo.dataProcessWaveIndex = mSettings.waveIndex;
    parameter->extraWaveInfo.frameAlternate = mSettings.frameAlternate;
    parameter->extraWaveInfo.chirpCombineMode = mSettings.chirpCombineMode;
    parameter->bgRemoveInfo.BGChirpAccAvgEnable = mSettings.averaging ? 1 : 0;
    parameter->bgRemoveInfo.BGAccAvgCount = mSettings.averageCount;
    parameter->calibrationInfo.RxNeedRemap = mSettings.remap ? 1 : 0;
    for (int i = 0; i < 16; ++i) parameter->calibrationInfo.remapRxIndex[i] = mSettings.remapRxIndex[i];
}

}  // namespace zolt_test
