#pragma once
// CRadarDevice_NetClient: a radar stream that another host serves over TCP (source type
// radar_netclient). Two packet-mode clients of the same server: "NetDataClient" receives stream
// payloads into a ring that ReadData drains, "NetCmdClient" carries register requests, each
// answered by a reply with the request's sequence id. Nothing connects before Start.
#include <atomic>
#include <cstdint>

#include "common/base/CBaseEvent.h"
#include "common/base/CBaseLock.h"
#include "common/base/CBaseStringA.h"
#include "common/base/CCircleBuffer.h"
#include "common/base/CPtrListCtrl.h"
#include "common/comm/CTCPSocketClient.h"
#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/zolt_dataprocess_export.h"

// First in every request and reply payload, little-endian.
struct tagNET_CMD_HEADER {
    int32_t sequenceId;  // a reply carries the id of the request it answers
    int32_t type;        // eNET_CMD_TYPE
    int32_t length;      // body bytes that follow
};

enum eNET_CMD_TYPE {
    NET_CMD_READ_REGISTER_LIST = 16,
    NET_CMD_WRITE_REGISTER_LIST = 18,
    NET_CMD_WRITE_REGISTER_LIST_NOACK = 20,
};

class ZOLT_DATAPROCESS_API CRadarDevice_NetClient : public IRadarDevice, public IClientSocketListener {
public:
    // Stream bytes the ring holds between the receive thread and ReadData.
    static constexpr int kStreamRingSize = 4 << 20;

    CRadarDevice_NetClient();
    ~CRadarDevice_NetClient() override;
    CRadarDevice_NetClient(const CRadarDevice_NetClient&) = delete;
    CRadarDevice_NetClient& operator=(const CRadarDevice_NetClient&) = delete;

    // The server; a port of 0 or less leaves that client out. Used from the next Start.
    void SetServerInfo(const char* address, int dataPort, int cmdPort);
    // Stream payloads dropped whole: in command mode, or with no room in the ring.
    uint64_t GetDroppedPayloadCount() const { return mDroppedPayloads; }

    // 1 when every configured client is connected; 1 also before Start (nothing to lose yet).
    int IsConnected() override;
    int ReConnect() override;
    // Empties the ring, then connects the configured clients (results not checked here).
    void Start() override;
    // Closes both clients; pending requests end with 0.
    void Stop() override;
    int StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs) override;
    int StopCmdMode() override;
    void CleanCmdBuffer(uint32_t ms) override;
    int GetReadBlockBufferSize() override;
    int ReadData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) override;
    void CancelRead() override;
    int GetRegisterItemReadMaxCount(int registerBitType, int hasChipAddr) override;
    int GetRegisterItemWriteMaxCount(int registerBitType, int hasChipAddr) override;
    int ReadRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                         uint32_t* value) override;
    int WriteRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                          uint32_t value) override;
    int WriteRegisterItem_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                                     uint32_t value) override;
    // Type 16: 1 when the reply holds exactly n values (value[] untouched otherwise).
    int ReadRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr, const uint32_t* addr,
                             uint32_t* value, int n) override;
    // Types 18 and 20: the reply's int32 result; 0 without a 4-byte reply.
    int WriteRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr, const uint32_t* addr,
                              const uint32_t* value, int n) override;
    int WriteRegisterItemList_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                         const uint32_t* addr, const uint32_t* value, int n) override;
    int ReadFPGARegisterItem(int registerBitType, uint16_t chipAddr, uint32_t addr, uint32_t* value) override;
    int ReadFPGARegisterItemList(int registerBitType, uint16_t chipAddr, const uint32_t* addr,
                                 uint32_t* value, int n) override;
    int WriteFPGARegisterItem(int registerBitType, uint16_t chipAddr, uint32_t addr, uint32_t value) override;
    int WriteFPGARegisterItemList(int registerBitType, uint16_t chipAddr, const uint32_t* addr,
                                  const uint32_t* value, int n) override;
    void GetVersion(CBaseStringA* out) override;
    void GetSerialNumber(CBaseStringA* out) override;
    int ReadCmdData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) override;
    int WriteCmdData(const uint8_t* data, int len, uint32_t timeoutMs) override;
    void ResetCmdInputBuffer(uint32_t ms) override;

    // Receive threads of the two clients: user 0 the stream, user 1 the replies.
    int OnClientReceiveData(uint64_t userData, uint64_t socket, const void* data, int length) override;
    void OnClientDisconnectFromServer(uint64_t userData, uint64_t socket) override;

private:
    struct Waiter;
    // One request of the type over n items; readValue receives a type 16 reply.
    int Request(int type, int registerBitType, int hasChipAddr, uint16_t chipAddr, const uint32_t* addr,
                const uint32_t* value, uint32_t* readValue, int n);
    int CreateDataClient();
    int CreateCmdClient();
    void EndWaiters();
    void StoreStream(const uint8_t* data, int length);

    CBaseLock mReadLock;  // ReadData and every request, one at a time
    CTCPSocketClient mDataClient;
    std::atomic<int> mDataPort;
    CBaseLock mServerLock;  // the address, read by a reconnect on the reader thread
    CBaseStringA mServerAddr;
    CBaseLock mRingLock;  // filled on the data client's thread, drained on the reader's
    CCircleBuffer mRing;
    CBaseEvent mDataEvent;
    std::atomic<int> mCancel;
    CTCPSocketClient mCmdClient;
    std::atomic<int> mCmdPort;
    std::atomic<int> mCmdMode;
    std::atomic<bool> mStarted;  // between Start and Stop
    CBaseLock mWaiterLock;
    CPtrListCtrl mWaiters;
    int mSequenceId;  // under mReadLock
    std::atomic<uint64_t> mDroppedPayloads;
    std::atomic<uint32_t> mLastDropTrace;
    std::atomic<bool> mDropTraced;
};
