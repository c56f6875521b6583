#pragma once
// Where the fields of tagRADAR_CMD_FRAME sit: one description for the frames the host composes
// and the replies it reads.
#include <cstdint>

#include "common/base/little_endian_internal.h"
#include "dataprocess/acquisition/devices/RadarProtocol.h"
#include "dataprocess/parameter/RadarParameterEnums.h"

enum {
    RADAR_CMD_FRAME_MAGIC_AT = 0,
    RADAR_CMD_FRAME_LENGTH_AT = 4,
    RADAR_CMD_FRAME_COMMAND_AT = 6,
    RADAR_CMD_FRAME_PAYLOAD_AT = 8,
};

// Magic and N at the start of a frame, the tail after its N bytes of command id and payload.
inline void RadarCmdFrame_PutHead(uint8_t* frame, uint16_t length) {
    PutLE32(frame + RADAR_CMD_FRAME_MAGIC_AT, RADAR_CMD_FRAME_MAGIC);
    PutLE16(frame + RADAR_CMD_FRAME_LENGTH_AT, length);
}
inline void RadarCmdFrame_PutTail(uint8_t* frame, uint16_t length) {
    PutLE32(frame + RADAR_CMD_FRAME_COMMAND_AT + length, RADAR_CMD_FRAME_TAIL);
}

// The head (RADAR_CMD_FRAME_HEAD_SIZE bytes): magic and N.
inline void RadarCmdFrame_ReadHead(const uint8_t* head, tagRADAR_CMD_FRAME* frame) {
    frame->magic = GetLE32(head + RADAR_CMD_FRAME_MAGIC_AT);
    frame->length = GetLE16(head + RADAR_CMD_FRAME_LENGTH_AT);
}
// The rest (N + 4 bytes, N >= 2): command id and tail.
inline void RadarCmdFrame_ReadBody(const uint8_t* body, tagRADAR_CMD_FRAME* frame) {
    frame->commandId = GetLE16(body + RADAR_CMD_FRAME_COMMAND_AT - RADAR_CMD_FRAME_HEAD_SIZE);
    frame->tail = GetLE32(body + RADAR_CMD_FRAME_COMMAND_AT - RADAR_CMD_FRAME_HEAD_SIZE + frame->length);
}

// Bytes per register address or value on the command protocol: 4 for A32_D32, else 2.
inline int RadarProtocol_ItemWidth(int registerBitType) {
    return registerBitType == RADAR_REGISTER_A32_D32 ? 4 : 2;
}
// Puts a value of the given width (2: its low 16 bits) and reads one back.
inline void RadarProtocol_PutItem(uint8_t* p, int width, uint32_t value) {
    if (width == 4)
        PutLE32(p, value);
    else
        PutLE16(p, static_cast<uint16_t>(value));
}
inline uint32_t RadarProtocol_GetItem(const uint8_t* p, int width) {
    return width == 4 ? GetLE32(p) : GetLE16(p);
}
