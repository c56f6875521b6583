#pragma once
// Sends with a caller-chosen time limit: the server sends under its client lock and must not
// stall for the public functions' minute.
#include <cstdint>

constexpr uint32_t kSocketSendTimeoutMs = 60000;

int SendTCPPacketWithin(uint64_t socket, uint64_t destination, const void* data, int length, uint32_t timeoutMs);
int SendTCPRawWithin(uint64_t socket, const char* data, int length, uint32_t timeoutMs);
