/*
 * Derives the two scales from the chip and calibration settings, testing each result for finite
 * and positive before going on, so that a failure can be traced to one setting.
 */
#include "dataprocess/processing/VitalSignScales.h"

#include <cmath>

#include "dataprocess/algorithms/RadarResolution.h"

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kSpeedOfLight = 3e8;

bool FinitePositive(double v) { return std::isfinite(v) && v > 0.0; }
}  // namespace

const char* ComputeVitalSignScales(const tagRADARPARAMETER& p, tagVITALSIGN_SCALES* scales) {
    const tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
    scales->rangeResolution = GetRangeResolution(&p);
    scales->displacementScale = 0.0;
    if (!FinitePositive(scales->rangeResolution)) {
        if (!(chip.samplesPerSecond > 0)) return "samplesPerSecond";
        if (!(chip.chirpUpTimeUS > 0)) return "chirpUpTimeUS";
        return "topFreq";
    }
    const double carrier = chip.waveType == 0 ? chip.idleFreq : (chip.idleFreq + chip.topFreq) / 2;
    if (!FinitePositive(carrier)) return chip.waveType == 0 ? "idleFreq" : "topFreq";
    const double antennaSpace = p.calibrationInfo.antennaSpace;
    // The factor 1000 turns metres into millimetres: a carrier of 24e9 gives 12.5 mm. An
    // antennaSpace of 0 makes the quotient infinite, which the next check reports.
    scales->displacementScale = (kSpeedOfLight / carrier) * 1000 / (antennaSpace * 2 * kPi);
    if (!FinitePositive(scales->displacementScale)) return "antennaSpace";
    return nullptr;
}
