#pragma once
// IRadarProtocol: the binary command protocol over one device's command channel, in slot order.
// CRadarProtocolDevice implements it; the serial, libusb and Ethernet devices derive from that and
// forward their register slots to it, and a host can put one over any device with
// RadarProtocol_CreateInterface. Operations give 1/0 unless they say otherwise.
#include <cstdint>

#include "common/base/CPtrCtrl.h"
#include "dataprocess/acquisition/devices/RadarProtocol.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API IRadarProtocol {
public:
    IRadarProtocol();
    IRadarProtocol(const IRadarProtocol& other);
    IRadarProtocol& operator=(const IRadarProtocol& other);
    virtual ~IRadarProtocol();  // slot 0

    // Negotiates the protocol version and the board's buffer size; with retry the other versions
    // are tried in the order 3, 2, 1, 0.
    virtual int OpenCmdMode(int retry, int version) = 0;
    virtual int CloseCmdMode() = 0;
    virtual void ResetCmdInputBuffer(uint32_t ms) = 0;
    virtual int GetProtocolVersion() = 0;
    virtual int GetWriteBufferMaxSize() = 0;
    virtual int UpdateVersion() = 0;
    virtual int UpdateSerialNumber() = 0;  // slot 7

    // Work mode and configuration commands. Most are records {uint16 id, uint32 value} of command
    // 0x12; each gives 1 when the board acknowledged it with result 0.
    virtual int SetDataTransferMode() = 0;
    virtual int SetMTTMode() = 0;
    virtual int SetVitalSignMode() = 0;  // slot 10
    virtual int SetGRMode() = 0;
    virtual int SetABDMode() = 0;
    // Outputs are written only on success; dataType is mapped to eRADAR_DATA_TYPE. chipCount is
    // the board's value as sent: callers bound it.
    virtual int ReadFactoryConfig(int* chipCount, int* chipCount2, int* rxChannelCount, int* dataType,
                                  int* fftOutputCols, int* chirpsPerFrame, int* dsRate) = 0;
    virtual int UpdateFactoryResult(int result) = 0;
    virtual int SetDSRate(int rate) = 0;
    virtual int EnableMCUDataWrapper(int enable) = 0;
    virtual int PrepareDataTransfer(int dataType) = 0;
    // chipAddr must hold four addresses whatever chipCount says: all four are packed (low bytes).
    virtual int SetChipInfo(int chipCount, const uint16_t* chipAddr) = 0;
    virtual int SetRegisterBitType(int registerBitType) = 0;
    virtual int SetMCUFunction(int id, int value) = 0;  // slot 20
    virtual int SetCascadingMode(int chipCount, int txChannelCount, int rxChannelCount) = 0;
    virtual int SetNOPConfig(int enable, int value1, int value2, CPtrCtrl* list1, CPtrCtrl* list2) = 0;
    virtual int Set1DFFTPadZeroMode(int enable, int param1, int param2, int param3, int param4, int param5,
                                    int param6) = 0;
    // n Ostrel chips of 72 channel and 4 global registers each; n outside 0..431 (the frame's
    // 16-bit length) or counts other than n x 72 and n x 4 are refused with a line, nothing sent.
    virtual int WriteOstrelRegister_LongChainMode(int n, const uint16_t* channelRegs, int channelRegCount,
                                                  const uint16_t* globalRegs, int globalRegCount) = 0;
    virtual int ReadOstrelRegister_LongChainMode(int n, uint16_t* channelRegs, int channelRegCount,
                                                 uint16_t* globalRegs, int globalRegCount) = 0;
    virtual int SetOstrel_TxRotation(int param0, int param1, int param2, int param3, int param4, int param5,
                                     int param6, int param7, int param8) = 0;
    virtual int SetOstrel_PhaseShiftConfig(int flags, int enable, int count) = 0;
    virtual int SetOstrel_PhaseShiftRegister(int firstIndex, const uint16_t* words, int wordCount) = 0;
    virtual int SetInterfaceType(int dspOutputType, int chipType, int configInterface) = 0;  // slot 29

    // Register items, split into frames that fit the board's buffer.
    virtual int GetRegisterItemReadMaxCount(int registerBitType, int hasChipAddr) = 0;
    virtual int GetRegisterItemWriteMaxCount(int registerBitType, int hasChipAddr) = 0;
    virtual int ReadRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                                 uint32_t* value) = 0;
    virtual int WriteRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                                  uint32_t value) = 0;
    virtual int WriteRegisterItem_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                             uint32_t addr, uint32_t value) = 0;
    virtual int ReadRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                     const uint32_t* addr, uint32_t* value, int n) = 0;
    virtual int WriteRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                      const uint32_t* addr, const uint32_t* value, int n) = 0;
    virtual int WriteRegisterItemList_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                                 const uint32_t* addr, const uint32_t* value, int n) = 0;
    // One exchange with the caller's reply check (null: any well-formed reply is success); the
    // result is an eRADAR_CMD_RETCODE.
    virtual uint16_t SendCommand(int commandId, const void* data, int length, RADAR_CMD_REPLY_CHECK check,
                                 uint64_t user, uint32_t timeoutMs) = 0;
    virtual uint16_t SendCommand_NoCheckAck(int commandId, const void* data, int length) = 0;
    // n records {uint16 id, uint32 value} in one command.
    virtual int SetParameter(int commandId, int n, const uint16_t* ids, const uint32_t* values,
                             uint32_t timeoutMs) = 0;  // slot 40
    // n uint16 ids; the reply's n uint32 values go to values.
    virtual int GetParameter(int commandId, int n, const uint16_t* ids, uint32_t* values,
                             uint32_t timeoutMs) = 0;
};
