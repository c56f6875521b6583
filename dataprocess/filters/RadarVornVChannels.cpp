/*
 * Turns the chip settings of a parameter record into the channel counts and bit masks used for
 * decoding. The counts come first, because the masks are built by walking channels and streams
 * with the Rx-per-chip value as divisor. The set is assembled in a local record and copied out
 * last, so a null parameter leaves the caller's record untouched.
 */
#include "dataprocess/filters/RadarVornVChannels.h"

#include <algorithm>
#include <bitset>

#include "dataprocess/parameter/RadarChannelCount.h"

namespace {
// lowBits must stay below 32 for the shift; the callers pass 1 to 4. SetBits(13, 3) masks 1101
// down to 101 and returns 2.
int SetBits(int value, int lowBits) {
    return static_cast<int>(std::bitset<32>(static_cast<uint32_t>(value) & ((1u << lowBits) - 1)).count());
}
}  // namespace

void RadarDecoder_ReadVornVChannels(const tagRADARPARAMETER* parameter, tagRADAR_VORNV_CHANNELS* channels) {
    if (parameter == nullptr || channels == nullptr) return;
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter->chipConfigInfo;
    tagRADAR_VORNV_CHANNELS c;
    c.txRows = SetBits(chip.TxChannelBit[1], chip.chipType == RADAR_CHIP_SENSOR_VORNV ? 3 : 1);
    const bool boardStreams = chip.sourceType == RADAR_SOURCE_DEVKX2 || chip.sourceType == RADAR_SOURCE_DEVKX4;
    if (chip.chipType >= RADAR_CHIP_SENSOR_GEN1 && chip.chipType <= RADAR_CHIP_SENSOR_GEN22 && boardStreams) {
        c.rxCount = 2;
    } else {
        const int k = chip.chipType == RADAR_CHIP_SENSOR_SARVO ? 4 : chip.chipType == RADAR_CHIP_SENSOR_VORNIV ? 3 : 2;
        c.rxCount = SetBits(chip.RxChannelBit[1], k);
    }
    // At least 1, because the loops below divide by it.
    c.rxPerChip = std::max(RadarParameter_GetRxChannelCountPerChip(parameter), 1);
    c.chipCount = std::min(std::max(chip.chipCount, 1), 4);
    for (int r = 0; r < c.rxCount && r < 32; ++r) {
        if ((chip.RxChannelBit[1] >> (r % c.rxPerChip)) & 1) c.countedRxMask |= 1u << r;
    }
    if (chip.MCUDataWrapper != 0 || boardStreams) {
        c.streamCount = std::min(c.rxPerChip * c.chipCount, 4);
        // The defaults name stream 0, so both masks are cleared before bits are added. With 2 Rx
        // per chip, 2 chips, RxChannelBit[0] = 3 and RxChannelBit[1] = 1, chirpStreamMask becomes
        // 5 and mapStreamMask 7.
        c.chirpStreamMask = 0;
        c.mapStreamMask = 0;
        for (int i = 0; i < c.streamCount; ++i) {
            if ((chip.RxChannelBit[1] >> (i % c.rxPerChip)) & 1) c.chirpStreamMask |= 1 << i;
            if ((chip.RxChannelBit[i / c.rxPerChip] >> (i % c.rxPerChip)) & 1) c.mapStreamMask |= 1 << i;
        }
    }
    *channels = c;
}
