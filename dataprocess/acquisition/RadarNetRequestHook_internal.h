#pragma once
// Sets the network output's command-port request hook. The library sets none (requests are
// received and ignored); tests and a later request handler do. Null clears it.
#include <cstdint>

#include "dataprocess/acquisition/CRadarOutputFilter_Net.h"

void RadarOutputFilter_Net_SetRequestHook(CRadarOutputFilter_Net* filter, RadarNetRequestHook hook, uint64_t user);
