/*
 * Turns the configured frame size into the block size for one read, holding it between a lower and
 * an upper limit.
 */
#include "dataprocess/acquisition/devices/RadarDeviceSlots_internal.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr int kMaxReadBlockSize = 102400;
constexpr int kMinReadBlockSize = 4096;
constexpr int kReadBlockGranule = 1024;
}  // namespace

int RadarDevice_ReadBlockSizeOf(int bytesPerFrame) {
    int size = bytesPerFrame > kMaxReadBlockSize ? kMaxReadBlockSize : bytesPerFrame;
    if (size < kMinReadBlockSize) return kMinReadBlockSize;
    // For 5000 bytes, 6023 / 1024 truncates to 5, giving 5120. Both limits are multiples of 1024,
    // so rounding stays within them.
    return (size + kReadBlockGranule - 1) / kReadBlockGranule * kReadBlockGranule;
}

int RadarDevice_GetReadBlockSize() {
    return RadarDevice_ReadBlockSizeOf(gRadarParameter.chipConfigInfo.bytesPerFrame);
}
