#pragma once
// SIGTERM and SIGINT turned into a call on an ordinary thread, so that a program can close by
// its normal path (a posted close message) instead of dying: the signal handler only writes the
// signal's number into a pipe; a watcher thread reads it and calls the callback. The handlers
// are process-wide state, so this lives in ZOLT_Common alone.
#include "common/platform/zolt_common_export.h"

typedef void (*TerminationCallback)(void* user, int signalNumber);

// Installs the handlers and starts the watcher; false when one is running or it cannot start.
ZOLT_COMMON_API bool StartTerminationWatch(TerminationCallback callback, void* user);
// Restores the default handling and ends the watcher.
ZOLT_COMMON_API void StopTerminationWatch();
