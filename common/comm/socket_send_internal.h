#pragma once
// Sends with a caller-chosen bound on how long a send may go without progress: the server sends
// under its client lock and must not stall for the public functions' minute. A send that keeps
// moving is never cut, however long the whole of it takes.
#include <cstdint>

// The public send functions' bound, in milliseconds without progress. Process-wide; tests lower it.
constexpr uint32_t kSocketSendIdleMs = 60000;
uint32_t SocketSendIdleMs();
void SetSocketSendIdleMs(uint32_t ms);

int SendTCPPacketWithin(uint64_t socket, uint64_t destination, const void* data, int length, uint32_t idleMs);
int SendTCPRawWithin(uint64_t socket, const char* data, int length, uint32_t idleMs);
