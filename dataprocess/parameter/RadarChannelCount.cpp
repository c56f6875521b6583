/*
 * Derives Tx and Rx channel counts from a parameter record, which it only reads. The Rx count per
 * chip is also the width of the mask applied to the enabled bits, so changing it for a chip type
 * changes both results.
 */
#include "dataprocess/parameter/RadarChannelCount.h"

#include <bitset>

#include "dataprocess/parameter/RadarNumberBounds_internal.h"

int RadarParameter_GetTxChannelCount(const tagRADARPARAMETER* parameter) {
    if (parameter == nullptr) return 0;
    // The phased-array chip decides alone; chip type, TDM flag and chip count are then ignored.
    if (parameter->ostrelConfigInfo.useOstrel != 0) return 4;
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter->chipConfigInfo;
    const int perChip = chip.chipType == RADAR_CHIP_SENSOR_VORNV ? 3 : 1;
    return perChip * (chip.TxUseTDM != 0 ? RadarParameter_GetBoundedChipCount(chip.chipCount) : 1);
}

int RadarParameter_GetRxChannelCountPerChip(const tagRADARPARAMETER* parameter) {
    if (parameter == nullptr) return 0;
    switch (parameter->chipConfigInfo.chipType) {
        case RADAR_CHIP_SENSOR_SARVO:
            return 4;
        case RADAR_CHIP_SENSOR_VORNIV:
            return 3;
        default:
            return 2;
    }
}

int RadarParameter_GetEnabledRxChannelCount(const tagRADARPARAMETER* parameter) {
    if (parameter == nullptr) return 0;
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter->chipConfigInfo;
    const bool quillet = chip.chipType >= RADAR_CHIP_SENSOR_GEN1 && chip.chipType <= RADAR_CHIP_SENSOR_GEN22;
    const bool boardTakesTwo =
        chip.sourceType == RADAR_SOURCE_DEVKX2 || chip.sourceType == RADAR_SOURCE_DEVKX4;
    // Three channels give (1 << 3) - 1 = 7, so an RxChannelBit of 0x0B counts as 2, because bit 3
    // lies outside the chip.
    const unsigned channelMask = (1u << RadarParameter_GetRxChannelCountPerChip(parameter)) - 1;
    int count = 0;
    for (int i = 0; i < RadarParameter_GetBoundedChipCount(chip.chipCount); ++i) {
        // Here RxChannelBit has no say.
        if (quillet && boardTakesTwo) {
            count += 2;
        } else {
            count += static_cast<int>(
                std::bitset<32>(static_cast<unsigned>(chip.RxChannelBit[i]) & channelMask).count());
        }
    }
    return count;
}
