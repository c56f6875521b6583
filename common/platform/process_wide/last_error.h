#pragma once
// The per-thread "last error" that Windows callers read after a failed call. Process-wide state:
// it lives in ZOLT_Common alone and every library reaches it through these exports. Hosts read it
// as on Windows, with GetLastError, and compare it with the codes below.
#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

ZOLT_COMMON_API DWORD PlatformGetLastError();
ZOLT_COMMON_API void PlatformSetLastError(DWORD error);

// The calling thread's last error.
inline DWORD GetLastError() { return PlatformGetLastError(); }
inline void SetLastError(DWORD error) { PlatformSetLastError(error); }

// The codes the libraries set, by their Windows names and values.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_ACCESS_DENIED = 5;       // a walk that may not attach to the thread
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;   // a copy that could not be made
constexpr DWORD ERROR_GEN_FAILURE = 31;        // a walk that could not take its next step
constexpr DWORD ERROR_INVALID_PARAMETER = 87;  // a walk of a thread or process that is not there
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;     // a frame outside every module
constexpr DWORD ERROR_ALREADY_EXISTS = 183;    // a named object another process holds
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;     // the end of an enumeration
constexpr DWORD ERROR_PARTIAL_COPY = 299;      // a stack read that got fewer bytes than asked
constexpr DWORD ERROR_INVALID_ADDRESS = 487;   // a frame without symbol or line
constexpr DWORD ERROR_IO_PENDING = 997;        // a transfer still under way
constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;  // no symbolizer (libdw) for the walk
constexpr DWORD ERROR_TIMEOUT = 1460;          // a thread that did not stop or answer in time
