/*
 * Makes raw-data test streams and the planes expected from them, in two forms: chirp records with
 * a sync pattern and header, and BIST frames of bare sample words. The constructors derive the
 * word layout from the chip type, source type and channel mask. The encoding and the expected
 * frames both rely on that layout and on SampleValue, so a change to one side must be made on the
 * other. For chirp records, ExpectedFrames takes the same record list as Encode, so a test can
 * drop or damage records and still get the right expectation.
 */
#include "tests/support/RadarRawStreamGenerator.h"

#include <algorithm>

#include "tests/support/RadarStreamGenerator.h"

namespace zolt_test {

namespace {
// Sign-extends from bit 11: 0x0800 becomes -2048 and 0x07FF stays 2047. With bit 11 clear, bits
// 15..12 pass through unchanged, so 0x1234 stays 4660.
int16_t Extend12(uint16_t word) { return Signed16((word & 0x0800) != 0 ? (word | 0xF000) : word); }

// Fills the sample times that a decoder must skip, so reading at a wrong offset or rate shows up
// in the planes.
constexpr uint16_t kSkippedWord = 0x5A5A;

bool IsQuillet(int chipType) { return chipType >= 0 && chipType <= 3; }
bool IsVorn(int chipType) { return chipType == 5 || chipType == 6; }
int RxPerChipOf(int chipType) { return chipType == 4 ? 4 : chipType == 5 ? 3 : 2; }
// Bits at or above width are ignored: mask 0xF with width 2 counts 2.
int PopCount(int bits, int width) {
    int n = 0;
    for (int k = 0; k < width; ++k) n += (bits >> k) & 1;
    return n;
}
}  // namespace

RadarRawStreamGenerator::RadarRawStreamGenerator(const RawStreamSettings& settings) : mSettings(settings) {
    const int chips = std::min(std::max(mSettings.chipCount, 1), 4);
    // Type 6 has three Tx per chip, and TDM multiplies by the chips: type 6 with two chips gives
    // 6, without TDM 3.
    mTxCount = (mSettings.chipType == 6 ? 3 : 1) * (mSettings.txUseTDM != 0 ? chips : 1);
    mRxPerChip = RxPerChipOf(mSettings.chipType);
    mRxTotal = mRxPerChip * chips;
    const int rate = std::max(mSettings.sampleRate, 1);
    mReal = IsVorn(mSettings.chipType);
    if (mReal) {
        mRate = 1;
        mOffset = 0;
    } else if (mSettings.chipType >= 1 && mSettings.chipType <= 3) {
        // For these types the record holds only the samples that are kept, so the rate is 1 and
        // the offset shrinks with it: offset 10 at rate 4 becomes 2, rounded down.
        mRate = 1;
        mOffset = mSettings.sampleOffset / rate;
    } else {
        // Here the record holds every sample time, and only one in mRate is stored.
        mRate = rate;
        mOffset = mSettings.sampleOffset;
    }
    // With these sources all receive channels are sent, whatever the mask says.
    const bool all = IsQuillet(mSettings.chipType) && (mSettings.sourceType == 3 || mSettings.sourceType == 4);
    for (int c = 0; c < chips; ++c) {
        for (int k = 0; k < mRxPerChip; ++k) {
            if (!all && ((mSettings.rxChannelBit[c] >> k) & 1) == 0) continue;
            const int rx = c * mRxPerChip + k;
            // The list order is the word order within a sample time. Plane numbers count unsent
            // channels too: mask 2 on a single two-channel chip gives planes 2 and 3, not 0 and 1.
            mWordPlanes.push_back(2 * rx);
            if (!mReal) mWordPlanes.push_back(2 * rx + 1);
        }
    }
}

// The 40 is the header that EncodeRecord writes. 64 samples at rate 1 without offset in 4 word
// planes take 64 * 4 * 2 + 40 = 552 bytes.
size_t RadarRawStreamGenerator::RecordBytes() const {
    return (static_cast<size_t>(mRate) * mSettings.sampleSize + mOffset) * mWordPlanes.size() * 2 + 40;
}

// Distance between record starts, from the chirp period in microseconds: 100 us at 2.5 MHz is 250
// samples, or 2000 bytes with 4 word planes. It is never less than a record, so the resize in
// Encode pads and does not cut.
size_t RadarRawStreamGenerator::Spacing() const {
    const double period = mSettings.chirpUs[0] + mSettings.chirpUs[1] + mSettings.chirpUs[2] + mSettings.chirpUs[3];
    const double clock = (mSettings.chipType == 4 || mSettings.chipType == 5) ? 50e6 : 2.5e6;
    double samples = period * clock / 1e6;
    if ((mSettings.chipType >= 1 && mSettings.chipType <= 3) || IsVorn(mSettings.chipType))
        samples /= std::max(mSettings.sampleRate, 1);
    const size_t bytes = static_cast<size_t>(samples * static_cast<double>(mWordPlanes.size()) * 2.0);
    return std::max(bytes, RecordBytes());
}

int16_t RadarRawStreamGenerator::StoredValue(int frame, int chirp, int plane, int sample) const {
    const int16_t v = RadarStreamGenerator::SampleValue(frame, chirp, plane / 2, sample, plane % 2);
    return mReal ? Extend12(RealWord(v)) : v;
}

std::vector<RawRecord> RadarRawStreamGenerator::MakeFrameRecords(int frame) const {
    std::vector<RawRecord> out;
    for (int c = 0; c < mSettings.chirps; ++c) {
        RawRecord r;
        r.frame = frame;
        r.chirp = c;
        out.push_back(r);
    }
    return out;
}

std::vector<RawRecord> RadarRawStreamGenerator::MakeRecords(int firstFrame, int frameCount) const {
    std::vector<RawRecord> out;
    for (int f = firstFrame; f < firstFrame + frameCount; ++f) {
        std::vector<RawRecord> one = MakeFrameRecords(f);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

std::vector<uint8_t> RadarRawStreamGenerator::EncodeRecord(const RawRecord& record) const {
    std::vector<uint8_t> out;
    for (int k = 0; k < 4; ++k) PutLE16(&out, 0x7FFF);
    for (int k = 0; k < 4; ++k) PutLE16(&out, 0x8001);
    // Byte 9 is the high byte of the first 0x8001, so one flipped bit spoils the sync pattern and
    // leaves the length unchanged.
    if (record.badSync) out[9] ^= 0x01;
    out.resize(32, 0x11);
    // The chirp number sits at bytes 32 and 33; filler on both sides brings the header to 40
    // bytes.
    PutLE16(&out, static_cast<uint16_t>(record.chirp));
    out.resize(40, 0x22);
    const int times = mRate * mSettings.sampleSize + mOffset;
    for (int tau = 0; tau < times; ++tau) {
        // With offset 3 and rate 2, times 3, 5 and 7 carry samples 0, 1 and 2. The loop length
        // gives exactly sampleSize stored samples.
        const bool stored = tau >= mOffset && (tau - mOffset) % mRate == 0;
        const int n = (tau - mOffset) / std::max(mRate, 1);
        for (int plane : mWordPlanes) {
            if (!stored) {
                PutLE16(&out, kSkippedWord);
                continue;
            }
            const int16_t v = RadarStreamGenerator::SampleValue(record.frame, record.chirp, plane / 2, n, plane % 2);
            PutLE16(&out, mReal ? RealWord(v) : static_cast<uint16_t>(v));
        }
    }
    return out;
}

std::vector<uint8_t> RadarRawStreamGenerator::Encode(const std::vector<RawRecord>& records) const {
    std::vector<uint8_t> out;
    const size_t spacing = Spacing();
    for (const RawRecord& r : records) {
        out.insert(out.end(), r.garbageBefore.begin(), r.garbageBefore.end());
        std::vector<uint8_t> bytes = EncodeRecord(r);
        bytes.resize(spacing, 0x00);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // The stream runs one byte past the last record's spacing; an empty list still gives this
    // byte.
    out.push_back(0x00);
    return out;
}

std::vector<RawExpectedFrame> RadarRawStreamGenerator::ExpectedFrames(const std::vector<RawRecord>& records) const {
    const int chirps = mSettings.chirps;
    const int bins = mSettings.bins;
    const int planesPerRow = 2 * mRxTotal;
    const size_t planeSize = static_cast<size_t>(chirps) * bins;
    std::vector<std::vector<int16_t>> planes(static_cast<size_t>(mTxCount) * planesPerRow,
                                             std::vector<int16_t>(planeSize, 0));
    std::vector<std::vector<int16_t>> averages = planes;
    const int n = std::max(mSettings.averageCount, 1);
    std::vector<RawExpectedFrame> out;
    // The last chirp of an unbroken run, or -1 while waiting for chirp 0.
    int last = -1;
    for (const RawRecord& r : records) {
        // A skipped record leaves the run as it was, so the next chirp no longer fits and breaks
        // it.
        if (r.badSync || r.chirp >= chirps) continue;
        if (last < 0)
            last = r.chirp == 0 ? 0 : -1;
        else
            last = r.chirp == (last + 1) % chirps ? r.chirp : -1;
        const int t = r.chirp % mTxCount;
        // With three Tx, chirp 7 has t = 1 and goes to row 2 + 1 = 3 of that Tx's planes. The row
        // is never above the chirp number, so it stays inside the plane.
        const int row = (r.chirp - t) / mTxCount + t;
        // Samples beyond the bins are cut off, and bins beyond the samples stay zero.
        for (int s = 0; s < std::min(mSettings.sampleSize, bins); ++s) {
            for (int plane : mWordPlanes) {
                const size_t k = static_cast<size_t>(t) * planesPerRow + plane;
                const size_t cell = static_cast<size_t>(row) * bins + s;
                int16_t v = StoredValue(r.frame, r.chirp, plane, s);
                if (mSettings.averaging) {
                    // The average is updated first and then subtracted, in integer division. With
                    // n = 4 and a steady 100, the average goes 25, 43 and the output 75, 57; with
                    // n = 1 the output is 0. Averages carry over between frames and also take in
                    // records of frames that are not emitted.
                    averages[k][cell] = Signed16((averages[k][cell] * (n - 1) + v) / n);
                    v = Signed16(v - averages[k][cell]);
                }
                planes[k][cell] = v;
            }
        }
        // Emitted only after an unbroken run from chirp 0, so every sent cell has been rewritten
        // and nothing stale from an earlier frame remains.
        if (last != chirps - 1) continue;
        RawExpectedFrame frame;
        for (int tx = 0; tx < mTxCount; ++tx) {
            for (int j = 0; j < planesPerRow; ++j) {
                int rx = j / 2;
                // Remapping changes the label, not the plane order: receive channel 0 mapped to 2
                // keeps its place but is labelled 4 and 5.
                if (mSettings.remap && mSettings.remapRxIndex[rx] >= 0 && mSettings.remapRxIndex[rx] < mRxTotal)
                    rx = mSettings.remapRxIndex[rx];
                frame.subIndexes.push_back(2 * rx + j % 2);
                frame.planes.push_back(planes[static_cast<size_t>(tx) * planesPerRow + j]);
            }
        }
        out.push_back(std::move(frame));
    }
    return out;
}

void RadarRawStreamGenerator::ApplyTo(tagRADARPARAMETER* parameter) const {
    ZOLT_Interface_RadarParameter_Init(parameter);
    tagRADAR_CHIPCONFIG_INFO& chip = parameter->chipConfigInfo;
    parameter->fileReplayMode = 0;
    parameter->ostrelConfigInfo.useOstrel = 0;
    chip.chipType = mSettings.chipType;
    chip.chipCount = mSettings.chipCount;
    chip.sourceType = mSettings.sourceType;
    chip.TxUseTDM = mSettings.txUseTDM;
    chip.dataType = RADAR_DATA_RAW;
    chip.dspOutputType = mSettings.dspOutputType;
    chip.MCUDataWrapper = 0;
    for (int i = 0; i < 4; ++i) chip.RxChannelBit[i] = mSettings.rxChannelBit[i];
    chip.chirpsPerFrame = mSettings.chirps;
    chip.samplesPerChirp = mSettings.bins;
    chip.rawSampleSize = mSettings.sampleSize;
    chip.rawSampleRate = mSettings.sampleRate;
    chip.rawSampleOffset = mSettings.sampleOffset;
    chip.DSRate = 1;
    // The same four times whose sum sets the record distance in Spacing, so parameter and stream
    // agree.
    chip.chirpStartTimeUS = mSettings.chirpUs[0];
    chip.chirpUpTimeUS = mSettings.chirpUs[1];
    chip.chirpDownTimeUS = mSettings.chirpUs[2];
    chip.chirpStopTimeUS = mSettings.chirpUs[3];
    chip.framePreTimeUS = mSettings.framePreUs;
    chip.frameNOPTimeUS = mSettings.frameNopUs;
    chip.samplesPerSecond = mSettings.samplesPerSecond;
    parameter->bgRemoveInfo.BGChirpAccAvgEnable = mSettings.averaging ? 1 : 0;
    parameter->bgRemoveInfo.BGAccAvgCount = mSettings.averageCount;
    parameter->calibrationInfo.RxNeedRemap = mSettings.remap ? 1 : 0;
    for (int i = 0; i < 16; ++i) parameter->calibrationInfo.remapRxIndex[i] = mSettings.remapRxIndex[i];
}

RadarBistStreamGenerator::RadarBistStreamGenerator(const BistStreamSettings& settings) : mSettings(settings) {
    mRxPerChip = RxPerChipOf(mSettings.chipType);
    if (IsQuillet(mSettings.chipType) && (mSettings.sourceType == 3 || mSettings.sourceType == 4))
        mChannels = 2;
    else
        mChannels = PopCount(mSettings.rxChannelBit, mRxPerChip);
    // Unlike in the chirp records, real samples here also need a dspOutputType of 0; otherwise I/Q
    // pairs are sent.
    mReal = IsVorn(mSettings.chipType) && mSettings.dspOutputType == 0;
}

uint16_t RadarBistStreamGenerator::Word(int frame, int sample, int component) {
    // Any 16-bit word: the decoder keeps it with bit 11 clear and sets bits 15..12 with it set.
    const int16_t v = RadarStreamGenerator::SampleValue(frame, 0, 0, sample, component);
    return static_cast<uint16_t>(v);
}

// Samples are numbered through the whole frame with no header and no channel mark: 2 channels of
// 64 values give samples 0 to 127. The padding follows once, after the last frame.
std::vector<uint8_t> RadarBistStreamGenerator::Bytes(int frameCount) const {
    std::vector<uint8_t> out;
    const int samples = mChannels * PlaneValues();
    for (int f = 1; f <= frameCount; ++f) {
        for (int s = 0; s < samples; ++s) {
            PutLE16(&out, Word(f, s, 0));
            if (!mReal) PutLE16(&out, Word(f, s, 1));
        }
    }
    out.insert(out.end(), PaddingBytes(), 0x00);
    return out;
}

std::vector<std::vector<std::vector<int16_t>>> RadarBistStreamGenerator::ExpectedFrames(int frameCount) const {
    std::vector<std::vector<std::vector<int16_t>>> out;
    const size_t e = static_cast<size_t>(PlaneValues());
    for (int f = 1; f <= frameCount; ++f) {
        // Channels missing from the mask keep their place as zero planes, as does the second plane
        // of a real channel.
        std::vector<std::vector<int16_t>> planes(2 * static_cast<size_t>(mRxPerChip), std::vector<int16_t>(e, 0));
        for (int i = 0; i < mRxPerChip; ++i) {
            if (((mSettings.rxChannelBit >> i) & 1) == 0) continue;
            for (size_t j = 0; j < e; ++j) {
                // Every enabled channel expects the frame's first PlaneValues samples, so the
                // enabled channels hold equal planes and later samples appear in none.
                planes[2 * i][j] = Extend12(Word(f, static_cast<int>(j), 0));
                if (!mReal) planes[2 * i + 1][j] = Extend12(Word(f, static_cast<int>(j), 1));
            }
        }
        out.push_back(std::move(planes));
    }
    return out;
}

void RadarBistStreamGenerator::ApplyTo(tagRADARPARAMETER* parameter) const {
    ZOLT_Interface_RadarParameter_Init(parameter);
    tagRADAR_CHIPCONFIG_INFO& chip = parameter->chipConfigInfo;
    parameter->fileReplayMode = 0;
    chip.chipType = mSettings.chipType;
    chip.chipCount = 1;
    chip.sourceType = mSettings.sourceType;
    chip.dspOutputType = mSettings.dspOutputType;
    chip.bistData = 1;
    chip.dataType = RADAR_DATA_RAW;
    chip.RxChannelBit[0] = mSettings.rxChannelBit;
    chip.chirpsPerFrame = mSettings.chirps;
    chip.rawSampleSize = mSettings.sampleSize;
    // The frame size must match what Bytes writes per frame, since the stream has no marks to find
    // a frame start by.
    chip.bytesPerFrame = static_cast<int>(FrameBytes());
}

}  // namespace zolt_test
