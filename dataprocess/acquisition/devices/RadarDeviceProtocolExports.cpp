/*
 * Turns calls on a plain device handle into calls on the command-protocol side of the same object.
 * Each function casts the handle anew through AsProtocol, answers with a fixed value when the cast
 * finds no protocol, and otherwise passes its arguments on unchanged and returns the operation's
 * own result. No state is kept between calls and nothing is validated here, so ranges, buffer
 * sizes and the order of commands are a matter for the caller and the protocol object.
 */
#include "dataprocess/acquisition/devices/RadarDeviceProtocolExports.h"

#include "dataprocess/acquisition/devices/CRadarProtocolDevice.h"

namespace {
// Unlike the 0 that the other int functions fall back to, this is a positive size, so a caller
// that splits its data by the result does not divide by zero. It also means the size cannot be
// used to test whether a handle has the protocol.
constexpr int kNullWriteBufferSize = 64;

// The device interface and the protocol class are separate bases of one device object, so this is
// a cast sideways that needs the run-time type; static_cast could not do it. A null handle casts
// to null, which lets one check cover both cases. The handle must still point to a live device,
// because the cast reads the object itself. The result points into that device and must not be
// deleted.
CRadarProtocolDevice* AsProtocol(IRadarDevice* handle) { return dynamic_cast<CRadarProtocolDevice*>(handle); }
}  // namespace

// 0 is also one of the versions OpenCmdMode can try, so a 0 from here does not by itself show that
// the handle lacks the protocol.
int ZOLT_Interface_RadarDevice_Protocol_GetProtocolVersion(IRadarDevice* handle) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    return protocol != nullptr ? protocol->GetProtocolVersion() : 0;
}

int ZOLT_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(IRadarDevice* handle) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    return protocol != nullptr ? protocol->GetWriteBufferMaxSize() : kNullWriteBufferSize;
}

// This and the four mode functions after it take no settings. A 0 can mean that the handle has no
// protocol or that the operation itself failed; the two are not told apart.
int ZOLT_Interface_RadarDevice_Protocol_SetDataTransferMode(IRadarDevice* handle) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    return protocol != nullptr ? protocol->SetDataTransferMode() : 0;
}

int ZOLT_Interface_RadarDevice_Protocol_SetMTTMode(IRadarDevice* handle) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    return protocol != nullptr ? protocol->SetMTTMode() : 0;
}

int ZOLT_Interface_RadarDevice_Protocol_SetVitalSignMode(IRadarDevice* handle) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    return protocol != nullptr ? protocol->SetVitalSignMode() : 0;
}

int ZOLT_Interface_RadarDevice_Protocol_SetGRMode(IRadarDevice* handle) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    return protocol != nullptr ? protocol->SetGRMode() : 0;
}

int ZOLT_Interface_RadarDevice_Protocol_SetABDMode(IRadarDevice* handle) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    return protocol != nullptr ? protocol->SetABDMode() : 0;
}

// The result is a return code, not the 1/0 of the functions around it, so a handle without the
// protocol gets a code of its own. In that case the function returns before the command is
// composed, and check is not called.
uint16_t ZOLT_Interface_RadarDevice_Protocol_SendCommand(IRadarDevice* handle, int commandId, const void* data,
                                                         int length, RADAR_CMD_REPLY_CHECK check, uint64_t user,
                                                         uint32_t timeoutMs) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    if (protocol == nullptr) return RADAR_CMD_RET_NULL_HANDLE;
    return protocol->SendCommand(commandId, data, length, check, user, timeoutMs);
}

// A handle without the protocol is still reported, although no reply from the board is waited for.
uint16_t ZOLT_Interface_RadarDevice_Protocol_SendCommand_NoCheckAck(IRadarDevice* handle, int commandId,
                                                                    const void* data, int length) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    if (protocol == nullptr) return RADAR_CMD_RET_NULL_HANDLE;
    return protocol->SendCommand_NoCheckAck(commandId, data, length);
}

// Each of the n records is a 16-bit id and a 32-bit value, 6 bytes, so n = 3 makes 18 bytes of
// records in a single command.
int ZOLT_Interface_RadarDevice_Protocol_SetParameter(IRadarDevice* handle, int commandId, int n,
                                                     const uint16_t* ids, const uint32_t* values,
                                                     uint32_t timeoutMs) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    return protocol != nullptr ? protocol->SetParameter(commandId, n, ids, values, timeoutMs) : 0;
}

// The request and reply differ in size: n = 3 sends three 16-bit ids, 6 bytes, and expects three
// 32-bit values, 12 bytes.
int ZOLT_Interface_RadarDevice_Protocol_GetParameter(IRadarDevice* handle, int commandId, int n,
                                                     const uint16_t* ids, uint32_t* values, uint32_t timeoutMs) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    return protocol != nullptr ? protocol->GetParameter(commandId, n, ids, values, timeoutMs) : 0;
}

int ZOLT_Interface_RadarDevice_Protocol_SetInterfaceType(IRadarDevice* handle, int dspOutputType, int chipType,
                                                         int configInterface) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    return protocol != nullptr ? protocol->SetInterfaceType(dspOutputType, chipType, configInterface) : 0;
}

int ZOLT_Interface_RadarDevice_Protocol_SetDSRate(IRadarDevice* handle, int rate) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    return protocol != nullptr ? protocol->SetDSRate(rate) : 0;
}

int ZOLT_Interface_RadarDevice_Protocol_EnableMCUDataWrapper(IRadarDevice* handle, int enable) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    return protocol != nullptr ? protocol->EnableMCUDataWrapper(enable) : 0;
}

// chipCount does not limit how much of chipAddr is read: the protocol operation packs four
// addresses in every case, and nothing is copied or padded here before the call.
int ZOLT_Interface_RadarDevice_Protocol_SetChipInfo(IRadarDevice* handle, int chipCount,
                                                    const uint16_t* chipAddr) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    return protocol != nullptr ? protocol->SetChipInfo(chipCount, chipAddr) : 0;
}

int ZOLT_Interface_RadarDevice_Protocol_SetRegisterBitType(IRadarDevice* handle, int registerBitType) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    return protocol != nullptr ? protocol->SetRegisterBitType(registerBitType) : 0;
}

int ZOLT_Interface_RadarDevice_Protocol_SetCascadingMode(IRadarDevice* handle, int chipCount, int txChannelCount,
                                                         int rxChannelCount) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    return protocol != nullptr ? protocol->SetCascadingMode(chipCount, txChannelCount, rxChannelCount) : 0;
}

// The counts are passed on as given and checked by the protocol operation, which refuses a
// mismatch without sending. One chip takes 72 + 4 = 76 registers of 2 bytes, 152 bytes, so 431
// chips make 65512 bytes and still fit the frame's 16-bit length, while 432 would make 65664.
int ZOLT_Interface_RadarDevice_Protocol_WriteOstrelRegister_LongChainMode(IRadarDevice* handle, int n,
                                                                          const uint16_t* channelRegs,
                                                                          int channelRegCount,
                                                                          const uint16_t* globalRegs,
                                                                          int globalRegCount) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    if (protocol == nullptr) return 0;
    return protocol->WriteOstrelRegister_LongChainMode(n, channelRegs, channelRegCount, globalRegs, globalRegCount);
}

int ZOLT_Interface_RadarDevice_Protocol_ReadOstrelRegister_LongChainMode(IRadarDevice* handle, int n,
                                                                         uint16_t* channelRegs, int channelRegCount,
                                                                         uint16_t* globalRegs, int globalRegCount) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    if (protocol == nullptr) return 0;
    return protocol->ReadOstrelRegister_LongChainMode(n, channelRegs, channelRegCount, globalRegs, globalRegCount);
}

// The nine values are handed over by position, so their order here must stay that of the protocol
// operation; a swap would still compile because all are int.
int ZOLT_Interface_RadarDevice_Protocol_SetOstrel_TxRotation(IRadarDevice* handle, int param0, int param1,
                                                             int param2, int param3, int param4, int param5,
                                                             int param6, int param7, int param8) {
    CRadarProtocolDevice* protocol = AsProtocol(handle);
    if (protocol == nullptr) return 0;
    return protocol->SetOstrel_TxRotation(param0, param1, param2, param3, param4, param5, param6, param7, param8);
}
