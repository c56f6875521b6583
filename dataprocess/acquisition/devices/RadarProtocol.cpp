/*
 * Builds command bytes in a caller's buffer and reads the basic acknowledgement. The register and
 * parameter composers produce a bare payload, ComposeCmdData_WithBuffer puts the command id in
 * front of it, and ComposeCmdFrame wraps that result in head and tail. Every composer empties its
 * output before it reads its input, so the input must not lie in the output buffer. Composers
 * return nothing, so an empty output is the sign that a step was refused.
 */
#include "dataprocess/acquisition/devices/RadarProtocol.h"

#include <cstring>

#include "dataprocess/acquisition/devices/CRadarProtocolDevice.h"
#include "dataprocess/acquisition/devices/RadarCmdFrame_internal.h"

namespace {
constexpr int kChipAddrSize = 2;
constexpr int kParameterRecordSize = 6;
constexpr int kParameterIdSize = 2;

int NotNegative(int value) { return value < 0 ? 0 : value; }

// Empties out and gives it exactly size bytes to fill; null when there is no out, the size does
// not fit a frame's payload (maxSize) or the memory cannot be had (out is then left empty).
uint8_t* ReplaceContent(CBaseBuffer* out, int64_t size, int64_t maxSize) {
    if (out == nullptr) return nullptr;
    // Emptying comes before the checks, so that a refused call cannot leave an earlier command
    // behind to be sent again.
    out->Delete();
    // The size arrives as 64 bits so that the callers' sums and products cannot wrap before this
    // comparison. Once it has passed, the casts to uint32_t below lose nothing.
    if (size <= 0 || size > maxSize) return nullptr;
    if (!out->SetBufferSize(static_cast<uint32_t>(size))) return nullptr;
    out->SetAvailSize(static_cast<uint32_t>(size));
    return out->GetBuffer();
}

// Composed payloads end up in one frame beside their command id.
uint8_t* ReplacePayload(CBaseBuffer* out, int64_t size) {
    return ReplaceContent(out, size, RADAR_CMD_FRAME_MAX_PAYLOAD);
}
}  // namespace

uint16_t CheckCmdAckData_RetCode(eRADAR_PROTOCOL_VERSION version, const uint8_t* payload, int length,
                                 uint64_t) {
    if (payload == nullptr || length < 2) return RADAR_CMD_RET_REPLY_SIZE;
    const uint16_t code = GetLE16(payload);
    // The payload 00 00 is a refusal on version 0 but success on the later versions, so the
    // version must be the negotiated one.
    if (version == RADAR_PROTOCOL_VERSION_0)
        return code == 1 ? RADAR_CMD_RET_SUCCESS : RADAR_CMD_RET_SEND_FAILED;
    return code;
}

CRadarProtocolDevice* RadarProtocol_CreateInterface(IRadarDevice* device) {
    return new CRadarProtocolDevice(device);
}

void RadarProtocol_DeleteInterface(IRadarProtocol* protocol) { delete protocol; }

void RadarProtocol_ComposeCmdData_WithBuffer(CBaseBuffer* out, int commandId, const void* data, int length) {
    length = NotNegative(length);
    // The value -1 keeps missing data apart from a true length of 0, which still composes the two
    // id bytes.
    if (data == nullptr && length > 0) length = -1;  // nothing to compose from
    // The limit is that of N, because the id is counted here: 65533 data bytes make 65535 and fit,
    // 65534 are refused.
    uint8_t* p = ReplaceContent(out, length < 0 ? 0 : int64_t{length} + 2, RADAR_CMD_FRAME_MAX_LENGTH);
    if (p == nullptr) return;
    PutLE16(p, static_cast<uint16_t>(commandId));
    if (length > 0) std::memcpy(p + 2, data, static_cast<size_t>(length));
}

void RadarProtocol_ComposeCmdFrame(CBaseBuffer* out, const void* commandData, int length) {
    length = NotNegative(length);
    if (commandData == nullptr && length > 0) length = -1;
    // Length 0 is accepted and gives a 10-byte frame with N = 0, which carries no command id.
    const int64_t size = length < 0 ? 0 : int64_t{length} + RADAR_CMD_FRAME_OVERHEAD;
    uint8_t* p = ReplaceContent(out, size, int64_t{RADAR_CMD_FRAME_MAX_LENGTH} + RADAR_CMD_FRAME_OVERHEAD);
    if (p == nullptr) return;
    // The cast keeps the full value because ReplaceContent has already refused lengths above
    // 65535.
    const uint16_t n = static_cast<uint16_t>(length);
    RadarCmdFrame_PutHead(p, n);
    if (length > 0) std::memcpy(p + RADAR_CMD_FRAME_COMMAND_AT, commandData, static_cast<size_t>(length));
    // The tail's place depends on N, so it gets the same n as the head.
    RadarCmdFrame_PutTail(p, n);
}

void RadarProtocol_ComposeCmdData_WriteRegister(CBaseBuffer* out, int registerBitType, int hasChipAddr,
                                                int chipAddr, const uint32_t* addr, const uint32_t* value,
                                                int n) {
    n = NotNegative(n);
    const int w = RadarProtocol_ItemWidth(registerBitType);
    const int head = hasChipAddr ? kChipAddrSize : 0;
    const bool missing = n > 0 && (addr == nullptr || value == nullptr);
    // Three 4-byte pairs with a chip address take 2 + 3 * 2 * 4 = 26 bytes. With n = 0 the chip
    // address alone still makes a 2-byte payload.
    uint8_t* p = ReplacePayload(out, missing ? 0 : head + int64_t{n} * 2 * w);
    if (p == nullptr) return;
    if (hasChipAddr) PutLE16(p, static_cast<uint16_t>(chipAddr));
    p += head;
    for (int i = 0; i < n; ++i, p += 2 * w) {
        RadarProtocol_PutItem(p, w, addr[i]);
        RadarProtocol_PutItem(p + w, w, value[i]);
    }
}

void RadarProtocol_ComposeCmdData_ReadRegister(CBaseBuffer* out, int registerBitType, int hasChipAddr,
                                               int chipAddr, const uint32_t* addr, int n) {
    n = NotNegative(n);
    const int w = RadarProtocol_ItemWidth(registerBitType);
    const int head = hasChipAddr ? kChipAddrSize : 0;
    const bool missing = n > 0 && addr == nullptr;
    // Without a chip address, n = 0 gives size 0 and leaves out empty.
    uint8_t* p = ReplacePayload(out, missing ? 0 : head + int64_t{n} * w);
    if (p == nullptr) return;
    if (hasChipAddr) PutLE16(p, static_cast<uint16_t>(chipAddr));
    p += head;
    for (int i = 0; i < n; ++i, p += w) RadarProtocol_PutItem(p, w, addr[i]);
}

void RadarProtocol_ComposeCmdData_SetParameter(CBaseBuffer* out, int n, const uint16_t* ids,
                                               const uint32_t* values) {
    n = NotNegative(n);
    const bool missing = n > 0 && (ids == nullptr || values == nullptr);
    // At most 10922 records fit, taking 65532 of the 65533 payload bytes.
    uint8_t* p = ReplacePayload(out, missing ? 0 : int64_t{n} * kParameterRecordSize);
    if (p == nullptr) return;
    for (int i = 0; i < n; ++i, p += kParameterRecordSize) {
        PutLE16(p, ids[i]);
        PutLE32(p + kParameterIdSize, values[i]);
    }
}

void RadarProtocol_ComposeCmdData_GetParameter(CBaseBuffer* out, int n, const uint16_t* ids) {
    n = NotNegative(n);
    // At 2 bytes an id the limit is 32766 ids; one more would need 65534 bytes and leaves out
    // empty.
    uint8_t* p = ReplacePayload(out, n > 0 && ids == nullptr ? 0 : int64_t{n} * kParameterIdSize);
    if (p == nullptr) return;
    for (int i = 0; i < n; ++i) PutLE16(p + i * kParameterIdSize, ids[i]);
}
