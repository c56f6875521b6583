/*
 * Decodes reply payloads into typed records whose address travels in the 64-bit user value. Where
 * a reply's size depends on the request, the caller fills in the expected count, and for register
 * reads the width, before the exchange. Each check settles the return code and the size first and
 * stores results afterwards, so a caller must look at the returned code before using the record.
 * Register and parameter reads share ParseValues, while the other replies have layouts of their
 * own.
 */
#include "dataprocess/acquisition/devices/RadarCmdFrame_internal.h"
#include "dataprocess/acquisition/devices/RadarProtocolReplies_internal.h"

namespace {
constexpr int kRetCodeSize = 2;
constexpr int kVersion0AckSize = 2;
constexpr int kOpenReplySize = 6;
constexpr int kVersion0DefaultBuffer = 64;
constexpr int kHighestVersion = RADAR_PROTOCOL_VERSION_3;
constexpr int kVersion0Size = 6;         // major, minor, patch
constexpr int kVersion1Size = 12;        // return code, two hardware numbers, major, minor, patch
constexpr int kVersionTextHeadSize = 4;  // return code, text length

// Version 0 replies have no leading return code, so their data starts at offset 0.
bool HasRetCode(eRADAR_PROTOCOL_VERSION version) { return version != RADAR_PROTOCOL_VERSION_0; }

// "v%d.%d.%d" from three uint16 at p.
void NumberedVersionText(const uint8_t* p, CBaseStringA* text) {
    // The bytes 01 00 02 00 03 00 give "v1.2.3". Callers make sure beforehand that six bytes are
    // there.
    text->Format("v%d.%d.%d", GetLE16(p), GetLE16(p + 2), GetLE16(p + 4));
}

uint16_t ParseValues(eRADAR_PROTOCOL_VERSION version, const uint8_t* payload, int length,
                     tagRADAR_VALUES_REPLY* reply) {
    int offset = 0;
    if (HasRetCode(version)) {
        if (length < kRetCodeSize) return RADAR_CMD_RET_REPLY_SIZE;
        const uint16_t code = GetLE16(payload);
        // The code is examined before the full size, because a refusal may consist of the code
        // alone; the board's own reason is then returned instead of a size error.
        if (code != 0) return code;
        offset = kRetCodeSize;
    }
    // Exactly what was asked for: a stray byte or a missing item is a wrong reply.
    if (int64_t{length} - offset != int64_t{reply->n} * reply->width) return RADAR_CMD_RET_REPLY_SIZE;
    // The size check above bounds these reads: two 4-byte values need length 10 with a return code
    // and 8 without. The caller's values array must have room for n entries.
    for (int i = 0; i < reply->n; ++i)
        reply->values[i] = RadarProtocol_GetItem(payload + offset + i * reply->width, reply->width);
    return RADAR_CMD_RET_SUCCESS;
}
}  // namespace

// The version argument is ignored because this reply is what establishes the version; the payload
// length tells the two layouts apart.
uint16_t ParseOpenCmdModeReply(eRADAR_PROTOCOL_VERSION, const uint8_t* payload, int length, uint64_t user) {
    auto* reply = reinterpret_cast<tagRADAR_OPEN_CMD_REPLY*>(user);
    if (length == kVersion0AckSize) {
        if (GetLE16(payload) != 1) return RADAR_CMD_RET_SEND_FAILED;
        reply->version = RADAR_PROTOCOL_VERSION_0;
        reply->bufferSize = kVersion0DefaultBuffer;
        return RADAR_CMD_RET_SUCCESS;
    }
    if (length != kOpenReplySize) return RADAR_CMD_RET_REPLY_SIZE;
    const uint16_t code = GetLE16(payload);
    if (code != 0) return code;
    const int version = GetLE16(payload + 2);
    // Checked before anything is stored, so the record receives a version from 0 to 3. The payload
    // 00 00 01 00 00 02 gives version 1 and buffer size 512.
    if (version > kHighestVersion) return RADAR_CMD_RET_REPLY_SIZE;
    reply->version = version;
    reply->bufferSize = GetLE16(payload + 4);
    return RADAR_CMD_RET_SUCCESS;
}

uint16_t ParseVersionReply(eRADAR_PROTOCOL_VERSION version, const uint8_t* payload, int length,
                           uint64_t user) {
    auto* reply = reinterpret_cast<tagRADAR_VERSION_REPLY*>(user);
    if (version == RADAR_PROTOCOL_VERSION_0) {
        // Extra bytes after the three numbers are accepted and ignored.
        if (length < kVersion0Size) return RADAR_CMD_RET_REPLY_SIZE;
        // This layout has no hardware numbers; zeroing them keeps values from an earlier use of
        // the record from showing through.
        reply->hardwareNumber1 = 0;
        reply->hardwareNumber2 = 0;
        NumberedVersionText(payload, &reply->text);
        return RADAR_CMD_RET_SUCCESS;
    }
    if (length < kRetCodeSize) return RADAR_CMD_RET_REPLY_SIZE;
    const uint16_t code = GetLE16(payload);
    if (code != 0) return code;
    // The text layout is taken when its length field accounts for the whole payload: a field of 6
    // needs 10 bytes. Otherwise versions 2 and 3 fall through to the numbered layout. The test for
    // 4 bytes must stay ahead of the read at payload + 2.
    if (version >= RADAR_PROTOCOL_VERSION_2 && length >= kVersionTextHeadSize &&
        length == GetLE16(payload + 2) + kVersionTextHeadSize) {
        reply->hardwareNumber1 = 0;
        reply->hardwareNumber2 = 0;
        // The length is passed along because the payload holds no promise of a terminating zero.
        reply->text.Set(reinterpret_cast<const char*>(payload + kVersionTextHeadSize),
                        length - kVersionTextHeadSize);
        return RADAR_CMD_RET_SUCCESS;
    }
    if (length < kVersion1Size) return RADAR_CMD_RET_REPLY_SIZE;
    reply->hardwareNumber1 = GetLE16(payload + 2);
    reply->hardwareNumber2 = GetLE16(payload + 4);
    NumberedVersionText(payload + 6, &reply->text);
    return RADAR_CMD_RET_SUCCESS;
}

uint16_t ParseRegisterReadReply(eRADAR_PROTOCOL_VERSION version, const uint8_t* payload, int length,
                                uint64_t user) {
    // The caller must have set width to the item size it requested, since the reply does not state
    // it.
    return ParseValues(version, payload, length, reinterpret_cast<tagRADAR_VALUES_REPLY*>(user));
}

uint16_t ParseGetParameterReply(eRADAR_PROTOCOL_VERSION version, const uint8_t* payload, int length,
                                uint64_t user) {
    auto* reply = reinterpret_cast<tagRADAR_VALUES_REPLY*>(user);
    // Overwrites whatever width the caller left, so only n and values need to be set.
    reply->width = 4;
    return ParseValues(version, payload, length, reply);
}

uint16_t ParseFactoryConfigReply(eRADAR_PROTOCOL_VERSION version, const uint8_t* payload, int length,
                                 uint64_t user) {
    auto* reply = reinterpret_cast<tagRADAR_FACTORY_CONFIG_REPLY*>(user);
    int offset = 0;
    if (HasRetCode(version)) {
        if (length < kRetCodeSize) return RADAR_CMD_RET_REPLY_SIZE;
        const uint16_t code = GetLE16(payload);
        if (code != 0) return code;
        offset = kRetCodeSize;
    }
    constexpr int kWords = static_cast<int>(sizeof reply->words / sizeof reply->words[0]);
    // Seven words make 14 bytes, or 16 with the return code.
    if (length - offset != 2 * kWords) return RADAR_CMD_RET_REPLY_SIZE;
    for (int i = 0; i < kWords; ++i) reply->words[i] = GetLE16(payload + offset + 2 * i);
    return RADAR_CMD_RET_SUCCESS;
}

uint16_t ParseLongChainReadReply(eRADAR_PROTOCOL_VERSION, const uint8_t* payload, int length, uint64_t user) {
    constexpr int kLeadBytes = 2;
    constexpr int kChannelRegs = 72;
    constexpr int kGlobalRegs = 4;
    constexpr int kChipBytes = 2 * (kChannelRegs + kGlobalRegs);
    auto* reply = reinterpret_cast<tagRADAR_LONG_CHAIN_REPLY*>(user);
    // Each chip takes 2 * (72 + 4) = 152 bytes, so two chips need 306 with the leading bytes.
    if (int64_t{length} != int64_t{reply->n} * kChipBytes + kLeadBytes) return RADAR_CMD_RET_SEND_FAILED;
    // Unlike the other replies, the high byte comes first: 12 34 gives 0x1234.
    auto bigEndian = [](const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); };
    const uint8_t* p = payload + kLeadBytes;
    // One pointer runs through both inner loops because each chip's global registers directly
    // follow its channel registers. Chip 1 starts at index 72 in channelRegs and at 4 in
    // globalRegs.
    for (int chip = 0; chip < reply->n; ++chip) {
        for (int i = 0; i < kChannelRegs; ++i, p += 2)
            reply->channelRegs[chip * kChannelRegs + i] = bigEndian(p);
        for (int i = 0; i < kGlobalRegs; ++i, p += 2)
            reply->globalRegs[chip * kGlobalRegs + i] = bigEndian(p);
    }
    return RADAR_CMD_RET_SUCCESS;
}
