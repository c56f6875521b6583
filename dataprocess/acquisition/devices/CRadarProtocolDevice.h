#pragma once
// CRadarProtocolDevice: the command protocol over the command channel of one IRadarDevice. It
// negotiates the protocol version and the board's send/receive buffer size, reads the firmware
// version, and carries register and parameter lists split into frames that fit that buffer.
//
// It holds no lock: callers serialise exchanges, and on the serial and libusb boards commands go
// only while the stream is stopped (the command channel is the data channel there).
#include <cstdint>

#include "common/base/CBaseStringA.h"
#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/acquisition/devices/IRadarProtocol.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarProtocolDevice : public IRadarProtocol {
public:
    // The device is borrowed; null makes every exchange fail.
    explicit CRadarProtocolDevice(IRadarDevice* device);
    CRadarProtocolDevice(const CRadarProtocolDevice& other);
    CRadarProtocolDevice& operator=(const CRadarProtocolDevice& other);
    ~CRadarProtocolDevice() override;

    int OpenCmdMode(int retry, int version) override;
    int CloseCmdMode() override;
    void ResetCmdInputBuffer(uint32_t ms) override;
    int GetProtocolVersion() override;
    int GetWriteBufferMaxSize() override;
    int UpdateVersion() override;
    int UpdateSerialNumber() override;

    int SetDataTransferMode() override;
    int SetMTTMode() override;
    int SetVitalSignMode() override;
    int SetGRMode() override;
    int SetABDMode() override;
    int ReadFactoryConfig(int* chipCount, int* chipCount2, int* rxChannelCount, int* dataType,
                          int* fftOutputCols, int* chirpsPerFrame, int* dsRate) override;
    int UpdateFactoryResult(int result) override;
    int SetDSRate(int rate) override;
    int EnableMCUDataWrapper(int enable) override;
    int PrepareDataTransfer(int dataType) override;
    int SetChipInfo(int chipCount, const uint16_t* chipAddr) override;
    int SetRegisterBitType(int registerBitType) override;
    int SetMCUFunction(int id, int value) override;
    int SetCascadingMode(int chipCount, int txChannelCount, int rxChannelCount) override;
    int SetNOPConfig(int enable, int value1, int value2, CPtrCtrl* list1, CPtrCtrl* list2) override;
    int Set1DFFTPadZeroMode(int enable, int param1, int param2, int param3, int param4, int param5,
                            int param6) override;
    int WriteOstrelRegister_LongChainMode(int n, const uint16_t* channelRegs, int channelRegCount,
                                          const uint16_t* globalRegs, int globalRegCount) override;
    int ReadOstrelRegister_LongChainMode(int n, uint16_t* channelRegs, int channelRegCount,
                                         uint16_t* globalRegs, int globalRegCount) override;
    int SetOstrel_TxRotation(int param0, int param1, int param2, int param3, int param4, int param5,
                             int param6, int param7, int param8) override;
    int SetOstrel_PhaseShiftConfig(int flags, int enable, int count) override;
    int SetOstrel_PhaseShiftRegister(int firstIndex, const uint16_t* words, int wordCount) override;
    int SetInterfaceType(int dspOutputType, int chipType, int configInterface) override;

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
    uint16_t SendCommand(int commandId, const void* data, int length, RADAR_CMD_REPLY_CHECK check,
                         uint64_t user, uint32_t timeoutMs) override;
    uint16_t SendCommand_NoCheckAck(int commandId, const void* data, int length) override;
    int SetParameter(int commandId, int n, const uint16_t* ids, const uint32_t* values,
                     uint32_t timeoutMs) override;
    int GetParameter(int commandId, int n, const uint16_t* ids, uint32_t* values,
                     uint32_t timeoutMs) override;

    // What the board told: version text ("Unknown" until read), serial text ("Unknown" until
    // UpdateSerialNumber), the two hardware numbers (0 until the version was read).
    void GetVersionText(CBaseStringA* out) const;
    void GetSerialNumberText(CBaseStringA* out) const;
    int GetHardwareNumber1() const;
    int GetHardwareNumber2() const;

private:
    uint16_t TransactCommand(const char* logName, int commandId, const void* data, int length,
                             RADAR_CMD_REPLY_CHECK check, uint64_t user, uint32_t timeoutMs);
    uint16_t SendCommandFrame(int commandId, const void* data, int length);
    // The bytes already waiting on the command channel (a zero-length drain) go.
    void DropWaitingReplies();
    // Builds the frame into mFrame; false when the payload cannot make one frame.
    bool ComposeFrame(int commandId, const void* data, int length);
    uint16_t OpenCmdModeOnce(int version);
    int ReadRegisterItemList_Priv(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                  const uint32_t* addr, uint32_t* value, int n);
    int WriteRegisterItemList_Priv(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                   const uint32_t* addr, const uint32_t* value, int n);
    int SendParameterList(const char* logName, int commandId, int n, const uint16_t* ids,
                          const uint32_t* values, uint32_t timeoutMs);

    IRadarDevice* mpDevice;
    int32_t mHardwareNumber1;
    int32_t mHardwareNumber2;
    CBaseStringA mVersion;
    CBaseStringA mSerialNumber;
    int mProtocolVersion;
    int mBufferSize;
    CBaseBuffer mFrame;  // the request being sent, kept to spare an allocation per exchange
    CBaseBuffer mReply;
};
