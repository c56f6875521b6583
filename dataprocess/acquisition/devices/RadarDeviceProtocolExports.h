/*
 * Gives a host the command protocol as flat functions on the device handle it already holds, so it
 * needs neither the protocol class nor a cast of its own. The handle is only used for the length
 * of a call and stays the caller's. Most results are 1 for success and 0 for failure; the two
 * getters return numbers and the two sends return command codes, so a common success test does not
 * fit them all.
 */
#pragma once
// The exported command-protocol functions over a device handle: each forwards to the handle's
// CRadarProtocolDevice operation of the same name. A null handle, or a device without the command
// protocol, gives 0, except GetWriteBufferMaxSize (64) and the two sends (0xA006).
#include <cstdint>

#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/acquisition/devices/RadarProtocol.h"
#include "dataprocess/zolt_dataprocess_export.h"

ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_GetProtocolVersion(IRadarDevice* handle);
// The size is the one settled with the board when command mode is opened, so read it after that.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(IRadarDevice* handle);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_SetDataTransferMode(IRadarDevice* handle);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_SetMTTMode(IRadarDevice* handle);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_SetVitalSignMode(IRadarDevice* handle);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_SetGRMode(IRadarDevice* handle);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_SetABDMode(IRadarDevice* handle);
// check judges the reply and user is the caller's value that goes with it. A null check accepts
// any well-formed reply, so it does not show that the board carried the command out.
ZOLT_DATAPROCESS_CAPI uint16_t ZOLT_Interface_RadarDevice_Protocol_SendCommand(IRadarDevice* handle, int commandId,
                                                                               const void* data, int length,
                                                                               RADAR_CMD_REPLY_CHECK check,
                                                                               uint64_t user, uint32_t timeoutMs);
// The code can only speak for the sending side, as the board's answer is not looked at. Use
// SendCommand where the outcome matters.
ZOLT_DATAPROCESS_CAPI uint16_t ZOLT_Interface_RadarDevice_Protocol_SendCommand_NoCheckAck(IRadarDevice* handle,
                                                                                          int commandId,
                                                                                          const void* data,
                                                                                          int length);
// ids and values are parallel arrays of at least n entries each; ids[i] belongs to values[i].
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_SetParameter(IRadarDevice* handle, int commandId,
                                                                           int n, const uint16_t* ids,
                                                                           const uint32_t* values,
                                                                           uint32_t timeoutMs);
// values must have room for n entries, filled in the order of ids.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_GetParameter(IRadarDevice* handle, int commandId,
                                                                           int n, const uint16_t* ids,
                                                                           uint32_t* values, uint32_t timeoutMs);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_SetInterfaceType(IRadarDevice* handle,
                                                                               int dspOutputType, int chipType,
                                                                               int configInterface);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_SetDSRate(IRadarDevice* handle, int rate);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_EnableMCUDataWrapper(IRadarDevice* handle,
                                                                                   int enable);
// chipAddr must point to four entries even for one chip; fill the unused ones too. Only the low
// byte of each address is sent.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_SetChipInfo(IRadarDevice* handle, int chipCount,
                                                                          const uint16_t* chipAddr);
// Takes 0 for A8_D16, 1 for A16_D16 and 2 for A32_D32.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_SetRegisterBitType(IRadarDevice* handle,
                                                                                 int registerBitType);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_SetCascadingMode(IRadarDevice* handle, int chipCount,
                                                                               int txChannelCount,
                                                                               int rxChannelCount);
// channelRegCount must be n x 72 and globalRegCount n x 4, counted in registers and not bytes: for
// n = 2 that is 144 and 8. n may run from 0 to 431.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_WriteOstrelRegister_LongChainMode(
    IRadarDevice* handle, int n, const uint16_t* channelRegs, int channelRegCount, const uint16_t* globalRegs,
    int globalRegCount);
// The same count rule holds as for the write, here as the room the caller provides: n = 2 needs
// 144 channel and 8 global entries. On a 0 result, do not rely on what the arrays hold.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_ReadOstrelRegister_LongChainMode(
    IRadarDevice* handle, int n, uint16_t* channelRegs, int channelRegCount, uint16_t* globalRegs,
    int globalRegCount);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_Protocol_SetOstrel_TxRotation(IRadarDevice* handle, int param0,
                                                                                   int param1, int param2,
                                                                                   int param3, int param4,
                                                                                   int param5, int param6,
                                                                                   int param7, int param8);
