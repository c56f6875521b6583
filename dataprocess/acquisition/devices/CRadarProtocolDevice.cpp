/*
 * Carries framed commands to the board and checked replies back over a borrowed device's command
 * channel. An exchange clears waiting input, builds the request in mFrame, writes it, reads a
 * fixed-size head, then reads as many bytes as the head announces into mReply, and hands the
 * payload to a check that fills the caller's struct. Opening command mode stores the version and
 * buffer size the board answered with, and that version goes to the later reply checks. The two
 * buffers are shared by all exchanges of one object, so a second exchange must not start before
 * the first has returned.
 */
#include "dataprocess/acquisition/devices/CRadarProtocolDevice.h"

#include <algorithm>
#include <cstring>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/devices/RadarCmdFrame_internal.h"
#include "dataprocess/acquisition/devices/RadarProtocolReplies_internal.h"

namespace {
constexpr int kOpenCmdModeId = 0xFF;
constexpr int kCloseCmdModeId = 0xFE;
constexpr int kReadVersionId = 0x00;
constexpr uint32_t kWriteTimeoutMs = 100;
constexpr uint32_t kHeadTimeoutMs = 2000;
constexpr uint32_t kReplyTimeoutMs = 2000;
constexpr int kInitialProtocolVersion = RADAR_PROTOCOL_VERSION_3;
constexpr int kInitialBufferSize = 64;
constexpr int kMinBufferSize = 32;
constexpr int kMaxBufferSize = 1024;
// Highest version first; OpenCmdMode passes over the one it has already tried.
constexpr int kRetryOrder[] = {3, 2, 1, 0};
constexpr const char* kUnknown = "Unknown";
constexpr const char* kSerialNumber = "TEST_TTY_01";
constexpr int kSkipChunk = 256;

// Reads and drops length bytes of the command channel within timeoutMs.
void SkipCmdData(IRadarDevice* device, int length, uint32_t timeoutMs) {
    uint8_t scratch[kSkipChunk];
    const uint32_t start = MS_GetTime();
    while (length > 0) {
        // Unsigned subtraction keeps the elapsed time right when the 32-bit millisecond value
        // wraps.
        const uint32_t elapsed = MS_GetTime() - start;
        if (elapsed >= timeoutMs) return;
        // Each read gets just what is left of timeoutMs, so the limit covers the whole skip and
        // not one chunk. 600 bytes go as 256, 256 and 88 when the reads are full.
        const int got = device->ReadCmdData(scratch, std::min(length, kSkipChunk), timeoutMs - elapsed, 1);
        if (got <= 0) return;
        length -= got;
    }
}
}  // namespace

// Nothing is sent here: version 3 and 64 bytes are assumptions that hold until OpenCmdMode
// succeeds.
CRadarProtocolDevice::CRadarProtocolDevice(IRadarDevice* device)
    : mpDevice(device),
      mHardwareNumber1(0),
      mHardwareNumber2(0),
      mVersion(kUnknown),
      mSerialNumber(kUnknown),
      mProtocolVersion(kInitialProtocolVersion),
      mBufferSize(kInitialBufferSize) {}

// The frame buffers are scratch space of one object: a copy gets its own.
CRadarProtocolDevice::CRadarProtocolDevice(const CRadarProtocolDevice& other)
    : IRadarProtocol(other),
      mpDevice(other.mpDevice),
      mHardwareNumber1(other.mHardwareNumber1),
      mHardwareNumber2(other.mHardwareNumber2),
      mVersion(other.mVersion),
      mSerialNumber(other.mSerialNumber),
      mProtocolVersion(other.mProtocolVersion),
      mBufferSize(other.mBufferSize) {}

// mFrame and mReply stay this object's own. Afterwards both objects use the same device, and
// nothing here keeps their exchanges apart.
CRadarProtocolDevice& CRadarProtocolDevice::operator=(const CRadarProtocolDevice& other) {
    if (this == &other) return *this;
    IRadarProtocol::operator=(other);
    mpDevice = other.mpDevice;
    mHardwareNumber1 = other.mHardwareNumber1;
    mHardwareNumber2 = other.mHardwareNumber2;
    mVersion = other.mVersion;
    mSerialNumber = other.mSerialNumber;
    mProtocolVersion = other.mProtocolVersion;
    mBufferSize = other.mBufferSize;
    return *this;
}

CRadarProtocolDevice::~CRadarProtocolDevice() = default;

bool CRadarProtocolDevice::ComposeFrame(int commandId, const void* data, int length) {
    if (length < 0) length = 0;
    if (length > RADAR_CMD_FRAME_MAX_PAYLOAD || (data == nullptr && length > 0)) return false;
    // The frame's length field counts the 2-byte command id and the payload, so 4 payload bytes
    // give 6. The limit must be tested before this cast to 16 bits.
    const uint16_t n = static_cast<uint16_t>(length + 2);
    const uint32_t size = static_cast<uint32_t>(n) + RADAR_CMD_FRAME_OVERHEAD;
    if (!mFrame.SetBufferSize(size)) {
        DbgOutputA(DBG_LEVEL_ERROR, "CRadarProtocolDevice: no memory for a command frame of %u bytes\r\n", size);
        return false;
    }
    // SendCommandFrame takes the number of bytes to write from this size.
    mFrame.SetAvailSize(size);
    uint8_t* frame = mFrame.GetBuffer();
    RadarCmdFrame_PutHead(frame, n);
    PutLE16(frame + RADAR_CMD_FRAME_COMMAND_AT, static_cast<uint16_t>(commandId));
    if (length > 0) std::memcpy(frame + RADAR_CMD_FRAME_PAYLOAD_AT, data, static_cast<size_t>(length));
    RadarCmdFrame_PutTail(frame, n);
    return true;
}

uint16_t CRadarProtocolDevice::SendCommandFrame(int commandId, const void* data, int length) {
    if (mpDevice == nullptr || !ComposeFrame(commandId, data, length)) return RADAR_CMD_RET_SEND_FAILED;
    const int size = static_cast<int>(mFrame.GetAvailSize());
    // A partial write counts as a failure, since the board would be left with an incomplete frame.
    if (mpDevice->WriteCmdData(mFrame.GetBuffer(), size, kWriteTimeoutMs) < size)
        return RADAR_CMD_RET_SEND_FAILED;
    return RADAR_CMD_RET_SUCCESS;
}

uint16_t CRadarProtocolDevice::TransactCommand(const char* logName, int commandId, const void* data,
                                               int length, RADAR_CMD_REPLY_CHECK check, uint64_t user,
                                               uint32_t timeoutMs) {
    // A reply carries no request number: one that came after its exchange gave up, or the rest of
    // a broken one, would be taken for this request's answer, and every later answer would be
    // one behind.
    DropWaitingReplies();
    uint16_t result = SendCommandFrame(commandId, data, length);
    // This return also covers a null device, which SendCommandFrame reports as a failed send; the
    // reads below rely on it.
    if (result != RADAR_CMD_RET_SUCCESS) return result;

    uint8_t head[RADAR_CMD_FRAME_HEAD_SIZE];
    tagRADAR_CMD_FRAME reply{};
    // The wait for the head is fixed; the caller's timeoutMs applies to the bytes after it.
    if (mpDevice->ReadCmdData(head, sizeof head, kHeadTimeoutMs, 1) < static_cast<int>(sizeof head)) {
        result = RADAR_CMD_RET_NO_REPLY;
    } else {
        RadarCmdFrame_ReadHead(head, &reply);
        // With a wrong magic the length field means nothing, so no further bytes are read by it.
        if (reply.magic != RADAR_CMD_FRAME_MAGIC) result = RADAR_CMD_RET_BAD_REPLY;
    }
    if (result == RADAR_CMD_RET_SUCCESS) {
        // Sized from N (at most 65539 bytes): what follows the head is N bytes and the tail.
        const int rest = reply.length + RADAR_CMD_FRAME_TAIL_SIZE;
        // A buffer kept from a shorter reply that cannot grow must not take this one: the reply
        // is read past instead, so that the next exchange finds the channel in step.
        const bool held = mReply.SetBufferSize(static_cast<uint32_t>(rest)) != 0;
        uint8_t* body = mReply.GetBuffer();
        if (!held) {
            DbgOutputA(DBG_LEVEL_ERROR, "%s: no memory for a reply of %d bytes\r\n", logName, rest);
            SkipCmdData(mpDevice, rest, timeoutMs);
            result = RADAR_CMD_RET_REPLY_SIZE;
        } else if (mpDevice->ReadCmdData(body, rest, timeoutMs, 1) < rest) {
            result = RADAR_CMD_RET_NO_REPLY;
        } else if (reply.length < 2) {
            // No room for a reply id: the frame cannot be read.
            result = RADAR_CMD_RET_REPLY_SIZE;
        } else {
            RadarCmdFrame_ReadBody(body, &reply);
            // A reply answers under the request's id plus a fixed offset; any other id belongs to
            // another exchange.
            const uint16_t replyId = static_cast<uint16_t>(commandId + RADAR_CMD_REPLY_ID_OFFSET);
            if (reply.tail != RADAR_CMD_FRAME_TAIL || reply.commandId != replyId) {
                result = RADAR_CMD_RET_BAD_REPLY;
            } else if (check != nullptr) {
                // The check sees the payload behind the 2-byte id: a length of 6 leaves it 4
                // bytes. Its return value becomes the result of the exchange, and without a check
                // a well-formed reply with the right id is enough.
                result = check(static_cast<eRADAR_PROTOCOL_VERSION>(mProtocolVersion), body + 2,
                               reply.length - 2, user);
            }
        }
    }
    if (result != RADAR_CMD_RET_SUCCESS) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: CMDID(0x%04X) failed with:%04X\r\n", logName,
                   static_cast<unsigned>(commandId), static_cast<unsigned>(result));
        // A failed exchange may leave part of its reply behind; what has arrived by now is dropped
        // here, later bytes by the next exchange.
        DropWaitingReplies();
    }
    return result;
}

void CRadarProtocolDevice::DropWaitingReplies() {
    if (mpDevice != nullptr) mpDevice->ResetCmdInputBuffer(0);
}

uint16_t CRadarProtocolDevice::OpenCmdModeOnce(int version) {
    tagRADAR_OPEN_CMD_REPLY reply{};
    uint8_t payload[2];
    PutLE16(payload, static_cast<uint16_t>(version));
    // Version 0 is asked for with an empty payload, the others with their number in two bytes.
    const int length = version == RADAR_PROTOCOL_VERSION_0 ? 0 : static_cast<int>(sizeof payload);
    const uint16_t result =
        TransactCommand("CRadarProtocolDevice::OpenCmdMode", kOpenCmdModeId, payload, length,
                        &ParseOpenCmdModeReply, reinterpret_cast<uint64_t>(&reply), kReplyTimeoutMs);
    if (result != RADAR_CMD_RET_SUCCESS) return result;
    // The board's answer counts, not the version asked for. Both fields change only after success,
    // so a failed attempt keeps the earlier values.
    mProtocolVersion = reply.version;
    // Held within 32 to 1024: an answer of 16 becomes 32 and 4096 becomes 1024. The log line below
    // shows the number as received.
    mBufferSize = reply.bufferSize < kMinBufferSize   ? kMinBufferSize
                  : reply.bufferSize > kMaxBufferSize ? kMaxBufferSize
                                                      : reply.bufferSize;
    DbgOutputA(DBG_LEVEL_INFO, "protocol version = %d, send_recv buffer size = %d\r\n", reply.version,
               reply.bufferSize);
    return result;
}

int CRadarProtocolDevice::OpenCmdMode(int retry, int version) {
    if (mpDevice == nullptr) return 0;
    const bool known = version >= RADAR_PROTOCOL_VERSION_0 && version <= RADAR_PROTOCOL_VERSION_3;
    // With retry, version 2 is tried in the order 2, 3, 1, 0. An unknown version such as 7 sends
    // nothing here and goes straight to 3, 2, 1, 0, or returns 0 without retry.
    if (known && OpenCmdModeOnce(version) == RADAR_CMD_RET_SUCCESS) return 1;
    if (!retry) return 0;
    for (int other : kRetryOrder) {
        if (other == version) continue;
        if (OpenCmdModeOnce(other) == RADAR_CMD_RET_SUCCESS) return 1;
    }
    return 0;
}

// The negotiated version and buffer size stay in place after closing.
int CRadarProtocolDevice::CloseCmdMode() {
    return TransactCommand("CRadarProtocolDevice::CloseCmdMode", kCloseCmdModeId, nullptr, 0,
                           &CheckCmdAckData_RetCode, 0, kReplyTimeoutMs) == RADAR_CMD_RET_SUCCESS;
}

void CRadarProtocolDevice::ResetCmdInputBuffer(uint32_t ms) {
    if (mpDevice != nullptr) mpDevice->ResetCmdInputBuffer(ms);
}

int CRadarProtocolDevice::GetProtocolVersion() { return mProtocolVersion; }

int CRadarProtocolDevice::GetWriteBufferMaxSize() { return mBufferSize; }

int CRadarProtocolDevice::UpdateVersion() {
    // Cleared before the exchange, so that a failed read leaves "Unknown" and zeros and not the
    // data of an earlier board.
    mHardwareNumber1 = 0;
    mHardwareNumber2 = 0;
    mVersion.Set(kUnknown);
    if (mpDevice == nullptr) return 0;
    tagRADAR_VERSION_REPLY reply{};
    if (TransactCommand("CRadarProtocolDevice::UpdateVersion", kReadVersionId, nullptr, 0, &ParseVersionReply,
                        reinterpret_cast<uint64_t>(&reply), kReplyTimeoutMs) != RADAR_CMD_RET_SUCCESS)
        return 0;
    mHardwareNumber1 = reply.hardwareNumber1;
    mHardwareNumber2 = reply.hardwareNumber2;
    mVersion = reply.text;
    DbgOutputA(DBG_LEVEL_INFO, "GetVersion Return: %s_%d.%d\r\n", mVersion.GetString(), mHardwareNumber1,
               mHardwareNumber2);
    return 1;
}

int CRadarProtocolDevice::UpdateSerialNumber() {
    mSerialNumber.Set(kSerialNumber);
    return 1;
}

uint16_t CRadarProtocolDevice::SendCommand(int commandId, const void* data, int length,
                                           RADAR_CMD_REPLY_CHECK check, uint64_t user, uint32_t timeoutMs) {
    // Hands back the 16-bit result code itself, where the other operations reduce it to 1 or 0.
    return TransactCommand("CRadarProtocolDevice::SendCommand", commandId, data, length, check, user,
                           timeoutMs);
}

uint16_t CRadarProtocolDevice::SendCommand_NoCheckAck(int commandId, const void* data, int length) {
    // No reply is read and waiting input is not cleared first. An answer the board sends anyway
    // stays on the channel until the next checked exchange drops it.
    return SendCommandFrame(commandId, data, length);
}

void CRadarProtocolDevice::GetVersionText(CBaseStringA* out) const {
    if (out != nullptr) out->Set(&mVersion);
}

void CRadarProtocolDevice::GetSerialNumberText(CBaseStringA* out) const {
    if (out != nullptr) out->Set(&mSerialNumber);
}

int CRadarProtocolDevice::GetHardwareNumber1() const { return mHardwareNumber1; }

int CRadarProtocolDevice::GetHardwareNumber2() const { return mHardwareNumber2; }
