#include "dataprocess/parameter/RadarFrameBounds_internal.h"

#include <algorithm>

#include "dataprocess/parameter/RadarChannelCount.h"
#include "dataprocess/parameter/RadarNumberBounds_internal.h"

namespace {
bool Refuse(std::string* reason, std::string text) {
    if (reason != nullptr) *reason = std::move(text);
    return false;
}
}  // namespace

bool RadarParameter_FrameWithinBounds(const tagRADARPARAMETER& parameter, std::string* reason) {
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    if (chip.chirpsPerFrame > RADAR_FRAME_MAX_CHIRPS)
        return Refuse(reason, "chirpsPerFrame(" + std::to_string(chip.chirpsPerFrame) + ") above " +
                                  std::to_string(RADAR_FRAME_MAX_CHIRPS));
    if (chip.samplesPerChirp > RADAR_FRAME_MAX_SAMPLES)
        return Refuse(reason, "samplesPerChirp(" + std::to_string(chip.samplesPerChirp) + ") above " +
                                  std::to_string(RADAR_FRAME_MAX_SAMPLES));
    // Counts below 1 are the decoders' to refuse; here they add nothing.
    const int64_t chirps = std::max(chip.chirpsPerFrame, 0);
    const int64_t samples = std::max(chip.samplesPerChirp, 0);
    const int64_t tx = std::max(RadarParameter_GetTxChannelCount(&parameter), 1);
    const int64_t rx = static_cast<int64_t>(RadarParameter_GetRxChannelCountPerChip(&parameter)) *
                       std::max(RadarParameter_GetBoundedChipCount(chip.chipCount), 1);
    const int64_t values = chirps * samples * tx * rx;
    if (values > RADAR_FRAME_MAX_VALUES)
        return Refuse(reason, "chirpsPerFrame(" + std::to_string(chirps) + ") x samplesPerChirp(" +
                                  std::to_string(samples) + ") x " + std::to_string(tx * rx) +
                                  " channels above " + std::to_string(RADAR_FRAME_MAX_VALUES) + " values");
    return true;
}
