#pragma once
// Opening a file that must be a plain file. fopen on a FIFO waits for the other end, and one on a
// device reads it: a server that opens what a peer names must do neither.
#include <cstdio>

// fopen with a plain C mode ("r", "w", "a", each with "+" and "b" allowed, "w" with "x" for a
// file that must be new), but without waiting
// and only for a regular file (links followed); null with errno set otherwise (ENXIO or EAGAIN for
// a FIFO with nobody at the other end, EINVAL for another kind of file or a mode it does not know).
// A new file is created as fopen would create it.
std::FILE* PlatformOpenRegularFile(const char* path, const char* mode);
