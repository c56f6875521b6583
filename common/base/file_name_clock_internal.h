#pragma once
// Where GetFileNameByDateA/W read the local time; tests pin it.
#include "common/platform/win_types.h"

typedef void (*FileNameClock)(SYSTEMTIME* out);
// Null restores the system clock.
void SetFileNameClock(FileNameClock clock);
