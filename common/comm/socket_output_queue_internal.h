#pragma once
// What a server still owes one client: the bytes its sends could not hand to the socket at once,
// in order, left for the server's receive thread to send as the socket takes them. The server's
// own threads never wait for a client's socket: a slow reader holds its own bytes, nobody else.
#include <cstdint>
#include <deque>
#include <vector>

class SocketOutputQueue {
public:
    bool Empty() const { return mBytes == 0; }
    uint64_t Bytes() const { return mBytes; }
    // Copies the bytes of a header and a body behind what is owed already; now starts the
    // progress clock when nothing was owed.
    void Append(const void* head, uint64_t headLength, const void* body, uint64_t bodyLength, uint32_t now);
    // Sends what the socket takes without waiting; *sent gets the bytes that left. False when
    // the socket failed.
    bool SendSome(uint64_t socket, uint32_t now, uint64_t* sent);
    // The milliseconds (by the MS_GetTime of now) since a byte last left or since the bytes
    // were first owed; 0 when nothing is owed.
    uint32_t IdleMs(uint32_t now) const { return mBytes > 0 ? now - mProgress : 0; }
    // Forgets everything; the bytes that were owed.
    uint64_t Clear();

private:
    std::deque<std::vector<unsigned char>> mBlocks;
    size_t mFrontSent = 0;  // of the front block
    uint64_t mBytes = 0;
    uint32_t mProgress = 0;
};

// How long a server lets a client's owed bytes go without one of them leaving before it drops
// that client, in milliseconds. Process-wide; tests lower it.
constexpr uint32_t kSocketServerSendStallMs = 30000;
uint32_t SocketServerSendStallMs();
void SetSocketServerSendStallMs(uint32_t ms);
