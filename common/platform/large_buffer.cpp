/*
 * Allocates file buffers, using huge-page alignment from 2 MiB upwards.
 */
#include "common/platform/large_buffer.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {
constexpr size_t kHugePage = 2u << 20;
}

void* PlatformAllocateFileBuffer(size_t size) {
    if (size < kHugePage) return std::malloc(size == 0 ? 1 : size);
    void* buffer = nullptr;
    if (posix_memalign(&buffer, kHugePage, size) != 0) return nullptr;
    // Only whole huge pages are advised: of 5 MiB, the first 4.
    madvise(buffer, size & ~(kHugePage - 1), MADV_HUGEPAGE);  // a hint: failure changes nothing
    return buffer;
}

void PlatformFreeFileBuffer(void* buffer) { std::free(buffer); }
