#pragma once
// Packet-mode reception for the socket classes: one large read into a reused buffer, then every
// complete packet is cut from it, so a stream of small packets costs one receive per buffer
// rather than two per packet. A payload too large for the buffer is received straight into an
// allocation of its own, which the caller then owns. With a budget, that allocation grows as the
// bytes come, so a peer holds memory for what it has sent, not for the length it announced.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SocketPacketView {
    uint64_t destination;
    const unsigned char* payload;  // valid until the next call on the reader; null when length is 0
    uint32_t length;
    std::unique_ptr<unsigned char[]> owned;  // the payload's own allocation, when it has one
};

class SocketPartialBudget;
class SocketPayloadPool;

class SocketPacketReader {
public:
    // Large payloads come from the pool when one is given; while they arrive they count against
    // the budget when one is given, as the peer's (both must outlive the reader).
    explicit SocketPacketReader(SocketPayloadPool* pool = nullptr, SocketPartialBudget* budget = nullptr,
                                std::string peer = std::string());
    ~SocketPacketReader();
    SocketPacketReader(const SocketPacketReader&) = delete;
    SocketPacketReader& operator=(const SocketPacketReader&) = delete;

    // One receive of what the socket holds now; 0 (with its trace line) on a read error or the
    // peer's end, else 1 (also when nothing was there).
    int Fill(uint64_t socket);
    // The next complete packet: 1 with *out set, 0 when none is complete yet, -1 for a bad
    // header (tag, match code, length; with its trace line) or a payload that cannot be allocated
    // or does not fit the budget.
    int Next(int checkCode, SocketPacketView* out);
    // Drops everything received so far.
    void Reset();
    // The length of the payload that holds part of the budget while it arrives, the bytes it
    // holds (what has come, rounded up to its buffer), and the milliseconds since it last grew
    // (by the MS_GetTime of now); 0 when none is arriving.
    uint32_t PartialLength() const { return mBudgetTaken > 0 ? mLargeLength : 0; }
    uint32_t PartialHeld() const { return mBudgetTaken; }
    uint32_t PartialIdleMs(uint32_t now) const { return mBudgetTaken > 0 ? now - mLargeProgress : 0; }

    // Receives until the socket is drained, at most readLimit times (so that one busy socket
    // cannot hold its thread for ever), and calls deliver(SocketPacketView&) for every complete
    // packet with a payload; deliver returns false when the connection is to end. False when it
    // is to end (read error, peer's end, bad header, or deliver said so).
    template <class Deliver>
    bool Drain(uint64_t socket, int checkCode, int readLimit, Deliver&& deliver) {
        for (int read = 0; read < readLimit; ++read) {
            if (Fill(socket) == 0) return false;
            for (;;) {
                SocketPacketView packet;
                const int next = Next(checkCode, &packet);
                if (next == 0) break;
                if (next < 0) return false;
                if (packet.length > 0 && !deliver(packet)) return false;
            }
            if (!mFilledRoom) break;
        }
        return true;
    }

private:
    void GiveBackBudget();
    // Takes the bytes for this peer; false (with its trace line) when the budget refuses them.
    bool TakeBudget(uint32_t bytes);
    // Room for more of the large payload: its buffer doubles, up to its length, while the budget
    // allows. False (with its trace line) when it does not, or memory runs short.
    bool GrowLarge();

    SocketPayloadPool* mPool;
    SocketPartialBudget* mBudget;
    std::string mPeer;
    uint32_t mBudgetTaken;  // of mBudget, for the payload now arriving
    uint32_t mLargeProgress;  // MS_GetTime when the large payload last grew
    std::vector<unsigned char> mBuffer;
    size_t mBegin;
    size_t mEnd;
    std::unique_ptr<unsigned char[]> mLarge;
    uint64_t mLargeDestination;
    uint32_t mLargeLength;
    uint32_t mLargeBytes;
    uint32_t mLargeCapacity;  // of mLarge; the length once every byte has room
    bool mLastWasLarge;
    bool mFilledRoom;
};
