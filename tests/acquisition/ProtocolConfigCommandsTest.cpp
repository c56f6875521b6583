// The work-mode and configuration commands of the command protocol, through a scripted device
// whose command channel reaches the simulated board: the frames each one sends, its reply
// time-out, its reply checks and the inputs it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/base/CPtrListCtrl.h"
#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/devices/CRadarProtocolDevice.h"
#include "tests/support/FakeRadarDevice.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/SimulatedBoard.h"

namespace {

using zolt_test::FakeRadarDevice;
using zolt_test::SimulatedBoard;
using Bytes = std::vector<uint8_t>;
using Slot = FakeRadarDevice::Slot;
using Fault = SimulatedBoard::Fault;
using FaultKind = SimulatedBoard::FaultKind;

// Appends the low width bytes of value, lowest byte first, whatever the host's byte order.
// Put(out, 0x34560012, 4) adds 12 00 56 34. Bits above the width are dropped, and width must not
// exceed 4 because a 32-bit value may not be shifted by 32 or more.
void Put(Bytes* out, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Parameter records {uint16 id, uint32 value}, packed.
Bytes Records(std::initializer_list<std::pair<uint16_t, uint32_t>> records) {
    // Each record takes six bytes with no padding between id and value: {5, 2} becomes 05 00 02 00
    // 00 00.
    Bytes out;
    for (const auto& record : records) {
        Put(&out, record.first, 2);
        Put(&out, record.second, 4);
    }
    return out;
}

// Packs words low byte first, so {2, 4, 1} becomes 02 00 04 00 01 00.
Bytes Words16(std::initializer_list<uint16_t> words) {
    Bytes out;
    for (uint16_t word : words) Put(&out, word, 2);
    return out;
}

// Keeps just the two parts of a frame the tests compare. The equality operator lets EXPECT_EQ
// compare whole vectors of frames, so a missing, extra or reordered frame fails as surely as a
// wrong byte.
struct SentFrame {
    uint16_t commandId;
    Bytes payload;
    bool operator==(const SentFrame& other) const {
        return commandId == other.commandId && payload == other.payload;
    }
};

// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the namespace of
// SentFrame. The stream is set back to decimal after the id, because hex would otherwise stick to
// the size and the bytes.
void PrintTo(const SentFrame& frame, std::ostream* os) {
    *os << "{0x" << std::hex << frame.commandId << std::dec << ", " << frame.payload.size() << " bytes:";
    // Without the cast a uint8_t would be printed as a character instead of a number.
    for (uint8_t byte : frame.payload) *os << ' ' << static_cast<int>(byte);
    *os << '}';
}

// Encodes a register in the pointer value itself: address in the upper 32 bits, value in the lower
// 32. Address 0x13 with value 7 becomes 0x0000001300000007. The result points at no object and
// must not be dereferenced, and uintptr_t has to be 64 bits wide or the address is lost.
const void* RegisterItem(uint32_t address, uint32_t value) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(uint64_t{address} << 32 | value));
}

// Joins the protocol under test to a scripted device and a simulated board. A test opens the
// command mode, runs a command, then checks what the board received, how long the device was asked
// to wait and what was traced.
class ConfigCommands : public testing::Test {
protected:
    ConfigCommands() : protocol(RadarProtocol_CreateInterface(&device), &RadarProtocol_DeleteInterface) {
        zolt_test::BindToFakeDevice(&board, &device);
    }

    // Runs the opening exchange at the given protocol version and then wipes the records of board,
    // device and traces, so that later checks see the command under test alone. The ASSERT leaves
    // this helper but not the calling test, which goes on and fails in its own checks.
    void Open(int version = 3) {
        board.SetHighestVersion(version);
        ASSERT_EQ(protocol->OpenCmdMode(0, version), 1);
        board.ClearFrames();
        device.ClearCalls();
        traces.Clear();
    }

    // Reduces the board's record to id and payload, in order of arrival. Frames pile up until
    // board.ClearFrames(), so a test with several commands must clear them or look at the last
    // one.
    std::vector<SentFrame> Sent() const {
        std::vector<SentFrame> sent;
        for (const auto& frame : board.Frames()) sent.push_back({frame.commandId, frame.payload});
        return sent;
    }

    // The time-out of every reply read after the head.
    std::vector<int64_t> ReplyTimeouts() const {
        // A reply is fetched by two reads, the head first and the rest second, so the odd
        // positions hold the waits of interest. Two commands give reads 0 to 3, of which 1 and 3
        // are taken. The pairing holds only if the call list starts at a head read, which is why
        // tests clear the calls between measurements.
        std::vector<int64_t> timeouts;
        const auto reads = device.CallsOf(Slot::ReadCmdData);
        for (size_t i = 1; i < reads.size(); i += 2) timeouts.push_back(reads[i].arg1);
        return timeouts;
    }

    // Declaration order matters here: members are destroyed in reverse, so the protocol goes
    // first, while the device it was created with, the board behind that device and the trace
    // recorder still exist. It is also why the protocol can take the device's address in the
    // initializer list.
    zolt_test::TraceRecorder traces;
    SimulatedBoard board;
    FakeRadarDevice device;
    // The deleter is the library's own delete function, which takes the interface pointer, so the
    // object is released by the counterpart of the function that created it.
    std::unique_ptr<CRadarProtocolDevice, void (*)(IRadarProtocol*)> protocol;
};

// One row of the command table. The name becomes the test's suffix and must therefore be unique
// and alphanumeric. The call is wrapped in a lambda so that commands with different argument lists
// share one type.
struct CommandCase {
    const char* name;
    std::function<int(CRadarProtocolDevice&)> call;
    std::vector<SentFrame> frames;
};

class CommandTable : public ConfigCommands, public testing::WithParamInterface<CommandCase> {};

// Every command acknowledged by the board gives 1 after exactly its frames, each waiting 2000 ms.
TEST_P(CommandTable, SendsItsFramesAndSucceeds) {
    Open();
    EXPECT_EQ(GetParam().call(*protocol), 1);
    EXPECT_EQ(Sent(), GetParam().frames);
    // The expected vector has one 2000 per expected frame, so this checks the number of replies
    // read as well as each wait.
    EXPECT_EQ(ReplyTimeouts(), std::vector<int64_t>(GetParam().frames.size(), 2000));
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "failed with"), 0);
}

// The list is static because the table's lambdas pass its address to the command each time they
// run. The emptiness check keeps a second call, from another case or a repeated run, from adding
// the items again, which would add frames to the expected sequence.
CPtrListCtrl* NOPList1() {
    static CPtrListCtrl list;
    if (list.IsEmpty()) {
        // Both halves exceed 16 bits on purpose. The frame carries the low 16 bits of the value
        // above the low 16 bits of the address, so 0x10012 and 0xABCD3456 go out as 0x34560012.
        list.AddData(RegisterItem(0x10012, 0xABCD3456));
        list.AddData(RegisterItem(0x13, 0x7));
    }
    return &list;
}

// Holds a different register from the first list, so the expected frames show that its item is
// sent under parameter id 4 and those of the first list under id 3.
CPtrListCtrl* NOPList2() {
    static CPtrListCtrl list;
    if (list.IsEmpty()) list.AddData(RegisterItem(0x21, 0x99));
    return &list;
}

// Four addresses travel in one 32-bit value with the first in the lowest byte: 0x40, 0x41, 0, 0
// gives 0x00004140.
const uint16_t kChips[4] = {0x40, 0x41, 0, 0};
// Three of these addresses are wider than a byte, to show that just the low byte is kept: 40, FF,
// 33 and A4 combine to 0xA433FF40. All four are sent even though that case passes a count of 1.
const uint16_t kChipsHigh[4] = {0x140, 0x2FF, 0x33, 0x1A4};
// Words go out with each pair swapped, so 1, 2, 3, 4 arrive as 2, 1, 4, 3 behind the leading word.
const uint16_t kPhaseWords[4] = {1, 2, 3, 4};

// Expected frames, written out as literals. Several arguments are translated on the way:
// PrepareDataTransfer turns 0 and 2 into 3, 3 into 1, 4 into 2 and 7 into 0; SetInterfaceType
// turns 0, 2, 1 into 2, 1, 0 in its first argument and 6, 5, 0 into 2, 1, 0 in its second.
// Pad-zero sizes keep their ids when others are left out: -1, 8, -5, 0, -1, 3 sends ids 2, 4 and
// 6. A zero is sent for the fourth size but omitted for the sixth. The phase-shift switch 5 is
// reduced to 1.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTable,
    testing::Values(
        CommandCase{"DataTransferMode",
                    [](CRadarProtocolDevice& p) { return p.SetDataTransferMode(); },
                    {{0x12, Records({{0, 0}})}}},
        CommandCase{
            "MTTMode", [](CRadarProtocolDevice& p) { return p.SetMTTMode(); }, {{0x12, Records({{0, 1}})}}},
        CommandCase{"VitalSignMode",
                    [](CRadarProtocolDevice& p) { return p.SetVitalSignMode(); },
                    {{0x12, Records({{0, 2}})}}},
        CommandCase{
            "GRMode", [](CRadarProtocolDevice& p) { return p.SetGRMode(); }, {{0x12, Records({{0, 3}})}}},
        CommandCase{
            "ABDMode", [](CRadarProtocolDevice& p) { return p.SetABDMode(); }, {{0x12, Records({{0, 4}})}}},
        CommandCase{"FactoryResult",
                    [](CRadarProtocolDevice& p) { return p.UpdateFactoryResult(0x12345678); },
                    {{0x25, Bytes{0x78, 0x56, 0x34, 0x12}}}},
        CommandCase{
            "DSRate", [](CRadarProtocolDevice& p) { return p.SetDSRate(4); }, {{0x12, Records({{1, 4}})}}},
        CommandCase{"MCUDataWrapper",
                    [](CRadarProtocolDevice& p) { return p.EnableMCUDataWrapper(1); },
                    {{0x12, Records({{3, 1}})}}},
        CommandCase{"PrepareRaw",
                    [](CRadarProtocolDevice& p) { return p.PrepareDataTransfer(0); },
                    {{0x12, Records({{4, 3}})}}},
        CommandCase{"PreparePadZero",
                    [](CRadarProtocolDevice& p) { return p.PrepareDataTransfer(2); },
                    {{0x12, Records({{4, 3}})}}},
        CommandCase{"Prepare2DFFT",
                    [](CRadarProtocolDevice& p) { return p.PrepareDataTransfer(3); },
                    {{0x12, Records({{4, 1}})}}},
        CommandCase{"PreparePeaks",
                    [](CRadarProtocolDevice& p) { return p.PrepareDataTransfer(4); },
                    {{0x12, Records({{4, 2}})}}},
        CommandCase{"PrepareOther",
                    [](CRadarProtocolDevice& p) { return p.PrepareDataTransfer(7); },
                    {{0x12, Records({{4, 0}})}}},
        CommandCase{"ChipInfo",
                    [](CRadarProtocolDevice& p) { return p.SetChipInfo(2, kChips); },
                    {{0x12, Records({{5, 2}})}, {0x12, Records({{6, 0x00004140}})}}},
        CommandCase{"ChipInfoLowBytesOfAllFour",
                    [](CRadarProtocolDevice& p) { return p.SetChipInfo(1, kChipsHigh); },
                    {{0x12, Records({{5, 1}})}, {0x12, Records({{6, 0xA433FF40}})}}},
        CommandCase{"RegisterBitType",
                    [](CRadarProtocolDevice& p) { return p.SetRegisterBitType(2); },
                    {{0x12, Records({{7, 2}})}}},
        CommandCase{"MCUFunction",
                    [](CRadarProtocolDevice& p) { return p.SetMCUFunction(0x10, 0x55); },
                    {{0x17, Records({{0x10, 0x55}})}}},
        CommandCase{"CascadingModeRxBeforeTx",
                    [](CRadarProtocolDevice& p) { return p.SetCascadingMode(2, 1, 4); },
                    {{0x14, Words16({2, 4, 1})}}},
        CommandCase{"NOPDisabled",
                    [](CRadarProtocolDevice& p) { return p.SetNOPConfig(0, 0, 0, nullptr, nullptr); },
                    {{0x23, Records({{0, 0}, {1, 0}, {2, 0}})}}},
        CommandCase{"NOPDisabledIgnoresLists",
                    [](CRadarProtocolDevice& p) { return p.SetNOPConfig(0, 1, 2, NOPList1(), NOPList2()); },
                    {{0x23, Records({{0, 0}, {1, 1}, {2, 2}})}}},
        CommandCase{"NOPItemsOnePerFrame",
                    [](CRadarProtocolDevice& p) { return p.SetNOPConfig(1, 5, 6, NOPList1(), NOPList2()); },
                    {{0x23, Records({{0, 1}, {1, 5}, {2, 6}})},
                     {0x23, Records({{3, 0x34560012}})},
                     {0x23, Records({{3, 0x00070013}})},
                     {0x23, Records({{4, 0x00990021}})}}},
        CommandCase{"NOPEnabledWithoutLists",
                    [](CRadarProtocolDevice& p) { return p.SetNOPConfig(1, 0, 0, nullptr, nullptr); },
                    {{0x23, Records({{0, 1}, {1, 0}, {2, 0}})}}},
        CommandCase{"PadZeroOff",
                    [](CRadarProtocolDevice& p) { return p.Set1DFFTPadZeroMode(0, -1, -1, -1, -1, -1, -1); },
                    {{0x15, Records({{0, 0}})}}},
        CommandCase{"PadZeroOnWithoutSixth",
                    [](CRadarProtocolDevice& p) { return p.Set1DFFTPadZeroMode(1, 256, 128, 0, 64, 1, 0); },
                    {{0x15, Records({{0, 1}, {1, 256}, {2, 128}, {3, 0}, {4, 64}, {5, 1}})}}},
        CommandCase{"PadZeroGapsPacked",
                    [](CRadarProtocolDevice& p) { return p.Set1DFFTPadZeroMode(1, -1, 8, -5, 0, -1, 3); },
                    {{0x15, Records({{0, 1}, {2, 8}, {4, 0}, {6, 3}})}}},
        CommandCase{
            "TxRotation",
            [](CRadarProtocolDevice& p) { return p.SetOstrel_TxRotation(1, 1, 64, 100, 200, 7, 40, 8, -1); },
            {{0x32,
              Records(
                  {{0, 1}, {1, 1}, {2, 64}, {3, 100}, {4, 200}, {5, 7}, {6, 40}, {7, 8}, {8, 0xFFFFFFFF}})}}},
        CommandCase{"PhaseShiftConfig",
                    [](CRadarProtocolDevice& p) { return p.SetOstrel_PhaseShiftConfig(0x0F, 5, 3); },
                    {{0x33, Bytes{0x0F, 0x01, 0x03, 0x00}}}},
        CommandCase{"PhaseShiftConfigDisabled",
                    [](CRadarProtocolDevice& p) { return p.SetOstrel_PhaseShiftConfig(0x105, 0, 0x10002); },
                    {{0x33, Bytes{0x05, 0x00, 0x02, 0x00}}}},
        CommandCase{"PhaseShiftRegister",
                    [](CRadarProtocolDevice& p) { return p.SetOstrel_PhaseShiftRegister(2, kPhaseWords, 4); },
                    {{0x34, Bytes{0x02, 0x00, 0x02, 0x00, 0x01, 0x00, 0x04, 0x00, 0x03, 0x00}}}},
        CommandCase{"InterfaceAdcVornVUart",
                    [](CRadarProtocolDevice& p) { return p.SetInterfaceType(0, 6, 1); },
                    {{0x16, Words16({2, 2, 1})}}},
        CommandCase{"InterfaceDspUartVornUart",
                    [](CRadarProtocolDevice& p) { return p.SetInterfaceType(2, 5, 2); },
                    {{0x16, Words16({1, 1, 2})}}},
        CommandCase{"InterfaceOthers",
                    [](CRadarProtocolDevice& p) { return p.SetInterfaceType(1, 0, 0); },
                    {{0x16, Words16({0, 0, 0})}}}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// A failing exchange names its operation; a two-frame command stops at the first failure.
TEST_F(ConfigCommands, FailureNamesTheOperationAndStops) {
    // The return code is set for command 0x12 as a whole, so it also meets the SetDSRate call
    // further down. SetChipInfo normally sends two frames with this id; seeing just the chip count
    // shows that the addresses were held back after the refusal.
    Open();
    board.SetReturnCode(0x12, 7);
    EXPECT_EQ(protocol->SetChipInfo(2, kChips), 0);
    EXPECT_EQ(Sent(), (std::vector<SentFrame>{{0x12, Records({{5, 2}})}}));
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING,
                           "CRadarProtocolDevice::SetChipInfo: CMDID(0x0012) failed with:0007\r\n"));
    EXPECT_EQ(protocol->SetDSRate(1), 0);
    EXPECT_TRUE(
        traces.Has(DBG_LEVEL_WARNING, "CRadarProtocolDevice::SetDSRate: CMDID(0x0012) failed with:0007\r\n"));

    // Earlier frames are dropped first. The two faults are then used in the order they were added:
    // the first, limited to one use, covers the frame with the three settings, and the payload
    // fault answers the next one. Its bytes 09 00 are read low byte first as return code 0009.
    board.ClearFrames();
    Fault second;
    second.kind = FaultKind::Payload;
    second.payload = {0x09, 0x00};
    Fault first;
    first.times = 1;
    board.AddFault(0x23, first);
    board.AddFault(0x23, second);
    EXPECT_EQ(protocol->SetNOPConfig(1, 0, 0, NOPList1(), NOPList2()), 0);
    // With two items in the first list and one in the second, a full run would send four frames.
    EXPECT_EQ(board.FramesOf(0x23).size(), 2u);  // the records, then the first item
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING,
                           "CRadarProtocolDevice::SetNOPConfig: CMDID(0x0023) failed with:0009\r\n"));
}

TEST_F(ConfigCommands, ChipInfoWithoutAddressesSendsNothing) {
    Open();
    // The addresses are checked before the first frame, so the board is not left with a chip count
    // that has no addresses to go with it.
    EXPECT_EQ(protocol->SetChipInfo(2, nullptr), 0);
    EXPECT_TRUE(board.Frames().empty());
}

// Uses a plain TEST because the fixture would supply a device. Commands must return 0 when the
// protocol was created with a null device.
TEST(ConfigCommandsWithoutDevice, EveryCommandFails) {
    std::unique_ptr<CRadarProtocolDevice, void (*)(IRadarProtocol*)> protocol(
        RadarProtocol_CreateInterface(nullptr), &RadarProtocol_DeleteInterface);
    // The same variable stands for all seven outputs, so one check that it still holds 5 shows
    // that none of them was written.
    int out = 5;
    // The sizes are right for one chip, 72 channel and 4 global registers, so the long-chain calls
    // cannot fail on their counts instead of on the absent device.
    uint16_t regs[72] = {}, globals[4] = {};
    EXPECT_EQ(protocol->SetDataTransferMode(), 0);
    EXPECT_EQ(protocol->ReadFactoryConfig(&out, &out, &out, &out, &out, &out, &out), 0);
    EXPECT_EQ(out, 5);
    EXPECT_EQ(protocol->SetChipInfo(1, kChips), 0);
    EXPECT_EQ(protocol->SetNOPConfig(0, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(protocol->SetCascadingMode(1, 1, 2), 0);
    EXPECT_EQ(protocol->WriteOstrelRegister_LongChainMode(1, regs, 72, globals, 4), 0);
    EXPECT_EQ(protocol->ReadOstrelRegister_LongChainMode(1, regs, 72, globals, 4), 0);
    EXPECT_EQ(protocol->SetInterfaceType(0, 0, 0), 0);
}

// Pairs the data-type word of the board's reply with the value the caller should get.
struct FactoryCase {
    uint16_t w3;
    int dataType;
};

class FactoryDataType : public ConfigCommands, public testing::WithParamInterface<FactoryCase> {};

TEST_P(FactoryDataType, MapsTheBoardsCode) {
    Open(3);
    Fault reply;
    reply.kind = FaultKind::Payload;
    // Eight words make up the 16-byte reply of version 3: return code 0, a word that reaches no
    // output (0xEE), chip count 2, receive count 4, the data-type code, then 64, 32 and 2. The
    // chip count is delivered to both of the first two outputs.
    reply.payload = Words16({0, 0xEE, 2, 4, GetParam().w3, 64, 32, 2});
    board.AddFault(0x24, reply);
    // Starting at -1, a value no reply word here can produce, makes an output that was skipped
    // stand out.
    int chipCount = -1, chipCount2 = -1, rx = -1, dataType = -1, cols = -1, chirps = -1, ds = -1;
    ASSERT_EQ(protocol->ReadFactoryConfig(&chipCount, &chipCount2, &rx, &dataType, &cols, &chirps, &ds), 1);
    EXPECT_EQ(dataType, GetParam().dataType);
    EXPECT_EQ(chipCount, 2);
    EXPECT_EQ(chipCount2, 2);
    EXPECT_EQ(rx, 4);
    EXPECT_EQ(cols, 64);
    EXPECT_EQ(chirps, 32);
    EXPECT_EQ(ds, 2);
    // The request itself has an empty payload.
    EXPECT_EQ(Sent(), (std::vector<SentFrame>{{0x24, Bytes{}}}));
}

// Codes 0 to 3 map to 1, 3, 4 and 0. Code 9 stands for an unknown one and falls back to 1, the
// same result as code 0.
INSTANTIATE_TEST_SUITE_P(Codes, FactoryDataType,
                         testing::Values(FactoryCase{0, 1}, FactoryCase{1, 3}, FactoryCase{2, 4},
                                         FactoryCase{3, 0}, FactoryCase{9, 1}),
                         [](const testing::TestParamInfo<FactoryCase>& info) {
                             return "Code" + std::to_string(info.param.w3);
                         });

// The result field is the number expected in the failure trace: the board's own return code if it
// sent one, or 0xA004 when the reply has the wrong size.
struct FactoryFailure {
    const char* name;
    int version;
    Bytes payload;
    uint16_t result;
};

class FactoryReplyRefused : public ConfigCommands, public testing::WithParamInterface<FactoryFailure> {};

// A reply of the wrong size or with a return code leaves every output untouched.
TEST_P(FactoryReplyRefused, LeavesTheOutputs) {
    Open(GetParam().version);
    Fault reply;
    reply.kind = FaultKind::Payload;
    reply.payload = GetParam().payload;
    board.AddFault(0x24, reply);
    int out[7] = {-1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(protocol->ReadFactoryConfig(&out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6]), 0);
    for (int value : out) EXPECT_EQ(value, -1);
    char line[96];
    // Four upper-case hex digits with leading zeros, so result 0x21 must appear as 0021.
    std::snprintf(line, sizeof line,
                  "CRadarProtocolDevice::ReadFactoryConfig: CMDID(0x0024) failed with:%04X\r\n",
                  GetParam().result);
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING, line)) << line;
}

// Version 3 expects 16 bytes and version 0 expects 14. The first two replies, of 13 and 17 bytes,
// begin with a zero return code, so their size is what gets them refused. A two-byte reply holding
// 0x21 is reported as that code, not as a size error. In the version 0 row the first word would
// read 0x0101, yet the result is 0xA004, because that version carries no return code.
INSTANTIATE_TEST_SUITE_P(
    Replies, FactoryReplyRefused,
    testing::Values(FactoryFailure{"ThirteenBytes", 3, Bytes{0, 0, 1, 0, 2, 0, 4, 0, 0, 0, 64, 0, 32},
                                   0xA004},
                    FactoryFailure{"FifteenBytes", 3, Bytes(17, 0), 0xA004},
                    FactoryFailure{"ReturnCode", 3, Words16({0x21}), 0x21},
                    FactoryFailure{"Version0ThirteenBytes", 0, Bytes(13, 1), 0xA004}),
    [](const testing::TestParamInfo<FactoryFailure>& info) { return std::string(info.param.name); });

TEST_F(ConfigCommands, Version0FactoryReplyHasNoReturnCode) {
    Open(0);
    Fault reply;
    reply.kind = FaultKind::Payload;
    // Seven words, one fewer than in version 3. The leading 7 is the word that reaches no output;
    // taken for a return code it would make the call fail. After it come chip count 3, receive
    // count 2, code 3 (mapped to 0), 128, 16 and 1.
    reply.payload = Words16({7, 3, 2, 3, 128, 16, 1});
    board.AddFault(0x24, reply);
    int count = 0, count2 = 0, rx = 0, dataType = -1, cols = 0, chirps = 0, ds = 0;
    ASSERT_EQ(protocol->ReadFactoryConfig(&count, &count2, &rx, &dataType, &cols, &chirps, &ds), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(dataType, 0);
    EXPECT_EQ(cols, 128);
    EXPECT_EQ(ds, 1);
}

// A step of 0x0101 changes both bytes from one word to the next: from 0x0100 the sequence runs
// 0x0100, 0x0201, 0x0302. Swapped words, swapped bytes or a shifted position therefore show up in
// a comparison.
std::vector<uint16_t> Counting(int n, uint16_t first) {
    std::vector<uint16_t> words(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) words[static_cast<size_t>(i)] = static_cast<uint16_t>(first + i * 0x0101);
    return words;
}

TEST_F(ConfigCommands, LongChainWritePacksPairsAndWaitsByTheRegisters) {
    Open();
    const std::vector<uint16_t> channel = Counting(72, 0x0100), global = {0xA1A2, 0xB1B2, 0xC1C2, 0xD1D2};
    ASSERT_EQ(protocol->WriteOstrelRegister_LongChainMode(1, channel.data(), 72, global.data(), 4), 1);
    const auto frames = board.FramesOf(0x30);
    ASSERT_EQ(frames.size(), 1u);
    Bytes expected = Words16({0, 1});
    // The payload begins with the words 0 and chip count. Registers follow in pairs as 32-bit
    // values with the earlier register in the high half, stored low byte first: 0x0100 and 0x0201
    // form 0x01000201, sent as 01 02 00 01. Globals come after the channel registers, packed
    // alike, which gives 4 + 144 + 8 = 156 bytes.
    for (int j = 0; j < 36; ++j) Put(&expected, uint32_t{channel[2 * j]} << 16 | channel[2 * j + 1], 4);
    Put(&expected, 0xA1A2B1B2, 4);
    Put(&expected, 0xC1C2D1D2, 4);
    EXPECT_EQ(frames[0].payload.size(), 156u);
    EXPECT_EQ(frames[0].payload, expected);
    // Equals 76 registers times 50 ms. Doubling the chain below gives four times this wait, not
    // twice, because the chip count multiplies the total register count.
    EXPECT_EQ(ReplyTimeouts(), (std::vector<int64_t>{3800}));

    // Two chips: 152 bytes each after the head, 2 x 152 x 50 ms.
    device.ClearCalls();
    // Clearing the device's calls restarts the head and body pairing for ReplyTimeouts. The
    // board's frames are not cleared, so the checks below look at the last one.
    const std::vector<uint16_t> two = Counting(144, 1), globals2 = Counting(8, 9);
    ASSERT_EQ(protocol->WriteOstrelRegister_LongChainMode(2, two.data(), 144, globals2.data(), 8), 1);
    EXPECT_EQ(board.FramesOf(0x30).back().payload.size(), 308u);
    EXPECT_EQ(ReplyTimeouts(), (std::vector<int64_t>{15200}));

    // No chip: the short rule.
    device.ClearCalls();
    // An empty chain is valid: null arrays with zero counts are accepted, and just the two leading
    // words are sent.
    ASSERT_EQ(protocol->WriteOstrelRegister_LongChainMode(0, nullptr, 0, nullptr, 0), 1);
    EXPECT_EQ(board.FramesOf(0x30).back().payload, Words16({0, 0}));
    EXPECT_EQ(ReplyTimeouts(), (std::vector<int64_t>{2000}));
}

// One refused combination of chain length and counts. The message leaves out the method prefix and
// line end, since the same text is expected from both the write and the read; level is the trace
// level it must appear at.
struct LongChainRefusal {
    const char* name;
    int n;
    int channelCount;
    int globalCount;
    int level;
    const char* message;
};

class LongChainRefused : public ConfigCommands, public testing::WithParamInterface<LongChainRefusal> {};

// Counts that do not fit the chain are refused with their line before anything is sent; a chain
// too long for the frame's 16-bit length or negative is refused as a warning.
TEST_P(LongChainRefused, SendsNothing) {
    Open();
    const LongChainRefusal& c = GetParam();
    // Larger than the biggest counts in the table, 432 x 72 = 31104 and 432 x 4 = 1728, so the
    // arrays really hold what the arguments claim and the refusal rests on the numbers alone.
    std::vector<uint16_t> channel(100000, 1), global(2000, 2);
    EXPECT_EQ(protocol->WriteOstrelRegister_LongChainMode(c.n, channel.data(), c.channelCount, global.data(),
                                                          c.globalCount),
              0);
    EXPECT_EQ(protocol->ReadOstrelRegister_LongChainMode(c.n, channel.data(), c.channelCount, global.data(),
                                                         c.globalCount),
              0);
    EXPECT_TRUE(board.Frames().empty());
    // Looks below the board as well: not even a partial write reached the command channel.
    EXPECT_EQ(device.CountCalls(Slot::WriteCmdData), 0u);
    EXPECT_TRUE(traces.Has(c.level, std::string("CRadarProtocolDevice::WriteOstrelRegister_LongChainMode: ") +
                                        c.message + "\r\n"));
    EXPECT_TRUE(traces.Has(c.level, std::string("CRadarProtocolDevice::ReadOstrelRegister_LongChainMode: ") +
                                        c.message + "\r\n"));
}

// Each row breaks a single rule. With -1 chips, the counts -72 and -4 still match 72 and 4 per
// chip, so the sign is what is refused. With 432 chips the counts match too, but the payload would
// be 432 x 152 + 4 = 65668 bytes, more than a 16-bit length can hold.
INSTANTIATE_TEST_SUITE_P(
    Counts, LongChainRefused,
    testing::Values(
        LongChainRefusal{"ChannelCount71", 1, 71, 4, DBG_LEVEL_INFO, "nChannelRegisterCount(71) invalid"},
        LongChainRefusal{"GlobalCount5", 1, 72, 5, DBG_LEVEL_INFO, "nGlobalRegisterCount(5) invalid"},
        LongChainRefusal{"Negative", -1, -72, -4, DBG_LEVEL_WARNING, "n(-1) invalid"},
        LongChainRefusal{"BeyondTheFrame", 432, 432 * 72, 432 * 4, DBG_LEVEL_WARNING, "n(432) invalid"}),
    [](const testing::TestParamInfo<LongChainRefusal>& info) { return std::string(info.param.name); });

// The longest chain one frame can carry goes out whole.
TEST_F(ConfigCommands, LongestChainFitsOneFrame) {
    // 431 chips need 431 x 152 + 4 = 65516 bytes, which still fits in 16 bits. Together with the
    // refusal of 432 this pins the limit from both sides.
    Open();
    std::vector<uint16_t> channel(431 * 72, 0x1234), global(431 * 4, 0x5678);
    ASSERT_EQ(
        protocol->WriteOstrelRegister_LongChainMode(431, channel.data(), 431 * 72, global.data(), 431 * 4),
        1);
    ASSERT_EQ(board.FramesOf(0x30).size(), 1u);
    EXPECT_EQ(board.FramesOf(0x30)[0].payload.size(), 152u * 431 + 4);
}

TEST_F(ConfigCommands, LongChainReadIsBigEndianAfterTwoLeadingBytes) {
    Open();
    Bytes reply = {0x33, 0x44};  // not read as a return code
    // 76 registers, 72 channel and 4 global, with the high byte first. Register i is 0x10 + i
    // followed by i, so register 71 reads 0x5747 and register 72, the first global, reads 0x5848.
    for (int i = 0; i < 76; ++i) {
        reply.push_back(static_cast<uint8_t>(0x10 + i));
        reply.push_back(static_cast<uint8_t>(i));
    }
    Fault fault;
    fault.kind = FaultKind::Payload;
    fault.payload = reply;
    board.AddFault(0x31, fault);
    std::vector<uint16_t> channel(72, 0), global(4, 0);
    ASSERT_EQ(protocol->ReadOstrelRegister_LongChainMode(1, channel.data(), 72, global.data(), 4), 1);
    EXPECT_EQ(Sent(), (std::vector<SentFrame>{{0x31, Words16({0, 1})}}));
    EXPECT_EQ(channel[0], 0x1000);
    EXPECT_EQ(channel[71], 0x5747);
    EXPECT_EQ(global[0], 0x5848);
    EXPECT_EQ(global[3], 0x5B4B);
    // Reading waits the flat 2000 ms, unlike the write of the same chain, whose wait grows with
    // the registers.
    EXPECT_EQ(ReplyTimeouts(), (std::vector<int64_t>{2000}));

    // One byte short: 0xA005, nothing written.
    board.ClearFaults();
    // The old fault must be cleared before the shortened copy is added, so that the next read
    // meets the 153-byte reply instead of the full 154.
    fault.payload.pop_back();
    board.AddFault(0x31, fault);
    // A recognisable fill value shows that the length is checked before the first register is
    // stored, so the caller is not left with a half-filled array.
    std::vector<uint16_t> untouched(72, 0xEEEE), untouchedGlobal(4, 0xEEEE);
    EXPECT_EQ(protocol->ReadOstrelRegister_LongChainMode(1, untouched.data(), 72, untouchedGlobal.data(), 4),
              0);
    EXPECT_EQ(untouched, std::vector<uint16_t>(72, 0xEEEE));
    EXPECT_EQ(untouchedGlobal, std::vector<uint16_t>(4, 0xEEEE));
    EXPECT_TRUE(traces.Has(
        DBG_LEVEL_WARNING,
        "CRadarProtocolDevice::ReadOstrelRegister_LongChainMode: CMDID(0x0031) failed with:A005\r\n"));
}

// Words are sent as swapped pairs, so an odd count has no partner for its last word. The count of
// -2 is even and would pass a parity test alone, so it needs the sign check.
TEST_F(ConfigCommands, PhaseShiftRegisterRefusesOddOrMissingWords) {
    Open();
    EXPECT_EQ(protocol->SetOstrel_PhaseShiftRegister(0, kPhaseWords, 3), 0);
    EXPECT_EQ(protocol->SetOstrel_PhaseShiftRegister(0, nullptr, 2), 0);
    EXPECT_EQ(protocol->SetOstrel_PhaseShiftRegister(0, kPhaseWords, -2), 0);
    EXPECT_TRUE(board.Frames().empty());
}

// The board's own answers: factory words, Ostrel registers kept between write and read, and
// faults that hit one parameter id of command 0x12 only.
TEST_F(ConfigCommands, BoardAnswersFactoryOstrelAndParameterFaults) {
    Open();
    // These seven words leave out the return code, which the board adds by itself for version 3.
    // Code 2 in the fourth place comes back as data type 4.
    board.SetFactoryConfig({0, 2, 3, 2, 128, 16, 4});
    int count = 0, count2 = 0, rx = 0, dataType = -1, cols = 0, chirps = 0, ds = 0;
    ASSERT_EQ(protocol->ReadFactoryConfig(&count, &count2, &rx, &dataType, &cols, &chirps, &ds), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(rx, 3);
    EXPECT_EQ(dataType, 4);
    EXPECT_EQ(cols, 128);
    EXPECT_EQ(chirps, 16);
    EXPECT_EQ(ds, 4);

    // The two directions use different layouts: a write sends pairs as little-endian 32-bit
    // values, a read returns big-endian words. Getting the same registers back therefore shows
    // that the board converts between them, and two chips with distinct values show that it keeps
    // the chips apart.
    const std::vector<uint16_t> channel = Counting(144, 0x0102), global = Counting(8, 0x7F80);
    ASSERT_EQ(protocol->WriteOstrelRegister_LongChainMode(2, channel.data(), 144, global.data(), 8), 1);
    std::vector<uint16_t> channelBack(144), globalBack(8);
    ASSERT_EQ(protocol->ReadOstrelRegister_LongChainMode(2, channelBack.data(), 144, globalBack.data(), 8), 1);
    EXPECT_EQ(channelBack, channel);
    EXPECT_EQ(globalBack, global);

    Fault fault;
    fault.kind = FaultKind::Payload;
    fault.payload = {0x0C, 0x00};
    // The fault is tied to parameter id 1 within command 0x12. The three calls below try another
    // id of that command, the id itself, and the same id under command 0x17; just the middle one
    // may fail.
    board.AddParameterFault(1, fault);
    EXPECT_EQ(protocol->SetDataTransferMode(), 1);  // parameter 0
    EXPECT_EQ(protocol->SetDSRate(2), 0);           // parameter 1
    EXPECT_EQ(protocol->SetMCUFunction(1, 2), 1);   // id 1 of another command
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING, "CRadarProtocolDevice::SetDSRate: CMDID(0x0012) failed with:000C\r\n"));
}

}  // namespace
