#pragma once
// Packet framing of TCP streams: a 20-byte little-endian header (tag, match code, destination,
// payload length) in front of each payload, sent whole and reassembled across receive calls.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

// The invalid socket value.
constexpr uint64_t kInvalidSocket = ~0ULL;

constexpr uint32_t kSocketPacketTag = 0xABCDBBBB;
constexpr uint32_t kSocketPacketHeaderSize = 20;

// Routing values of the header's destination.
constexpr uint64_t kSocketDestAll = static_cast<uint64_t>(-1);
constexpr uint64_t kSocketDestOthers = static_cast<uint64_t>(-2);
constexpr uint64_t kSocketDestServer = static_cast<uint64_t>(-3);
constexpr uint64_t kSocketDestHandshake = static_cast<uint64_t>(-4);

// The handshake payload a packet-mode client sends to kSocketDestHandshake: magic, version and
// its own socket value.
constexpr uint32_t kSocketHandshakeMagic = 0xABCDDCBA;
constexpr uint32_t kSocketHandshakeVersion = 1;
constexpr uint32_t kSocketHandshakeSize = 16;

// A received payload longer than this ends the connection instead of being allocated.
constexpr uint32_t kMaxSocketPacketPayload = 256u << 20;

// What RecvTCPPacket keeps across calls. The owner zeroes it before the first call and after
// taking each complete packet; payload (new[]) then belongs to the owner.
struct tagSOCKETPACKETRECV {
    unsigned char header[kSocketPacketHeaderSize];
    uint32_t headerBytes;
    uint32_t payloadBytes;
    uint32_t complete;
    unsigned char* payload;
};

ZOLT_COMMON_CAPI void SetSocketMatchCode(uint32_t code);
ZOLT_COMMON_CAPI uint32_t GetSocketMatchCode();

// One framed packet; 1 when every byte went out. length <= 0 or null data sends nothing.
ZOLT_COMMON_CAPI int SendTCPPacket(uint64_t socket, uint64_t destination, const void* data, int length);
// Takes what is available, never beyond the current packet; 0 on a read error, a closed peer,
// a bad tag, a bad match code or an oversized length, else 1.
ZOLT_COMMON_CAPI int RecvTCPPacket(uint64_t socket, int checkCode, tagSOCKETPACKETRECV* state);
