#pragma once
// Ids of the calling process and thread, as the trace prefix shows them.
int PlatformProcessId();
int PlatformThreadId();
