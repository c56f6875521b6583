#pragma once
// Stream generator: the byte stream a Quillet board sends in 1-D FFT mode, and what a decoder
// must make of it. Settings describe the set-up; MakeFramePackets gives one frame's packets in
// sending order (a test may drop or damage any of them); Encode turns packets into the bytes of
// the chosen layout; ExpectedFrames gives the planes per frame; ApplyTo, ConfigText and
// WriteFolder give the matching record, configuration text and a replay folder.
//
// Sample values encode frame, chirp (so row), Rx, bin and I/Q, so a plane of another frame or
// channel shows. Channel codes: Rx column c of chip c/2 is sent as code 3 (even c) or 7 (odd c);
// in the old format on one stream chip 1's codes are 5 and 9; in the new format the nibble is 0x3
// or 0xB and the counter byte names the chip.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dataprocess/parameter/RadarParameter.h"

namespace zolt_test {

// The low 16 bits of v as a two's-complement sample, as a board's 16-bit words carry it.
// Appends a 16-bit word, low byte first.
inline void PutLE16(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

inline int16_t Signed16(int32_t v) {
    const int32_t bits = v & 0xFFFF;
    return static_cast<int16_t>(bits >= 0x8000 ? bits - 0x10000 : bits);
}

enum class RadarStreamLayout {
    OneStream,     // every packet in one stream
    ByteDealt,     // one stream per Rx channel, dealt byte by byte (the USB board, source type 3)
    MCUWrapped,    // one stream per Rx channel, each chunk in an MCU wrapper with subtype = Rx
};

struct RadarSampleIQ {
    int16_t i;
    int16_t q;
};
// A scene: the sample of (frame from 1, Tx, Rx column, chirp slot = plane row, bin).
using RadarSampleHook = std::function<RadarSampleIQ(int frame, int tx, int rx, int slot, int bin)>;

inline void RadarStream_PutBE32(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v >> 24));
    out->push_back(static_cast<uint8_t>(v >> 16));
    out->push_back(static_cast<uint8_t>(v >> 8));
    out->push_back(static_cast<uint8_t>(v));
}

inline void RadarStream_PutBE16(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v >> 8));
    out->push_back(static_cast<uint8_t>(v));
}

// The sensor's int16 wrap.
inline int16_t RadarStream_ToInt16(int32_t v) {
    const int32_t bits = v & 0xFFFF;
    return static_cast<int16_t>(bits >= 0x8000 ? bits - 0x10000 : bits);
}

// The device bytes of per-stream byte sequences: OneStream joins them in order, ByteDealt deals
// them byte by byte (shorter streams padded with 0), MCUWrapped sends chunks of mcuChunkBytes in
// MCU wrappers with subtype = stream, round robin.
std::vector<uint8_t> RadarStream_LayOut(const std::vector<std::vector<uint8_t>>& streams, RadarStreamLayout layout,
                                        int mcuChunkBytes);

// The configuration text of a record filled by apply (the library's own writer).
std::string RadarStream_ConfigText(const std::function<void(tagRADARPARAMETER*)>& apply);
// Writes bytes as "RadarData_1.dat" .. "RadarData_<files>.dat" (split evenly) and configText as
// "FILE_Radar_Config.ini" into folder. Returns the data file paths.
std::vector<std::string> RadarStream_WriteFolder(const std::string& folder, const std::vector<uint8_t>& bytes,
                                                 const std::string& configText, int files);

struct RadarStreamSettings {
    int newFormat = 0;
    int chipType = 0;
    int chipCount = 1;
    int txUseTDM = 0;
    int rxChannelBit[4] = {3, 3, 3, 3};
    int chirps = 32;
    int bins = 64;
    int dsRate = 1;
    int dataType = 1;  // 1dfft
    // Output window of chirps (rows 0 = all); chirps outside it are not sent unless
    // sendWholeFrame is set.
    int windowStart = 0;
    int windowRows = 0;
    bool sendWholeFrame = false;
    int firstFrameCounter = 0;  // the 4-bit frame counter of the first frame
    RadarStreamLayout layout = RadarStreamLayout::OneStream;
    int mcuChunkBytes = 256;  // payload bytes per MCU wrapper
    // Options of the record that change the planes.
    bool averaging = false;
    int averageCount = 1;
    bool remap = false;
    int remapRxIndex[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // When set, every sample comes from it instead of the coded values.
    RadarSampleHook sample;
};

struct RadarPacket {
    int frame = 1;          // generated frame number, from 1
    int chirp = 0;          // chirp index, before the header's 9-bit cut
    int rx = 0;             // Rx column the packet belongs to
    int frameCounter = 0;   // 4-bit frame counter sent with it
    std::vector<int16_t> iq;  // bins pairs of I, Q
    // Faults on request.
    int checksumDelta = 0;   // added to the true checksum
    int countDelta = 0;      // added to the header's count field
    bool badTail = false;    // tailer tag 0x54 instead of 0x55
    std::vector<uint8_t> garbageBefore;
};

// A decoded frame: planes in emission order (row-major, then 2 x Rx + I/Q).
struct RadarExpectedFrame {
    std::vector<std::vector<int16_t>> planes;
};

class RadarStreamGenerator {
public:
    explicit RadarStreamGenerator(const RadarStreamSettings& settings);

    const RadarStreamSettings& Settings() const { return mSettings; }
    int TxCount() const { return mTxCount; }
    int RxTotal() const { return mRxTotal; }
    int ChirpStep() const { return mChirpStep; }
    bool IsRxEnabled(int rx) const;
    int StreamCount() const;

    static int16_t SampleValue(int frame, int chirp, int rx, int bin, int component);

    // The packets of frame n (from 1) in sending order: chirp by chirp, Rx by Rx.
    std::vector<RadarPacket> MakeFramePackets(int frame) const;
    std::vector<RadarPacket> MakePackets(int firstFrame, int frameCount) const;
    // One packet's bytes (big-endian fields, checksum, counter byte, tailer).
    std::vector<uint8_t> EncodePacket(const RadarPacket& packet) const;
    // The device bytes of the packets in the configured layout.
    std::vector<uint8_t> Encode(const std::vector<RadarPacket>& packets) const;
    std::vector<uint8_t> Bytes(int frameCount) const { return Encode(MakePackets(1, frameCount)); }

    // Planes a decoder emits for frames 1..frameCount sent whole (averaging runs over them).
    std::vector<RadarExpectedFrame> ExpectedFrames(int frameCount) const;
    // Planes of one frame sent whole, without averaging.
    RadarExpectedFrame ExpectedFrame(int frame) const;

    // Fills the record: defaults, then every field the set-up names.
    void ApplyTo(tagRADARPARAMETER* parameter) const;
    std::string ConfigText() const;
    // Writes the bytes as "RadarData_1.dat" .. "RadarData_<files>.dat" (split evenly) and the
    // configuration as "FILE_Radar_Config.ini" into folder. Returns the file paths.
    std::vector<std::string> WriteFolder(const std::string& folder, int frameCount, int files) const;

private:
    int ChipOfRx(int rx) const { return rx / 2; }
    uint32_t HeaderWord(const RadarPacket& packet) const;
    uint8_t CounterByte(const RadarPacket& packet) const;
    std::vector<int> ChirpsSent() const;
    int SlotOfChirp(int chirp) const { return chirp / mChirpStep; }
    int RemappedRx(int rx) const;

    RadarStreamSettings mSettings;
    int mTxCount;
    int mRxTotal;
    int mChirpStep;
};

}  // namespace zolt_test
