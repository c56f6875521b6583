/*
 * Wraps getpid and gettid, which agree in a process's main thread.
 */
#include "common/platform/process_ids.h"

#include <unistd.h>

int PlatformProcessId() { return static_cast<int>(getpid()); }
int PlatformThreadId() { return static_cast<int>(gettid()); }
