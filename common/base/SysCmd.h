#pragma once
// Running a shell command and capturing its output.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

// One chunk of the command's output (at most 4095 bytes, terminated after length).
typedef void (*SysCmdOutputCallback)(uint64_t userValue, const char* text, uint32_t length);

// Runs the formatted command through /bin/sh -c with standard output and error captured, and
// waits for it. 1 when it was started (exitCode, may be null, gets its exit status, or 128 +
// signal), 0 when it cannot be formatted or started. Without a callback the output is dropped.
// The text runs in a shell: never format untrusted text into it.
ZOLT_COMMON_API int do_syscmd(SysCmdOutputCallback callback, uint64_t userValue, int* exitCode, const char* format,
                              ...) __attribute__((format(printf, 4, 5)));
