#pragma once
// Whole-length reads and writes on an open runtime stream, shared by the file utilities and
// the file-transfer code.
#include <cstdint>
#include <cstdio>

// Reads until length bytes arrived, end of file or an error; the bytes read.
uint64_t ReadFileFully(FILE* file, void* data, uint64_t length);
// Writes until length bytes went out or an error; the bytes written (0 for null arguments).
uint64_t WriteFileFully(FILE* file, const void* data, uint64_t length);
