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

// The codes the libraries set as the last error, by their Windows names and values, with the calls
// that set them. No other code is set.
constexpr DWORD ERROR_SUCCESS = 0;  // CheckSingleInstanceA/W: nobody holds the name
// StackWalker::ShowCallstack: another process's thread may not be traced (another user, traced
// already, not permitted); CheckSingleInstanceA/W: the name may not be probed.
constexpr DWORD ERROR_ACCESS_DENIED = 5;
// StackWalker::ShowCallstack: the walk could not take its next step, or the thread could not be
// held for another reason; CheckSingleInstanceA/W: the probe itself failed (result 1).
constexpr DWORD ERROR_GEN_FAILURE = 31;
// StackWalker::ShowCallstack: a thread or process that is not there (never was, or ended).
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
// StackWalker::LoadModules (and construction): no module of the process could be listed.
// StackWalker::OnDbgHelpErr is also handed it for a frame outside every module.
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
// CheckSingleInstanceA/W: another holder has the name.
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
// StackWalker::myReadProcMem: a stack read that got fewer bytes than asked.
constexpr DWORD ERROR_PARTIAL_COPY = 299;
// StackWalker (construction, LoadModules, ShowCallstack): no symbolizer or unwinder (libdw).
constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;
// StackWalker::ShowCallstack: a thread that did not stop or answer in time.
constexpr DWORD ERROR_TIMEOUT = 1460;

// A code a walk hands to StackWalker::OnDbgHelpErr for one frame; never set as the last error.
constexpr DWORD ERROR_INVALID_ADDRESS = 487;  // a frame without symbol or line
