/*
 * Cuts a TCP stream into packets with few receive calls and few copies. Fill makes one receive,
 * into the shared buffer or, while a large payload is under way, straight into that payload's own
 * memory; Next then hands out one finished packet per call. The caller should run Next until it
 * returns 0 before each Fill, since a Fill without free room would receive 0 bytes and report the
 * socket as closed. Memory for an unfinished large payload is charged to the budget, if there is
 * one, and given back on completion, Reset or destruction.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/base/little_endian_internal.h"
#include "common/comm/SocketPacket.h"
#include "common/comm/socket_packet_internal.h"
#include "common/comm/socket_packet_reader_internal.h"
#include "common/comm/socket_partial_budget_internal.h"
#include "common/comm/socket_payload_pool_internal.h"
#include "common/platform/socket_posix.h"

// Payloads above kLargePayload bypass the buffer, so a packet that must fit always does; one
// receive takes at most kReadSize bytes, room for many small packets.
static constexpr uint32_t kLargePayload = 64u << 10;
static constexpr size_t kReadSize = 64u << 10;
// This is 20 + 65536 + 65536 = 131092 bytes. Once Next has returned 0, what is left is shorter
// than one small packet, under 65556 bytes, so a full read still fits behind it.
static constexpr size_t kReadBufferSize = kSocketPacketHeaderSize + kLargePayload + kReadSize;
// The first buffer of a large payload under a budget; it doubles as the bytes come.
static constexpr uint32_t kLargeFirstCapacity = 256u << 10;

SocketPacketReader::SocketPacketReader(SocketPayloadPool* pool, SocketPartialBudget* budget, std::string peer)
    : mPool(pool),
      mBudget(budget),
      mPeer(std::move(peer)),
      mBudgetTaken(0),
      mLargeProgress(0),
      mBegin(0),
      mEnd(0),
      mLargeDestination(0),
      mLargeLength(0),
      mLargeBytes(0),
      mLargeCapacity(0),
      mLastWasLarge(false),
      mFilledRoom(false) {}

SocketPacketReader::~SocketPacketReader() { GiveBackBudget(); }

// Clearing the taken amount makes a second call harmless, so Reset, Next and the destructor can
// each call it without giving bytes back twice.
void SocketPacketReader::GiveBackBudget() {
    if (mBudget != nullptr && mBudgetTaken > 0) mBudget->Give(mPeer, mBudgetTaken);
    mBudgetTaken = 0;
}

void SocketPacketReader::Reset() {
    mBegin = mEnd = 0;
    GiveBackBudget();
    mLarge.reset();
    mLargeLength = mLargeBytes = mLargeCapacity = 0;
    mLastWasLarge = false;
}

// Charges the bytes to this peer and remembers them for GiveBackBudget. A refusal charges nothing,
// and the earlier charges stay until they are given back.
bool SocketPacketReader::TakeBudget(uint32_t bytes) {
    if (mBudget == nullptr) return true;
    if (!mBudget->Take(mPeer, bytes)) {
        DbgOutputA(DBG_LEVEL_INFO,
                   "RecvOnePackage: a packet of %u bytes, %u of them in, passes the %llu held for partial packets "
                   "(%llu for one address)\r\n",
                   mLargeLength, mLargeBytes, static_cast<unsigned long long>(mBudget->Limit()),
                   static_cast<unsigned long long>(mBudget->PeerLimit()));
        return false;
    }
    mBudgetTaken += bytes;
    return true;
}

bool SocketPacketReader::GrowLarge() {
    // Doubling keeps the copies to about the payload's length in all.
    const uint32_t capacity =
        static_cast<uint32_t>(std::min<uint64_t>(mLargeLength, static_cast<uint64_t>(mLargeCapacity) * 2));
    // Only the growth is charged. A payload of 1 MB goes through 256 KB, 512 KB and 1 MB, which
    // charges 256, 256 and 512 KB. If the allocation below fails, the charge stays recorded and is
    // given back later.
    if (!TakeBudget(capacity - mLargeCapacity)) return false;
    // The pool keeps its blocks by exact length, so only the final, full-size memory comes from
    // it; the steps in between are plain allocations.
    unsigned char* grown = capacity == mLargeLength && mPool != nullptr ? mPool->Take(capacity)
                                                                         : new (std::nothrow) unsigned char[capacity];
    if (grown == nullptr) {
        DbgOutputA(DBG_LEVEL_INFO, "RecvOnePackage: cannot allocate %u bytes\r\n", capacity);
        return false;
    }
    std::memcpy(grown, mLarge.get(), mLargeBytes);
    mLarge.reset(grown);
    mLargeCapacity = capacity;
    return true;
}

// Returns 0 when the connection cannot go on and 1 otherwise, which includes a socket that had
// nothing to read.
int SocketPacketReader::Fill(uint64_t socket) {
    unsigned char* to;
    size_t room;
    if (mLarge != nullptr) {
        if (mLargeBytes == mLargeCapacity && !GrowLarge()) return 0;
        to = mLarge.get() + mLargeBytes;
        room = mLargeCapacity - mLargeBytes;
    } else {
        if (mBuffer.empty()) mBuffer.resize(kReadBufferSize);
        if (mBegin > 0) {  // what is left is the start of one packet
            std::memmove(mBuffer.data(), mBuffer.data() + mBegin, mEnd - mBegin);
            mEnd -= mBegin;
            mBegin = 0;
        }
        to = mBuffer.data() + mEnd;
        room = std::min(mBuffer.size() - mEnd, kReadSize);
        // After a large packet the next is likely large too: take its header alone, so that its
        // payload goes straight into its own memory instead of through the buffer.
        if (mLastWasLarge && mEnd < kSocketPacketHeaderSize) room = kSocketPacketHeaderSize - mEnd;
    }
    const int64_t n = PlatformSocketRecv(socket, to, static_cast<uint32_t>(room));
    // A receive that filled all the room may have left more in the socket; a shorter one took what
    // was there at that moment.
    mFilledRoom = n == static_cast<int64_t>(room);
    if (n > 0) {
        if (mLarge != nullptr) {
            mLargeBytes += static_cast<uint32_t>(n);
            mLargeProgress = MS_GetTime();
        } else {
            mEnd += static_cast<size_t>(n);
        }
        return 1;
    }
    if (n == 0) {
        DbgOutputA(DBG_LEVEL_INFO, "RecvTCPPacket socket closed, nSocketFD = %d\r\n", static_cast<int>(socket));
        return 0;
    }
    const int error = PlatformSocketError();
    if (error == EAGAIN || error == EWOULDBLOCK) return 1;
    DbgOutputA(DBG_LEVEL_INFO, "RecvTCPPacket: nRecvBytes = %d, error=%d\r\n", -1, error);
    return 0;
}

// Returns 1 with a packet in out, 0 when more bytes are needed and -1 when the connection must
// end. A small payload points into the read buffer and is valid only until the next Fill, which
// may move or overwrite it; a large one is handed over in owned.
int SocketPacketReader::Next(int checkCode, SocketPacketView* out) {
    if (mLarge == nullptr) {
        const size_t held = mEnd - mBegin;
        if (held < kSocketPacketHeaderSize) return 0;
        const unsigned char* header = mBuffer.data() + mBegin;
        if (!SocketPacketHeaderValid(header, checkCode)) return -1;
        const uint64_t destination = GetLE64(header + 8);
        const uint32_t length = GetLE32(header + 16);
        if (length <= kLargePayload) {
            if (held < kSocketPacketHeaderSize + length) return 0;
            out->destination = destination;
            out->payload = length > 0 ? header + kSocketPacketHeaderSize : nullptr;
            out->length = length;
            out->owned.reset();
            mLastWasLarge = false;
            mBegin += kSocketPacketHeaderSize + length;
            // Going back to the start spares the next Fill a move. The bytes are not touched, so
            // the payload just handed out stays readable.
            if (mBegin == mEnd) mBegin = mEnd = 0;
            return 1;
        }
        // With a length of 100000 and 40020 bytes held, 40000 are payload already and the other
        // 60000 are received in place. The cap at length leaves a following packet in the buffer.
        const size_t buffered = held - kSocketPacketHeaderSize < length ? held - kSocketPacketHeaderSize : length;
        // Under a budget the buffer starts small and grows with what arrives; without one it is
        // the whole payload at once.
        const uint32_t capacity =
            mBudget != nullptr
                ? static_cast<uint32_t>(std::min<uint64_t>(length, std::max<uint64_t>(kLargeFirstCapacity, buffered)))
                : length;
        // These are set before the budget is asked because its log line prints both.
        mLargeLength = length;
        mLargeBytes = static_cast<uint32_t>(buffered);
        if (!TakeBudget(capacity)) return -1;
        mLarge.reset(capacity == length && mPool != nullptr ? mPool->Take(length)
                                                            : new (std::nothrow) unsigned char[capacity]);
        if (mLarge == nullptr) {
            GiveBackBudget();
            DbgOutputA(DBG_LEVEL_INFO, "RecvOnePackage: cannot allocate %u bytes\r\n", capacity);
            return -1;
        }
        // The buffered start of the payload moves over; the rest is received in place.
        std::memcpy(mLarge.get(), header + kSocketPacketHeaderSize, buffered);
        mBegin += kSocketPacketHeaderSize + buffered;
        if (mBegin == mEnd) mBegin = mEnd = 0;
        mLargeDestination = destination;
        mLargeCapacity = capacity;
        mLargeProgress = MS_GetTime();
    }
    if (mLargeBytes < mLargeLength) return 0;
    out->destination = mLargeDestination;
    out->payload = mLarge.get();
    out->length = mLargeLength;
    // The payload pointer is read before this move, which empties mLarge and so sends the next
    // call back to reading a header from the buffer.
    out->owned = std::move(mLarge);
    GiveBackBudget();  // complete: no longer partial
    mLargeLength = mLargeBytes = mLargeCapacity = 0;
    mLastWasLarge = true;
    return 1;
}
