#pragma once
// Where the gesture recogniser and combiner read the time (MS_GetTime by default); tests pin it.
#include <cstdint>

typedef uint32_t (*GestureClock)();
// Null restores MS_GetTime.
void SetGestureClock(GestureClock clock);
uint32_t GestureGetTime();
