/*
 * Produces a radar's byte stream together with the planes a decoder should make of it. ChirpsSent
 * picks the chirps, MakeFramePackets fills one packet per chirp and enabled receiver, EncodePacket
 * turns a packet into bytes, and Encode arranges the bytes in the chosen layout. ExpectedFrame
 * places the same packets' samples directly into planes, so stream and expectation come from one
 * source; ExpectedFrames then applies the running average if it is on. A test can alter packets
 * between MakeFramePackets and Encode, but the expected planes still describe undamaged frames.
 * ApplyTo and WriteFolder hand the matching configuration to the code under test.
 */
#include "tests/support/RadarStreamGenerator.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/base/CBaseStringA.h"
#include "dataprocess/parameter/RadarConfigFile.h"

namespace zolt_test {

namespace {
// Adds 12 bytes around the payload: a four-byte mark, the length low byte first, a zero, the
// sub-type, and a closing mark. The length counts the payload alone, so 300 bytes give 0x2C 0x01;
// the field has 16 bits, so a chunk must not exceed 65535 bytes.
std::vector<uint8_t> WrapMCU(int subType, const uint8_t* payload, size_t length) {
    std::vector<uint8_t> out = {'Q', 'Z', 'V', 'H', static_cast<uint8_t>(length & 0xFF),
                                static_cast<uint8_t>(length >> 8), 0, static_cast<uint8_t>(subType)};
    out.insert(out.end(), payload, payload + length);
    out.insert(out.end(), {'Q', 'Z', 'V', 'T'});
    return out;
}
}  // namespace

RadarStreamGenerator::RadarStreamGenerator(const RadarStreamSettings& settings) : mSettings(settings) {
    // The clamp keeps chip indexes within the four entries of rxChannelBit; each chip has two
    // receivers.
    const int chips = std::min(std::max(mSettings.chipCount, 1), 4);
    mTxCount = mSettings.txUseTDM != 0 ? chips : 1;
    mRxTotal = 2 * chips;
    // Distance between the first chirps of two kept groups, a group being one chirp per
    // transmitter: dsRate 2 with 2 transmitters gives 4.
    mChirpStep = std::max(mSettings.dsRate, 1) * mTxCount;
}

// Receiver 5 is bit 1 of chip 2's mask.
bool RadarStreamGenerator::IsRxEnabled(int rx) const {
    return ((mSettings.rxChannelBit[rx / 2] >> (rx % 2)) & 1) != 0;
}

// The dealt and wrapped layouts carry one receiver per stream and at most four streams.
int RadarStreamGenerator::StreamCount() const {
    return mSettings.layout == RadarStreamLayout::OneStream ? 1 : std::min(mRxTotal, 4);
}

// Depends only on its arguments, so packets and expected planes get equal values without storing
// them. The unsigned products may wrap; the upper half is taken because the last multiplication
// mixes best there.
int16_t RadarStreamGenerator::SampleValue(int frame, int chirp, int rx, int bin, int component) {
    uint32_t x = static_cast<uint32_t>(frame) * 1000003u + static_cast<uint32_t>(chirp) * 7919u +
                 static_cast<uint32_t>(rx) * 104729u + static_cast<uint32_t>(bin) * 31u +
                 static_cast<uint32_t>(component) * 15485863u;
    x *= 2654435761u;
    return RadarStream_ToInt16(static_cast<int32_t>(x >> 16));
}

// Lists chirps in ascending order, one group of mTxCount at each multiple of mChirpStep. With 16
// chirps, dsRate 2 and 2 transmitters it gives 0, 1, 4, 5, 8, 9, 12, 13.
std::vector<int> RadarStreamGenerator::ChirpsSent() const {
    const int chirps = mSettings.chirps;
    const int rows = mSettings.windowRows > 0 ? mSettings.windowRows : chirps;
    std::vector<int> out;
    for (int j = 0; mChirpStep * j < chirps; ++j) {
        for (int t = 0; t < mTxCount; ++t) {
            const int c = mChirpStep * j + t;
            // The last group may be cut short when the chirp count is not a multiple of the step.
            if (c >= chirps) continue;
            // The window counts raw chirp numbers, not slots, and sendWholeFrame lifts it.
            if (!mSettings.sendWholeFrame && (c < mSettings.windowStart || c >= mSettings.windowStart + rows)) continue;
            out.push_back(c);
        }
    }
    return out;
}

// All enabled receivers of a chirp come before the next chirp; a disabled receiver yields no
// packet at all.
std::vector<RadarPacket> RadarStreamGenerator::MakeFramePackets(int frame) const {
    std::vector<RadarPacket> out;
    // The counter has four bits and wraps: with firstFrameCounter 15, frame 2 carries 0.
    const int counter = (mSettings.firstFrameCounter + frame - 1) & 0x0F;
    for (int c : ChirpsSent()) {
        for (int rx = 0; rx < mRxTotal; ++rx) {
            if (!IsRxEnabled(rx)) continue;
            RadarPacket p;
            p.frame = frame;
            p.chirp = c;
            p.rx = rx;
            p.frameCounter = counter;
            p.iq.resize(2 * static_cast<size_t>(mSettings.bins));
            for (int b = 0; b < mSettings.bins; ++b) {
                if (mSettings.sample) {
                    // A custom source is given the transmitter and the slot, whereas SampleValue
                    // below takes the raw chirp number. The remainder is the transmitter because
                    // mChirpStep is a multiple of mTxCount.
                    const RadarSampleIQ v = mSettings.sample(frame, c % mTxCount, rx, SlotOfChirp(c), b);
                    p.iq[2 * b] = v.i;
                    p.iq[2 * b + 1] = v.q;
                    continue;
                }
                p.iq[2 * b] = SampleValue(frame, c, rx, b, 0);
                p.iq[2 * b + 1] = SampleValue(frame, c, rx, b, 1);
            }
            out.push_back(std::move(p));
        }
    }
    return out;
}

std::vector<RadarPacket> RadarStreamGenerator::MakePackets(int firstFrame, int frameCount) const {
    std::vector<RadarPacket> out;
    for (int f = firstFrame; f < firstFrame + frameCount; ++f) {
        std::vector<RadarPacket> one = MakeFramePackets(f);
        out.insert(out.end(), std::make_move_iterator(one.begin()), std::make_move_iterator(one.end()));
    }
    return out;
}

// Packs 0xAA, a receiver code, the chirp and a count into 32 bits. In the old format 256 bins,
// chirp 5 and receiver 0 give 0xAA302901.
uint32_t RadarStreamGenerator::HeaderWord(const RadarPacket& packet) const {
    // The count is one more than the bins and keeps 11 bits; a non-zero countDelta makes the
    // header disagree with the samples that follow.
    const uint32_t count = static_cast<uint32_t>(mSettings.bins + 1 + packet.countDelta) & 0x7FF;
    const uint32_t chirp = static_cast<uint32_t>(packet.chirp) & 0x1FF;
    uint32_t word = 0xAAu << 24 | count;
    if (mSettings.newFormat == 0) {
        uint32_t code = packet.rx % 2 == 0 ? 3 : 7;
        // Only in a single stream does the second chip need codes of its own, 5 and 9; in the
        // other layouts the stream tells the receivers apart.
        if (ChipOfRx(packet.rx) == 1 && mSettings.layout == RadarStreamLayout::OneStream) code += 2;
        word |= code << 20 | chirp << 11;
    } else {
        const uint32_t nibble = packet.rx % 2 == 0 ? 0x3 : 0xB;
        // The chirp is split: its low eight bits go to bits 12 to 19 and its ninth bit to bit 11.
        // Chirp 300 (0x12C) thus puts 0x2C in the byte and sets bit 11.
        word |= nibble << 20 | (chirp & 0xFF) << 12 | (chirp >> 8) << 11;
    }
    return word;
}

// In the new format the frame counter fills the high nibble and the chip the low two bits: counter
// 5 on chip 2 gives 0x52.
uint8_t RadarStreamGenerator::CounterByte(const RadarPacket& packet) const {
    if (mSettings.newFormat != 0)
        return static_cast<uint8_t>((packet.frameCounter & 0x0F) << 4 | (ChipOfRx(packet.rx) & 3));
    // Chip type 0 repeats the chirp's low bits there; the others send the frame counter.
    if (mSettings.chipType == 0) return static_cast<uint8_t>(packet.chirp & 0x0F);
    return static_cast<uint8_t>(packet.frameCounter & 0x0F);
}

// The order is any garbage, header, samples, checksum, counter byte, tail byte. Garbage stands
// before the header and is not part of the checksum.
std::vector<uint8_t> RadarStreamGenerator::EncodePacket(const RadarPacket& packet) const {
    std::vector<uint8_t> out(packet.garbageBefore);
    RadarStream_PutBE32(&out, HeaderWord(packet));
    uint16_t sum = 0;
    for (size_t k = 0; k < packet.iq.size(); ++k) {
        RadarStream_PutBE16(&out, static_cast<uint16_t>(packet.iq[k]));
        // The sum wraps at 16 bits and covers the samples only, not the header or counter byte:
        // samples -1 and 2 add up to 1.
        sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(packet.iq[k]));
    }
    // A non-zero checksumDelta spoils the checksum while the samples stay intact.
    RadarStream_PutBE16(&out, static_cast<uint16_t>(sum + packet.checksumDelta));
    out.push_back(CounterByte(packet));
    out.push_back(packet.badTail ? 0x54 : 0x55);
    return out;
}

// Packets keep the order they are given in, within each stream, so a test can reorder or drop them
// beforehand.
std::vector<uint8_t> RadarStreamGenerator::Encode(const std::vector<RadarPacket>& packets) const {
    if (mSettings.layout == RadarStreamLayout::OneStream) {
        std::vector<uint8_t> out;
        for (const RadarPacket& p : packets) {
            std::vector<uint8_t> bytes = EncodePacket(p);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        return out;
    }
    const int count = StreamCount();
    std::vector<std::vector<uint8_t>> streams(count);
    for (const RadarPacket& p : packets) {
        // A receiver beyond the stream count has no stream to go to, so its packets are left out.
        if (p.rx >= count) continue;
        std::vector<uint8_t> bytes = EncodePacket(p);
        streams[p.rx].insert(streams[p.rx].end(), bytes.begin(), bytes.end());
    }
    return RadarStream_LayOut(streams, mSettings.layout, mSettings.mcuChunkBytes);
}

std::vector<uint8_t> RadarStream_LayOut(const std::vector<std::vector<uint8_t>>& streams, RadarStreamLayout layout,
                                        int mcuChunkBytes) {
    const int count = static_cast<int>(streams.size());
    std::vector<uint8_t> out;
    if (layout == RadarStreamLayout::OneStream) {
        for (const auto& s : streams) out.insert(out.end(), s.begin(), s.end());
        return out;
    }
    if (layout == RadarStreamLayout::ByteDealt) {
        size_t longest = 0;
        for (const auto& s : streams) longest = std::max(longest, s.size());
        out.reserve(longest * count);
        for (size_t j = 0; j < longest; ++j) {
            // Streams that have ended are padded with 0 so that byte j * count + i always belongs
            // to stream i. Lengths 3 and 1 give a0 b0 a1 0 a2 0.
            for (int i = 0; i < count; ++i) out.push_back(j < streams[i].size() ? streams[i][j] : 0);
        }
        return out;
    }
    // A chunk of at least one byte makes each pass advance; with 0 the loop below would never end.
    const size_t chunk = static_cast<size_t>(std::max(mcuChunkBytes, 1));
    std::vector<size_t> pos(count, 0);
    // Takes one chunk from each unfinished stream in turn and stops after a pass that finds
    // nothing. Ten bytes in chunks of 4 leave as 4, 4 and 2.
    for (bool any = true; any;) {
        any = false;
        for (int i = 0; i < count; ++i) {
            if (pos[i] >= streams[i].size()) continue;
            const size_t n = std::min(chunk, streams[i].size() - pos[i]);
            // The stream index travels as the sub-type, the only mark of which stream a chunk
            // belongs to.
            std::vector<uint8_t> frame = WrapMCU(i, streams[i].data() + pos[i], n);
            out.insert(out.end(), frame.begin(), frame.end());
            pos[i] += n;
            any = true;
        }
    }
    return out;
}

// An entry that is negative or beyond the receivers leaves the receiver in its own column, so
// planes are never indexed out of range through the map.
int RadarStreamGenerator::RemappedRx(int rx) const {
    if (!mSettings.remap) return rx;
    const int mapped = mSettings.remapRxIndex[rx];
    return mapped >= 0 && mapped < mRxTotal ? mapped : rx;
}

RadarExpectedFrame RadarStreamGenerator::ExpectedFrame(int frame) const {
    RadarStreamSettings plain = mSettings;
    plain.averaging = false;
    RadarStreamGenerator g(plain);
    RadarExpectedFrame out;
    const size_t planeSize = static_cast<size_t>(mSettings.chirps) * mSettings.bins;
    out.planes.assign(static_cast<size_t>(mTxCount) * 2 * mRxTotal, std::vector<int16_t>(planeSize, 0));
    const int rows = mSettings.windowRows > 0 ? mSettings.windowRows : mSettings.chirps;
    // The division drops an incomplete last group: start 0, 10 rows and step 4 give 2, so packets
    // of slot 2 are skipped below even though they are sent.
    const int lastSlot = (mSettings.windowStart + rows) / mChirpStep;  // exclusive
    for (const RadarPacket& p : g.MakeFramePackets(frame)) {
        const int slot = SlotOfChirp(p.chirp);
        if (slot >= lastSlot) continue;
        const int t = p.chirp % mTxCount;
        const int col = RemappedRx(p.rx);
        std::vector<int16_t>& iPlane = out.planes[static_cast<size_t>(t) * 2 * mRxTotal + 2 * col];
        std::vector<int16_t>& qPlane = out.planes[static_cast<size_t>(t) * 2 * mRxTotal + 2 * col + 1];
        for (int b = 0; b < mSettings.bins; ++b) {
            iPlane[static_cast<size_t>(slot) * mSettings.bins + b] = p.iq[2 * b];
            qPlane[static_cast<size_t>(slot) * mSettings.bins + b] = p.iq[2 * b + 1];
        }
    }
    return out;
}

std::vector<RadarExpectedFrame> RadarStreamGenerator::ExpectedFrames(int frameCount) const {
    std::vector<RadarExpectedFrame> out;
    for (int f = 1; f <= frameCount; ++f) out.push_back(ExpectedFrame(f));
    // Returning on an empty list also protects the uses of out[0] below.
    if (!mSettings.averaging || out.empty()) return out;
    // Only cells a packet wrote are averaged; the zero rows of a plane stay zero. Written
    // cells are those holding a value in the unaveraged plane of a frame; the generator's
    // values are never zero by chance often enough to matter, so mark them explicitly.
    const int n = std::max(mSettings.averageCount, 1);
    std::vector<std::vector<int16_t>> averages(out[0].planes.size(),
                                               std::vector<int16_t>(out[0].planes[0].size(), 0));
    std::vector<std::vector<uint8_t>> written(out[0].planes.size(),
                                              std::vector<uint8_t>(out[0].planes[0].size(), 0));
    {
        // Mark by a frame whose values are all replaced by ones.
        RadarStreamSettings plain = mSettings;
        plain.averaging = false;
        RadarStreamGenerator g(plain);
        const int rows = mSettings.windowRows > 0 ? mSettings.windowRows : mSettings.chirps;
        const int lastSlot = (mSettings.windowStart + rows) / mChirpStep;
        // Frame 1 can stand for all frames, since the chirps and receivers sent do not depend on
        // the frame number. Only the packets' places are used; the slot limit and plane index must
        // match those of ExpectedFrame.
        for (const RadarPacket& p : g.MakeFramePackets(1)) {
            const int slot = SlotOfChirp(p.chirp);
            if (slot >= lastSlot) continue;
            const size_t base = static_cast<size_t>(p.chirp % mTxCount) * 2 * mRxTotal + 2 * RemappedRx(p.rx);
            for (int b = 0; b < mSettings.bins; ++b) {
                written[base][static_cast<size_t>(slot) * mSettings.bins + b] = 1;
                written[base + 1][static_cast<size_t>(slot) * mSettings.bins + b] = 1;
            }
        }
    }
    // The averages carry over from frame to frame, so the frames must be taken in ascending order.
    for (RadarExpectedFrame& frame : out) {
        for (size_t k = 0; k < frame.planes.size(); ++k) {
            for (size_t i = 0; i < frame.planes[k].size(); ++i) {
                if (!written[k][i]) continue;
                const int32_t v = frame.planes[k][i];
                // The product is formed in 64 bits because a large count could overflow 32, and
                // the division truncates toward zero. With n = 4 and a steady 100, the average
                // goes 0, 25, 43.
                const int64_t next = (static_cast<int64_t>(averages[k][i]) * (n - 1) + v) / n;
                averages[k][i] = RadarStream_ToInt16(static_cast<int32_t>(next));
                // The average already includes this frame's value, so the same steady 100 comes
                // out as 75 and then 57.
                frame.planes[k][i] = RadarStream_ToInt16(v - averages[k][i]);
            }
        }
    }
    return out;
}

// Initialisation comes first so that the fields set below are not overwritten by it; a caller's
// own changes belong after this call.
void RadarStreamGenerator::ApplyTo(tagRADARPARAMETER* parameter) const {
    ZOLT_Interface_RadarParameter_Init(parameter);
    tagRADAR_CHIPCONFIG_INFO& chip = parameter->chipConfigInfo;
    parameter->fileReplayMode = 0;
    parameter->ostrelConfigInfo.useOstrel = 0;
    chip.chipType = mSettings.chipType;
    chip.chipCount = mSettings.chipCount;
    chip.TxUseTDM = mSettings.txUseTDM;
    chip.newDataFormat = mSettings.newFormat;
    chip.dataType = mSettings.dataType;
    for (int i = 0; i < 4; ++i) chip.RxChannelBit[i] = mSettings.rxChannelBit[i];
    chip.chirpsPerFrame = mSettings.chirps;
    chip.samplesPerChirp = mSettings.bins;
    chip.DSRate = mSettings.dsRate;
    chip._1DFFTOutputStartRow = mSettings.windowStart;
    // A windowRows of 0 is written out as the full chirp count, the same reading as in ChirpsSent.
    chip._1DFFTOutputRows = mSettings.windowRows > 0 ? mSettings.windowRows : mSettings.chirps;
    // Only the dealt layout has its own source type; the wrapper flag on the next line tells the
    // other two apart.
    chip.sourceType = mSettings.layout == RadarStreamLayout::ByteDealt ? RADAR_SOURCE_DEVKX2 : RADAR_SOURCE_TTY;
    chip.MCUDataWrapper = mSettings.layout == RadarStreamLayout::MCUWrapped ? 1 : 0;
    parameter->bgRemoveInfo.BGChirpAccAvgEnable = mSettings.averaging ? 1 : 0;
    parameter->bgRemoveInfo.BGAccAvgCount = mSettings.averageCount;
    parameter->calibrationInfo.RxNeedRemap = mSettings.remap ? 1 : 0;
    for (int i = 0; i < 16; ++i) parameter->calibrationInfo.remapRxIndex[i] = mSettings.remapRxIndex[i];
}

// Lets the caller fill a zeroed record and returns it as saved text. The text is copied out by its
// length, so the result does not depend on the record, which is freed before returning.
std::string RadarStream_ConfigText(const std::function<void(tagRADARPARAMETER*)>& apply) {
    tagRADARPARAMETER* record = new tagRADARPARAMETER();
    apply(record);
    CBaseStringA text;
    ZOLT_Interface_RadarParameter_SaveToBuffer(&text, record);
    ZOLT_Interface_RadarParameter_Init(record);  // empties its lists
    delete record;
    return std::string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

// Cuts the bytes into consecutive files without regard to packet borders, so a packet may run on
// into the next file. The returned paths name the data files only, not the configuration.
std::vector<std::string> RadarStream_WriteFolder(const std::string& folder, const std::vector<uint8_t>& bytes,
                                                 const std::string& configText, int files) {
    std::filesystem::create_directories(folder);
    files = std::max(files, 1);
    std::vector<std::string> paths;
    // Rounded up so that the files hold everything: 10 bytes in 4 files give 3, 3, 3 and 1.
    const size_t per = (bytes.size() + files - 1) / files;
    for (int i = 0; i < files; ++i) {
        const std::string path = folder + "/RadarData_" + std::to_string(i + 1) + ".dat";
        std::ofstream out(path, std::ios::binary);
        // Clamped because rounding up can pass the end early: 5 bytes in 4 files give 2, 2, 1 and
        // an empty file.
        const size_t begin = std::min(bytes.size(), per * i);
        const size_t end = std::min(bytes.size(), begin + per);
        out.write(reinterpret_cast<const char*>(bytes.data() + begin), static_cast<std::streamsize>(end - begin));
        paths.push_back(path);
    }
    std::ofstream config(folder + "/FILE_Radar_Config.ini", std::ios::binary);
    config << configText;
    return paths;
}

std::string RadarStreamGenerator::ConfigText() const {
    return RadarStream_ConfigText([this](tagRADARPARAMETER* record) { ApplyTo(record); });
}

// Data and configuration come from the same settings, so the folder describes itself to whoever
// replays it.
std::vector<std::string> RadarStreamGenerator::WriteFolder(const std::string& folder, int frameCount,
                                                           int files) const {
    return RadarStream_WriteFolder(folder, Bytes(frameCount), ConfigText(), files);
}

}  // namespace zolt_test
