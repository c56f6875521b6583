#pragma once
// Unframed stream and datagram transfers: sends of whole buffers, receives of exactly what is
// available, and an IPv4 broadcast.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

struct sockaddr;

// Every byte, or 0. length <= 0 or null data sends nothing.
ZOLT_COMMON_CAPI int SendTCPRaw(uint64_t socket, const char* data, int length);
// What is available into new memory (*out, freed with delete[]); 1 also when nothing was there
// and the peer is still connected (*out null, *length 0). 0 on a failure or a closed peer.
ZOLT_COMMON_CAPI int RecvTCPRaw(uint64_t socket, unsigned char** out, int* length);
// The datagram twin of RecvTCPRaw, also giving the sender's address (fromLength bytes of room).
ZOLT_COMMON_CAPI int RecvUDPRaw(uint64_t socket, sockaddr* from, int fromLength, unsigned char** out, int* length);
// One datagram to the address; 1 when it was sent.
ZOLT_COMMON_CAPI int SendUDPRaw(uint64_t socket, const sockaddr* to, int toLength, const char* data, int length);
// Datagrams of at most 8192 bytes to 255.255.255.255 at the port. The socket kInvalidSocket
// uses a datagram socket made for this call.
ZOLT_COMMON_CAPI void BoradcastRaw(uint64_t socket, uint16_t port, const char* data, int length, uint32_t sendTimeoutMs);
