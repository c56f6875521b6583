#pragma once
// The two scales both host vital-sign filters take at start: metres per range bin, and the
// factor that turns a phase in degrees into a chest displacement (the wavelength in millimetres
// over 2 pi times the antenna spacing).
#include "dataprocess/parameter/RadarParameter.h"

struct tagVITALSIGN_SCALES {
    double rangeResolution;
    double displacementScale;
};

// Null when both are finite and positive, otherwise the configuration key to blame.
const char* ComputeVitalSignScales(const tagRADARPARAMETER& parameter, tagVITALSIGN_SCALES* scales);
