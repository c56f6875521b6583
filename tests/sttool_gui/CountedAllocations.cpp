/*
 * Replaces the global operator new and delete so that allocations made inside a marked stretch can
 * be counted. A marker object raises a per-thread depth while it lives; both allocators check that
 * depth and add to one counter shared by the threads. Every form of new ends in one of these two
 * allocators, and every form of delete in free.
 */
#include "CountedAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> gCounted{0};
// A depth and not a flag: when an inner stretch ends, 2 drops to 1 and the outer one still counts.
thread_local int tMarkedDepth = 0;

void* Allocate(std::size_t size) {
    // Counted before malloc is tried, so a failed request counts too. Relaxed order is enough for
    // a bare total that publishes no other data.
    if (tMarkedDepth > 0) gCounted.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would read as out of memory here; asking for 1 byte avoids
    // that.
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    if (tMarkedDepth > 0) gCounted.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = static_cast<std::size_t>(alignment);
    void* p = nullptr;
    // posix_memalign refuses alignments below a pointer's size, so with 8-byte pointers a request
    // for 4 becomes 8.
    if (posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align, size != 0 ? size : 1) == 0) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace zolt_test {

CountAllocationsHere::CountAllocationsHere() { ++tMarkedDepth; }
CountAllocationsHere::~CountAllocationsHere() { --tMarkedDepth; }
uint64_t CountedAllocations() { return gCounted.load(); }
// Leaves the depths alone: a stretch open during the reset goes on counting from zero.
void ResetCountedAllocations() { gCounted.store(0); }

}  // namespace zolt_test

// Every replaceable form (a sanitizer runtime brings its own of each, the nothrow ones too).
// Memory comes from malloc and goes back to free in every form, so the forms pair however a
// library mixes them.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
// The bad_alloc must be caught here, since leaving a noexcept function would end the process.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
// The nothrow deletes run when a constructor throws inside a nothrow new expression.
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
// Size and alignment can be ignored: free needs neither, even for posix_memalign blocks.
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
