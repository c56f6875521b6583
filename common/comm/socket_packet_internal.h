#pragma once
// Reading a receive state's header and resetting the state.
#include <cstdint>

#include "common/comm/SocketPacket.h"

uint32_t SocketPacketTag(const tagSOCKETPACKETRECV* state);
uint32_t SocketPacketCode(const tagSOCKETPACKETRECV* state);
uint64_t SocketPacketDestination(const tagSOCKETPACKETRECV* state);
uint32_t SocketPacketLength(const tagSOCKETPACKETRECV* state);
// Frees the payload and zeroes the state.
void ResetSocketPacketRecv(tagSOCKETPACKETRECV* state);
