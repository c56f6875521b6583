/*
 * Frames payloads for a TCP stream and puts them together again on the other side. Sending
 * composes the header and hands it to the platform with the payload. Receiving is a state machine
 * kept in the caller's state: RecvTCPPacket fills the header first, AcceptHeader checks it and
 * allocates, and later calls fill the payload until the packet is marked complete. The match code
 * and the send idle time are shared by the whole process.
 */
#include "common/comm/SocketPacket.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include "common/base/DbgOutput.h"
#include "common/base/little_endian_internal.h"
#include "common/comm/socket_packet_internal.h"
#include "common/comm/socket_send_internal.h"
#include "common/platform/socket_posix.h"

// Set once at start-up, before any socket exists; read by every sender and receiver.
static uint32_t sMatchCode = 0;
static std::atomic<uint32_t> sSendIdleMs{kSocketSendIdleMs};

uint32_t SocketPacketTag(const tagSOCKETPACKETRECV* state) { return GetLE32(state->header); }
uint32_t SocketPacketCode(const tagSOCKETPACKETRECV* state) { return GetLE32(state->header + 4); }
uint64_t SocketPacketDestination(const tagSOCKETPACKETRECV* state) { return GetLE64(state->header + 8); }
uint32_t SocketPacketLength(const tagSOCKETPACKETRECV* state) { return GetLE32(state->header + 16); }

// Frees whatever payload the state still points to, so an owner that keeps a payload must clear
// the pointer first. The state must have been zeroed before its first use, or this would delete a
// stray pointer.
void ResetSocketPacketRecv(tagSOCKETPACKETRECV* state) {
    delete[] state->payload;
    std::memset(state, 0, sizeof(*state));
}

void SetSocketMatchCode(uint32_t code) { sMatchCode = code; }

uint32_t GetSocketMatchCode() { return sMatchCode; }

uint32_t SocketSendIdleMs() { return sSendIdleMs.load(); }

void SetSocketSendIdleMs(uint32_t ms) { sSendIdleMs = ms; }

// Writes 20 bytes, which the caller's buffer must hold. The offsets 0, 4, 8 and 16 must stay the
// same as in the getters above and in SocketPacketHeaderValid.
void ComposeSocketPacketHeader(unsigned char* header, uint64_t destination, uint32_t length) {
    PutLE32(header, kSocketPacketTag);
    PutLE32(header + 4, sMatchCode);
    PutLE64(header + 8, destination);
    PutLE32(header + 16, length);
}

int SendTCPPacketWithin(uint64_t socket, uint64_t destination, const void* data, int length, uint32_t idleMs) {
    if (data == nullptr || length <= 0) return 0;
    unsigned char header[kSocketPacketHeaderSize];
    ComposeSocketPacketHeader(header, destination, static_cast<uint32_t>(length));
    // Header and payload leave in one gathered send: no joined copy of the payload is made.
    const uint64_t total = kSocketPacketHeaderSize + static_cast<uint64_t>(length);
    const uint64_t sent = PlatformSocketSendAll2(socket, header, kSocketPacketHeaderSize, data,
                                                 static_cast<uint64_t>(length), idleMs);
    if (sent != total) DbgOutputA(DBG_LEVEL_INFO, "SendTCPPacket failed, error(%d) ----\r\n", PlatformSocketError());
    // A 0 does not mean that nothing was sent: part of the packet may already be in the stream,
    // and the peer would take the bytes of a following packet for the rest of this one.
    return sent == total ? 1 : 0;
}

int SendTCPPacket(uint64_t socket, uint64_t destination, const void* data, int length) {
    return SendTCPPacketWithin(socket, destination, data, length, SocketSendIdleMs());
}

// One receive of at most want bytes; the count, or 0 (with the line) when the socket gives none.
static uint32_t RecvSome(uint64_t socket, unsigned char* out, uint32_t want) {
    const int64_t n = PlatformSocketRecv(socket, out, want);
    if (n <= 0) {
        DbgOutputA(DBG_LEVEL_INFO, "RecvTCPPacket: nRecvBytes = %d, error=%d\r\n", static_cast<int>(n),
                   n < 0 ? PlatformSocketError() : 0);
        return 0;
    }
    return static_cast<uint32_t>(n);
}

bool SocketPacketHeaderValid(const unsigned char* header, int checkCode) {
    const uint32_t tag = GetLE32(header);
    if (tag != kSocketPacketTag) {
        DbgOutputA(DBG_LEVEL_INFO, "RecvOnePackage: tag not match, expect:0x%08x, actual is 0x%08x\r\n",
                   kSocketPacketTag, tag);
        return false;
    }
    const uint32_t code = GetLE32(header + 4);
    // The code is compared only when the caller asks for it and this process has a code other than
    // 0; a length above the cap is refused either way.
    if (checkCode != 0 && sMatchCode != 0 && code != sMatchCode) {
        DbgOutputA(DBG_LEVEL_INFO, "RecvOnePackage: code not match, expect:%lu, actual is %lu\r\n",
                   static_cast<unsigned long>(sMatchCode), static_cast<unsigned long>(code));
        return false;
    }
    const uint32_t length = GetLE32(header + 16);
    // The length comes from the wire: cap it before it sizes an allocation.
    if (length > kMaxSocketPacketPayload) {
        DbgOutputA(DBG_LEVEL_INFO, "RecvOnePackage: length %u above the limit %u\r\n", length,
                   kMaxSocketPacketPayload);
        return false;
    }
    return true;
}

// Checks a header that has just completed and allocates its payload.
static bool AcceptHeader(tagSOCKETPACKETRECV* state, int checkCode) {
    state->payloadBytes = 0;
    if (!SocketPacketHeaderValid(state->header, checkCode)) return false;
    delete[] state->payload;
    state->payload = nullptr;
    const uint32_t length = SocketPacketLength(state);
    // An empty packet is complete with its header and has a null payload. If it went on to the
    // payload step, that would ask for 0 bytes, and the 0 from RecvSome would count as a failed
    // read.
    if (length == 0) {
        state->complete = 1;
        return true;
    }
    state->payload = new (std::nothrow) unsigned char[length];
    if (state->payload == nullptr) {
        DbgOutputA(DBG_LEVEL_INFO, "RecvOnePackage: cannot allocate %u bytes\r\n", length);
        return false;
    }
    return true;
}

// Makes at most two receives per call, one for the header and one for the payload, each bounded by
// what was available at the start. A return of 1 only means that the connection goes on; the
// caller looks at the complete field to see whether a packet is there.
int RecvTCPPacket(uint64_t socket, int checkCode, tagSOCKETPACKETRECV* state) {
    if (state == nullptr) return 0;
    const int64_t availableNow = PlatformSocketAvailable(socket);
    if (availableNow < 0) {
        DbgOutputA(DBG_LEVEL_INFO, "RecvTCPPacket: nRecvBytes = %d, error=%d\r\n", -1, PlatformSocketError());
        return 0;
    }
    uint32_t available = static_cast<uint32_t>(availableNow);
    // No bytes available can mean a quiet peer or a closed one, so the socket is asked which it is
    // before 1 is returned.
    if (available == 0) {
        if (PlatformSocketClosed(socket) != 0) {
            DbgOutputA(DBG_LEVEL_INFO, "RecvTCPPacket socket closed, nSocketFD = %d\r\n", static_cast<int>(socket));
            return 0;
        }
        return 1;
    }
    if (state->complete != 0) return 1;  // the owner has not taken the last packet yet
    if (state->headerBytes < kSocketPacketHeaderSize) {
        // With 12 header bytes held, only 8 more are wanted, even if 500 are available: the
        // payload has no memory until the header is accepted.
        uint32_t want = kSocketPacketHeaderSize - state->headerBytes;
        if (want > available) want = available;
        const uint32_t got = RecvSome(socket, state->header + state->headerBytes, want);
        if (got == 0) return 0;
        state->headerBytes += got;
        available -= got;
        if (state->headerBytes < kSocketPacketHeaderSize) return 1;
        if (!AcceptHeader(state, checkCode)) return 0;
        if (state->complete != 0) return 1;
    }
    if (available > 0) {
        const uint32_t length = SocketPacketLength(state);
        // For a length of 1000 with 600 bytes in and 700 available, this takes 400 and leaves 300
        // in the socket as the start of the next packet.
        uint32_t want = length - state->payloadBytes;
        if (want > available) want = available;
        const uint32_t got = RecvSome(socket, state->payload + state->payloadBytes, want);
        if (got == 0) return 0;
        state->payloadBytes += got;
        if (state->payloadBytes == length) state->complete = 1;
    }
    return 1;
}
