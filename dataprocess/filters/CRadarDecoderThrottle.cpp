/*
 * Lets each throttle object limit its trace lines by its own tick.
 */
#include "dataprocess/filters/CRadarDecoderThrottle.h"

#include "dataprocess/acquisition/RadarTraceThrottle_internal.h"

bool CRadarDecoderThrottle::Allow() { return RadarTraceThrottle_Allow(&mLastTraceTick); }
