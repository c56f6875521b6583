#pragma once
// Manual- and auto-reset events with timed waits, single and multiple, on the monotonic clock.
#include "common/platform/win_types.h"

struct PlatformEvent;

PlatformEvent* PlatformCreateEvent(bool manualReset);
void PlatformCloseEvent(PlatformEvent* event);
void PlatformSetEvent(PlatformEvent* event);
void PlatformResetEvent(PlatformEvent* event);
// WAIT_OBJECT_0 when signalled, WAIT_TIMEOUT when the time ran out; INFINITE waits without limit.
DWORD PlatformWaitEvent(PlatformEvent* event, DWORD milliseconds);
// WAIT_OBJECT_0 + index of the first signalled event (waitAll false), WAIT_OBJECT_0 when all
// are signalled (waitAll true), WAIT_TIMEOUT, or WAIT_FAILED for bad arguments.
DWORD PlatformWaitMultipleEvents(DWORD count, PlatformEvent* const* events, bool waitAll, DWORD milliseconds);
