/*
 * Turns the parameter record into the counts, sizes and masks that decoders index their planes
 * with. RadarDecoder_ReadGeometry fills a local structure and copies it out only after the limits
 * have passed, so a refused record leaves the caller's structure untouched. The other functions
 * work alone: each reads or clamps a few values and keeps no state.
 */
#include "dataprocess/filters/RadarDecoderGeometry.h"

#include <algorithm>

#include "common/base/DbgOutput.h"
#include "dataprocess/parameter/RadarChannelCount.h"

int RadarDecoder_ReadGeometry(const tagRADARPARAMETER* parameter, const char* filterName, int chirps, int bins,
                              tagRADAR_DECODER_GEOMETRY* geometry) {
    if (parameter == nullptr || geometry == nullptr) return 0;
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter->chipConfigInfo;
    tagRADAR_DECODER_GEOMETRY g;
    g.chirps = chirps;
    g.bins = bins;
    g.chipCount = std::min(std::max(chip.chipCount, 1), 4);
    // The count helper bounds chipCount to 0..4; with 0 chips in turn, one chip's rows.
    g.txCount = RadarParameter_GetTxChannelCount(parameter);
    if (g.txCount < 1) g.txCount = chip.chipType == RADAR_CHIP_SENSOR_VORNV ? 3 : 1;
    g.rxPerChip = RadarParameter_GetRxChannelCountPerChip(parameter);
    g.rxTotal = g.rxPerChip * g.chipCount;
    g.planesPerRow = 2 * g.rxTotal;
    g.decimation = std::max(chip.DSRate, 1);
    // With 2 channels per chip, r = 5 is bit 1 of chip 2. The bound of 32 keeps the shift inside
    // the mask, because rxTotal is checked against its limit only further down.
    for (int r = 0; r < g.rxTotal && r < 32; ++r) {
        if ((chip.RxChannelBit[r / g.rxPerChip] >> (r % g.rxPerChip)) & 1) g.rxEnabledMask |= 1u << r;
    }
    if (chirps < 1 || bins < 1) {
        if (filterName != nullptr)
            DbgOutputA(DBG_LEVEL_WARNING, "%s: invalid geometry, chirps=%d, bins=%d\r\n", filterName, chirps, bins);
        return 0;
    }
    // Widened before multiplying, since 65536 x 65536 would overflow an int.
    g.planeSize = static_cast<uint64_t>(chirps) * static_cast<uint64_t>(bins);
    const uint64_t frameValues = g.planeSize * static_cast<uint64_t>(g.txCount) * g.planesPerRow;
    // The plane is tested on its own first, so a huge one is refused even if frameValues wrapped
    // around.
    if (g.planeSize > RADAR_DECODER_MAX_PLANE_VALUES || g.txCount > RADAR_DECODER_MAX_ROWS ||
        g.rxTotal > RADAR_DECODER_MAX_RX || frameValues > RADAR_DECODER_MAX_FRAME_VALUES) {
        if (filterName != nullptr)
            DbgOutputA(DBG_LEVEL_WARNING, "%s: geometry too large, chirps=%d, bins=%d, rows=%d, rx=%d\r\n",
                       filterName, chirps, bins, g.txCount, g.rxTotal);
        return 0;
    }
    *geometry = g;
    return 1;
}

void RadarDecoder_ClampOutputWindow(int chirps, int startRow, int rowCount, int* windowStart, int* windowRows) {
    const int last = std::max(chirps - 1, 0);
    const int start = std::min(std::max(startRow, 0), last);
    int rows = std::min(std::max(rowCount, 1), std::max(chirps, 1));
    // The start wins over the count: with 64 chirps, start 60 and count 10 leave 4 rows.
    rows = std::max(std::min(rows, chirps - start), 1);
    if (windowStart != nullptr) *windowStart = start;
    if (windowRows != nullptr) *windowRows = rows;
}

int RadarDecoder_RemapRx(const tagRADARPARAMETER* parameter, int rx, int rxTotal) {
    if (parameter == nullptr || rx < 0 || rx >= 16) return rx;
    const tagRADAR_CALIBRATION_INFO& detect = parameter->calibrationInfo;
    if (detect.RxNeedRemap == 0) return rx;
    const int mapped = detect.remapRxIndex[rx];
    return mapped >= 0 && mapped < rxTotal ? mapped : rx;
}

int RadarDecoder_BackgroundAverageCount(const tagRADARPARAMETER* parameter) {
    if (parameter == nullptr) return 0;
    const tagRADAR_BGREMOVE_INFO& bg = parameter->bgRemoveInfo;
    return bg.BGChirpAccAvgEnable != 0 ? std::max(bg.BGAccAvgCount, 1) : 0;
}
