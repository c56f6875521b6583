#pragma once
// Pieces shared by the socket and HTTP file copies.
#include <cstddef>
#include <cstdint>

// Blocks of a copy.
constexpr uint32_t kNetFileCopyBlockSize = 0x80000;

// Random characters of a temporary name, and how many fresh names a copy draws before it gives
// up creating its temporary file (each clash with an existing file draws another).
constexpr size_t kNetFileCopyTempRandomLength = 10;
constexpr int kNetFileCopyTempDraws = 16;

// A "FileCopy_<10>.tmp" name in the destination's folder (cut at its last "/" or "\\"; none:
// the current folder), written into out[260]. No other process or thread draws the same name
// but by chance (10 of 62 characters); the copies still create it exclusively.
void MakeNetFileCopyTempPath(const char* destination, char out[260]);
// Gives the finished temporary file the destination's name without replacing anything; on
// failure the temporary file is deleted. 1 on success.
int CommitNetFileCopy(const char* tempPath, const char* destination);
// Bytes per millisecond, 0 when no millisecond passed.
double NetFileCopySpeed(uint64_t bytes, uint32_t milliseconds);
// "<direction> file <path>, used <ms>ms, speed is <KB/s> K/s!!" when time has passed since start.
void TraceNetFileCopySpeed(const char* direction, const char* path, uint32_t start, uint64_t done);
// A read or write of count bytes that began at startTime under a limit in bytes per second
// (0 = none): sleeps the whole allowed time when the call was faster than that.
void SleepForSpeedLimit(uint64_t limit, uint32_t count, uint32_t startTime);
