#pragma once
// The binary command frame of the boards that take commands (serial, libusb, Ethernet), the
// result codes of one exchange, the standard reply check and the composers a host can build
// frames of its own with.
#include <cstdint>

#include "common/base/CBaseBuffer.h"
#include "dataprocess/zolt_dataprocess_export.h"

class IRadarDevice;
class IRadarProtocol;
class CRadarProtocolDevice;

// One frame on the wire, little-endian, no padding, no checksum:
//   offset 0      4  magic      FD FC FB FA
//   offset 4      2  length N   2 + payload bytes (command id and payload)
//   offset 6      2  command id a reply carries the request id + 0x100
//   offset 8  N - 2  payload
//   offset 6 + N  4  tail       04 03 02 01
// The record holds the decoded fields; frames are read and written byte by byte
// (RadarCmdFrame_internal.h), never by casting.
struct tagRADAR_CMD_FRAME {
    uint32_t magic;
    uint16_t length;
    uint16_t commandId;
    uint32_t tail;
};

enum {
    RADAR_CMD_FRAME_HEAD_SIZE = 6,         // magic and N: what a reader takes first
    RADAR_CMD_FRAME_TAIL_SIZE = 4,         //
    RADAR_CMD_FRAME_OVERHEAD = 10,         // a frame is N + 10 bytes
    RADAR_CMD_FRAME_MAX_LENGTH = 0xFFFF,   // N is 16 bits
    RADAR_CMD_FRAME_MAX_PAYLOAD = 0xFFFD,  // N minus the command id
    RADAR_CMD_REPLY_ID_OFFSET = 0x100,     // reply id = request id + 0x100
};
constexpr uint32_t RADAR_CMD_FRAME_MAGIC = 0xFAFBFCFDu;
constexpr uint32_t RADAR_CMD_FRAME_TAIL = 0x01020304u;

// The negotiated protocol version; it decides how reply payloads are read.
enum eRADAR_PROTOCOL_VERSION {
    RADAR_PROTOCOL_VERSION_0 = 0,
    RADAR_PROTOCOL_VERSION_1 = 1,
    RADAR_PROTOCOL_VERSION_2 = 2,
    RADAR_PROTOCOL_VERSION_3 = 3,
};

// Result of one exchange: 0, the board's own return code, or one the host produces.
enum eRADAR_CMD_RETCODE {
    RADAR_CMD_RET_SUCCESS = 0,
    RADAR_CMD_RET_NO_REPLY = 0xA001,     // head not within 2000 ms, or the rest not within the time-out
    RADAR_CMD_RET_BAD_REPLY = 0xA002,    // magic, tail or reply id wrong
    RADAR_CMD_RET_REPLY_SIZE = 0xA004,   // payload shorter than needed, of another size than asked, or
                                         // longer than the host has memory for
    RADAR_CMD_RET_SEND_FAILED = 0xA005,  // no device, no memory for the frame, short write, or a negative
                                         // version-0 acknowledgement
    RADAR_CMD_RET_NULL_HANDLE = 0xA006,  // an exported wrapper got a null handle
};

// Reads a reply's payload (the bytes after the reply id, length N - 2, never negative) into the
// caller's record given as user, and returns the exchange's result.
typedef uint16_t (*RADAR_CMD_REPLY_CHECK)(eRADAR_PROTOCOL_VERSION version, const uint8_t* payload, int length,
                                          uint64_t user);

// 0xA004 below 2 bytes; version 0: 0 when the first uint16 is 1, else 0xA005; otherwise the first
// uint16. The user value is not used.
ZOLT_DATAPROCESS_CAPI uint16_t CheckCmdAckData_RetCode(eRADAR_PROTOCOL_VERSION version,
                                                       const uint8_t* payload, int length, uint64_t user);

// A new protocol object over the device (not owned), with its defaults; its class is in
// CRadarProtocolDevice.h.
ZOLT_DATAPROCESS_CAPI CRadarProtocolDevice* RadarProtocol_CreateInterface(IRadarDevice* device);
// Deletes it through its virtual destructor; null is ignored.
ZOLT_DATAPROCESS_CAPI void RadarProtocol_DeleteInterface(IRadarProtocol* protocol);

// The composers replace out's content (capacity and valid length both become the bytes written).
// Negative lengths and counts act as 0. They leave out empty when a null array should give bytes
// or when the result would not fit one frame (more than 65533 payload bytes would wrap N and the
// board would parse another frame).
//
// uint16 command id, then length bytes of data.
ZOLT_DATAPROCESS_CAPI void RadarProtocol_ComposeCmdData_WithBuffer(CBaseBuffer* out, int commandId,
                                                                   const void* data, int length);
// magic, uint16 length, the command data (id and payload), tail: length + 10 bytes.
ZOLT_DATAPROCESS_CAPI void RadarProtocol_ComposeCmdFrame(CBaseBuffer* out, const void* commandData,
                                                         int length);
// Register write (command 1): [uint16 chip address], then n (address, value) pairs of w bytes,
// w = 4 for A32_D32 (registerBitType 2), else 2 (the low 16 bits).
ZOLT_DATAPROCESS_CAPI void RadarProtocol_ComposeCmdData_WriteRegister(CBaseBuffer* out, int registerBitType,
                                                                      int hasChipAddr, int chipAddr,
                                                                      const uint32_t* addr,
                                                                      const uint32_t* value, int n);
// Register read (command 2): [uint16 chip address], then n addresses of w bytes.
ZOLT_DATAPROCESS_CAPI void RadarProtocol_ComposeCmdData_ReadRegister(CBaseBuffer* out, int registerBitType,
                                                                     int hasChipAddr, int chipAddr,
                                                                     const uint32_t* addr, int n);
// n records of 6 bytes: uint16 parameter id, uint32 value.
ZOLT_DATAPROCESS_CAPI void RadarProtocol_ComposeCmdData_SetParameter(CBaseBuffer* out, int n,
                                                                     const uint16_t* ids,
                                                                     const uint32_t* values);
// n uint16 parameter ids.
ZOLT_DATAPROCESS_CAPI void RadarProtocol_ComposeCmdData_GetParameter(CBaseBuffer* out, int n,
                                                                     const uint16_t* ids);
