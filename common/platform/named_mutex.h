#pragma once
// Named single-instance locks: the abstract Unix socket name "\0ZOLT_MUTEX_<name>", which the
// kernel releases when its holder exits. Names are UTF-8; a name too long for a socket address
// is replaced by a hash of it (never cut, so two long names do not collide by their prefix).

// Probes the name (nothing is kept): 0 when nobody holds it, EADDRINUSE when some process holds
// it, EACCES when it may not be probed, another errno when the probe itself failed.
int PlatformNamedMutexProbe(const char* name);
// Holds the name until PlatformReleaseNamedMutex or exit; -1 when it is held already or fails.
int PlatformHoldNamedMutex(const char* name);
void PlatformReleaseNamedMutex(int handle);
