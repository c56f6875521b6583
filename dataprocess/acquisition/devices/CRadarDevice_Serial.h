#pragma once
// CRadarDevice_Serial: a board on a serial port (source type radar_tty). The stream and the
// command protocol share the port: the board streams until command mode is opened and answers
// commands while it is open. Port name and rate live in the port, the protocol state in the
// protocol part; the device adds no lock (the port guards itself).
#include <cstdint>

#include "common/base/CBaseStringA.h"
#include "common/comm/CSerialUtil.h"
#include "dataprocess/acquisition/devices/CRadarProtocolDevice.h"
#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDevice_Serial : public IRadarDevice, public CRadarProtocolDevice {
public:
    CRadarDevice_Serial();
    ~CRadarDevice_Serial() override;
    CRadarDevice_Serial(const CRadarDevice_Serial&) = delete;
    CRadarDevice_Serial& operator=(const CRadarDevice_Serial&) = delete;

    // The port by number ("COM%d") or by name ("COM7" or a device path); 1 when it opened.
    int OpenSerial(int portNumber, uint32_t baudRate);
    int OpenSerial(const char* portName, uint32_t baudRate);
    // Stop, then close the port.
    void CloseSerial();
    // Run after the port opened: with needsCmd or updateHWInfo, command mode must open (and with
    // updateHWInfo the version be read); a failure stops and closes the port. Command mode stays
    // open when needsCmd is set.
    int OpenCheck(uint32_t version, int needsCmd, int updateHWInfo, uint32_t timeoutMs);

    int IsConnected() override;
    int ReConnect() override;
    void Start() override;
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
    int ReadRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr, const uint32_t* addr,
                             uint32_t* value, int n) override;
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
    // Also the protocol part's ResetCmdInputBuffer: both name the port's drain.
    void ResetCmdInputBuffer(uint32_t ms) override;

private:
    CSerialUtil mSerial;
};

// Whether a radar board answers on the port: a temporary device opens it and runs OpenCheck. On
// success the version and serial texts go to the outputs (with updateHWInfo); on failure the
// outputs stay untouched.
int ProbeSerialRadarDevice(const char* portName, uint32_t baudRate, uint32_t version, int needsCmd,
                           int updateHWInfo, uint32_t timeoutMs, CBaseStringA* versionOut,
                           CBaseStringA* serialOut);
