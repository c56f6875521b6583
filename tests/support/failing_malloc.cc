// Kept out of the support library (which every program links): only programs that add this
// file have their malloc wrapped.
#include <errno.h>

#include <cstddef>
#include <cstdint>

#include "tests/support/FailingMalloc.h"

// The sanitizer's allocator when the program has one, else the C library's.
extern "C" void* __interceptor_malloc(size_t size) __attribute__((weak));
extern "C" void* __libc_malloc(size_t size);

namespace {
// Plain words read with atomic builtins: malloc runs before any constructor.
size_t gFrom = SIZE_MAX;
size_t gTo = 0;
uint64_t gRefused = 0;
}  // namespace

// The loader calls it before the sanitizer has mapped its shadow memory: not instrumented.
extern "C" __attribute__((no_sanitize_address, no_sanitize_undefined, visibility("default"))) void* malloc(
    size_t size) {
    if (size >= __atomic_load_n(&gFrom, __ATOMIC_RELAXED) && size <= __atomic_load_n(&gTo, __ATOMIC_RELAXED)) {
        __atomic_add_fetch(&gRefused, 1, __ATOMIC_RELAXED);
        errno = ENOMEM;
        return nullptr;
    }
    return __interceptor_malloc != nullptr ? __interceptor_malloc(size) : __libc_malloc(size);
}

namespace zolt_test {

FailingMalloc::FailingMalloc(size_t from, size_t to) {
    __atomic_store_n(&gRefused, 0, __ATOMIC_RELAXED);
    __atomic_store_n(&gTo, to, __ATOMIC_RELAXED);
    __atomic_store_n(&gFrom, from, __ATOMIC_RELAXED);
}

FailingMalloc::~FailingMalloc() {
    __atomic_store_n(&gFrom, SIZE_MAX, __ATOMIC_RELAXED);
    __atomic_store_n(&gTo, 0, __ATOMIC_RELAXED);
}

uint64_t FailingMalloc::Refused() const { return __atomic_load_n(&gRefused, __ATOMIC_RELAXED); }

}  // namespace zolt_test
