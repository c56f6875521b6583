// Register and parameter lists of CRadarProtocolDevice: split into frames that fit the board's
// send/receive buffer, one exchange per frame.
#include <algorithm>

#include "dataprocess/acquisition/devices/CRadarProtocolDevice.h"
#include "dataprocess/acquisition/devices/RadarCmdFrame_internal.h"
#include "dataprocess/acquisition/devices/RadarProtocolReplies_internal.h"

namespace {
constexpr int kWriteRegisterId = 0x01;
constexpr int kReadRegisterId = 0x02;
// Frame overhead (12 bytes, the register payload's own command id included) and the chip address.
constexpr int kItemOverhead = 12;
// A chip address, when present, takes two more bytes of the frame, so a frame that carries one has
// 14 bytes of overhead instead of 12.
constexpr int kChipAddrOverhead = 2;
constexpr uint32_t kMsPerItem = 50;
constexpr uint32_t kMinListTimeoutMs = 2000;
// Timeouts come in steps of 50, so the limit of 2002 splits between 40 items (2000 ms, the
// minimum) and 41 items (2050 ms, used as computed).
constexpr uint32_t kShortListLimitMs = 2002;

// A list frame waits 50 ms per item for its reply, but never less than 2000 ms.
uint32_t ListTimeoutMs(int n) {
    // The cast makes a negative count wrap to a huge timeout, so n must not be negative here; the
    // public list methods refuse such counts through ValidList first.
    const uint32_t timeout = static_cast<uint32_t>(n) * kMsPerItem;
    return timeout < kShortListLimitMs ? kMinListTimeoutMs : timeout;
}

int ItemOverhead(int hasChipAddr) { return kItemOverhead + (hasChipAddr ? kChipAddrOverhead : 0); }

// A negative count, or a count without its arrays, is refused before anything is sent.
bool ValidList(int n, const void* first, const void* second) {
    // An empty list is valid even with null arrays, because no element is read from them.
    // ForEachRun then sends nothing and reports success.
    return n >= 0 && (n == 0 || (first != nullptr && second != nullptr));
}

// A list too long for one frame composes nothing: it is refused, not sent empty.
bool Composed(const CBaseBuffer& payload, int n) { return n <= 0 || payload.GetAvailSize() > 0; }

// Runs send over [0, n) in runs of at most capacity items; stops at the first failing run.
template <typename SendRun>
int ForEachRun(int n, int capacity, SendRun send) {
    // When the buffer is smaller than the overhead, the computed capacity is zero or negative.
    // Raising it to 1 keeps the loop advancing; with a step of 0 it would never end.
    capacity = std::max(capacity, 1);
    // With n = 300 and capacity = 126 the runs are (0, 126), (126, 126) and (252, 48). A failing
    // run ends the loop, but nothing undoes the runs sent before it, so a result of 0 can mean a
    // partly processed list.
    for (int first = 0; first < n; first += capacity)
        if (!send(first, std::min(capacity, n - first))) return 0;
    return 1;
}
}  // namespace

// One item width per register is counted for a read. For a 1024-byte buffer, a chip address and
// 4-byte items, (1024 - 14) / 4 gives 252 registers per frame.
int CRadarProtocolDevice::GetRegisterItemReadMaxCount(int registerBitType, int hasChipAddr) {
    return (mBufferSize - ItemOverhead(hasChipAddr)) / RadarProtocol_ItemWidth(registerBitType);
}

// Each written register costs two item widths, one for its address and one for its value. The
// 1024-byte example with 4-byte items and a chip address gives (1024 - 14) / 8 = 126 registers.
int CRadarProtocolDevice::GetRegisterItemWriteMaxCount(int registerBitType, int hasChipAddr) {
    return (mBufferSize - ItemOverhead(hasChipAddr)) / (2 * RadarProtocol_ItemWidth(registerBitType));
}

// Performs exactly one exchange and does no splitting, so n has to be within
// GetRegisterItemReadMaxCount; ReadRegisterItemList takes care of that.
int CRadarProtocolDevice::ReadRegisterItemList_Priv(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                                    const uint32_t* addr, uint32_t* value, int n) {
    CBaseBuffer payload;
    RadarProtocol_ComposeCmdData_ReadRegister(&payload, registerBitType, hasChipAddr, chipAddr, addr, n);
    // The reply descriptor tells the parser how many items to expect, how wide they are and where
    // to store them. It lives on this stack frame and is handed over as an integer holding its
    // address, so it must stay in scope until TransactCommand returns.
    tagRADAR_VALUES_REPLY reply{n, RadarProtocol_ItemWidth(registerBitType), value};
    return TransactCommand("CRadarProtocolDevice::ReadRegisterItemList_Priv", kReadRegisterId,
                           payload.GetBuffer(), static_cast<int>(payload.GetAvailSize()),
                           &ParseRegisterReadReply, reinterpret_cast<uint64_t>(&reply),
                           ListTimeoutMs(n)) == RADAR_CMD_RET_SUCCESS;
}

// The write counterpart: one frame and one acknowledgement, whose return code
// CheckCmdAckData_RetCode judges. No values come back, so the callback argument is 0.
int CRadarProtocolDevice::WriteRegisterItemList_Priv(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                                     const uint32_t* addr, const uint32_t* value, int n) {
    CBaseBuffer payload;
    RadarProtocol_ComposeCmdData_WriteRegister(&payload, registerBitType, hasChipAddr, chipAddr, addr, value,
                                               n);
    return TransactCommand("CRadarProtocolDevice::WriteRegisterItemList_Priv", kWriteRegisterId,
                           payload.GetBuffer(), static_cast<int>(payload.GetAvailSize()),
                           &CheckCmdAckData_RetCode, 0, ListTimeoutMs(n)) == RADAR_CMD_RET_SUCCESS;
}

int CRadarProtocolDevice::ReadRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                           uint32_t addr, uint32_t* value) {
    // The single-item read bypasses ValidList, so the output pointer is checked here.
    if (value == nullptr) return 0;
    // The by-value parameter serves as a one-element address array, which stays alive for the
    // whole call.
    return ReadRegisterItemList_Priv(registerBitType, hasChipAddr, chipAddr, &addr, value, 1);
}

int CRadarProtocolDevice::WriteRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                            uint32_t addr, uint32_t value) {
    return WriteRegisterItemList_Priv(registerBitType, hasChipAddr, chipAddr, &addr, &value, 1);
}

// Success here means only that the frame was sent. No reply is awaited, so a refusal by the board
// goes unnoticed by this method.
int CRadarProtocolDevice::WriteRegisterItem_NoCheckAck(int registerBitType, int hasChipAddr,
                                                       uint16_t chipAddr, uint32_t addr, uint32_t value) {
    CBaseBuffer payload;
    RadarProtocol_ComposeCmdData_WriteRegister(&payload, registerBitType, hasChipAddr, chipAddr, &addr,
                                               &value, 1);
    return SendCommandFrame(kWriteRegisterId, payload.GetBuffer(),
                            static_cast<int>(payload.GetAvailSize())) == RADAR_CMD_RET_SUCCESS;
}

int CRadarProtocolDevice::ReadRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                               const uint32_t* addr, uint32_t* value, int n) {
    if (!ValidList(n, addr, value)) return 0;
    // The address and value arrays advance together, so value[i] always belongs to addr[i] across
    // frame borders. After a failure, value may already hold results of earlier runs.
    return ForEachRun(n, GetRegisterItemReadMaxCount(registerBitType, hasChipAddr),
                      [&](int first, int count) {
                          return ReadRegisterItemList_Priv(registerBitType, hasChipAddr, chipAddr,
                                                           addr + first, value + first, count);
                      });
}

int CRadarProtocolDevice::WriteRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                                const uint32_t* addr, const uint32_t* value, int n) {
    if (!ValidList(n, addr, value)) return 0;
    // A stale byte in the input would fail the first reply.
    ResetCmdInputBuffer(0);
    // The input is cleared once, before the first run; later runs rely on each exchange having
    // taken its own acknowledgement.
    return ForEachRun(n, GetRegisterItemWriteMaxCount(registerBitType, hasChipAddr),
                      [&](int first, int count) {
                          return WriteRegisterItemList_Priv(registerBitType, hasChipAddr, chipAddr,
                                                            addr + first, value + first, count);
                      });
}

int CRadarProtocolDevice::WriteRegisterItemList_NoCheckAck(int registerBitType, int hasChipAddr,
                                                           uint16_t chipAddr, const uint32_t* addr,
                                                           const uint32_t* value, int n) {
    if (!ValidList(n, addr, value)) return 0;
    CBaseBuffer payload;
    // Runs follow each other without waiting for the board, and only a failed send stops the
    // sequence.
    return ForEachRun(
        n, GetRegisterItemWriteMaxCount(registerBitType, hasChipAddr), [&](int first, int count) {
            RadarProtocol_ComposeCmdData_WriteRegister(&payload, registerBitType, hasChipAddr, chipAddr,
                                                       addr + first, value + first, count);
            return SendCommandFrame(kWriteRegisterId, payload.GetBuffer(),
                                    static_cast<int>(payload.GetAvailSize())) == RADAR_CMD_RET_SUCCESS;
        });
}

// Unlike the register lists, parameters are not split: the whole list must fit one frame, or the
// call fails. The caller supplies the timeout, which is not scaled by n.
int CRadarProtocolDevice::SendParameterList(const char* logName, int commandId, int n, const uint16_t* ids,
                                            const uint32_t* values, uint32_t timeoutMs) {
    if (mpDevice == nullptr || (n > 0 && (ids == nullptr || values == nullptr))) return 0;
    CBaseBuffer payload;
    RadarProtocol_ComposeCmdData_SetParameter(&payload, n, ids, values);
    // With n at zero or below, an empty payload is acceptable and the command is still sent; with
    // items requested, an empty payload means composing failed.
    if (!Composed(payload, n)) return 0;
    return TransactCommand(logName, commandId, payload.GetBuffer(), static_cast<int>(payload.GetAvailSize()),
                           &CheckCmdAckData_RetCode, 0, timeoutMs) == RADAR_CMD_RET_SUCCESS;
}

int CRadarProtocolDevice::SetParameter(int commandId, int n, const uint16_t* ids, const uint32_t* values,
                                       uint32_t timeoutMs) {
    return SendParameterList("CRadarProtocolDevice::SetParameter", commandId, n, ids, values, timeoutMs);
}

int CRadarProtocolDevice::GetParameter(int commandId, int n, const uint16_t* ids, uint32_t* values,
                                       uint32_t timeoutMs) {
    if (mpDevice == nullptr || (n > 0 && (ids == nullptr || values == nullptr))) return 0;
    // The count also goes into the reply descriptor, so a negative one becomes 0 before both the
    // request and the parser see it.
    if (n < 0) n = 0;
    CBaseBuffer payload;
    RadarProtocol_ComposeCmdData_GetParameter(&payload, n, ids);
    if (!Composed(payload, n)) return 0;
    // The item width is fixed at 4 bytes, matching the uint32_t output array. As with register
    // reads, the descriptor must outlive the exchange.
    tagRADAR_VALUES_REPLY reply{n, 4, values};
    return TransactCommand("CRadarProtocolDevice::GetParameter", commandId, payload.GetBuffer(),
                           static_cast<int>(payload.GetAvailSize()), &ParseGetParameterReply,
                           reinterpret_cast<uint64_t>(&reply), timeoutMs) == RADAR_CMD_RET_SUCCESS;
}
