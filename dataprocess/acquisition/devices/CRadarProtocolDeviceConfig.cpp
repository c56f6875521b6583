// Work-mode and configuration commands of CRadarProtocolDevice: work mode, chip and data-path
// description, the on-board 1D-FFT pad-zero mode and the Ostrel phased-array registers. Each gives
// 1 when its exchange gave result 0.
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/devices/CRadarProtocolDevice.h"
#include "dataprocess/acquisition/devices/RadarCmdFrame_internal.h"
#include "dataprocess/acquisition/devices/RadarProtocolReplies_internal.h"

namespace {
// Command ids of the board protocol. Several setters share 0x12 and are told apart by the
// parameter ids below.
constexpr int kSetParameterId = 0x12;
constexpr int kSetCascadingModeId = 0x14;
constexpr int kSet1DFFTPadZeroModeId = 0x15;
constexpr int kSetInterfaceTypeId = 0x16;
constexpr int kSetMCUFunctionId = 0x17;
constexpr int kSetNOPConfigId = 0x23;
constexpr int kReadFactoryConfigId = 0x24;
constexpr int kUpdateFactoryResultId = 0x25;
constexpr int kWriteOstrelLongChainId = 0x30;
constexpr int kReadOstrelLongChainId = 0x31;
constexpr int kOstrelTxRotationId = 0x32;
constexpr int kOstrelPhaseShiftConfigId = 0x33;
constexpr int kOstrelPhaseShiftRegisterId = 0x34;

// Parameter ids of command 0x12.
constexpr uint16_t kParamWorkMode = 0;
constexpr uint16_t kParamDSRate = 1;
constexpr uint16_t kParamMCUDataWrapper = 3;
constexpr uint16_t kParamDataTransfer = 4;
constexpr uint16_t kParamChipCount = 5;
constexpr uint16_t kParamChipAddr = 6;
constexpr uint16_t kParamRegisterBitType = 7;

// Work modes (parameter 0).
constexpr uint32_t kModeTransfer = 0;
constexpr uint32_t kModeMTT = 1;
constexpr uint32_t kModeVitalSign = 2;
constexpr uint32_t kModeGR = 3;
constexpr uint32_t kModeABD = 4;

// Parameter ids of the NOP configuration (command 0x23).
constexpr uint16_t kNOPEnable = 0;
constexpr uint16_t kNOPValue1 = 1;
constexpr uint16_t kNOPValue2 = 2;
constexpr uint16_t kNOPList1Item = 3;
constexpr uint16_t kNOPList2Item = 4;

constexpr uint32_t kReplyTimeoutMs = 2000;
// A computed long-chain timeout below this is replaced by kReplyTimeoutMs.
constexpr uint32_t kShortLongChainLimitMs = 2002;
constexpr uint32_t kLongChainMsPerRegister = 50;

// One Ostrel chip on the long chain: its four channels of 18 registers and 4 global registers.
constexpr int kOstrelChannelRegs = 72;
constexpr int kOstrelGlobalRegs = 4;
// (72 + 4) registers * 2 bytes = 152; both constants above enter here, so the three must change
// together.
constexpr int kLongChainChipBytes = 152;
constexpr int kLongChainHeadBytes = 4;  // uint16 0, uint16 n
// The frame's N is 16 bits: 152 n + 6 (write) must stay within 65535.
constexpr int kLongChainMaxChips = (RADAR_CMD_FRAME_MAX_PAYLOAD - kLongChainHeadBytes) / kLongChainChipBytes;

constexpr int kTxRotationParams = 9;
constexpr int kPadZeroParams = 7;

constexpr const char* kPrefix = "CRadarProtocolDevice::";

// "CRadarProtocolDevice::<operation>", the name an exchange logs under.
struct LogName {
    // The text lives as long as the object. A temporary LogName lasts until the end of the full
    // expression, so its text may be passed to a call but not kept.
    explicit LogName(const char* operation) { std::snprintf(text, sizeof text, "%s%s", kPrefix, operation); }
    // snprintf cuts at 79 characters; the longest name used here,
    // WriteOstrelRegister_LongChainMode with the prefix, takes 55.
    char text[80];
};

// The packed chip addresses: the low byte of each of the four, chip 0 lowest.
uint32_t PackChipAddresses(const uint16_t* chipAddr) {
    uint32_t packed = 0;
    // Goes from the last address down so that chip 0 ends in the lowest byte: 0x20, 0x21, 0x22,
    // 0x23 give 0x23222120. Four entries are read whatever the chip count, and the high byte of
    // each is dropped.
    for (int i = 3; i >= 0; --i) packed = packed << 8 | (chipAddr[i] & 0xFFu);
    return packed;
}

// Maps the host's data type to the board's code. Types 0 and 2 share code 3, and anything not
// listed, type 1 included, gives 0.
uint32_t DataTransferCode(int dataType) {
    switch (dataType) {
        case 0:
        case 2:
            return 3;
        case 3:
            return 1;
        case 4:
            return 2;
        default:
            return 0;
    }
}

// Runs the other way from DataTransferCode: 0, 1, 2, 3 give back 1, 3, 4, 0. Type 2 does not
// survive the round trip, as its code 3 comes back as 0. An unknown code is taken as type 1.
int FactoryDataType(uint16_t code) {
    switch (code) {
        case 0:
            return 1;  // 1dfft
        case 1:
            return 3;  // 2dfft
        case 2:
            return 4;  // 2dfft_peak
        case 3:
            return 0;  // raw
        default:
            return 1;
    }
}

// 0 gives 2, 2 gives 1, and other values give 0.
uint16_t DspOutputCode(int dspOutputType) { return dspOutputType == 0 ? 2 : dspOutputType == 2 ? 1 : 0; }
// 5 gives 1, 6 gives 2, and other types fall back to 0.
uint16_t ChipTypeCode(int chipType) { return chipType == 5 ? 1 : chipType == 6 ? 2 : 0; }
uint16_t ConfigInterfaceCode(int configInterface) {
    // Just 1 and 2 pass; the test comes before the cast, so a value such as 65537 gives 0 and is
    // not cut down to 1.
    return configInterface == 1 || configInterface == 2 ? static_cast<uint16_t>(configInterface) : 0;
}

// A list item carries the register address in its high and the value in its low 32 bits.
uint32_t PackNOPItem(const void* item) {
    // The pointer itself is the data and is never followed. Holding both halves takes a 64-bit
    // pointer.
    const uint64_t bits = reinterpret_cast<uintptr_t>(item);
    // The halves change places and keep 16 bits each: the value goes to the high half, the address
    // to the low. Address 0x12 with value 0x34, stored as 0x0000001200000034, is sent as
    // 0x00340012.
    return static_cast<uint32_t>((bits & 0xFFFFu) << 16) | static_cast<uint32_t>((bits >> 32) & 0xFFFFu);
}

void PutBytes(std::vector<uint8_t>* out, uint32_t value, int width) {
    // Grow first, then take data(): resize may move the storage, so a pointer taken before it
    // could dangle.
    out->resize(out->size() + static_cast<size_t>(width));
    PutLE(out->data() + out->size() - width, value, width);
}
}  // namespace

// The five mode setters send the same one-item list, parameter 0 of command 0x12, and differ in
// the value, 0 to 4. Ids and values are parallel arrays, so with a count of 1 the addresses of two
// locals serve as the list.
int CRadarProtocolDevice::SetDataTransferMode() {
    const uint16_t id = kParamWorkMode;
    const uint32_t value = kModeTransfer;
    return SendParameterList(LogName("SetDataTransferMode").text, kSetParameterId, 1, &id, &value,
                             kReplyTimeoutMs);
}

int CRadarProtocolDevice::SetMTTMode() {
    const uint16_t id = kParamWorkMode;
    const uint32_t value = kModeMTT;
    return SendParameterList(LogName("SetMTTMode").text, kSetParameterId, 1, &id, &value, kReplyTimeoutMs);
}

int CRadarProtocolDevice::SetVitalSignMode() {
    const uint16_t id = kParamWorkMode;
    const uint32_t value = kModeVitalSign;
    return SendParameterList(LogName("SetVitalSignMode").text, kSetParameterId, 1, &id, &value,
                             kReplyTimeoutMs);
}

int CRadarProtocolDevice::SetGRMode() {
    const uint16_t id = kParamWorkMode;
    const uint32_t value = kModeGR;
    return SendParameterList(LogName("SetGRMode").text, kSetParameterId, 1, &id, &value, kReplyTimeoutMs);
}

int CRadarProtocolDevice::SetABDMode() {
    const uint16_t id = kParamWorkMode;
    const uint32_t value = kModeABD;
    return SendParameterList(LogName("SetABDMode").text, kSetParameterId, 1, &id, &value, kReplyTimeoutMs);
}

int CRadarProtocolDevice::ReadFactoryConfig(int* chipCount, int* chipCount2, int* rxChannelCount,
                                            int* dataType, int* fftOutputCols, int* chirpsPerFrame,
                                            int* dsRate) {
    tagRADAR_FACTORY_CONFIG_REPLY reply{};
    // The parser fills the local reply through the user argument. The caller's variables are
    // written only after success, so on failure they keep what they held.
    if (TransactCommand(LogName("ReadFactoryConfig").text, kReadFactoryConfigId, nullptr, 0,
                        &ParseFactoryConfigReply, reinterpret_cast<uint64_t>(&reply),
                        kReplyTimeoutMs) != RADAR_CMD_RET_SUCCESS)
        return 0;
    const uint16_t* w = reply.words;
    // A null pointer means the caller does not want that item.
    if (chipCount != nullptr) *chipCount = w[1];
    if (chipCount2 != nullptr) *chipCount2 = w[1];
    if (rxChannelCount != nullptr) *rxChannelCount = w[2];
    // The one word that is translated; the others are handed over as the board sent them.
    if (dataType != nullptr) *dataType = FactoryDataType(w[3]);
    if (fftOutputCols != nullptr) *fftOutputCols = w[4];
    if (chirpsPerFrame != nullptr) *chirpsPerFrame = w[5];
    if (dsRate != nullptr) *dsRate = w[6];
    return 1;
}

int CRadarProtocolDevice::UpdateFactoryResult(int result) {
    uint8_t payload[4];
    // The sign survives as two's complement: -1 goes out as four 0xFF bytes.
    PutLE32(payload, static_cast<uint32_t>(result));
    return TransactCommand(LogName("UpdateFactoryResult").text, kUpdateFactoryResultId, payload,
                           sizeof payload, &CheckCmdAckData_RetCode, 0,
                           kReplyTimeoutMs) == RADAR_CMD_RET_SUCCESS;
}

int CRadarProtocolDevice::SetDSRate(int rate) {
    const uint16_t id = kParamDSRate;
    // No range check is made, so a negative rate is sent as a large unsigned number.
    const uint32_t value = static_cast<uint32_t>(rate);
    return SendParameterList(LogName("SetDSRate").text, kSetParameterId, 1, &id, &value, kReplyTimeoutMs);
}

int CRadarProtocolDevice::EnableMCUDataWrapper(int enable) {
    const uint16_t id = kParamMCUDataWrapper;
    // Sent as given and not reduced to 0 or 1, unlike the enable of SetOstrel_PhaseShiftConfig.
    const uint32_t value = static_cast<uint32_t>(enable);
    return SendParameterList(LogName("EnableMCUDataWrapper").text, kSetParameterId, 1, &id, &value,
                             kReplyTimeoutMs);
}

int CRadarProtocolDevice::PrepareDataTransfer(int dataType) {
    const uint16_t id = kParamDataTransfer;
    // The board gets its own code, not the host's number: data type 3 is sent as 1.
    const uint32_t value = DataTransferCode(dataType);
    return SendParameterList(LogName("PrepareDataTransfer").text, kSetParameterId, 1, &id, &value,
                             kReplyTimeoutMs);
}

int CRadarProtocolDevice::SetChipInfo(int chipCount, const uint16_t* chipAddr) {
    // Refused before anything is sent. A non-null chipAddr must point to four entries even when
    // chipCount is smaller, because the packing reads all four.
    if (chipAddr == nullptr) return 0;
    const LogName name("SetChipInfo");
    const uint16_t countId = kParamChipCount;
    const uint32_t count = static_cast<uint32_t>(chipCount);
    // The count goes first, in a list of its own. If the addresses then fail, the result is 0
    // although the board has already accepted the new count.
    if (!SendParameterList(name.text, kSetParameterId, 1, &countId, &count, kReplyTimeoutMs)) return 0;
    const uint16_t addrId = kParamChipAddr;
    const uint32_t packed = PackChipAddresses(chipAddr);
    return SendParameterList(name.text, kSetParameterId, 1, &addrId, &packed, kReplyTimeoutMs);
}

int CRadarProtocolDevice::SetRegisterBitType(int registerBitType) {
    const uint16_t id = kParamRegisterBitType;
    const uint32_t value = static_cast<uint32_t>(registerBitType);
    return SendParameterList(LogName("SetRegisterBitType").text, kSetParameterId, 1, &id, &value,
                             kReplyTimeoutMs);
}

int CRadarProtocolDevice::SetMCUFunction(int id, int value) {
    // The function id takes the place of the parameter id and keeps its low 16 bits, so 0x10001
    // would be sent as 1.
    const uint16_t functionId = static_cast<uint16_t>(id);
    const uint32_t functionValue = static_cast<uint32_t>(value);
    return SendParameterList(LogName("SetMCUFunction").text, kSetMCUFunctionId, 1, &functionId,
                             &functionValue, kReplyTimeoutMs);
}

int CRadarProtocolDevice::SetCascadingMode(int chipCount, int txChannelCount, int rxChannelCount) {
    uint8_t payload[6];
    PutLE16(payload, static_cast<uint16_t>(chipCount));
    // The receive count goes before the transmit count, the reverse of the argument order: 2
    // chips, 3 transmit and 8 receive channels are sent as 2, 8, 3.
    PutLE16(payload + 2, static_cast<uint16_t>(rxChannelCount));
    PutLE16(payload + 4, static_cast<uint16_t>(txChannelCount));
    return TransactCommand(LogName("SetCascadingMode").text, kSetCascadingModeId, payload, sizeof payload,
                           &CheckCmdAckData_RetCode, 0, kReplyTimeoutMs) == RADAR_CMD_RET_SUCCESS;
}

int CRadarProtocolDevice::SetNOPConfig(int enable, int value1, int value2, CPtrCtrl* list1, CPtrCtrl* list2) {
    const LogName name("SetNOPConfig");
    const uint16_t ids[3] = {kNOPEnable, kNOPValue1, kNOPValue2};
    const uint32_t values[3] = {static_cast<uint32_t>(enable), static_cast<uint32_t>(value1),
                                static_cast<uint32_t>(value2)};
    if (!SendParameterList(name.text, kSetNOPConfigId, 3, ids, values, kReplyTimeoutMs)) return 0;
    // When switching off, the lists are not looked at, and the three values already sent are the
    // whole configuration.
    if (enable == 0) return 1;
    const struct {
        CPtrCtrl* list;
        uint16_t id;
    } lists[2] = {{list1, kNOPList1Item}, {list2, kNOPList2Item}};
    // list1 goes completely before list2, and a null list is passed over like an empty one.
    for (const auto& entry : lists) {
        if (entry.list == nullptr) continue;
        const int count = entry.list->GetCount();
        for (int i = 0; i < count; ++i) {
            const uint32_t packed = PackNOPItem(entry.list->GetAt(i));
            // One call for each item: lists of 5 and 3 items take 8 calls after the first one. The
            // first failure ends the loop, and the items already sent are not taken back.
            if (!SendParameterList(name.text, kSetNOPConfigId, 1, &entry.id, &packed, kReplyTimeoutMs))
                return 0;
        }
    }
    return 1;
}

int CRadarProtocolDevice::Set1DFFTPadZeroMode(int enable, int param1, int param2, int param3, int param4,
                                              int param5, int param6) {
    const int params[kPadZeroParams] = {enable, param1, param2, param3, param4, param5, param6};
    uint16_t ids[kPadZeroParams];
    uint32_t values[kPadZeroParams];
    int n = 0;
    for (int i = 0; i < kPadZeroParams; ++i) {
        // Parameter 0 always goes; 1 to 5 when set (0 or more); 6 only above 0.
        const bool send = i == 0 || (i < 6 ? params[i] >= 0 : params[i] > 0);
        if (!send) continue;
        // Sent entries are packed together but keep their own parameter number. With enable 1 and
        // params 4, -1, 0, -1, -1, 0 the ids are 0, 1, 3 and the values 1, 4, 0; parameter 6 is
        // left out because 0 does not count as set there.
        ids[n] = static_cast<uint16_t>(i);
        values[n] = static_cast<uint32_t>(params[i]);
        ++n;
    }
    return SendParameterList(LogName("Set1DFFTPadZeroMode").text, kSet1DFFTPadZeroModeId, n, ids, values,
                             kReplyTimeoutMs);
}

// The checks both long-chain operations make before anything is sent.
static bool LongChainCountsValid(const char* logName, int n, const uint16_t* channelRegs, int channelRegCount,
                                 const uint16_t* globalRegs, int globalRegCount) {
    // Tested before the products below, which then stay small: 431 * 72 = 31032. An n of 0 is
    // allowed.
    if (n < 0 || n > kLongChainMaxChips) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: n(%d) invalid\r\n", logName, n);
        return false;
    }
    // The counts must match exactly, not just be large enough: n = 2 needs 144 channel registers
    // here and 8 global ones below.
    if (channelRegCount != n * kOstrelChannelRegs) {
        DbgOutputA(DBG_LEVEL_INFO, "%s: nChannelRegisterCount(%d) invalid\r\n", logName, channelRegCount);
        return false;
    }
    if (globalRegCount != n * kOstrelGlobalRegs) {
        DbgOutputA(DBG_LEVEL_INFO, "%s: nGlobalRegisterCount(%d) invalid\r\n", logName, globalRegCount);
        return false;
    }
    // With no chips both counts are 0 and the arrays are never read, so null is accepted.
    return n == 0 || (channelRegs != nullptr && globalRegs != nullptr);
}

int CRadarProtocolDevice::WriteOstrelRegister_LongChainMode(int n, const uint16_t* channelRegs,
                                                            int channelRegCount, const uint16_t* globalRegs,
                                                            int globalRegCount) {
    const LogName name("WriteOstrelRegister_LongChainMode");
    if (!LongChainCountsValid(name.text, n, channelRegs, channelRegCount, globalRegs, globalRegCount))
        return 0;
    std::vector<uint8_t> payload;
    // The final size is known, 4 + 152 * 2 = 308 bytes for two chips, so the many small appends
    // cause no reallocation.
    payload.reserve(static_cast<size_t>(kLongChainHeadBytes + kLongChainChipBytes * n));
    PutBytes(&payload, 0, 2);
    PutBytes(&payload, static_cast<uint32_t>(n), 2);
    for (int chip = 0; chip < n; ++chip) {
        // A chip's registers lie together in both arrays, so chip 1 starts at channel register 72
        // and global register 4.
        const uint16_t* channel = channelRegs + chip * kOstrelChannelRegs;
        // Registers go in pairs as one 32-bit word with the first in the high half: 0x1234 and
        // 0x5678 make 0x12345678. The 36 channel words and the 2 global words below fill the
        // chip's 152 bytes.
        for (int j = 0; j < kOstrelChannelRegs / 2; ++j)
            PutBytes(&payload, static_cast<uint32_t>(channel[2 * j]) << 16 | channel[2 * j + 1], 4);
        const uint16_t* global = globalRegs + chip * kOstrelGlobalRegs;
        PutBytes(&payload, static_cast<uint32_t>(global[0]) << 16 | global[1], 4);
        PutBytes(&payload, static_cast<uint32_t>(global[2]) << 16 | global[3], 4);
    }
    // n <= 431 keeps this within 32 bits.
    uint32_t timeoutMs = static_cast<uint32_t>(n) * static_cast<uint32_t>(globalRegCount + channelRegCount) *
                         kLongChainMsPerRegister;
    // One chip gives 1 * 76 * 50 = 3800 ms and two give 2 * 152 * 50 = 15200 ms, both kept. Only n
    // = 0 falls below the limit and takes the usual 2000 ms.
    if (timeoutMs < kShortLongChainLimitMs) timeoutMs = kReplyTimeoutMs;
    return TransactCommand(name.text, kWriteOstrelLongChainId, payload.data(),
                           static_cast<int>(payload.size()), &CheckCmdAckData_RetCode, 0,
                           timeoutMs) == RADAR_CMD_RET_SUCCESS;
}

int CRadarProtocolDevice::ReadOstrelRegister_LongChainMode(int n, uint16_t* channelRegs, int channelRegCount,
                                                           uint16_t* globalRegs, int globalRegCount) {
    const LogName name("ReadOstrelRegister_LongChainMode");
    if (!LongChainCountsValid(name.text, n, channelRegs, channelRegCount, globalRegs, globalRegCount))
        return 0;
    // The request names just the chip count; it has the same 4-byte head as the write, with no
    // registers behind it.
    uint8_t payload[kLongChainHeadBytes];
    PutLE16(payload, 0);
    PutLE16(payload + 2, static_cast<uint16_t>(n));
    // The parser gets the caller's arrays through this struct, with n as their size in chips, so
    // the count checks above are what guards the writes into them. The struct is used during the
    // exchange, which ends before this method returns.
    tagRADAR_LONG_CHAIN_REPLY reply{n, channelRegs, globalRegs};
    return TransactCommand(name.text, kReadOstrelLongChainId, payload, sizeof payload,
                           &ParseLongChainReadReply, reinterpret_cast<uint64_t>(&reply),
                           kReplyTimeoutMs) == RADAR_CMD_RET_SUCCESS;
}

int CRadarProtocolDevice::SetOstrel_TxRotation(int param0, int param1, int param2, int param3, int param4,
                                               int param5, int param6, int param7, int param8) {
    const int params[kTxRotationParams] = {param0, param1, param2, param3, param4,
                                           param5, param6, param7, param8};
    uint16_t ids[kTxRotationParams];
    uint32_t values[kTxRotationParams];
    // All nine go out under ids 0 to 8. Negative values are sent too, as two's complement, and do
    // not mean "not set" as they do in Set1DFFTPadZeroMode.
    for (int i = 0; i < kTxRotationParams; ++i) {
        ids[i] = static_cast<uint16_t>(i);
        values[i] = static_cast<uint32_t>(params[i]);
    }
    return SendParameterList(LogName("SetOstrel_TxRotation").text, kOstrelTxRotationId, kTxRotationParams,
                             ids, values, kReplyTimeoutMs);
}

int CRadarProtocolDevice::SetOstrel_PhaseShiftConfig(int flags, int enable, int count) {
    uint8_t payload[4];
    // Only the low 8 bits are kept: 0x1FF is sent as 0xFF.
    payload[0] = static_cast<uint8_t>(flags);
    // Any non-zero value counts as on and becomes 1.
    payload[1] = enable != 0 ? 1 : 0;
    PutLE16(payload + 2, static_cast<uint16_t>(count));
    return TransactCommand(LogName("SetOstrel_PhaseShiftConfig").text, kOstrelPhaseShiftConfigId, payload,
                           sizeof payload, &CheckCmdAckData_RetCode, 0,
                           kReplyTimeoutMs) == RADAR_CMD_RET_SUCCESS;
}

int CRadarProtocolDevice::SetOstrel_PhaseShiftRegister(int firstIndex, const uint16_t* words, int wordCount) {
    // Words go in pairs; a list that cannot fill one frame is refused, not cut.
    if (wordCount < 0 || wordCount % 2 != 0 || wordCount > RADAR_CMD_FRAME_MAX_PAYLOAD ||
        (wordCount > 0 && words == nullptr))
        return 0;
    std::vector<uint8_t> payload;
    // The word limit above keeps this arithmetic small but does not promise that the payload fits:
    // the payload takes 2 * wordCount + 2 bytes, and when that is over the frame limit
    // ComposeFrame refuses it and the result is 0.
    payload.reserve(static_cast<size_t>(2 * wordCount + 2));
    // The index of the first register leads, cut to 16 bits. With wordCount 0 it is the whole
    // payload, and the command is still sent.
    PutBytes(&payload, static_cast<uint32_t>(firstIndex), 2);
    for (int i = 0; i < wordCount / 2; ++i)
        PutBytes(&payload, static_cast<uint32_t>(words[2 * i]) << 16 | words[2 * i + 1], 4);
    return TransactCommand(LogName("SetOstrel_PhaseShiftRegister").text, kOstrelPhaseShiftRegisterId,
                           payload.data(), static_cast<int>(payload.size()), &CheckCmdAckData_RetCode, 0,
                           kReplyTimeoutMs) == RADAR_CMD_RET_SUCCESS;
}

int CRadarProtocolDevice::SetInterfaceType(int dspOutputType, int chipType, int configInterface) {
    uint8_t payload[6];
    // An unsupported argument is not refused but sent as code 0, so a return of 1 does not prove
    // that the choice was known. Arguments 0, 5, 2 are sent as 2, 1, 2.
    PutLE16(payload, DspOutputCode(dspOutputType));
    PutLE16(payload + 2, ChipTypeCode(chipType));
    PutLE16(payload + 4, ConfigInterfaceCode(configInterface));
    return TransactCommand(LogName("SetInterfaceType").text, kSetInterfaceTypeId, payload, sizeof payload,
                           &CheckCmdAckData_RetCode, 0, kReplyTimeoutMs) == RADAR_CMD_RET_SUCCESS;
}
