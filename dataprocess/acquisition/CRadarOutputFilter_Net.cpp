/*
 * Sends incoming data blocks to TCP clients and takes requests on a second server. ProcessData
 * queues items under mSendLock; the send thread takes them out, appends them to the backlog and
 * writes to the sockets under the data server's client lock. Live, the source has to keep its
 * pace, so a client that falls too far behind loses its connection; in replay the source waits for
 * room instead. A stop ends the thread first and then clears the backlog and the queue.
 */
#include "dataprocess/acquisition/CRadarOutputFilter_Net.h"

#include <algorithm>
#include <cerrno>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/comm/SocketPacket.h"
#include "common/platform/socket_posix.h"
#include "dataprocess/acquisition/RadarNetBacklog_internal.h"
#include "dataprocess/acquisition/RadarNetRequestHook_internal.h"
#include "dataprocess/acquisition/pipeline_thread_mark_internal.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr uint64_t kDataServerUser = 0;
constexpr uint64_t kCmdServerUser = 1;
constexpr int kSendThreadStack = 0x400000;
constexpr uint32_t kRoomAgeMs = 500;
constexpr uint32_t kRoomWaitMs = 100;
constexpr uint32_t kReportIntervalMs = 1000;
constexpr int kRequestHeaderBytes = 12;
// A live client whose socket is full is tried again after this, doubling while nothing moves.
constexpr uint32_t kRetryFirstMs = 1;
constexpr uint32_t kRetryLastMs = 32;

// A client's user field: bit 0 marks a data receiver, the bits above are the client's id in the
// backlog (ids are never reused, socket numbers are).
constexpr uint64_t kDataReceiver = 1;

// Zero in userData takes a client out of sending at once, although its entry may stay in the
// server's list until the server removes it.
bool Receives(const tagCLIENTSOCKETINFO* client) {
    return client->socket != kInvalidSocket && client->closing == 0 && (client->userData & kDataReceiver) != 0;
}

uint64_t ClientId(const tagCLIENTSOCKETINFO* client) { return client->userData >> 1; }

bool IsReplay() { return gRadarParameter.fileReplayMode != 0; }

uint32_t ReadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int FrameSpan(CDataFollowBufferList& queue) {
    const tagDATAFOLLOWBUFFER* first = queue.GetHead();
    const tagDATAFOLLOWBUFFER* last = queue.GetTail();
    if (first == nullptr || last == nullptr) return 0;
    return static_cast<int>(static_cast<uint32_t>(last->frameIndex - first->frameIndex));
}
}  // namespace

CRadarOutputFilter_Net::CRadarOutputFilter_Net()
    : mExitFlag(0),
      mProcessedCount(0),
      mSpaceEvent(nullptr, 0),
      mDataEvent(nullptr, 0),
      mLastTimeoutReport(0),
      mDataServerPort(0),
      mCmdServerPort(0),
      mRequestHook(nullptr),
      mRequestHookUser(0),
      mLiveBehind(false),
      mQueueOverflowed(false),
      mSending(0),
      mNextClientId(1),
      mBacklog(new RadarNetBacklog),
      mPeakHeldBytes(0) {
    SetName("RadarOutputFilter_Net");
}

CRadarOutputFilter_Net::~CRadarOutputFilter_Net() {
    // ProcessData and the listener callbacks belong to this class: stop and close before it goes.
    if (GetState() != 0) {
        PrepareStop();
        FinishStop();
    }
    StopSending(true);
    mDataServer.Close();
    mCmdServer.Close();
}

// A server already created on the wanted port is left alone, so its clients stay connected. The
// port field is zero until Create succeeds, and the result is 1 when both servers are up.
int CRadarOutputFilter_Net::CreateServers(uint16_t dataPort, uint16_t cmdPort) {
    if (mDataServer.IsCreated() == 0 || mDataServerPort != dataPort) {
        mDataServerPort = 0;
        if (mDataServer.Create(dataPort, 1, 0, this, kDataServerUser, "DataServer") != 0) mDataServerPort = dataPort;
    }
    if (mCmdServer.IsCreated() == 0 || mCmdServerPort != cmdPort) {
        mCmdServerPort = 0;
        if (mCmdServer.Create(cmdPort, 0, 0, this, kCmdServerUser, "CmdServer") != 0) mCmdServerPort = cmdPort;
    }
    return mDataServer.IsCreated() != 0 && mCmdServer.IsCreated() != 0 ? 1 : 0;
}

uint16_t CRadarOutputFilter_Net::GetDataPort() { return mDataServer.IsCreated() != 0 ? mDataServerPort.load() : 0; }

uint16_t CRadarOutputFilter_Net::GetCmdPort() { return mCmdServer.IsCreated() != 0 ? mCmdServerPort.load() : 0; }

int CRadarOutputFilter_Net::GetDataClientCount() {
    int count = 0;
    mDataServer.LockClient();
    for (int i = 0; i < mDataServer.GetClientCount(); ++i) {
        const tagCLIENTSOCKETINFO* client = mDataServer.GetClientSocketInfo_Locked(i);
        if (client != nullptr && client->closing == 0 && (client->userData & kDataReceiver) != 0) ++count;
    }
    mDataServer.UnlockClient();
    return count;
}

int CRadarOutputFilter_Net::GetCmdClientCount() { return mCmdServer.GetClientCount(); }

int CRadarOutputFilter_Net::OnServerAcceptClient(uint64_t userData, tagCLIENTSOCKETINFO* client) {
    // The send thread reads the field under the client lock; the accept thread calls without it.
    CTCPSocketServer& server = userData == kCmdServerUser ? mCmdServer : mDataServer;
    server.LockClient();
    // The shift binds before the or: id 1 gives 1 | 2 = 3, and ClientId shifts that back to 1.
    client->userData = kDataReceiver | mNextClientId++ << 1;
    server.UnlockClient();
    return 1;
}

int CRadarOutputFilter_Net::OnServerReceiveData(uint64_t userData, tagCLIENTSOCKETINFO* /*client*/, const void* data,
                                                int length) {
    if (userData != kCmdServerUser || data == nullptr || length < kRequestHeaderBytes) return 1;
    // The hook runs under mHookLock, so replacing it from another thread waits for a running call,
    // and the old hook and user value are not used after RadarOutputFilter_Net_SetRequestHook
    // returns.
    CAutoBaseLock guard(&mHookLock);
    if (mRequestHook == nullptr) return 1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The length word comes from the client: never let a hook read past what arrived.
    const uint32_t arrived = static_cast<uint32_t>(length - kRequestHeaderBytes);
    // A message of 20 bytes carries 8 after the header, so a length word of 100 is passed on as 8.
    const uint32_t payloadLength = std::min(ReadLE32(bytes + 8), arrived);
    mRequestHook(mRequestHookUser, ReadLE32(bytes), ReadLE32(bytes + 4), bytes + kRequestHeaderBytes, payloadLength);
    return 1;
}

void RadarOutputFilter_Net_SetRequestHook(CRadarOutputFilter_Net* filter, RadarNetRequestHook hook, uint64_t user) {
    if (filter == nullptr) return;
    CAutoBaseLock guard(&filter->mHookLock);
    filter->mRequestHook = hook;
    filter->mRequestHookUser = user;
}

void CRadarOutputFilter_Net::OnStart() {
    mLastTimeoutReport = 0;
    mProcessedCount = 0;
    {
        CAutoBaseLock guard(&mSendLock);
        mLiveBehind = false;
        mQueueOverflowed = false;
    }
    mPeakHeldBytes = 0;
    // StopSending leaves the event set and mExitFlag at 1. Both go back before the thread starts,
    // since SendLoop would end at once on the old flag.
    mDataEvent.Reset();
    mExitFlag = 0;
    CBaseStringA threadName;
    threadName.Format("%s_Send", GetName());
    if (!mSendThread.StartThread(threadName.GetString(), this, 0, 0, kSendThreadStack, 0))
        DbgOutputA(DBG_LEVEL_ERROR, "%s: send thread not started\r\n", GetName());
}

void CRadarOutputFilter_Net::OnStop() { StopSending(true); }

void CRadarOutputFilter_Net::StopSending(bool report) {
    // The thread time can be read while the thread exists, so the report comes first; a repeated
    // call finds the thread gone and logs nothing.
    if (report && !mSendThread.IsThreadExit()) {
        DbgOutputA(DBG_LEVEL_INFO, "%s: Processed Count=%lld, time=%.3fs\r\n", GetName(),
                   static_cast<long long>(mProcessedCount.load()), SendThreadSeconds());
    }
    mSpaceEvent.Set();
    mExitFlag = 1;
    mDataEvent.Set();
    mSendThread.StopThread();
    // InsideBlock needs the positions that Clear discards, so the order matters. Both steps touch
    // the backlog the send thread works on, hence after the thread has been stopped.
    DropCutClients();
    mBacklog->Clear();
    CAutoBaseLock guard(&mSendLock);
    mSendQueue.Clear();
}

int64_t RadarOutputFilter_Net_PeakHeldBytes(const CRadarOutputFilter_Net* filter) {
    return filter != nullptr ? filter->mPeakHeldBytes.load() : 0;
}

void CRadarOutputFilter_Net::PrepareStop() {
    CBaseDataFollowPushOutput::PrepareStop();
    // WaitForRoom tests the state whenever it wakes; without this a waiting writer could notice
    // the stop up to 100 ms later.
    mSpaceEvent.Set();
}

void CRadarOutputFilter_Net::OnResetData() {
    CAutoBaseLock guard(&mSendLock);
    // Blocks already in the backlog stay: a client may have received part of one and needs the
    // rest.
    mSendQueue.Clear();
}

int CRadarOutputFilter_Net::HasUnprocessedData() {
    // mSending covers an item from leaving the queue to the end of its pass. What a live client's
    // full socket left in the backlog is not counted.
    if (mSending != 0) return 1;
    CAutoBaseLock guard(&mSendLock);
    return mSendQueue.GetCount() > 0 ? 1 : 0;
}

double CRadarOutputFilter_Net::SendThreadSeconds() {
    if (mSendThread.IsThreadExit()) return 0.0;
    uint64_t kernelMs = 0;
    uint64_t userMs = 0;
    GetThreadRunTimeInfoIn_Win32(mSendThread.GetThreadHandle(), &kernelMs, &userMs);
    return static_cast<double>(kernelMs + userMs) / 1e3;
}

void CRadarOutputFilter_Net::GetPerformanceInfo(CBaseStringA* text) {
    if (text == nullptr) return;
    text->Format("Processed Count=%lld, time=%.3fs", static_cast<long long>(mProcessedCount.load()),
                 SendThreadSeconds());
}

void CRadarOutputFilter_Net::ProcessData(tagDATAFOLLOWBUFFER* item) {
    OutputData(item);
    if (mDataServer.IsCreated() == 0 || item->GetLength() == 0) return;
    {
        CAutoBaseLock guard(&mSendLock);
        WaitForRoom();
        // A stop released the wait: the item is not wanted any more.
        if (GetState() == 0) return;
        if (!IsReplay() && mSendQueue.GetTotalBytes() + item->GetLength() > kRadarNetLiveQueueBytes) {
            // The send thread fell this far behind: no client can get a whole stream any more.
            mSendQueue.Clear();
            // Set under the lock that guards the queue, so the pass that takes the next item also
            // learns of the gap and drops the receivers before appending it.
            mQueueOverflowed = true;
        }
        mSendQueue.AddCopy(*item);
    }
    mDataEvent.Set();
}

// Called with mSendLock held and returns with it held, but gives it up during the wait so that the
// send thread can take items. In replay it loops until the queue no longer spans more than 500 ms
// or the filter stops. Live, an item waits up to 100 ms, and if that did not help, mLiveBehind
// lets the following items straight through until the queue is short again.
void CRadarOutputFilter_Net::WaitForRoom() {
    const bool live = !IsReplay();
    bool waited = false;
    while (GetState() != 0 && mSendQueue.SpansBeyond(kRoomAgeMs)) {
        const uint32_t now = MS_GetTime();
        if (live) {
            const uint32_t last = mLastTimeoutReport;
            if (last == 0 || static_cast<uint32_t>(now - last) > kReportIntervalMs) {
                DbgOutputA(DBG_LEVEL_INFO, "%s: Process timeout, buffer count = %d\r\n", GetName(),
                           FrameSpan(mSendQueue));
                mLastTimeoutReport = now;
            }
            // Live, one wait per item at most, and none while the stream is already behind: the
            // source's writer must keep its pace or the host's own listeners would lose blocks.
            if (waited || mLiveBehind) {
                mLiveBehind = true;
                return;
            }
        }
        mSendLock.Unlock();
        mSpaceEvent.Wait(kRoomWaitMs);
        mSendLock.Lock();
        waited = true;
    }
    mLiveBehind = false;
}

int CRadarOutputFilter_Net::ThreadLoop(uint64_t value) {
    // OnStart starts the send thread with 0; other values belong to the base class.
    if (value != 0) return CBaseDataFollowPushOutput::ThreadLoop(value);
    CPipelineThreadMark mark;
    SendLoop();
    return 0;
}

void CRadarOutputFilter_Net::SendLoop() {
    uint32_t retryMs = kRetryFirstMs;
    while (!mExitFlag) {
        tagDATAFOLLOWBUFFER* item;
        bool overflowed;
        int64_t queued;
        {
            CAutoBaseLock guard(&mSendLock);
            // A null item means an empty queue; the pass still runs, to push on what full sockets
            // left in the backlog.
            item = mSendQueue.TakeHead();
            if (item != nullptr) {
                ++mProcessedCount;
                mSending = 1;
            }
            overflowed = mQueueOverflowed;
            mQueueOverflowed = false;
            queued = mSendQueue.GetTotalBytes();
        }
        mSpaceEvent.Set();
        const bool taken = item != nullptr;
        bool moved = false;
        const bool pending = ServeDataClients(item, overflowed, queued, &moved);
        mSending = 0;
        if (taken) continue;
        if (!pending) {
            retryMs = kRetryFirstMs;
            // A block queued since TakeHead found nothing has left the event set, so the wait
            // returns at once and the block is not overlooked.
            mDataEvent.Wait();
            continue;
        }
        // A client's socket is full: new blocks wake the thread at once, room only on the retry.
        retryMs = moved ? kRetryFirstMs : std::min(retryMs * 2, kRetryLastMs);
        // Without progress the waits run 2, 4, 8, 16, 32, 32 ms; once bytes have gone out the next
        // one is 1 ms.
        mDataEvent.Wait(retryMs);
    }
}

bool CRadarOutputFilter_Net::ServeDataClients(tagDATAFOLLOWBUFFER* item, bool dropAll, int64_t queuedBytes,
                                              bool* moved) {
    const bool live = !IsReplay();
    bool pending = false;
    // Held for the whole pass, so the client entries stay put while their sockets are used;
    // OnServerAcceptClient waits meanwhile.
    mDataServer.LockClient();
    // Clients that came since the last pass begin with this block; gone ones are forgotten.
    mClientIds.clear();
    for (int i = 0; i < mDataServer.GetClientCount(); ++i) {
        tagCLIENTSOCKETINFO* client = mDataServer.GetClientSocketInfo_Locked(i);
        if (client == nullptr) break;
        if (!Receives(client)) continue;
        if (dropAll) {
            DropClient_Locked(client, "the send queue overflowed");
            continue;
        }
        mClientIds.push_back(ClientId(client));
        if (!mBacklog->HasClient(ClientId(client))) mBacklog->AddClient(ClientId(client));
    }
    mBacklog->KeepOnly(mClientIds);
    // Comes after the new clients were added, so that they get this block, and after KeepOnly, so
    // that it is not kept for ones that left. On a retry pass item is null.
    mBacklog->Append(item);
    const int64_t held = static_cast<int64_t>(mBacklog->HeldBytes()) + queuedBytes;
    if (held > mPeakHeldBytes.load()) mPeakHeldBytes = held;
    for (int i = 0; i < mDataServer.GetClientCount(); ++i) {
        tagCLIENTSOCKETINFO* client = mDataServer.GetClientSocketInfo_Locked(i);
        if (client == nullptr) break;
        if (!Receives(client) || !mBacklog->HasClient(ClientId(client))) continue;
        const uint64_t id = ClientId(client);
        if (!live) {
            SendWaiting(client, id);
            continue;
        }
        // False means a broken connection. A full socket returns true and shows as Pending: over
        // the limit the client is dropped, otherwise the rest waits for the retry.
        if (!SendWithoutWaiting(client, id, moved)) {
            // Its connection failed: the server removes it with its next poll.
            mDataServer.CloseClient(client->socket);
            client->userData = 0;
            mBacklog->RemoveClient(id);
        } else if (mBacklog->Pending(id) > kRadarNetClientBacklogBytes) {
            DropClient_Locked(client, nullptr);
        } else if (mBacklog->Pending(id) != 0) {
            pending = true;
        }
    }
    mDataServer.UnlockClient();
    return pending;
}

// Sends with a zero timeout until the backlog is empty or the socket takes no more. If 600 of 1000
// bytes go out, Advance moves on by 600 and ETIMEDOUT stands for a full socket, so the other 400
// stay for the next pass. A different error returns false.
bool CRadarOutputFilter_Net::SendWithoutWaiting(tagCLIENTSOCKETINFO* client, uint64_t id, bool* moved) {
    uint32_t length = 0;
    while (const uint8_t* bytes = mBacklog->Next(id, &length)) {
        const uint64_t sent = PlatformSocketSendAll(client->socket, bytes, length, 0);
        if (sent > 0) {
            mBacklog->Advance(id, sent);
            *moved = true;
        }
        if (sent < length) return PlatformSocketError() == ETIMEDOUT;
    }
    return true;
}

// Used in replay: sends all that is waiting, so a slow client holds up the send thread and,
// through the filling queue, the source. The client lock is held all the while.
void CRadarOutputFilter_Net::SendWaiting(tagCLIENTSOCKETINFO* client, uint64_t id) {
    uint32_t length = 0;
    while (const uint8_t* bytes = mBacklog->Next(id, &length)) {
        if (mDataServer.SendData(client->socket, bytes, static_cast<int>(length)) == 0) {
            // The server has shut it down; it goes with its next poll, and gets nothing more.
            client->userData = 0;
            mBacklog->RemoveClient(id);
            return;
        }
        mBacklog->Advance(id, length);
    }
}

void CRadarOutputFilter_Net::DropClient_Locked(tagCLIENTSOCKETINFO* client, const char* why) {
    // Read before userData is cleared, as the id is part of it; OldestStamp likewise has to be
    // asked before RemoveClient.
    const uint64_t id = ClientId(client);
    if (why != nullptr) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: client %s:%d dropped, %s\r\n", GetName(), client->ip.GetString(),
                   static_cast<int>(client->port), why);
    } else {
        const uint32_t now = MS_GetTime();
        DbgOutputA(DBG_LEVEL_WARNING, "%s: client %s:%d dropped, %llu ms behind the live stream\r\n", GetName(),
                   client->ip.GetString(), static_cast<int>(client->port),
                   static_cast<unsigned long long>(static_cast<uint32_t>(now - mBacklog->OldestStamp(id, now))));
    }
    client->userData = 0;
    mBacklog->RemoveClient(id);
    mDataServer.CloseClient(client->socket);
}

void CRadarOutputFilter_Net::DropCutClients() {
    // A client that got part of a block would read the next start's bytes as its rest.
    mDataServer.LockClient();
    for (int i = 0; i < mDataServer.GetClientCount(); ++i) {
        tagCLIENTSOCKETINFO* client = mDataServer.GetClientSocketInfo_Locked(i);
        if (client == nullptr) break;
        // A client at a block boundary keeps its connection and joins the backlog again with the
        // first block after the next start.
        if (Receives(client) && mBacklog->InsideBlock(ClientId(client)))
            DropClient_Locked(client, "its stream was cut by the stop");
    }
    mDataServer.UnlockClient();
}
