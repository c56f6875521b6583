// The command protocol over a scripted in-process device whose command channel reaches the
// simulated board: exchanges, result codes and their lines, negotiation, versions and lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

// Any id without special handling would do. Expected trace lines spell it out as CMDID(0x0010), so
// they change with it.
constexpr uint16_t kAnyCommand = 0x10;

// Joins the protocol under test to a fake device whose command channel is served by the simulated
// board. Tests set the board's answers or faults, call the protocol, and then look at three
// records: the frames the board received, the calls made on the device and the trace lines.
class ProtocolOnBoard : public testing::Test {
protected:
    // The protocol is handed the device's address, so the device has to be declared before it and
    // is destroyed after it.
    ProtocolOnBoard() : protocol(RadarProtocol_CreateInterface(&device), &RadarProtocol_DeleteInterface) {
        zolt_test::BindToFakeDevice(&board, &device);
    }

    // Opens command mode at the board's highest version.
    void Open(int highest, int bufferSize = 64) {
        board.SetHighestVersion(highest);
        board.SetBufferSize(bufferSize);
        // The first argument 0 allows a single attempt, so opening fails at once if the board does
        // not accept this version.
        ASSERT_EQ(protocol->OpenCmdMode(0, highest), 1);
        // The opening leaves frames, device calls and trace lines behind; clearing them lets a
        // test count from zero.
        board.ClearFrames();
        device.ClearCalls();
        traces.Clear();
    }

    // Sends two payload bytes and has the reply checked for a return code. The result is 0 on
    // success, otherwise a host code such as 0xA001 or the board's own code.
    uint16_t Send(uint32_t timeoutMs = 2000) {
        return protocol->SendCommand(kAnyCommand, "\x01\x02", 2, &CheckCmdAckData_RetCode, 0, timeoutMs);
    }

    // Lists the version of each open request in the order received. A version-0 request has no
    // payload, so an empty one counts as 0.
    std::vector<int> AskedVersions() {
        std::vector<int> asked;
        for (const auto& frame : board.FramesOf(SimulatedBoard::kOpenCmdMode))
            asked.push_back(frame.payload.empty() ? 0 : frame.payload[0]);
        return asked;
    }

    // Items per frame of one command, from the payloads the board received.
    std::vector<int> ItemsPerFrame(uint16_t commandId, int header, int itemBytes) {
        // Takes the fixed part off the payload and divides by the item size: 50 bytes with a
        // 2-byte header and 4-byte items are 12 items. The division drops a remainder, so a
        // payload with stray bytes would not stand out here.
        std::vector<int> items;
        for (const auto& frame : board.FramesOf(commandId))
            items.push_back((static_cast<int>(frame.payload.size()) - header) / itemBytes);
        return items;
    }

    // Declared first, so it records from before the protocol is created until after it is deleted.
    zolt_test::TraceRecorder traces;
    SimulatedBoard board;
    FakeRadarDevice device;
    // The object comes from RadarProtocol_CreateInterface and has to go back through its matching
    // delete function, hence the custom deleter.
    std::unique_ptr<CRadarProtocolDevice, void (*)(IRadarProtocol*)> protocol;
};

// Every result code the host produces, from the board's faults, with its warning line.
struct ResultCase {
    const char* name;
    Fault fault;
    uint32_t timeoutMs;
    uint16_t result;
};

// Takes Open, Send and the wired objects from the fixture and adds one fault with its expected
// code per instance.
class ExchangeResult : public ProtocolOnBoard, public testing::WithParamInterface<ResultCase> {};

// The codes fall into groups. 0xA001 means that the head or the rest did not come in time, 0xA002
// that the magic, the tail or the reply id is wrong, and 0xA004 that the reply is too short for a
// return code. A code from the board is passed through unchanged: the bytes 07 00, low byte first,
// give 0x0007.
TEST_P(ExchangeResult, TracesTheFailure) {
    Open(3);
    board.AddFault(kAnyCommand, GetParam().fault);
    EXPECT_EQ(Send(GetParam().timeoutMs), GetParam().result);
    char line[96];
    // The code is padded to four uppercase digits, so the board's 7 is expected as "0007".
    std::snprintf(line, sizeof line, "CRadarProtocolDevice::SendCommand: CMDID(0x0010) failed with:%04X\r\n",
                  GetParam().result);
    // Exactly one line per failure; a second layer reporting the same error would break this.
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, line), 1);
}

// The length matters for ShortLength and the payload for Payload; the other kinds leave both at
// their defaults.
Fault Make(FaultKind kind, int length = 0, Bytes payload = {}) {
    Fault fault;
    fault.kind = kind;
    fault.length = length;
    fault.payload = std::move(payload);
    return fault;
}

// A missing head costs the 2 s head time-out; a missing rest only the command's own time-out.
INSTANTIATE_TEST_SUITE_P(
    Faults, ExchangeResult,
    testing::Values(ResultCase{"Silence", Make(FaultKind::NoReply), 100, 0xA001},
                    ResultCase{"HeadOnly", Make(FaultKind::HeadOnly), 100, 0xA001},
                    ResultCase{"BadMagic", Make(FaultKind::BadMagic), 100, 0xA002},
                    ResultCase{"BadTail", Make(FaultKind::BadTail), 100, 0xA002},
                    ResultCase{"ReplyIdIsRequestId", Make(FaultKind::ReplyIdSame), 100, 0xA002},
                    ResultCase{"LengthZero", Make(FaultKind::ShortLength, 0), 100, 0xA004},
                    ResultCase{"LengthOne", Make(FaultKind::ShortLength, 1), 100, 0xA004},
                    ResultCase{"EmptyPayload", Make(FaultKind::Payload, 0, {}), 100, 0xA004},
                    ResultCase{"BoardCode", Make(FaultKind::Payload, 0, {0x07, 0x00}), 100, 0x0007}),
    [](const testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

TEST_F(ProtocolOnBoard, ShortWriteFailsWithoutALine) {
    Open(3);
    // The device takes 5 bytes of a longer frame, so the request is incomplete on the channel.
    device.SetCmdWriteLimit(5);
    EXPECT_EQ(Send(), 0xA005);
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "failed with"), 0);
    // After a partial write no answer can be expected, so the exchange gives up without waiting
    // for one.
    EXPECT_EQ(device.CountCalls(Slot::ReadCmdData), 0u);
}

TEST_F(ProtocolOnBoard, NegativeVersion0AcknowledgementFails) {
    Open(0);
    board.SetReturnCode(kAnyCommand, 3);  // a version-0 board acknowledges it with 0
    // The board's own code 3 does not reach the caller at version 0: a negative acknowledgement
    // becomes 0xA005. Unlike the short write, which has the same code, it does leave a warning
    // line.
    EXPECT_EQ(Send(), 0xA005);
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING,
                           "CRadarProtocolDevice::SendCommand: CMDID(0x0010) failed with:A005\r\n"));
}

TEST_F(ProtocolOnBoard, PayloadTooLongForOneFrameIsNotSent) {
    Open(3);
    // One byte more than a frame can carry; the last check below shows that 65533 still goes
    // through.
    const Bytes big(65534, 1);
    EXPECT_EQ(protocol->SendCommand(kAnyCommand, big.data(), 65534, nullptr, 0, 100), 0xA005);
    EXPECT_EQ(protocol->SendCommand_NoCheckAck(kAnyCommand, big.data(), 65534), 0xA005);
    // Both calls are refused before the device is touched, so no partial frame is left on the
    // channel.
    EXPECT_EQ(device.CountCalls(Slot::WriteCmdData), 0u);
    EXPECT_EQ(protocol->SendCommand_NoCheckAck(kAnyCommand, big.data(), 65533), 0);
}

TEST(RadarProtocolWithoutDevice, EveryExchangeFails) {
    // A null device is accepted at creation, and each call then reports failure in its own terms:
    // 0 where 1 means success, 0xA005 where a result code is returned.
    std::unique_ptr<CRadarProtocolDevice, void (*)(IRadarProtocol*)> protocol(
        RadarProtocol_CreateInterface(nullptr), &RadarProtocol_DeleteInterface);
    uint32_t value = 0;
    EXPECT_EQ(protocol->OpenCmdMode(1, 3), 0);
    EXPECT_EQ(protocol->SendCommand(1, nullptr, 0, nullptr, 0, 100), 0xA005);
    EXPECT_EQ(protocol->UpdateVersion(), 0);
    EXPECT_EQ(protocol->ReadRegisterItem(1, 1, 0x40, 1, &value), 0);
    EXPECT_EQ(protocol->SetParameter(0x12, 0, nullptr, nullptr, 100), 0);
    // Has no result to check; it just has to return without a device, as does deleting a null
    // interface.
    protocol->ResetCmdInputBuffer(10);
    RadarProtocol_DeleteInterface(nullptr);
}

TEST_F(ProtocolOnBoard, DefaultsBeforeAnyOpen) {
    CBaseStringA text;
    // Version 3 and 64 bytes apply until an open has succeeded, so callers can size their lists
    // before that.
    EXPECT_EQ(protocol->GetProtocolVersion(), 3);
    EXPECT_EQ(protocol->GetWriteBufferMaxSize(), 64);
    protocol->GetVersionText(&text);
    EXPECT_STREQ(text.GetString(), "Unknown");
    protocol->GetSerialNumberText(&text);
    EXPECT_STREQ(text.GetString(), "Unknown");
    // The text changes from "Unknown" without any frame being sent, so it is not read from the
    // board.
    EXPECT_EQ(protocol->UpdateSerialNumber(), 1);  // sends nothing
    protocol->GetSerialNumberText(&text);
    EXPECT_STREQ(text.GetString(), "TEST_TTY_01");
    EXPECT_TRUE(board.Frames().empty());
    EXPECT_EQ(device.CountCalls(Slot::WriteCmdData), 0u);
}

// A version-0 board answers only the open without payload: the others cost their 2 s head
// time-out each.
TEST_F(ProtocolOnBoard, NegotiatesDownToAVersion0Board) {
    board.SetHighestVersion(0);
    board.SetBufferSize(512);
    // With 0 as the first argument there is no fallback: version 3 is asked once and the open
    // fails.
    EXPECT_EQ(protocol->OpenCmdMode(0, 3), 0);
    EXPECT_EQ(AskedVersions(), (std::vector<int>{3}));
    EXPECT_EQ(protocol->GetProtocolVersion(), 3);  // a failed open changes nothing

    board.ClearFrames();
    // With 1 the lower versions follow. Versions 3, 2 and 1 each wait out the head time-out, about
    // 6 s together, before the request without payload is answered.
    EXPECT_EQ(protocol->OpenCmdMode(1, 3), 1);
    EXPECT_EQ(AskedVersions(), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_TRUE(board.FramesOf(SimulatedBoard::kOpenCmdMode).back().payload.empty());
    EXPECT_EQ(protocol->GetProtocolVersion(), 0);
    // The board was set to 512 bytes, but at version 0 the host works with 64.
    EXPECT_EQ(protocol->GetWriteBufferMaxSize(), 64);
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "protocol version = 0, send_recv buffer size = 64\r\n"));
}

TEST_F(ProtocolOnBoard, RetrySkipsTheVersionAskedFirst) {
    board.SetHighestVersion(2);
    // The board could do version 2, but the first attempt at 1 succeeds and the search ends there;
    // a higher version is not looked for.
    EXPECT_EQ(protocol->OpenCmdMode(1, 1), 1);
    EXPECT_EQ(AskedVersions(), (std::vector<int>{1}));
    board.ClearFrames();
    board.SetReturnCode(SimulatedBoard::kOpenCmdMode, 9);
    EXPECT_EQ(protocol->OpenCmdMode(1, 2), 0);
    // The requested version comes first, then the others from 3 downwards without it, so 2 is not
    // asked twice.
    EXPECT_EQ(AskedVersions(), (std::vector<int>{2, 3, 1, 0}));
    // Every attempt was refused, so the version from the earlier successful open still applies.
    EXPECT_EQ(protocol->GetProtocolVersion(), 1);
}

// The size named in the board's reply, and the size the host then works with.
struct BufferCase {
    const char* name;
    int replied;
    int stored;
};

class OpenBuffer : public ProtocolOnBoard, public testing::WithParamInterface<BufferCase> {};

// The stored size is held between 32 and 1024: a reply of 16 is kept as 32 and 4096 as 1024, while
// 200 stays as it is.
TEST_P(OpenBuffer, IsStoredWithinLimitsAndTracedAsReplied) {
    board.SetBufferSize(GetParam().replied);
    ASSERT_EQ(protocol->OpenCmdMode(0, 2), 1);
    EXPECT_EQ(protocol->GetProtocolVersion(), 2);
    EXPECT_EQ(protocol->GetWriteBufferMaxSize(), GetParam().stored);
    // The trace shows the board's own number, not the limited one, so the line can differ from
    // GetWriteBufferMaxSize.
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "protocol version = 2, send_recv buffer size = " +
                                               std::to_string(GetParam().replied) + "\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, OpenBuffer,
                         testing::Values(BufferCase{"Below", 16, 32}, BufferCase{"Lowest", 32, 32},
                                         BufferCase{"Inside", 200, 200}, BufferCase{"Highest", 1024, 1024},
                                         BufferCase{"Above", 4096, 1024}),
                         [](const testing::TestParamInfo<BufferCase>& info) {
                             return std::string(info.param.name);
                         });

// An open reply naming a version without a reply layout cannot be used.
TEST_F(ProtocolOnBoard, OpenReplyAboveVersion3FailsThatAttempt) {
    // Three 16-bit values, low byte first: return code 0, version 4 and buffer size 64. The return
    // code is good, so it is the version alone that makes the reply unusable.
    board.AddFault(SimulatedBoard::kOpenCmdMode, Make(FaultKind::Payload, 0, {0, 0, 4, 0, 64, 0}));
    EXPECT_EQ(protocol->OpenCmdMode(0, 3), 0);
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING,
                           "CRadarProtocolDevice::OpenCmdMode: CMDID(0x00FF) failed with:A004\r\n"));
    EXPECT_EQ(protocol->GetProtocolVersion(), 3);
}

// The text set on the board, and the text and hardware numbers the host should derive from its
// reply at that protocol version.
struct VersionCase {
    const char* name;
    int version;
    std::string boardText;
    std::string text;
    int hw1, hw2;
};

class VersionLayout : public ProtocolOnBoard, public testing::WithParamInterface<VersionCase> {};

// The layout depends on the negotiated version. Version 0 gives three numbers, shown as "v4.5.6";
// version 1 adds two hardware numbers; version 2 gives a text and leaves the hardware numbers at
// 0. Version 3 gives the text if the board has one and otherwise all five numbers.
TEST_P(VersionLayout, GivesTextAndNumbers) {
    const VersionCase& c = GetParam();
    board.SetVersionNumbers(4, 5, 6);
    // 0x0102 has two different bytes, so a swapped byte order would show: the right value is 258,
    // the wrong one 513.
    board.SetHardwareNumbers(0x0102, 7);
    board.SetVersionText(c.boardText);
    Open(c.version);
    ASSERT_EQ(protocol->UpdateVersion(), 1);
    CBaseStringA text;
    protocol->GetVersionText(&text);
    EXPECT_EQ(std::string(text.GetString()), c.text);
    EXPECT_EQ(protocol->GetHardwareNumber1(), c.hw1);
    EXPECT_EQ(protocol->GetHardwareNumber2(), c.hw2);
    // For the version 1 case this becomes "GetVersion Return: v4.5.6_258.7".
    const std::string line =
        "GetVersion Return: " + c.text + "_" + std::to_string(c.hw1) + "." + std::to_string(c.hw2) + "\r\n";
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, line)) << line;
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionLayout,
                         testing::Values(VersionCase{"Version0Numbers", 0, "", "v4.5.6", 0, 0},
                                         VersionCase{"Version1Numbers", 1, "", "v4.5.6", 258, 7},
                                         VersionCase{"Version2Text", 2, "ZOLT_FW_2.4", "ZOLT_FW_2.4", 0, 0},
                                         VersionCase{"Version3Text", 3, "B", "B", 0, 0},
                                         VersionCase{"Version3WithoutText", 3, "", "v4.5.6", 258, 7}),
                         [](const testing::TestParamInfo<VersionCase>& info) {
                             return std::string(info.param.name);
                         });

// Each payload falls just short of its layout. Version 0 needs three 16-bit numbers, 6 bytes, and
// gets 5; version 1 needs a return code and five numbers, 12 bytes, and gets 11. The version 2
// reply announces 9 characters but holds 2, and the version 3 reply does not even hold a whole
// return code.
struct ShortVersionCase {
    const char* name;
    int version;
    Bytes payload;
};

class ShortVersionReply : public ProtocolOnBoard, public testing::WithParamInterface<ShortVersionCase> {};

// Shorter than its layout: never read past the payload; the version stays unknown.
TEST_P(ShortVersionReply, FailsWithUnknownText) {
    Open(GetParam().version);
    // Set after Open, so the opening exchange itself runs undisturbed.
    board.AddFault(SimulatedBoard::kReadVersion, Make(FaultKind::Payload, 0, GetParam().payload));
    EXPECT_EQ(protocol->UpdateVersion(), 0);
    CBaseStringA text;
    protocol->GetVersionText(&text);
    EXPECT_STREQ(text.GetString(), "Unknown");
    EXPECT_EQ(protocol->GetHardwareNumber1(), 0);
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING,
                           "CRadarProtocolDevice::UpdateVersion: CMDID(0x0000) failed with:A004\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Versions, ShortVersionReply,
    testing::Values(ShortVersionCase{"Version0FiveBytes", 0, {1, 0, 2, 0, 3}},
                    ShortVersionCase{"Version1ElevenBytes", 1, {0, 0, 1, 0, 2, 0, 1, 0, 2, 0, 3}},
                    ShortVersionCase{"Version2TextLengthWrongAndShort", 2, {0, 0, 9, 0, 'a', 'b'}},
                    ShortVersionCase{"Version3OneByte", 3, {0}}),
    [](const testing::TestParamInfo<ShortVersionCase>& info) { return std::string(info.param.name); });

TEST_F(ProtocolOnBoard, VersionReadAfterAFailureStartsFromUnknown) {
    Open(1);
    // A successful read comes first, so that there are stored values which the failing read has to
    // clear.
    ASSERT_EQ(protocol->UpdateVersion(), 1);
    board.SetReturnCode(SimulatedBoard::kReadVersion, 0x33);
    EXPECT_EQ(protocol->UpdateVersion(), 0);
    CBaseStringA text;
    protocol->GetVersionText(&text);
    EXPECT_STREQ(text.GetString(), "Unknown");
    // The hardware numbers are reset together with the text, so a failed read does not leave a mix
    // of old and unknown values.
    EXPECT_EQ(protocol->GetHardwareNumber2(), 0);
}

// Returns first, first + step and so on, n values in all: Sequence(30, 0x100, 1) ends at 0x11D. n
// must not be negative, as it becomes the vector's size.
std::vector<uint32_t> Sequence(int n, uint32_t first, uint32_t step) {
    std::vector<uint32_t> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) values[static_cast<size_t>(i)] = first + step * static_cast<uint32_t>(i);
    return values;
}

TEST_F(ProtocolOnBoard, A16D16WithChipAddressSplitsByTheBuffer) {
    Open(3, 64);
    // The board has to read frames in the layout the host writes, so these two values match the
    // first two arguments of the calls below.
    board.SetRegisterLayout(1, true);
    // Twelve writes of 4 bytes after the 2-byte chip address make a 50-byte payload, and a 13th
    // would make 54. For reads, 25 addresses of 2 bytes make 52, and a 26th would again make 54,
    // too much for a 64-byte buffer.
    EXPECT_EQ(protocol->GetRegisterItemWriteMaxCount(1, 1), 12);
    EXPECT_EQ(protocol->GetRegisterItemReadMaxCount(1, 1), 25);
    const std::vector<uint32_t> addr = Sequence(30, 0x100, 1), value = Sequence(30, 0xA000, 3);
    ASSERT_EQ(protocol->WriteRegisterItemList(1, 1, 0x41, addr.data(), value.data(), 30), 1);
    EXPECT_EQ(ItemsPerFrame(SimulatedBoard::kWriteRegister, 2, 4), (std::vector<int>{12, 12, 6}));
    // The last of the 30 items, 0x100 + 29, shows that the third and shortest frame continues
    // where the second ended.
    EXPECT_EQ(board.Register(0x41, 0x11D), 0xA000u + 3 * 29);
    // The list's own drain, then one before each frame.
    EXPECT_EQ(device.CountCalls(Slot::ResetCmdInputBuffer), 4u);

    std::vector<uint32_t> read(30, 0);
    ASSERT_EQ(protocol->ReadRegisterItemList(1, 1, 0x41, addr.data(), read.data(), 30), 1);
    EXPECT_EQ(ItemsPerFrame(SimulatedBoard::kReadRegister, 2, 2), (std::vector<int>{25, 5}));
    EXPECT_EQ(read, value);
}

TEST_F(ProtocolOnBoard, A32D32WithoutChipAddressSplitsByTheBuffer) {
    Open(1, 64);
    board.SetRegisterLayout(2, false);
    // Without a chip address the payload is items alone: 13 reads of 4 bytes are 52 bytes and 6
    // writes of 8 bytes are 48, while one more of either would need 56.
    EXPECT_EQ(protocol->GetRegisterItemReadMaxCount(2, 0), 13);
    EXPECT_EQ(protocol->GetRegisterItemWriteMaxCount(2, 0), 6);
    const std::vector<uint32_t> addr = Sequence(14, 0x60000000, 4),
                                value = Sequence(14, 0x12345678, 0x01010101);
    ASSERT_EQ(protocol->WriteRegisterItemList(2, 0, 0, addr.data(), value.data(), 14), 1);
    EXPECT_EQ(ItemsPerFrame(SimulatedBoard::kWriteRegister, 0, 8), (std::vector<int>{6, 6, 2}));
    std::vector<uint32_t> read(14, 0);
    ASSERT_EQ(protocol->ReadRegisterItemList(2, 0, 0, addr.data(), read.data(), 14), 1);
    EXPECT_EQ(ItemsPerFrame(SimulatedBoard::kReadRegister, 0, 4), (std::vector<int>{13, 1}));
    // The values differ in all four bytes, so a lost or swapped half of a 32-bit value would be
    // noticed, as would a wrong offset in the second frame.
    EXPECT_EQ(read, value);
}

// Replies carry no request number: whatever waits on the channel before a request (a reply that
// came after its exchange gave up) is dropped, and so is what a failed exchange left.
TEST_F(ProtocolOnBoard, AStaleReplyIsNotTakenForTheNextAnswer) {
    Open(3, 64);
    board.SetRegisterLayout(1, true);
    board.SetRegister(0x40, 0x1000, 0x1111);
    board.SetRegister(0x40, 0x2000, 0x2222);
    // The board's genuine answer to a read of 0x1000, waiting before the host asks for 0x2000.
    const Bytes request = SimulatedBoard::MakeFrame(SimulatedBoard::kReadRegister, {0x40, 0x00, 0x00, 0x10});
    // The request goes straight to the board, past the device, so the answer is real but nobody
    // has read it yet.
    const std::vector<SimulatedBoard::Output> stale = board.Feed(request.data(), request.size());
    ASSERT_EQ(stale.size(), 1u);
    device.PushCmdInput(stale[0].bytes);
    // Cleared after the stale bytes are queued, so the order checked below holds the one exchange
    // alone.
    device.ClearCalls();
    uint32_t value = 0;
    ASSERT_EQ(protocol->ReadRegisterItem(1, 1, 0x40, 0x2000, &value), 1);
    // The stale reply is well formed and of the right size; had it been taken, the value would be
    // 0x1111.
    EXPECT_EQ(value, 0x2222u);
    std::vector<Slot> order;
    for (const FakeRadarDevice::Call& call : device.Calls()) order.push_back(call.slot);
    // The drain must come before the write: afterwards it could throw away the real answer. The
    // two reads are the head and then the rest.
    EXPECT_EQ(order, (std::vector<Slot>{Slot::ResetCmdInputBuffer, Slot::WriteCmdData, Slot::ReadCmdData,
                                        Slot::ReadCmdData}));
    EXPECT_EQ(device.CallsOf(Slot::ResetCmdInputBuffer)[0].arg0, 0);

    // A broken reply's rest goes right after the failure, not with the next request only.
    Fault headOnly;
    headOnly.kind = FaultKind::HeadOnly;
    // Used up by the first Send below, so the second one meets a healthy board.
    headOnly.times = 1;
    board.AddFault(kAnyCommand, headOnly);
    device.ClearCalls();
    EXPECT_EQ(Send(100), 0xA001);
    ASSERT_FALSE(device.Calls().empty());
    // The last device call of the failed exchange is a drain, so the channel is already empty when
    // the next request begins.
    EXPECT_EQ(device.Calls().back().slot, Slot::ResetCmdInputBuffer);
    EXPECT_EQ(Send(100), 0);
}

TEST_F(ProtocolOnBoard, ReadTimeOutGrowsWithTheItems) {
    // With 1024 bytes all 100 items fit into one frame, so each list is a single exchange with two
    // reads.
    Open(3, 1024);
    board.SetRegisterLayout(1, true);
    const std::vector<uint32_t> addr = Sequence(100, 1, 1);
    std::vector<uint32_t> value(100);
    // The time-out for the rest is 50 ms per item but at least 2000 ms: 100 items give 5000, 40
    // give exactly 2000, and 41 are the first to go above it with 2050.
    for (int n : {100, 40, 41}) {
        device.ClearCalls();
        ASSERT_EQ(protocol->ReadRegisterItemList(1, 1, 0x40, addr.data(), value.data(), n), 1);
        const auto reads = device.CallsOf(Slot::ReadCmdData);
        ASSERT_EQ(reads.size(), 2u);
        EXPECT_EQ(reads[0].arg1, 2000) << n;  // the head
        EXPECT_EQ(reads[1].arg1, n == 100 ? 5000 : n == 40 ? 2000 : 2050) << n;
    }
}

TEST_F(ProtocolOnBoard, SingleItemsAndWritesWithoutAcknowledgement) {
    Open(2, 64);
    board.SetRegisterLayout(1, true);
    uint32_t value = 0;
    ASSERT_EQ(protocol->WriteRegisterItem(1, 1, 0x40, 0x12, 0x55), 1);
    ASSERT_EQ(protocol->ReadRegisterItem(1, 1, 0x40, 0x12, &value), 1);
    EXPECT_EQ(value, 0x55u);
    // No list drain for single items, only the one before each request.
    EXPECT_EQ(device.CountCalls(Slot::ResetCmdInputBuffer), 2u);

    // Thirteen items are one more than a frame holds at this buffer size, so the list has to be
    // split in two.
    const std::vector<uint32_t> addr = Sequence(13, 0x200, 1), values = Sequence(13, 7, 1);
    ASSERT_EQ(protocol->WriteRegisterItemList_NoCheckAck(1, 1, 0x40, addr.data(), values.data(), 13), 1);
    ASSERT_EQ(protocol->WriteRegisterItem_NoCheckAck(1, 1, 0x40, 0x300, 9), 1);
    // The first 1 is the single write at the top, 12 and 1 are the split list, and the last 1 is
    // the single write after it.
    EXPECT_EQ(ItemsPerFrame(SimulatedBoard::kWriteRegister, 2, 4), (std::vector<int>{1, 12, 1, 1}));
    // No acknowledgement tells whether these writes worked, so the board's registers are checked:
    // item 12 is address 0x200 + 12 with the value 7 + 12.
    EXPECT_EQ(board.Register(0x40, 0x20C), 19u);
    EXPECT_EQ(board.Register(0x40, 0x300), 9u);
}

TEST_F(ProtocolOnBoard, FailingFrameEndsTheListAndNamesItself) {
    Open(3, 64);
    board.SetRegisterLayout(1, true);
    // The first frame is acknowledged, the second gets return code 5.
    Fault once = Make(FaultKind::None);
    once.times = 1;
    Fault second = Make(FaultKind::Payload, 0, {0x05, 0x00});
    second.times = 1;
    board.AddFault(SimulatedBoard::kWriteRegister, once);
    board.AddFault(SimulatedBoard::kWriteRegister, second);
    const std::vector<uint32_t> addr = Sequence(30, 1, 1), value = Sequence(30, 1, 1);
    EXPECT_EQ(protocol->WriteRegisterItemList(1, 1, 0x40, addr.data(), value.data(), 30), 0);
    // Of the planned 12, 12 and 6 items the last frame is not sent. The first 12 stay written, so
    // a failed list can be partly applied.
    EXPECT_EQ(ItemsPerFrame(SimulatedBoard::kWriteRegister, 2, 4), (std::vector<int>{12, 12}));
    EXPECT_TRUE(
        traces.Has(DBG_LEVEL_WARNING,
                   "CRadarProtocolDevice::WriteRegisterItemList_Priv: CMDID(0x0001) failed with:0005\r\n"));
}

// The reply size is checked exactly: the return code is not an item.
TEST_F(ProtocolOnBoard, RegisterReplyMustHoldExactlyTheItemsAsked) {
    Open(3, 64);
    board.SetRegisterLayout(1, true);
    const std::vector<uint32_t> addr = Sequence(25, 1, 1);
    // A filler unlike any expected result, so that a value the call did not write can be told
    // apart.
    std::vector<uint32_t> value(25, 0xEEEE);
    ASSERT_EQ(protocol->ReadRegisterItemList(1, 1, 0x40, addr.data(), value.data(), 25), 1);  // 52-byte reply

    // 51 bytes, where 24 items need exactly 2 + 48 = 50. The reply is long enough to read from, so
    // a mere minimum check would accept it.
    Bytes stray(2 + 24 * 2 + 1, 0);  // 24 items and a stray byte
    board.AddFault(SimulatedBoard::kReadRegister, Make(FaultKind::Payload, 0, stray));
    std::fill(value.begin(), value.end(), 0xEEEE);
    EXPECT_EQ(protocol->ReadRegisterItemList(1, 1, 0x40, addr.data(), value.data(), 24), 0);
    // The size is checked before anything is copied, so a refused reply does not leave part of its
    // items behind.
    EXPECT_EQ(value[0], 0xEEEEu);  // untouched
    EXPECT_TRUE(
        traces.Has(DBG_LEVEL_WARNING,
                   "CRadarProtocolDevice::ReadRegisterItemList_Priv: CMDID(0x0002) failed with:A004\r\n"));
}

TEST_F(ProtocolOnBoard, Version0RegisterReplyHasNoReturnCode) {
    Open(0, 64);
    board.SetRegisterLayout(1, true);
    board.SetRegister(0x40, 5, 0x1234);
    uint32_t value = 0;
    ASSERT_EQ(protocol->ReadRegisterItem(1, 1, 0x40, 5, &value), 1);
    EXPECT_EQ(value, 0x1234u);
    // At version 0 one 16-bit item is a reply of exactly 2 bytes. These 4 are what a later version
    // would send, a return code and then the value, and are refused for their size.
    board.AddFault(SimulatedBoard::kReadRegister, Make(FaultKind::Payload, 0, {0, 0, 0x34, 0x12}));
    EXPECT_EQ(protocol->ReadRegisterItem(1, 1, 0x40, 5, &value), 0);
}

TEST_F(ProtocolOnBoard, BadListArgumentsSendNothing) {
    Open(3);
    const uint32_t addr[2] = {1, 2};
    uint32_t value[2] = {0, 0};
    // Negative counts are refused in the acknowledged and the unacknowledged calls alike.
    EXPECT_EQ(protocol->ReadRegisterItemList(1, 1, 0x40, addr, value, -1), 0);
    EXPECT_EQ(protocol->WriteRegisterItemList(1, 1, 0x40, addr, value, -5), 0);
    EXPECT_EQ(protocol->WriteRegisterItemList_NoCheckAck(1, 1, 0x40, addr, value, -1), 0);
    EXPECT_EQ(protocol->ReadRegisterItemList(1, 1, 0x40, nullptr, value, 2), 0);
    EXPECT_EQ(protocol->WriteRegisterItemList(1, 1, 0x40, addr, nullptr, 2), 0);
    EXPECT_EQ(protocol->ReadRegisterItem(1, 1, 0x40, 1, nullptr), 0);
    // An empty list is a success and not an error, and its arrays may then be null.
    EXPECT_EQ(protocol->ReadRegisterItemList(1, 1, 0x40, nullptr, nullptr, 0), 1);
    EXPECT_EQ(protocol->GetParameter(0x20, 2, nullptr, value, 100), 0);
    EXPECT_EQ(protocol->SetParameter(0x20, 2, nullptr, value, 100), 0);
    EXPECT_TRUE(board.Frames().empty());
}

TEST_F(ProtocolOnBoard, ParametersTravelAsRecordsAndValues) {
    Open(3);
    const uint16_t ids[2] = {5, 6};
    const uint32_t values[2] = {2, 0x4140};
    ASSERT_EQ(protocol->SetParameter(0x12, 2, ids, values, 2000), 1);
    // Each record is a 16-bit id and a 32-bit value, low byte first: id 5 with value 2 is 5, 0, 2,
    // 0, 0, 0, and 0x4140 travels as 40 41 00 00.
    EXPECT_EQ(board.FramesOf(0x12).at(0).payload, (Bytes{5, 0, 2, 0, 0, 0, 6, 0, 0x40, 0x41, 0, 0}));

    uint32_t got[2] = {0, 0};
    // The reply has no ids: after the 2-byte return code come the 32-bit values in the order
    // asked, here 1 and 0x7FFFFFFF.
    board.AddFault(0x20, Make(FaultKind::Payload, 0, {0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}));
    ASSERT_EQ(protocol->GetParameter(0x20, 2, ids, got, 2000), 1);
    // The request for two parameters is just their ids, 2 bytes each.
    EXPECT_EQ(board.FramesOf(0x20).at(0).payload, (Bytes{5, 0, 6, 0}));
    EXPECT_EQ(got[0], 1u);
    EXPECT_EQ(got[1], 0x7FFFFFFFu);

    board.ClearFaults();  // the plain acknowledgement holds no values
    got[0] = 9;
    EXPECT_EQ(protocol->GetParameter(0x20, 2, ids, got, 2000), 0);
    // On failure the caller's array keeps its former contents, so the return value has to be
    // checked before the values are used.
    EXPECT_EQ(got[0], 9u);
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING,
                           "CRadarProtocolDevice::GetParameter: CMDID(0x0020) failed with:A004\r\n"));
}

TEST_F(ProtocolOnBoard, CloseCommandModeAndTheBoardStreamsAgain) {
    Open(3);
    EXPECT_TRUE(board.InCommandMode());
    EXPECT_EQ(protocol->CloseCmdMode(), 1);
    EXPECT_FALSE(board.InCommandMode());
    // A nonzero return code from the board makes closing fail, even though the exchange itself
    // went through.
    board.SetReturnCode(SimulatedBoard::kCloseCmdMode, 2);
    EXPECT_EQ(protocol->CloseCmdMode(), 0);
    EXPECT_EQ(protocol->GetProtocolVersion(), 3);  // closing keeps the negotiated state
}

}  // namespace
