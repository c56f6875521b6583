/*
 * Reaches a radar through a server, with one network client for the data stream and another for
 * register commands. Stream payloads arrive on the data client's callback, go into mRing and are
 * taken out by ReadData, which sleeps on mDataEvent. Request sends a numbered packet and sleeps on
 * a Waiter until OnClientReceiveData finds the reply with the same number. mReadLock lets one read
 * or request run at a time, while mRingLock and mWaiterLock are held briefly and not across a
 * wait. SetServerInfo has to come before Start, since a port that is not positive gets no client.
 */
#include "dataprocess/acquisition/devices/CRadarDevice_NetClient.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/base/CBaseBuffer.h"
#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/base/little_endian_internal.h"
#include "dataprocess/acquisition/devices/RadarDeviceSlots_internal.h"

namespace {
// Three little-endian 32-bit words: sequence id, type and body size.
constexpr int kHeaderSize = 12;
// The list length reported to callers. Request itself accepts lists up to kMaxRequestItems.
constexpr int kMaxItems = 100;
// Given to each client when it is created and handed back in its callbacks, which tells stream
// data from replies.
constexpr uint64_t kDataClientUser = 0;
constexpr uint64_t kCmdClientUser = 1;
constexpr int kWaiting = 0;
constexpr int kConnectionLost = 1;
constexpr int kReplied = 2;
// A server that never answers must not hold the read lock (and so the source's reader and Stop)
// for ever: a request waits this long at least, longer for long lists.
constexpr uint32_t kReplyWaitMinMs = 2000;
// The longer of the two limits counts: up to 40 items wait 2000 ms, 100 items wait 5000 ms.
constexpr uint32_t kReplyWaitPerItemMs = 50;
// Bodies larger than a packet may carry are not built.
constexpr int kMaxRequestItems = 1 << 20;
constexpr uint32_t kDropTraceIntervalMs = 1000;
constexpr const char* kVersion = "NET_1.0.0";
constexpr const char* kSerialNumber = "N_01_0000";

// Never goes below 0: with a time-out of 500, 200 ms elapsed leaves 300 and 600 ms leaves 0, where
// a plain unsigned subtraction would wrap to a huge wait.
uint32_t TimeLeft(uint32_t start, uint32_t timeoutMs) {
    const uint32_t elapsed = MS_GetTime() - start;
    return elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
}
}  // namespace

// One pending request, on the requesting thread's stack while it is in the list.
struct CRadarDevice_NetClient::Waiter {
    int32_t sequenceId = 0;
    int status = kWaiting;  // under mWaiterLock
    CBaseEvent event{nullptr, 1};
    CBaseBuffer reply;  // under mWaiterLock
};

// The ring gets its full size here, and Start just empties it. Ports of -1 mean that no server has
// been set yet.
CRadarDevice_NetClient::CRadarDevice_NetClient()
    : mDataPort(-1),
      mDataEvent(nullptr, 0),
      mCancel(0),
      mCmdPort(-1),
      mCmdMode(0),
      mStarted(false),
      mSequenceId(0),
      mDroppedPayloads(0),
      mLastDropTrace(0),
      mDropTraced(false) {
    mRing.InitCircleBuffer(kStreamRingSize);
}

CRadarDevice_NetClient::~CRadarDevice_NetClient() {
    // The clients' threads call back into this object: they end before any member goes.
    mDataClient.Close();
    mCmdClient.Close();
}

// Takes effect when a client is next created; existing connections stay as they are. A null
// address is stored as an empty one.
void CRadarDevice_NetClient::SetServerInfo(const char* address, int dataPort, int cmdPort) {
    CAutoBaseLock guard(&mServerLock);
    mServerAddr.Set(address != nullptr ? address : "");
    mDataPort = dataPort;
    mCmdPort = cmdPort;
}

// Copies the address under mServerLock and connects after releasing it, so a slow connect does not
// hold up SetServerInfo. Callers check that the port is positive before it is narrowed to 16 bits.
int CRadarDevice_NetClient::CreateDataClient() {
    CBaseStringA address;
    {
        CAutoBaseLock guard(&mServerLock);
        address.Set(&mServerAddr);
    }
    return mDataClient.Create(address.GetString(), static_cast<uint16_t>(mDataPort.load()), 0, 0, this,
                              kDataClientUser, "NetDataClient");
}

int CRadarDevice_NetClient::CreateCmdClient() {
    CBaseStringA address;
    {
        CAutoBaseLock guard(&mServerLock);
        address.Set(&mServerAddr);
    }
    return mCmdClient.Create(address.GetString(), static_cast<uint16_t>(mCmdPort.load()), 0, 0, this,
                             kCmdClientUser, "NetCmdClient");
}

int CRadarDevice_NetClient::IsConnected() {
    // The source asks before its reader runs Start, which makes the connections: until then
    // there is nothing to lose, and a 0 would hide the first real loss from the source.
    if (!mStarted) return 1;
    // A port that is not positive means that client is not in use, so it cannot count as lost.
    if (mDataPort > 0 && !mDataClient.IsConnect()) return 0;
    if (mCmdPort > 0 && !mCmdClient.IsConnect()) return 0;
    return 1;
}

// Makes anew just the client that has lost its connection and leaves a live one alone. Bytes
// already in the ring stay readable.
int CRadarDevice_NetClient::ReConnect() {
    if (mDataPort > 0 && !mDataClient.IsConnect() && !CreateDataClient()) return 0;
    if (mCmdPort > 0 && !mCmdClient.IsConnect() && !CreateCmdClient()) return 0;
    return 1;
}

// Clears command mode, numbering and ring, then connects. The results of the two creates are not
// checked here; a client without a connection shows up in IsConnected.
void CRadarDevice_NetClient::Start() {
    mStarted = true;
    mCmdMode = 0;
    {
        // Request advances mSequenceId under this lock. Taking it also means that Start waits for
        // a running read or request.
        CAutoBaseLock guard(&mReadLock);
        mSequenceId = 0;
    }
    // Emptied before the clients connect: a server may send the moment it accepts.
    {
        CAutoBaseLock guard(&mRingLock);
        mRing.Reset();
        mDataEvent.Reset();
    }
    if (mDataPort > 0) CreateDataClient();
    if (mCmdPort > 0) CreateCmdClient();
}

// Takes no mReadLock, so it can end a request that is still waiting while holding that lock.
void CRadarDevice_NetClient::Stop() {
    mStarted = false;
    mDataClient.Close();
    mCmdClient.Close();
    // A closed client reports no disconnect: its pending requests end here.
    EndWaiters();
}

// Command mode is a local flag and nothing is sent to the server. While it is set, StoreStream
// drops incoming stream data.
int CRadarDevice_NetClient::StartCmdMode(uint32_t, uint32_t) {
    mCmdMode = 1;
    return 1;
}

int CRadarDevice_NetClient::StopCmdMode() {
    mCmdMode = 0;
    return 1;
}

// Replies go straight to their waiter and not through the ring, so there is nothing to drain.
void CRadarDevice_NetClient::CleanCmdBuffer(uint32_t) {}

int CRadarDevice_NetClient::GetReadBlockBufferSize() { return RadarDevice_GetReadBlockSize(); }

// Without waitFull it returns after the first bytes it gets; with waitFull it goes on until len
// bytes, the time-out or a cancel. Whatever was collected is returned, so a short count is normal.
// The ring is locked just for the copy, which lets StoreStream add data while this waits.
int CRadarDevice_NetClient::ReadData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) {
    if (buf == nullptr || len <= 0) return 0;
    CAutoBaseLock guard(&mReadLock);
    mCancel = 0;
    const uint32_t start = MS_GetTime();
    int got = 0;
    while (got < len && mCancel == 0) {
        int taken;
        {
            CAutoBaseLock ring(&mRingLock);
            taken = mRing.ReadBuffer(buf + got, len - got);
        }
        got += taken;
        if (taken > 0 && !waitFull) break;
        // Measured from the start of the call, so several wake-ups cannot stretch the time-out. A
        // wake-up that finds the ring empty goes round again with less time left.
        const uint32_t left = TimeLeft(start, timeoutMs);
        if (left == 0) break;
        if (got < len) mDataEvent.Wait(left);
    }
    return got;
}

// Takes no mReadLock, because the waiting read holds it. The flag must be set before the event, or
// the woken read could miss it and wait again.
void CRadarDevice_NetClient::CancelRead() {
    mCancel = 1;
    mDataEvent.Set();  // a waiting read returns now, not at its time-out
}

int CRadarDevice_NetClient::GetRegisterItemReadMaxCount(int, int) { return kMaxItems; }

int CRadarDevice_NetClient::GetRegisterItemWriteMaxCount(int, int) { return kMaxItems; }

// A single register is sent as a list of one, so both forms share packet layout and checks.
int CRadarDevice_NetClient::ReadRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                             uint32_t addr, uint32_t* value) {
    return ReadRegisterItemList(registerBitType, hasChipAddr, chipAddr, &addr, value, 1);
}

int CRadarDevice_NetClient::WriteRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                              uint32_t addr, uint32_t value) {
    return WriteRegisterItemList(registerBitType, hasChipAddr, chipAddr, &addr, &value, 1);
}

// Differs from the checked write in the packet type. Request still waits for the reply and returns
// its value.
int CRadarDevice_NetClient::WriteRegisterItem_NoCheckAck(int registerBitType, int hasChipAddr,
                                                         uint16_t chipAddr, uint32_t addr, uint32_t value) {
    return WriteRegisterItemList_NoCheckAck(registerBitType, hasChipAddr, chipAddr, &addr, &value, 1);
}

int CRadarDevice_NetClient::ReadRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                                 const uint32_t* addr, uint32_t* value, int n) {
    // Request does not check the value pointers, so each list method does it before calling.
    if (value == nullptr) return 0;
    return Request(NET_CMD_READ_REGISTER_LIST, registerBitType, hasChipAddr, chipAddr, addr, nullptr, value,
                   n);
}

int CRadarDevice_NetClient::WriteRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                                  const uint32_t* addr, const uint32_t* value, int n) {
    if (value == nullptr) return 0;
    return Request(NET_CMD_WRITE_REGISTER_LIST, registerBitType, hasChipAddr, chipAddr, addr, value, nullptr,
                   n);
}

int CRadarDevice_NetClient::WriteRegisterItemList_NoCheckAck(int registerBitType, int hasChipAddr,
                                                             uint16_t chipAddr, const uint32_t* addr,
                                                             const uint32_t* value, int n) {
    if (value == nullptr) return 0;
    return Request(NET_CMD_WRITE_REGISTER_LIST_NOACK, registerBitType, hasChipAddr, chipAddr, addr, value,
                   nullptr, n);
}

// No FPGA register access is made over the network; the arguments are ignored.
int CRadarDevice_NetClient::ReadFPGARegisterItem(int, uint16_t, uint32_t, uint32_t*) {
    return RadarDeviceSlot_Zero();
}

int CRadarDevice_NetClient::ReadFPGARegisterItemList(int, uint16_t, const uint32_t*, uint32_t*, int) {
    return RadarDeviceSlot_Zero();
}

int CRadarDevice_NetClient::WriteFPGARegisterItem(int, uint16_t, uint32_t, uint32_t) {
    return RadarDeviceSlot_Zero();
}

int CRadarDevice_NetClient::WriteFPGARegisterItemList(int, uint16_t, const uint32_t*, const uint32_t*, int) {
    return RadarDeviceSlot_Zero();
}

// A fixed text: the server is not asked, so this works without a connection.
void CRadarDevice_NetClient::GetVersion(CBaseStringA* out) {
    if (out != nullptr) out->Set(kVersion);
}

void CRadarDevice_NetClient::GetSerialNumber(CBaseStringA* out) {
    if (out != nullptr) out->Set(kSerialNumber);
}

// Raw command bytes have no path here; register access goes through Request.
int CRadarDevice_NetClient::ReadCmdData(uint8_t*, int, uint32_t, int) { return RadarDeviceSlot_Zero(); }

int CRadarDevice_NetClient::WriteCmdData(const uint8_t*, int, uint32_t) { return RadarDeviceSlot_Zero(); }

void CRadarDevice_NetClient::ResetCmdInputBuffer(uint32_t) {}

// Builds one packet, sends it and blocks until the reply, a lost connection or the time-out.
// Exactly one of value and readValue is used, depending on type. It gives 0 on failure, 1 for a
// good read, and for a write the number the server replied with. mReadLock is held throughout, so
// a ReadData from another thread waits meanwhile.
int CRadarDevice_NetClient::Request(int type, int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                    const uint32_t* addr, const uint32_t* value, uint32_t* readValue, int n) {
    if (addr == nullptr || n <= 0 || n > kMaxRequestItems) return 0;
    if (!mCmdClient.IsConnect()) return 0;
    CAutoBaseLock guard(&mReadLock);
    const int32_t sequenceId = ++mSequenceId;

    const bool read = type == NET_CMD_READ_REGISTER_LIST;
    const uint32_t listBytes = 4u * static_cast<uint32_t>(n);
    // The 15 fixed bytes are 1 for the bit type, 4 for the chip flag, 2 for the chip address and 4
    // for each of the two list lengths. With n = 2 a read body is 23 bytes and a write body 31.
    const size_t bodySize = read ? 15u + listBytes : 15u + 2u * listBytes;
    std::vector<uint8_t> packet(kHeaderSize + bodySize);
    uint8_t* p = packet.data();
    PutLE32(p, static_cast<uint32_t>(sequenceId));
    PutLE32(p + 4, static_cast<uint32_t>(type));
    PutLE32(p + 8, static_cast<uint32_t>(bodySize));
    p += kHeaderSize;
    *p++ = static_cast<uint8_t>(registerBitType);
    PutLE32(p, static_cast<uint32_t>(hasChipAddr));
    PutLE16(p + 4, chipAddr);
    PutLE32(p + 6, listBytes);
    // Skips the chip flag, chip address and address list length just written: 4 + 2 + 4.
    p += 10;
    for (int i = 0; i < n; ++i, p += 4) PutLE32(p, addr[i]);
    // A read ends with an empty value list, a write with its values.
    PutLE32(p, read ? 0 : listBytes);
    p += 4;
    if (!read)
        for (int i = 0; i < n; ++i, p += 4) PutLE32(p, value[i]);

    Waiter waiter;
    waiter.sequenceId = sequenceId;
    {
        // In the list before the send: a reply may come at once.
        CAutoBaseLock waiters(&mWaiterLock);
        mWaiters.AddData(&waiter);
    }
    int sent = mCmdClient.SendData(kSocketDestServer, packet.data(), static_cast<int>(packet.size()));
    if (sent) {
        const uint32_t waitMs = std::max(kReplyWaitMinMs, kReplyWaitPerItemMs * static_cast<uint32_t>(n));
        // The result of the wait is not used; the status read under the lock below tells a reply
        // from a time-out or a lost connection.
        waiter.event.Wait(waitMs);
    }
    int result = 0;
    {
        // A reply after this finds no waiter and is dropped.
        CAutoBaseLock waiters(&mWaiterLock);
        const int index = mWaiters.FindFirst(&waiter);
        // The waiter lives on this stack frame, so it must leave the list before the function
        // returns, on the failure paths too.
        if (index >= 0) mWaiters.DeleteAt(index, 1);
        const int replyBytes = static_cast<int>(waiter.reply.GetAvailSize());
        if (sent && waiter.status == kReplied) {
            const uint8_t* body = waiter.reply.GetBuffer();
            // A read reply must hold exactly one value per address. With any other size readValue
            // is left untouched and the result stays 0.
            if (read && replyBytes == static_cast<int>(listBytes)) {
                for (int i = 0; i < n; ++i) readValue[i] = GetLE32(body + 4 * i);
                result = 1;
            } else if (!read && replyBytes == 4) {
                result = static_cast<int32_t>(GetLE32(body));
            }
        }
    }
    return result;
}

// Wakes each pending request with a failure status. Entries stay in the list, as each Request
// removes its own. Setting the event under mWaiterLock matters: the woken thread needs that lock
// before it can leave and take the waiter with it.
void CRadarDevice_NetClient::EndWaiters() {
    CAutoBaseLock guard(&mWaiterLock);
    for (int i = 0; i < mWaiters.GetCount(); ++i) {
        auto* waiter = static_cast<Waiter*>(const_cast<void*>(mWaiters.GetAt(i)));
        waiter->status = kConnectionLost;
        waiter->event.Set();
    }
}

// Runs on the data client's callback. A payload that is not stored is dropped, and the counter
// counts payloads, not bytes, including those dropped in command mode.
void CRadarDevice_NetClient::StoreStream(const uint8_t* data, int length) {
    int stored;
    {
        CAutoBaseLock guard(&mRingLock);
        stored = mCmdMode == 0 && mRing.AddBuffer(data, length) == 0;
    }
    if (stored) {
        mDataEvent.Set();
        return;
    }
    const uint64_t dropped = ++mDroppedPayloads;
    if (mCmdMode != 0) return;  // dropped on purpose, not for want of room
    const uint32_t now = MS_GetTime();
    // The exchange lets the first drop through whatever the clock says; later ones need a second
    // in between. Drops at 5000, 5400 and 6000 ms are traced at 5000 and 6000.
    if (!mDropTraced.exchange(true) || now - mLastDropTrace >= kDropTraceIntervalMs) {
        mLastDropTrace = now;
        DbgOutputA(DBG_LEVEL_WARNING,
                   "NetDataClient: Stream Buffer Full, %d bytes dropped, Drop Count = %llu\r\n", length,
                   static_cast<unsigned long long>(dropped));
    }
}

// Stream payloads go to the ring unparsed. On the command client each call is taken as one reply
// that begins with its header.
int CRadarDevice_NetClient::OnClientReceiveData(uint64_t userData, uint64_t, const void* data, int length) {
    if (data == nullptr || length <= 0) return 1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (userData == kDataClientUser) {
        StoreStream(bytes, length);
        return 1;
    }
    // Shorter than a header: no id to match, nothing to read.
    if (length < kHeaderSize) return 1;
    // The id alone pairs a reply with its request; the type word at offset 4 is not compared.
    const int32_t sequenceId = static_cast<int32_t>(GetLE32(bytes));
    // The length field is the server's word: unsigned, and never beyond what arrived.
    const uint32_t bodyBytes = std::min(GetLE32(bytes + 8), static_cast<uint32_t>(length - kHeaderSize));
    CAutoBaseLock guard(&mWaiterLock);
    for (int i = 0; i < mWaiters.GetCount(); ++i) {
        auto* waiter = static_cast<Waiter*>(const_cast<void*>(mWaiters.GetAt(i)));
        // A second reply with the same id is ignored, because the first has already changed the
        // status.
        if (waiter->sequenceId != sequenceId || waiter->status != kWaiting) continue;
        if (waiter->reply.SetBufferSize(bodyBytes)) {
            if (bodyBytes > 0) std::memcpy(waiter->reply.GetBuffer(), bytes + kHeaderSize, bodyBytes);
            waiter->reply.SetAvailSize(bodyBytes);
        } else {
            // Answered all the same: the request fails at once, as with a body of the wrong size.
            DbgOutputA(DBG_LEVEL_ERROR, "NetCmdClient: no memory for a reply of %u bytes\r\n", bodyBytes);
            waiter->reply.SetAvailSize(0);
        }
        // Body and status must be complete before the event is set, since Request reads both once
        // it wakes.
        waiter->status = kReplied;
        waiter->event.Set();
        break;
    }
    return 1;
}

// The loss of either client ends the pending requests, as the user data is not looked at.
void CRadarDevice_NetClient::OnClientDisconnectFromServer(uint64_t, uint64_t) { EndWaiters(); }
