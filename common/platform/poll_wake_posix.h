#pragma once
// A descriptor that a socket poll waits on beside its sockets, so that another thread can end
// the wait at once (an eventfd): the poll then sees at once what that thread changed.
#include <cstdint>

// The descriptor as a socket value, kPlatformNoSocket when none can be made.
uint64_t PlatformPollWakeCreate();
void PlatformPollWakeSignal(uint64_t wake);
// Takes the signal back once the poll has seen it.
void PlatformPollWakeClear(uint64_t wake);
void PlatformPollWakeClose(uint64_t wake);
