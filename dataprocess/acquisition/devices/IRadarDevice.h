#pragma once
// IRadarDevice: the one interface behind every way the library reaches a radar board. The source
// filter reads the sensor stream through it and watches the link; device opening starts and stops
// command mode and writes register lists through it; the exported device functions forward to it.
// A device that speaks the command protocol also derives from CRadarProtocolDevice, which reaches
// the board only through ReadCmdData, WriteCmdData and ResetCmdInputBuffer.
//
// Register lists (ReadRegisterItem .. WriteFPGARegisterItemList, and the protocol's register
// operations):
//   registerBitType  eRADAR_REGISTER_BIT_TYPE: 0 A8_D16, 1 A16_D16, 2 A32_D32. On the command
//                    protocol it only picks the item width (4 bytes when 2, else 2 bytes); over I2C
//                    and on the Cypress-USB board it also picks the register-address width.
//   hasChipAddr      non-zero: the items go to the one chip at chipAddr.
//   chipAddr         the chip's bus address.
//   addr, value      n addresses and n values, index by index; a read fills value. Values
//                    narrower than 32 bits travel in the low bits.
//   n                item count.
// The FPGA variants take no hasChipAddr; devices that forward them to the protocol always address
// the chip.
//
// How each device fills the slots (P: its CRadarProtocolDevice; own: its own body; nothing, 1, 0:
// the shared bodies of RadarDeviceSlots_internal.h; block rule: RadarDevice_GetReadBlockSize):
//   slot                       Serial     LibUSB   DevKX4     NetClient  DevKX2  USBAdapter File
//   1  IsConnected             own        own      own        own        own     own        1
//   2  ReConnect               own        own      own        own        own     own        1
//   3  Start                   own        nothing  nothing    own        own     nothing    own
//   4  Stop                    own        nothing  nothing    own        own     nothing    own
//   5  StartCmdMode            own        own      own        own        own     1          1
//   6  StopCmdMode             P          own      P          own        own     1          1
//   7  CleanCmdBuffer          P          P        nothing    nothing    nothing nothing    nothing
//   8  GetReadBlockBufferSize  block rule 266240   block rule block rule own     own        own
//   9  ReadData                own        own      own        own        own     own        own
//   10 CancelRead              own        own      own        own        own     nothing    own
//   11,12 max counts           P          P        P          100        1       1          1
//   13-18 register items       P          P        P          own        own     own        0 *
//   19-22 FPGA items           0          0        P (chip)   0          own     0          0
//   23,24 version, serial      P texts    P texts  P texts    own texts  own     own texts  own
//   25 ReadCmdData             as 9       as 9     own        0          0       0          0
//   26 WriteCmdData            own        own      own        0          0       0          0
//   27 ResetCmdInputBuffer     own        own      own        nothing    nothing nothing    nothing
//   * the file device returns 1 from 14, 15 and 16 and 0 from 13 and 17 to 22.
#include <cstdint>

#include "common/base/CBaseStringA.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API IRadarDevice {
public:
    IRadarDevice();
    IRadarDevice(const IRadarDevice& other);
    IRadarDevice& operator=(const IRadarDevice& other);
    virtual ~IRadarDevice();  // slot 0

    // 1 while the link works. A lost board shows only here; the source filter then reconnects.
    virtual int IsConnected() = 0;
    // 1 when the link was opened again with the stored settings.
    virtual int ReConnect() = 0;
    // Begin streaming (or prepare the read side); called on the source's reader thread.
    virtual void Start() = 0;
    // End streaming and wake a waiting read.
    virtual void Stop() = 0;
    virtual int StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs) = 0;
    virtual int StopCmdMode() = 0;
    // Drops pending command-channel input for ms milliseconds.
    virtual void CleanCmdBuffer(uint32_t ms) = 0;
    // The block size the source filter reads with.
    virtual int GetReadBlockBufferSize() = 0;
    // Bytes read (0: nothing in time). waitFull 0 returns after the first non-empty chunk; 1 keeps
    // reading until len bytes or the time-out. Only the USB adapter gives a negative count.
    virtual int ReadData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) = 0;
    // Makes a waiting ReadData return early with what it has.
    virtual void CancelRead() = 0;  // slot 10
    virtual int GetRegisterItemReadMaxCount(int registerBitType, int hasChipAddr) = 0;
    virtual int GetRegisterItemWriteMaxCount(int registerBitType, int hasChipAddr) = 0;
    virtual int ReadRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                                 uint32_t* value) = 0;
    virtual int WriteRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                                  uint32_t value) = 0;
    // The command protocol sends without waiting for a reply.
    virtual int WriteRegisterItem_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                             uint32_t addr, uint32_t value) = 0;
    virtual int ReadRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                     const uint32_t* addr, uint32_t* value, int n) = 0;
    virtual int WriteRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                      const uint32_t* addr, const uint32_t* value, int n) = 0;
    virtual int WriteRegisterItemList_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                                 const uint32_t* addr, const uint32_t* value, int n) = 0;
    virtual int ReadFPGARegisterItem(int registerBitType, uint16_t chipAddr, uint32_t addr,
                                     uint32_t* value) = 0;
    virtual int ReadFPGARegisterItemList(int registerBitType, uint16_t chipAddr, const uint32_t* addr,
                                         uint32_t* value, int n) = 0;  // slot 20
    virtual int WriteFPGARegisterItem(int registerBitType, uint16_t chipAddr, uint32_t addr,
                                      uint32_t value) = 0;
    virtual int WriteFPGARegisterItemList(int registerBitType, uint16_t chipAddr, const uint32_t* addr,
                                          const uint32_t* value, int n) = 0;
    // The firmware version text and the serial-number text.
    virtual void GetVersion(CBaseStringA* out) = 0;
    virtual void GetSerialNumber(CBaseStringA* out) = 0;
    // The command channel: bytes read, bytes written (0 on failure), input read and dropped.
    virtual int ReadCmdData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) = 0;
    virtual int WriteCmdData(const uint8_t* data, int len, uint32_t timeoutMs) = 0;
    virtual void ResetCmdInputBuffer(uint32_t ms) = 0;  // slot 27
};
