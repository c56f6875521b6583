#pragma once
// Serves the raw sensor stream to TCP clients of other hosts. It sits directly under the source,
// so every block the device gave is sent on verbatim: unframed on the data port ("DataServer"),
// while the command port ("CmdServer") speaks the packet framing and takes requests that a hook
// may answer. A sink: it has no children.
//
// ProcessData (the source's writer thread) only queues a copy of the item; the send thread
// "<name>_Send" hands each block on to the data clients. Replay sends each block to every client
// in turn and waits for a slow one (nothing is lost there). Live, every client has a backlog of
// its own that the send thread fills without ever waiting on a socket: a client whose backlog
// grows past its cap is dropped, so a peer that stops reading costs the others nothing and the
// host keeps at most the caps (RadarNetBacklog_internal.h).
//
// The servers outlive starts and stops; CreateServers re-creates one only when its port changes.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/base/CBaseEvent.h"
#include "common/base/CBaseLock.h"
#include "common/base/CBaseStringA.h"
#include "common/base/CBaseThread.h"
#include "common/comm/CTCPSocketServer.h"
#include "dataprocess/acquisition/CBaseDataFollowPushOutput.h"
#include "dataprocess/acquisition/CDataFollowBufferList.h"
#include "dataprocess/zolt_dataprocess_export.h"

// A request of a command-port client: the header's first two words, then the payload and its
// length (never more than the bytes that arrived after the 12-byte header). Runs on the command
// server's dispatch thread.
typedef void (*RadarNetRequestHook)(uint64_t user, uint32_t first, uint32_t second, const uint8_t* payload,
                                    uint32_t length);

class RadarNetBacklog;

class ZOLT_DATAPROCESS_API CRadarOutputFilter_Net : public CBaseDataFollowPushOutput, public IServerSocketListener {
public:
    CRadarOutputFilter_Net();
    // Reports and stops like OnStop, then closes both servers (their ports are free again).
    ~CRadarOutputFilter_Net() override;

    // Value 0 is the send thread; others are the base's forward thread.
    int ThreadLoop(uint64_t value) override;
    void OnStart() override;
    void OnStop() override;
    void OnResetData() override;
    // Also releases a replay producer waiting for room.
    void PrepareStop() override;
    int HasUnprocessedData() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;
    // "Processed Count=%lld, time=%.3fs": blocks taken, CPU seconds of the send thread.
    void GetPerformanceInfo(CBaseStringA* text) override;

    // Data server in raw mode (user value 0), command server in packet mode (user value 1), both
    // without code check. A server is made only when missing or on another port. 1 when both
    // exist. Called from the control thread while the filter is stopped.
    int CreateServers(uint16_t dataPort, uint16_t cmdPort);
    // The port a server was created on, 0 while it does not exist.
    uint16_t GetDataPort();
    uint16_t GetCmdPort();
    int64_t GetProcessedCount() const { return mProcessedCount; }
    // Data clients that receive the stream now, and command clients now.
    int GetDataClientCount();
    int GetCmdClientCount();

    int OnServerAcceptClient(uint64_t userData, tagCLIENTSOCKETINFO* client) override;
    int OnServerReceiveData(uint64_t userData, tagCLIENTSOCKETINFO* client, const void* data, int length) override;

private:
    friend void RadarOutputFilter_Net_SetRequestHook(CRadarOutputFilter_Net* filter, RadarNetRequestHook hook,
                                                     uint64_t user);
    friend int64_t RadarOutputFilter_Net_PeakHeldBytes(const CRadarOutputFilter_Net* filter);

    void SendLoop();
    // With the send-queue lock held; may release it while waiting for room.
    void WaitForRoom();
    // Hands the item (owned, may be null) to the data clients and sends what their sockets take;
    // true while some client still has bytes to get. dropAll: the live queue overflowed.
    bool ServeDataClients(tagDATAFOLLOWBUFFER* item, bool dropAll, int64_t queuedBytes, bool* moved);
    // Sends the client's backlog without waiting; false when its connection failed.
    bool SendWithoutWaiting(tagCLIENTSOCKETINFO* client, uint64_t id, bool* moved);
    // Replay: every byte of the client's backlog, within the server's send bound.
    void SendWaiting(tagCLIENTSOCKETINFO* client, uint64_t id);
    // With the data server's client lock held: one line naming the client, then it goes.
    void DropClient_Locked(tagCLIENTSOCKETINFO* client, const char* why);
    // Live clients left in the middle of a block when sending stopped.
    void DropCutClients();
    void StopSending(bool report);
    double SendThreadSeconds();

    std::atomic<int> mExitFlag;
    CBaseThread mSendThread;
    std::atomic<int64_t> mProcessedCount;
    CDataFollowBufferList mSendQueue;
    CBaseLock mSendLock;
    CBaseEvent mSpaceEvent;
    CBaseEvent mDataEvent;
    std::atomic<uint32_t> mLastTimeoutReport;
    CTCPSocketServer mDataServer;
    std::atomic<uint16_t> mDataServerPort;
    CTCPSocketServer mCmdServer;
    std::atomic<uint16_t> mCmdServerPort;
    CBaseLock mHookLock;
    RadarNetRequestHook mRequestHook;
    uint64_t mRequestHookUser;

    // Under the send-queue lock: a live producer found no room after its one wait; the live
    // queue overflowed and was emptied.
    bool mLiveBehind;
    bool mQueueOverflowed;
    // The send thread holds a block taken from the queue.
    std::atomic<int> mSending;
    std::atomic<uint64_t> mNextClientId;
    std::unique_ptr<RadarNetBacklog> mBacklog;  // send thread only (and StopSending once it ended)
    std::vector<uint64_t> mClientIds;           // send thread's scratch
    std::atomic<int64_t> mPeakHeldBytes;
};
