#pragma once
// CRadarDevice_DevKX4: the Ethernet board (source type radar_devkx4). One TCP connection carries
// the sensor stream as plain bytes, a second one to another port of the same address carries
// the command protocol. Both are plain sockets driven by the calling thread, each under its own
// lock, so a command exchange and a stream read can run at the same time.
#include <atomic>
#include <cstdint>

#include "common/base/CBaseLock.h"
#include "common/base/CBaseStringA.h"
#include "dataprocess/acquisition/devices/CRadarProtocolDevice.h"
#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDevice_DevKX4 : public IRadarDevice, public CRadarProtocolDevice {
public:
    CRadarDevice_DevKX4();
    ~CRadarDevice_DevKX4() override;
    CRadarDevice_DevKX4(const CRadarDevice_DevKX4&) = delete;
    CRadarDevice_DevKX4& operator=(const CRadarDevice_DevKX4&) = delete;

    // Stores address and ports (a port of 0 or less: no such connection), connects; a failure
    // closes again and gives 0. With checkProtocol, command mode is opened and, when it opens,
    // version and serial number are read; command mode stays open. The result is whether it
    // connected.
    int Open(const char* address, int dataPort, int cmdPort, uint32_t version, int checkProtocol,
             uint32_t timeoutMs);
    // What Connect and ReConnect use; the control object sets them before Connect.
    void SetServerInfo(const char* address, int dataPort, int cmdPort);
    // Connects every configured connection (5000 ms each); 1 when all connected, 0 when none is
    // configured (both ports 0 or less).
    int Connect();
    void Close();

    // 1 while the board is there: with a data connection configured, while that one lives (a
    // board whose stream is gone is lost, whatever its command link says); otherwise while the
    // command connection lives.
    int IsConnected() override;
    int ReConnect() override;
    void Start() override;
    void Stop() override;
    // Drops the stream for timeoutMs, then opens command mode (trying the other versions).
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
    int ReadRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr, const uint32_t* addr,
                             uint32_t* value, int n) override;
    int WriteRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr, const uint32_t* addr,
                              const uint32_t* value, int n) override;
    int WriteRegisterItemList_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                         const uint32_t* addr, const uint32_t* value, int n) override;
    // The FPGA answers as a chip on the board's bus: register items addressed to chipAddr.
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
    // Also the protocol part's ResetCmdInputBuffer: both name the command connection's drain.
    void ResetCmdInputBuffer(uint32_t ms) override;

private:
    // Connects one socket under its lock; failures leave the socket for Close.
    int ConnectOne(CBaseLock* lock, uint64_t* socket, int port, const char* what);
    static void CloseOne(CBaseLock* lock, uint64_t* socket);
    static int IsAlive(CBaseLock* lock, const uint64_t* socket);

    CBaseLock mDataLock;
    CBaseLock mCmdLock;
    CBaseStringA mServerAddr;
    std::atomic<int> mCancel;  // shared by both read paths, set without a lock
    uint64_t mDataSocket;      // under mDataLock
    uint32_t mDataWaitMs;      // the receive time-out set on mDataSocket (0: none), under mDataLock
    std::atomic<int> mDataPort;
    uint64_t mCmdSocket;  // under mCmdLock
    std::atomic<int> mCmdPort;
};

// Whether an Ethernet board answers at the address: a temporary device opens it (with
// updateHWInfo: command mode, version and serial number) and is closed again. With updateHWInfo
// the version and serial texts go to the outputs; 1 when it connected.
int ProbeDevKX4RadarDevice(const char* address, int dataPort, int cmdPort, uint32_t version, int updateHWInfo,
                           uint32_t timeoutMs, CBaseStringA* versionOut, CBaseStringA* serialOut);
