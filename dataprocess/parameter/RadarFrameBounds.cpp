/*
 * Checks a configuration's frame geometry against fixed upper bounds before anything is sized from
 * it.
 */
#include "dataprocess/parameter/RadarFrameBounds_internal.h"

namespace {
bool Refuse(std::string* reason, std::string text) {
    if (reason != nullptr) *reason = std::move(text);
    return false;
}
}  // namespace

bool RadarParameter_FrameWithinBounds(const tagRADARPARAMETER& parameter, std::string* reason) {
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    // Exactly 4096 still passes. Chirps are tested first, so when both fields are too large the
    // reason names only chirpsPerFrame.
    if (chip.chirpsPerFrame > RADAR_FRAME_MAX_CHIRPS)
        return Refuse(reason, "chirpsPerFrame(" + std::to_string(chip.chirpsPerFrame) + ") above " +
                                  std::to_string(RADAR_FRAME_MAX_CHIRPS));
    if (chip.samplesPerChirp > RADAR_FRAME_MAX_SAMPLES)
        return Refuse(reason, "samplesPerChirp(" + std::to_string(chip.samplesPerChirp) + ") above " +
                                  std::to_string(RADAR_FRAME_MAX_SAMPLES));
    // On success *reason keeps whatever it held before.
    return true;
}
