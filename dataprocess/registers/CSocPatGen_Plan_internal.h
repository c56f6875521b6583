#pragma once
// The wave plan the system-on-chip register generators hand to the chirp-pattern generators:
// up to four plan items (one frame each), each with up to four chirp shapes. Frequencies in
// MHz, times in microseconds. Member order is binding.
#include <cstdint>

constexpr int SOCPATGEN_PLAN_ITEM_MAX = 4;
constexpr int SOCPATGEN_PLAN_CONTENT_MAX = 4;

struct tagSOCPATGEN_PLAN_CONTENT {
    double duration = 0.0;  // set by the pattern build for a content that gets a transition chirp
    double startFreq = 0.0;
    double stopFreq = 0.0;
    double timeT0 = 0.0;  // start hold
    double timeT1 = 0.0;  // up-ramp
    double timeT2 = 0.0;  // down-ramp
    double timeT3 = 0.0;  // stop hold
    int stepWidth = 0;    // clock cycles per frequency point of both ramps
    int sawMode = 0;      // non-zero: the down-ramp is a saw return
    int lowPower = 0;
    uint8_t phaseMask = 0;
};

struct tagSOCPATGEN_PLAN_ITEM {
    tagSOCPATGEN_PLAN_CONTENT contents[SOCPATGEN_PLAN_CONTENT_MAX];
    int contentCount = 0;
    int combineMode = 0;  // 1: a descriptor item per chirp; else one repeated item for all
    int repeat = 0;
    double preFreq = 0.0;
    double nopFreq = 0.0;
    double preTime = 0.0;
    double nopTime = 0.0;
    int lowPower = 0;
};

// Same chirp: frequencies and times within 1e-16, equal step width and saw mode. A null content
// is never the same as another; a content always is the same as itself.
bool SocPatGen_IsSameChirp(const tagSOCPATGEN_PLAN_CONTENT* a, const tagSOCPATGEN_PLAN_CONTENT* b);
