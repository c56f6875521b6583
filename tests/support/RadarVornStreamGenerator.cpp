/*
 * Builds synthetic Vorn record streams for decoder tests and works out the planes a decoder should
 * give back for them. The constructor fixes the Tx and Rx counts, and record making, encoding and
 * expectation derive their indexes from these. Records go from MakeFrameRecords through
 * EncodeRecord to Encode, while ExpectedFrames calls MakeFrameRecords again and does not look at
 * the bytes. Faults that a test puts into its own records therefore don't show in the expected
 * planes. ApplyTo writes the same settings into the parameter record, so stream and decoder set-up
 * agree.
 */
#include "tests/support/RadarVornStreamGenerator.h"

#include <algorithm>

#include "tests/support/RadarStreamGenerator.h"

namespace zolt_test {

namespace {
const uint8_t kSync[6] = {0xAA, 0x55, 0xBB, 0x66, 0xCC, 0x77};
// Stands between the header and the cell list; raw records go without it.
const uint8_t kMarker[4] = {0xEE, 0x99, 0xFF, 0xAA};

void PutBE16(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v >> 8));
    out->push_back(static_cast<uint8_t>(v));
}

// Byte-deals the streams into one (the phase starts at stream 0; short streams pad with 0).
std::vector<uint8_t> Deal(const std::vector<std::vector<uint8_t>>& streams) {
    // Padding keeps byte j of stream i at position j * count + i. Two streams of 3 and 5 bytes
    // give 10 bytes, with two zeros filling the shorter one.
    size_t longest = 0;
    for (const auto& s : streams) longest = std::max(longest, s.size());
    std::vector<uint8_t> out;
    for (size_t j = 0; j < longest; ++j)
        for (const auto& s : streams) out.push_back(j < s.size() ? s[j] : 0);
    return out;
}
}  // namespace

// The chip count is clamped to 1..4 here, so neither total can be 0 and the chirp step can be
// divided by. Extra chips add Tx rows only under TDM but add Rx columns in both cases: two
// RADAR_CHIP_SENSOR_VORNV chips with TDM give 6 Tx rows and 4 Rx columns.
RadarVornStreamGenerator::RadarVornStreamGenerator(const VornStreamSettings& settings) : mSettings(settings) {
    const int chips = std::min(std::max(mSettings.chipCount, 1), 4);
    mTxCount = (mSettings.chipType == RADAR_CHIP_SENSOR_VORNV ? 3 : 1) * (mSettings.txUseTDM != 0 ? chips : 1);
    mRxTotal = (mSettings.chipType == RADAR_CHIP_SENSOR_VORNIV ? 3 : 2) * chips;
}

// An entry outside 0..mRxTotal - 1, such as the default -1, leaves the column where it was. The
// index itself is not checked, so rx must be within the 16 entries.
int RadarVornStreamGenerator::RemappedRx(int rx) const {
    if (!mSettings.remap) return rx;
    const int mapped = mSettings.remapRxIndex[rx];
    return mapped >= 0 && mapped < mRxTotal ? mapped : rx;
}

// Uses a sample value as a hash: a cell is left out when the low two bits are 0. The choice
// depends only on the cell's position and frame, so encoding and expectation agree on which cells
// are missing.
bool RadarVornStreamGenerator::CellSent(int frame, int row, int doppler, int range) const {
    if (!mSettings.sparse) return true;
    return (RadarStreamGenerator::SampleValue(frame, row, doppler, range, 7) & 3) != 0;
}

std::vector<VornRecord> RadarVornStreamGenerator::MakeFrameRecords(int frame) const {
    std::vector<VornRecord> out;
    const int s = ChirpStep();
    if (IsMap()) {
        for (int t = 0; t < mTxCount; ++t) {
            VornRecord r;
            r.frame = frame;
            r.chirp = t;
            r.frameByte = frame & 0xFF;
            // All Tx records of a map frame share one counter value, which moves on by the chirp
            // step per frame and wraps at 256.
            r.chirpCounter = (frame * s) & 0xFF;
            for (int v = 0; v < mSettings.chirps; ++v) {
                for (int b = 0; b < mSettings.bins; ++b) {
                    if (!CellSent(frame, t, v, b)) continue;
                    VornCell cell;
                    cell.doppler = v;
                    cell.range = b;
                    // Adding t * 1000 to the Doppler row gives each Tx row its own values as long
                    // as chirps is at most 1000. Row 2 of Tx 1 is coded as chirp 1002.
                    for (int k = 0; k < 6; ++k)
                        cell.iq[k] = RadarStreamGenerator::SampleValue(frame, t * 1000 + v, k / 2, b, k % 2);
                    r.cells.push_back(cell);
                }
            }
            out.push_back(std::move(r));
        }
        return out;
    }
    // Each slot is one plane row and takes s chirps; a remainder smaller than s is dropped.
    const int slots = mSettings.chirps / s;
    for (int k = 0; k < slots; ++k) {
        for (int t = 0; t < mTxCount; ++t) {
            VornRecord r;
            r.frame = frame;
            // Only the first mTxCount chirps of each step are sent, the rest being skipped by
            // down-sampling. With 3 Tx rows, dsRate 2 and 12 chirps, s is 6 and the chirps sent
            // are 0, 1, 2, 6, 7 and 8.
            r.chirp = k * s + t;
            r.frameByte = frame & 0xFF;
            // Counts slots from the stream's start, not from the frame's, and is the same for all
            // Tx rows of a slot. With 2 slots of step 6, the first slot of frame 2 gets (2 + 0 +
            // 1) * 6 = 18.
            r.chirpCounter = (((frame - 1) * slots + k + 1) * s) & 0xFF;
            if (mSettings.dataType == RADAR_DATA_HAS_FFT) {
                for (int b = 0; b < mSettings.bins; ++b) {
                    if (!CellSent(frame, r.chirp, 0, b)) continue;
                    VornCell cell;
                    cell.range = b;
                    for (int c = 0; c < 6; ++c)
                        cell.iq[c] = RadarStreamGenerator::SampleValue(frame, r.chirp, c / 2, b, c % 2);
                    r.cells.push_back(cell);
                }
            } else {
                // Raw chirps hold one real value per channel, interleaved as three values per bin,
                // so ExpectedFrames reads channel j of bin b at b * 3 + j.
                for (int b = 0; b < mSettings.bins; ++b)
                    for (int j = 0; j < 3; ++j)
                        r.samples.push_back(RadarStreamGenerator::SampleValue(frame, r.chirp, j, b, 0));
            }
            out.push_back(std::move(r));
        }
    }
    return out;
}

std::vector<VornRecord> RadarVornStreamGenerator::MakeRecords(int firstFrame, int frameCount) const {
    std::vector<VornRecord> out;
    for (int f = firstFrame; f < firstFrame + frameCount; ++f) {
        std::vector<VornRecord> one = MakeFrameRecords(f);
        out.insert(out.end(), std::make_move_iterator(one.begin()), std::make_move_iterator(one.end()));
    }
    return out;
}

// Garbage comes first, then a 12-byte header: sync word, two zero bytes, chirp counter, frame byte
// and the big-endian chirp index. Raw samples follow directly; cell lists need the marker first.
std::vector<uint8_t> RadarVornStreamGenerator::EncodeRecord(const VornRecord& record) const {
    std::vector<uint8_t> out(record.garbageBefore);
    out.insert(out.end(), kSync, kSync + 6);
    out.push_back(0x00);
    out.push_back(0x00);
    out.push_back(static_cast<uint8_t>(record.chirpCounter));
    out.push_back(static_cast<uint8_t>(record.frameByte));
    PutBE16(&out, static_cast<uint16_t>(record.chirp));
    if (mSettings.dataType == RADAR_DATA_HAS_RAW || mSettings.dataType == RADAR_DATA_RAW) {
        for (int16_t v : record.samples) PutBE16(&out, static_cast<uint16_t>(v));
        return out;
    }
    // The damaged marker differs only in its last byte, so the record keeps its length and the
    // cells their offsets.
    if (record.missingMarker)
        out.insert(out.end(), {0xEE, 0x99, 0xFF, 0xAB});
    else
        out.insert(out.end(), kMarker, kMarker + 4);
    for (const VornCell& cell : record.cells) {
        for (int16_t v : cell.iq) PutBE16(&out, static_cast<uint16_t>(v));
        // The index sent includes the output window's start, while cell.doppler and cell.range
        // stay relative to the window. FFT cells have a fixed word in the Doppler place, so both
        // kinds of cell take 16 bytes.
        if (IsMap()) {
            PutBE16(&out, static_cast<uint16_t>(cell.doppler + mSettings.dopplerStart));
        } else {
            PutBE16(&out, 0x1234);
        }
        PutBE16(&out, static_cast<uint16_t>(cell.range + mSettings.rangeStart));
    }
    return out;
}

std::vector<uint8_t> RadarVornStreamGenerator::Encode(const std::vector<VornRecord>& records) const {
    const int chips = std::min(std::max(mSettings.chipCount, 1), 4);
    const int streams = mSettings.perChipStreams ? chips : 1;
    std::vector<std::vector<uint8_t>> bytes(streams);
    for (const VornRecord& r : records) {
        // With a stream per chip, each Tx row's records travel in one stream.
        const int stream = (r.chirp % mTxCount) % streams;
        std::vector<uint8_t> one = EncodeRecord(r);
        bytes[stream].insert(bytes[stream].end(), one.begin(), one.end());
    }
    // Each stream needs its own end, added before dealing, because a record is closed by the next
    // sync word in the same stream. The ten zeros fill up the rest of a 16-byte block.
    for (auto& s : bytes) {
        s.insert(s.end(), kSync, kSync + 6);
        s.insert(s.end(), 10, 0x00);
    }
    return streams == 1 ? bytes[0] : Deal(bytes);
}

std::vector<VornExpectedFrame> RadarVornStreamGenerator::ExpectedFrames(int frameCount) const {
    const int chirps = mSettings.chirps;
    const int bins = mSettings.bins;
    const int planesPerRow = 2 * mRxTotal;
    const size_t planeSize = static_cast<size_t>(chirps) * bins;
    const int s = ChirpStep();
    const int n = std::max(mSettings.averageCount, 1);
    // With two Rx columns the third channel of each record is ignored. With more than three, only
    // the planes that channels 0 to 2 map to are written and the others stay 0.
    const int channels = std::min(3, mRxTotal);
    std::vector<std::vector<int16_t>> map(static_cast<size_t>(mTxCount) * planesPerRow,
                                          std::vector<int16_t>(planeSize, 0));
    std::vector<std::vector<int16_t>> averages = map;
    // Under averaging, updates the cell's running mean first and returns the sample minus the new
    // mean. With n = 4 and a mean of 0, a sample of 100 sets the mean to 25 and gives 75; the next
    // 100 sets it to 175 / 4 = 43, cut towards zero, and gives 57. With n = 1 the result is 0.
    auto store = [&](size_t plane, size_t cell, int16_t v) {
        if (mSettings.averaging) {
            averages[plane][cell] = Signed16((averages[plane][cell] * (n - 1) + v) / n);
            v = Signed16(v - averages[plane][cell]);
        }
        return v;
    };
    std::vector<VornExpectedFrame> out;
    for (int f = 1; f <= frameCount; ++f) {
        // A map frame starts from the previous frame's cells, so a cell missing from a sparse
        // record keeps its last stored value. Raw and FFT frames start from zeros.
        std::vector<std::vector<int16_t>> planes = IsMap() ? map : std::vector<std::vector<int16_t>>(
                                                                       map.size(), std::vector<int16_t>(planeSize, 0));
        for (const VornRecord& r : MakeFrameRecords(f)) {
            const int t = r.chirp % mTxCount;
            const size_t base = static_cast<size_t>(t) * planesPerRow;
            if (IsMap()) {
                for (const VornCell& c : r.cells) {
                    const size_t cell = static_cast<size_t>(c.doppler) * bins + c.range;
                    for (int j = 0; j < channels; ++j)
                        for (int q = 0; q < 2; ++q) {
                            // With 3 Rx columns a Tx row has 6 planes, so Q of channel 2 in Tx row
                            // 1 goes to plane 6 + 4 + 1 = 11.
                            const size_t p = base + 2 * RemappedRx(j) + q;
                            planes[p][cell] = store(p, cell, c.iq[2 * j + q]);
                        }
                }
                continue;
            }
            const int slot = r.chirp / s;
            if (mSettings.dataType == RADAR_DATA_HAS_FFT) {
                for (const VornCell& c : r.cells) {
                    const size_t cell = static_cast<size_t>(slot) * bins + c.range;
                    for (int j = 0; j < channels; ++j)
                        for (int q = 0; q < 2; ++q) {
                            const size_t p = base + 2 * RemappedRx(j) + q;
                            planes[p][cell] = store(p, cell, c.iq[2 * j + q]);
                        }
                }
            } else {
                for (int b = 0; b < bins; ++b)
                    for (int j = 0; j < channels; ++j) {
                        const size_t p = base + 2 * RemappedRx(j);
                        const size_t cell = static_cast<size_t>(slot) * bins + b;
                        planes[p][cell] = store(p, cell, r.samples[static_cast<size_t>(b) * 3 + j]);
                    }
            }
        }
        VornExpectedFrame frame;
        if (IsMap()) {
            // Must be saved before the swap, since the next frame writes its cells by unswapped
            // Doppler row.
            map = planes;
            // Doppler rows half-swapped: output row k holds row (k + chirps - chirps / 2) mod chirps.
            for (auto& p : planes) {
                std::vector<int16_t> shifted(planeSize);
                // With 4 rows the output order is 2, 3, 0, 1; with 5 it is 3, 4, 0, 1, 2.
                for (int k = 0; k < chirps; ++k)
                    std::copy_n(p.begin() + static_cast<long>(((k + chirps - chirps / 2) % chirps) * bins), bins,
                                shifted.begin() + static_cast<long>(k) * bins);
                p = shifted;
            }
        }
        frame.planes = std::move(planes);
        out.push_back(std::move(frame));
    }
    return out;
}

// Init has to run first, or it would overwrite the fields set below.
void RadarVornStreamGenerator::ApplyTo(tagRADARPARAMETER* parameter) const {
    ZOLT_Interface_RadarParameter_Init(parameter);
    tagRADAR_CHIPCONFIG_INFO& chip = parameter->chipConfigInfo;
    parameter->fileReplayMode = 0;
    parameter->ostrelConfigInfo.useOstrel = 0;
    chip.chipType = mSettings.chipType;
    chip.chipCount = mSettings.chipCount;
    chip.TxUseTDM = mSettings.txUseTDM;
    chip.dataType = mSettings.dataType;
    chip.sourceType = mSettings.perChipStreams ? RADAR_SOURCE_DEVKX2 : RADAR_SOURCE_TTY;
    chip.MCUDataWrapper = 0;
    for (int i = 0; i < 4; ++i) chip.RxChannelBit[i] = 7;
    chip.chirpsPerFrame = mSettings.chirps;
    chip.samplesPerChirp = mSettings.bins;
    chip.DSRate = mSettings.dsRate;
    chip._1DFFTOutputStartCol = mSettings.rangeStart;
    chip._2DFFTOutputStartCol = mSettings.rangeStart;
    chip._2DFFTOutputStartRow = mSettings.dopplerStart;
    // The cache limit is five frames of this: the bytes of one frame's records, all cells sent.
    const int cells = IsMap() ? mSettings.chirps * mSettings.bins * mTxCount : mSettings.chirps * mSettings.bins;
    // Allows 16 bytes per cell, plus 16 per chirp and Tx row for the 12-byte header and 4-byte
    // marker. The default 4 chirps of 8 bins with one Tx row give 512 + 64 = 576.
    chip.bytesPerFrame = cells * 16 + mSettings.chirps * mTxCount * 16;
    parameter->bgRemoveInfo.BGChirpAccAvgEnable = mSettings.averaging ? 1 : 0;
    parameter->bgRemoveInfo.BGAccAvgCount = mSettings.averageCount;
    parameter->calibrationInfo.RxNeedRemap = mSettings.remap ? 1 : 0;
    for (int i = 0; i < 16; ++i) parameter->calibrationInfo.remapRxIndex[i] = mSettings.remapRxIndex[i];
}

}  // namespace zolt_test
