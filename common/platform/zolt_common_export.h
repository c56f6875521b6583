#pragma once
// Export macros of ZOLT_Common. The libraries build with hidden visibility; only what carries
// ZOLT_COMMON_API is part of the shared library's interface.

#define ZOLT_COMMON_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define ZOLT_EXTERN_C extern "C"
#else
#define ZOLT_EXTERN_C
#endif

#define ZOLT_COMMON_CAPI ZOLT_EXTERN_C ZOLT_COMMON_API

static_assert(sizeof(void*) == 8, "pointer slots carry 64-bit values");
