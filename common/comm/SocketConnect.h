#pragma once
// Connecting with a time-out and a cancel flag, the zero-wait close test and the peer's address.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

// Connects within timeoutMs (in 100 ms slices, at least one); 1 when connected. A non-zero
// *cancel, checked before each slice, gives up. The socket is left in blocking mode.
ZOLT_COMMON_CAPI int AsyncConnect(uint64_t socket, const char* host, uint16_t port, uint64_t timeoutMs, int* cancel);
// 1 when the peer's close (or a hang-up or error) is already signalled; never waits.
ZOLT_COMMON_CAPI int IsSocketClosed(uint64_t socket);
// The peer's dotted address into ipOut (at most ipOutSize bytes) and its port; 0 on failure.
ZOLT_COMMON_CAPI uint16_t GetPeerAddrPort(uint64_t socket, char* ipOut, int ipOutSize);
