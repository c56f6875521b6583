#pragma once
// Reading and checking packet headers, and resetting a receive state.
#include <cstdint>

#include "common/comm/SocketPacket.h"

uint32_t SocketPacketTag(const tagSOCKETPACKETRECV* state);
uint32_t SocketPacketCode(const tagSOCKETPACKETRECV* state);
uint64_t SocketPacketDestination(const tagSOCKETPACKETRECV* state);
uint32_t SocketPacketLength(const tagSOCKETPACKETRECV* state);
// A complete header's tag, match code (checked when checkCode is non-zero and the own code is
// set) and length limit; false with the trace line of the first that fails.
bool SocketPacketHeaderValid(const unsigned char* header, int checkCode);
// The header of a packet from this process (its match code) to the destination.
void ComposeSocketPacketHeader(unsigned char* header, uint64_t destination, uint32_t length);
// Frees the payload and zeroes the state.
void ResetSocketPacketRecv(tagSOCKETPACKETRECV* state);
