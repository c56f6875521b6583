#pragma once
// Heap blocks for whole files. Large ones are aligned to and advised for transparent huge
// pages: faulting in a fresh buffer page by page costs more than reading the file into it.
#include <cstddef>

// Null when the memory is not there.
void* PlatformAllocateFileBuffer(size_t size);
void PlatformFreeFileBuffer(void* buffer);
