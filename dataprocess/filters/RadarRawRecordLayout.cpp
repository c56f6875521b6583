/*
 * Derives from the parameter record how a raw record is laid out and how far apart two records may
 * lie. RadarRawRecord_ReadLayout settles rate and offset by chip type, lists the target plane of
 * each word, then works out the record size and hands the layout over only if it is valid.
 * RadarRawRecord_SpacingWindow is independent of it and keeps no state.
 */
#include "dataprocess/filters/RadarRawRecordLayout.h"

#include <algorithm>
#include <cmath>

#include "common/base/DbgOutput.h"
#include "dataprocess/parameter/RadarChannelCount.h"

namespace {

// A range test: an enumerator placed between the two bounds joins this group.
bool IsQuilletChip(int chipType) {
    return chipType >= RADAR_CHIP_SENSOR_GEN1 && chipType <= RADAR_CHIP_SENSOR_GEN22;
}

bool IsVornChip(int chipType) { return chipType == RADAR_CHIP_SENSOR_VORNIV || chipType == RADAR_CHIP_SENSOR_VORNV; }

// The boards that always send both channels of a Quillet chip.
bool IsBoardSource(int sourceType) { return sourceType == RADAR_SOURCE_DEVKX2 || sourceType == RADAR_SOURCE_DEVKX4; }

// Clamps before the cast, because converting a double outside the range of uint32_t is undefined.
uint32_t SaturatedBytes(double bytes) {
    if (!(bytes > 0.0)) return 0;  // NaN too
    if (bytes >= static_cast<double>(UINT32_MAX)) return UINT32_MAX;
    return static_cast<uint32_t>(bytes);
}

}  // namespace

int RadarRawRecord_ReadLayout(const tagRADARPARAMETER* parameter, const char* filterName,
                              tagRADAR_RAW_RECORD_LAYOUT* layout) {
    if (parameter == nullptr || layout == nullptr) return 0;
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter->chipConfigInfo;
    tagRADAR_RAW_RECORD_LAYOUT l;
    const int rate = std::max(chip.rawSampleRate, 1);
    if (IsVornChip(chip.chipType)) {
        l.sampleRate = 1;
        l.sampleOffset = 0;
    } else if (IsQuilletChip(chip.chipType) && chip.chipType != RADAR_CHIP_SENSOR_GEN1) {
        // Rate and offset are scaled together: an offset of 64 at rate 4 becomes 16 at rate 1, and
        // a remainder is dropped.
        l.sampleRate = 1;
        l.sampleOffset = chip.rawSampleOffset / rate;
    } else {
        l.sampleRate = rate;
        l.sampleOffset = chip.rawSampleOffset;
    }
    l.sampleCount = chip.rawSampleSize;
    l.realSamples = IsVornChip(chip.chipType);

    const int rxPerChip = RadarParameter_GetRxChannelCountPerChip(parameter);
    const int chips = std::min(std::max(chip.chipCount, 1), 4);
    const bool allChannels = IsQuilletChip(chip.chipType) && IsBoardSource(chip.sourceType);
    for (int c = 0; c < chips; ++c) {
        for (int k = 0; k < rxPerChip; ++k) {
            if (!allChannels && ((chip.RxChannelBit[c] >> k) & 1) == 0) continue;
            // Disabled channels still use up their number: with 2 per chip, channel 0 of chip 1 is
            // Rx 2 and feeds planes 4 and 5 even if chip 0 sends nothing.
            const int rx = c * rxPerChip + k;
            l.wordPlanes.push_back(2 * rx);
            if (!l.realSamples) l.wordPlanes.push_back(2 * rx + 1);
        }
    }
    if (l.sampleCount < 1 || l.sampleOffset < 0 || l.wordPlanes.empty()) {
        if (filterName != nullptr)
            DbgOutputA(DBG_LEVEL_WARNING, "%s: invalid raw record, size=%d, offset=%d, words=%d\r\n", filterName,
                       l.sampleCount, l.sampleOffset, static_cast<int>(l.wordPlanes.size()));
        return 0;
    }
    const uint64_t sampleTimes = static_cast<uint64_t>(l.sampleRate) * static_cast<uint64_t>(l.sampleCount) +
                                 static_cast<uint64_t>(l.sampleOffset);
    // For rate 1, offset 0, 256 samples and 4 words this is 256 x 4 x 2 + 40 = 2088 bytes.
    l.recordBytes = sampleTimes * l.wordPlanes.size() * 2 + RADAR_RAW_RECORD_HEADER_BYTES;
    if (l.recordBytes > RADAR_RAW_RECORD_MAX_BYTES) {
        if (filterName != nullptr)
            DbgOutputA(DBG_LEVEL_WARNING, "%s: raw record too large, %llu bytes\r\n", filterName,
                       static_cast<unsigned long long>(l.recordBytes));
        return 0;
    }
    *layout = std::move(l);
    return 1;
}

void RadarRawRecord_SpacingWindow(const tagRADARPARAMETER* parameter, int words, uint32_t* minimumBytes,
                                  uint32_t* maximumBytes) {
    uint32_t low = 0;
    uint32_t high = 0;
    // A null parameter gives the window 0..0.
    if (parameter != nullptr) {
        const tagRADAR_CHIPCONFIG_INFO& chip = parameter->chipConfigInfo;
        const double chirpUs = chip.chirpStartTimeUS + chip.chirpUpTimeUS + chip.chirpDownTimeUS + chip.chirpStopTimeUS;
        const bool fastClock = chip.chipType == RADAR_CHIP_SENSOR_SARVO || chip.chipType == RADAR_CHIP_SENSOR_VORNIV;
        const double clock = fastClock ? 50000000.0 : 2500000.0;
        double chirpSamples = chirpUs / 1e6 * clock;
        double frameSamples = (chirpUs + chip.framePreTimeUS + chip.frameNOPTimeUS) / 1e6 * chip.samplesPerSecond;
        // RadarRawRecord_ReadLayout gives these chips a sample rate of 1, so the distances shrink
        // by the configured rate here.
        if ((IsQuilletChip(chip.chipType) && chip.chipType != RADAR_CHIP_SENSOR_GEN1) || IsVornChip(chip.chipType)) {
            const double rate = std::max(chip.rawSampleRate, 1);
            chirpSamples /= rate;
            frameSamples /= rate;
        }
        const double wordBytes = static_cast<double>(words) * 2.0;
        // The lower bound is one chirp less a tenth: 1000 us at a clock of 2500000 is 2500
        // samples, so 2250, or 18000 bytes with 4 words. The upper bound adds the same tenth to
        // the whole frame time.
        low = SaturatedBytes((chirpSamples - chirpSamples / 10.0) * wordBytes);
        high = SaturatedBytes((frameSamples + chirpSamples / 10.0) * wordBytes);
    }
    if (minimumBytes != nullptr) *minimumBytes = low;
    if (maximumBytes != nullptr) *maximumBytes = high;
}
