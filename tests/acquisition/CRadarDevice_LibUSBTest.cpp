// The libusb device on the fake bus: the ring's in-order hand-over, read sizes and waits,
// transfer statuses, device matching and claiming, the descriptor dump, the mended faults (handles
// of earlier matches, failed resubmissions, cancellations that never return) and commands over the
// bulk pipes to the simulated board.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/devices/CRadarDevice_LibUSB.h"
#include "tests/support/FakeUsbBus.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/SimulatedBoardUsb.h"

namespace {

using zolt_test::FakeUsbBus;
using zolt_test::SimulatedBoard;
using zolt_test::SimulatedBoardUsb;
using zolt_test::TraceRecorder;
using Status = FakeUsbBus::Status;

// A default DeviceSpec reports these two ids, so tests that add a device with {} can open it by
// them; the descriptor dump expects the same values.
constexpr int kVid = 0x0483;
constexpr int kPid = 0x5740;
// Taken from the device so the tests follow its ring, but some literals rest on it too: slot 5,
// failing submission 10 and the "64 transfers" line in the Close test.
constexpr int kRing = CRadarDevice_LibUSB::kTransferCount;
constexpr int kSize = CRadarDevice_LibUSB::kTransferSize;

// The same seed gives the same bytes on any platform, since the standard fixes the output of
// mt19937; the cast keeps its low 8 bits. Giving each payload its own seed lets a swapped or
// repeated block show up in a comparison.
std::vector<uint8_t> Bytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> out(n);
    std::mt19937 random(seed);
    for (uint8_t& b : out) b = static_cast<uint8_t>(random());
    return out;
}

// Bus first: the device closes its handle before the bus checks for open ones.
class LibUSBRing : public testing::Test {
protected:
    // With these settings Open succeeds without a simulated board behind the bus, so nothing has
    // to answer a command. The last argument is the drain time in ms, which the command tests
    // raise to kDrainMs.
    int OpenStreaming(int bus = -1, int port = -1) { return device.Open(bus, port, kVid, kPid, 2, 0, 0, 150); }

    // Reads until n bytes arrived or a read gives nothing.
    std::vector<uint8_t> ReadBytes(size_t n, uint32_t timeoutMs = 2000) {
        // The result is shorter than n when a read gave nothing, so callers must check the size or
        // compare the whole vector.
        std::vector<uint8_t> got(n);
        size_t have = 0;
        while (have < n) {
            // Asks only for what is still missing and writes behind what is there, so several
            // short reads join into one block without running past the buffer.
            const int r = device.ReadData(got.data() + have, static_cast<int>(n - have), timeoutMs, 1);
            if (r <= 0) break;
            have += static_cast<size_t>(r);
        }
        // Cuts off the unfilled zeros, which would otherwise pass for received data.
        got.resize(have);
        return got;
    }

    FakeUsbBus bus;
    // Initialised from bus, so it must stay declared after it.
    const int id = bus.AddDevice({});
    // Declared before the device and so destroyed after it: lines the device writes while it is
    // being destroyed still find the recorder.
    TraceRecorder traces;
    CRadarDevice_LibUSB device;
};

// completions lists the slots in the order they come back; pending holds the exact messages
// expected for those that came too early, in the order they are logged.
struct OrderCase {
    const char* name;
    std::vector<int> completions;
    std::vector<std::string> pending;
};

class LibUSBOrder : public LibUSBRing, public testing::WithParamInterface<OrderCase> {};

// Slots that complete ahead of their turn wait until the ones before them completed.
TEST_P(LibUSBOrder, HandsOverInSubmissionOrder) {
    ASSERT_EQ(OpenStreaming(), 1);
    std::vector<std::vector<uint8_t>> payloads;
    // Gives 100, 1100 and 2100 bytes, each from its own seed, so that neither swapped slots nor a
    // block cut at another slot's length can produce the expected stream.
    for (int slot = 0; slot < 3; ++slot) payloads.push_back(Bytes(100 + 1000 * slot, slot));
    for (int slot : GetParam().completions) bus.Complete(slot, Status::Completed, payloads[slot]);
    std::vector<uint8_t> expected;
    for (const auto& p : payloads) expected.insert(expected.end(), p.begin(), p.end());
    EXPECT_EQ(ReadBytes(expected.size()), expected);
    // With 1, 2, 0 both early slots find the ready index at 0 and log it. With 2, 0, 1 only slot 2
    // is early: slot 0 moves the index to 1, so slot 1 arrives just in turn and logs nothing.
    EXPECT_EQ(traces.Messages("Pending"), GetParam().pending);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, LibUSBOrder,
    testing::Values(OrderCase{"InOrder", {0, 1, 2}, {}},
                    OrderCase{"OneTwoZero",
                              {1, 2, 0},
                              {"Buffer[1] Pending, Ready ID=[0].\r\n", "Buffer[2] Pending, Ready ID=[0].\r\n"}},
                    OrderCase{"TwoZeroOne", {2, 0, 1}, {"Buffer[2] Pending, Ready ID=[0].\r\n"}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST_F(LibUSBRing, WaitFullZeroReturnsAfterOneReadySlot) {
    ASSERT_EQ(OpenStreaming(), 1);
    // A short transfer is good data: its 100 bytes must come out like those of a completed one.
    bus.Complete(0, Status::Short, Bytes(100, 1));
    // Room for two slots, so the single ready one cannot fill the buffer and only the last
    // argument of 0 lets the read end early.
    std::vector<uint8_t> buf(kSize * 2);
    const uint32_t start = MS_GetTime();
    // The 20 s time-out lies far above the 10 s limit checked next, so a slow machine does not
    // fail the test while a read that waits for a full buffer does.
    EXPECT_EQ(device.ReadData(buf.data(), static_cast<int>(buf.size()), 20000, 0), 100);
    EXPECT_LT(MS_GetTime() - start, 10000u);  // not the time-out
    // No other slot has completed, so this read runs out its 30 ms and gives 0 rather than an
    // error value.
    EXPECT_EQ(device.ReadData(buf.data(), static_cast<int>(buf.size()), 30, 0), 0);
}

// A slot is resubmitted only once used up; a partial read leaves the rest for the next one.
TEST_F(LibUSBRing, PartialReadContinuesAtItsOffset) {
    ASSERT_EQ(OpenStreaming(), 1);
    const std::vector<uint8_t> block = Bytes(kSize, 7);
    bus.Complete(0, Status::Completed, block);
    std::vector<uint8_t> buf(kSize);
    ASSERT_EQ(device.ReadData(buf.data(), 100, 2000, 0), 100);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 100, block.begin()));
    // Still only the submissions made by Open. The slot holds kSize - 100 unread bytes, and
    // handing it back now would let the next transfer overwrite them.
    EXPECT_EQ(bus.Submissions(), kRing);
    // Asks for a whole slot but gets the remaining kSize - 100 bytes, as no other slot has
    // completed and the last argument does not ask for a full buffer.
    ASSERT_EQ(device.ReadData(buf.data(), kSize, 2000, 0), kSize - 100);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + kSize - 100, block.begin() + 100));
    // The slot is used up now, so it goes back exactly once and the ring is full again.
    EXPECT_EQ(bus.Submissions(), kRing + 1);
    EXPECT_EQ(bus.InFlight(), kRing);
}

// Random completion orders (within each round of the ring) and random read sizes give the stream.
TEST_F(LibUSBRing, RandomOrdersAndReadSizesGiveTheStream) {
    ASSERT_EQ(OpenStreaming(), 1);
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        // Submission numbers run on across the seeds because the device stays open: 0 for the
        // first seed, and 3 * kRing for the second once all of the first one's transfers have been
        // resubmitted.
        const int first = bus.Submissions() - kRing;  // the ring's oldest submission still queued
        std::vector<uint8_t> expected;
        std::vector<std::vector<uint8_t>> payloads;
        const int rounds = 3;
        for (int k = 0; k < rounds * kRing; ++k) {
            // About one transfer in ten is empty, the others carry 1 to kSize bytes. An empty one
            // adds nothing to the stream, yet its slot must still take its turn or the ring would
            // stop there.
            const size_t length = random() % 10 == 0 ? 0 : 1 + random() % kSize;
            // k stays below 1000, so the seeds of two payloads never coincide, not even between
            // rounds of the outer loop.
            payloads.push_back(Bytes(length, seed * 1000 + static_cast<uint32_t>(k)));
            expected.insert(expected.end(), payloads.back().begin(), payloads.back().end());
        }
        // All three rounds are set up before the first read, although the ring holds only kRing
        // transfers at a time. The later ones are named by submission numbers that come into being
        // as slots are resubmitted.
        for (int round = 0; round < rounds; ++round) {
            std::vector<int> order(kRing);
            std::iota(order.begin(), order.end(), round * kRing);
            // The shuffle stays within one round because submission k + kRing reuses the slot of
            // submission k and cannot complete before that one has been used up.
            std::shuffle(order.begin(), order.end(), random);
            for (int k : order) bus.Complete(first + k, Status::Completed, payloads[static_cast<size_t>(k)]);
        }
        std::vector<uint8_t> got;
        std::vector<uint8_t> buf(3 * kSize);
        while (got.size() < expected.size()) {
            // From 1 byte to three whole slots, so reads end inside slots as well as run across
            // their borders.
            const int want = 1 + static_cast<int>(random() % buf.size());
            // When the last argument is 1 and more is asked than the stream has left, the read may
            // last its full 2000 ms and must then give the bytes it has, so n stays above 0 up to
            // the end.
            const int n = device.ReadData(buf.data(), want, 2000, static_cast<int>(random() % 2));
            ASSERT_GT(n, 0) << "seed " << seed << " after " << got.size() << " of " << expected.size();
            // Must hold before the insert below, which would otherwise copy from beyond what was
            // asked for and perhaps beyond buf.
            ASSERT_LE(n, want);
            got.insert(got.end(), buf.begin(), buf.begin() + n);
        }
        EXPECT_EQ(got, expected) << "seed " << seed;
        EXPECT_EQ(device.IsConnected(), 1);
    }
}

struct StatusCase {
    const char* name;
    Status status;
    bool invalid;  // logged as an invalid status
};

class LibUSBStatus : public LibUSBRing, public testing::WithParamInterface<StatusCase> {};

// Any failure status is a lost board. A cancellation the device did not ask for (only Close
// cancels) is no invalid status, but its slot would stall the ring: a lost board too.
TEST_P(LibUSBStatus, FailedTransferIsALostBoard) {
    ASSERT_EQ(OpenStreaming(), 1);
    bus.Complete(0, GetParam().status);
    uint8_t buf[64];
    // A failed transfer reads as 0 bytes, just like a time-out; only IsConnected tells the two
    // apart.
    EXPECT_EQ(device.ReadData(buf, sizeof buf, 50, 0), 0);
    // The number comes from the fake's own mapping to libusb's status values, so the expected text
    // cannot drift from the status that was set.
    const std::string line =
        "transfer[0] return invalid status: " + std::to_string(FakeUsbBus::TransferStatusOf(GetParam().status)) + "\r\n";
    // Compared in both directions: an invalid status must log the first two lines and not the
    // third, a cancellation the third and neither of the first two.
    EXPECT_EQ(traces.Has(DBG_LEVEL_WARNING, line), GetParam().invalid);
    EXPECT_EQ(traces.Has(DBG_LEVEL_WARNING, "Transfer Buffer[0] Error.\r\n"), GetParam().invalid);
    EXPECT_EQ(traces.Has(DBG_LEVEL_WARNING, "transfer[0] cancelled while streaming\r\n"), !GetParam().invalid);
    EXPECT_EQ(device.IsConnected(), 0);
    // The reconnect fills the ring again.
    ASSERT_EQ(device.ReConnect(), 1);
    EXPECT_EQ(bus.InFlight(), kRing);
}

INSTANTIATE_TEST_SUITE_P(Statuses, LibUSBStatus,
                         testing::Values(StatusCase{"Cancelled", Status::Cancelled, false},
                                         StatusCase{"Error", Status::Error, true},
                                         StatusCase{"Stall", Status::Stall, true},
                                         StatusCase{"TimedOut", Status::TimedOut, true},
                                         StatusCase{"Overflow", Status::Overflow, true},
                                         StatusCase{"NoDevice", Status::NoDevice, true}),
                         [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// Close's own cancellations only return the slots to idle: nothing is logged as failed.
TEST_F(LibUSBRing, CloseCancelsQuietly) {
    ASSERT_EQ(OpenStreaming(), 1);
    bus.Complete(5, Status::Completed, Bytes(10, 5));  // one slot waiting ahead of its turn
    uint8_t buf[64];
    // Slot 5 has its data but not its turn, so a read without waiting gives 0. Close then has to
    // deal with a finished slot as well as with those still in flight.
    EXPECT_EQ(device.ReadData(buf, sizeof buf, 0, 0), 0);  // slot 0 has not come back yet
    device.Close();
    // The prefix covers both the invalid-status line and the one for a cancellation while
    // streaming.
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "transfer["), 0);
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "Error"), 0);
    EXPECT_EQ(bus.InFlight(), 0);
    EXPECT_EQ(bus.OpenHandles(), 0);
}

struct MatchCase {
    const char* name;
    int bus;
    int port;
    int vid;
    bool opens;
};

class LibUSBMatch : public testing::TestWithParam<MatchCase> {};

// The board sits on bus 3, port 2: a negative bus or port takes any, otherwise both must match.
TEST_P(LibUSBMatch, TakesTheDeviceOnlyWhereItSits) {
    FakeUsbBus bus;
    // Only the place is changed; the ids keep their defaults, so the vendor passed to Open decides
    // whether they match.
    FakeUsbBus::DeviceSpec spec;
    spec.bus = 3;
    spec.port = 2;
    const int id = bus.AddDevice(spec);
    CRadarDevice_LibUSB device;
    const MatchCase& c = GetParam();
    EXPECT_EQ(device.Open(c.bus, c.port, c.vid, kPid, 2, 0, 0, 150), c.opens ? 1 : 0);
    EXPECT_EQ(device.IsConnected(), c.opens ? 1 : 0);
    // Interface 1 is the one that holds the two bulk endpoints 0x81 and 0x01; -1 means that
    // nothing is claimed.
    EXPECT_EQ(bus.ClaimedInterface(id), c.opens ? 1 : -1);
    EXPECT_EQ(bus.InFlight(), c.opens ? kRing : 0);
    // Also runs after a failed Open, where it must do no harm. It is called by hand so that the
    // counts below are taken while the bus still exists.
    device.Close();
    EXPECT_EQ(bus.OpenHandles(), 0);
    EXPECT_EQ(bus.InFlight(), 0);
}

// One negative value switches off both checks, not just its own: bus 5 with port -1 still opens
// the board on bus 3, and bus -1 with port 7 the one on port 2. Only when both are given is the
// place compared, and then bus 3 with port 5 fails.
INSTANTIATE_TEST_SUITE_P(Places, LibUSBMatch,
                         testing::Values(MatchCase{"AnyBus", -1, -1, kVid, true},
                                         MatchCase{"AnyPortOnOtherBus", 5, -1, kVid, true},
                                         MatchCase{"AnyBusOnOtherPort", -1, 7, kVid, true},
                                         MatchCase{"BusAndPort", 3, 2, kVid, true},
                                         MatchCase{"OtherPort", 3, 5, kVid, false},
                                         MatchCase{"OtherBus", 4, 2, kVid, false},
                                         MatchCase{"OtherVendor", -1, -1, 0x1234, false}),
                         [](const testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

TEST(LibUSBOpen, BusyClaimClosesTheHandle) {
    FakeUsbBus bus;
    FakeUsbBus::DeviceSpec spec;
    spec.claimResult = LIBUSB_ERROR_BUSY;
    bus.AddDevice(spec);
    TraceRecorder traces;
    CRadarDevice_LibUSB device;
    EXPECT_EQ(device.Open(-1, -1, kVid, kPid, 2, 0, 0, 150), 0);
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING, "cannot claim interface, err:LIBUSB_ERROR_BUSY\n"));
    // The handle was opened before the claim failed, so Open itself has to close it: no Close is
    // called in this test.
    EXPECT_EQ(bus.HandlesOpened(), 1);
    EXPECT_EQ(bus.OpenHandles(), 0);
    EXPECT_EQ(device.IsConnected(), 0);
}

// A device whose descriptor cannot be read ends the scan: a match listed after it is not seen.
TEST(LibUSBOpen, UnreadableDescriptorEndsTheScan) {
    for (bool brokenFirst : {true, false}) {
        FakeUsbBus bus;
        FakeUsbBus::DeviceSpec broken;
        // Another vendor, so this entry can affect the result only through its unreadable
        // descriptor and not as a second match.
        broken.vendorId = 0x1111;
        broken.descriptorFails = true;
        if (brokenFirst) bus.AddDevice(broken);
        bus.AddDevice({});
        if (!brokenFirst) bus.AddDevice(broken);
        TraceRecorder traces;
        CRadarDevice_LibUSB device;
        EXPECT_EQ(device.Open(-1, -1, kVid, kPid, 2, 0, 0, 150), brokenFirst ? 0 : 1) << brokenFirst;
        // Holds in both orders because a match does not stop the scan: with the good device first,
        // the scan goes on, meets the broken one, ends there and keeps the match.
        EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING, "failed to get device descriptor\n"));
        device.Close();
    }
}

// Several matches: each earlier handle is closed before the next is opened; the last is kept.
TEST(LibUSBOpen, TwoMatchesLeaveOneHandle) {
    FakeUsbBus bus;
    FakeUsbBus::DeviceSpec spec;
    const int first = bus.AddDevice(spec);
    // Another port tells the second device from the first, which has the same ids; with -1 for
    // both places, both match.
    spec.port = 2;
    const int second = bus.AddDevice(spec);
    CRadarDevice_LibUSB device;
    ASSERT_EQ(device.Open(-1, -1, kVid, kPid, 2, 0, 0, 150), 1);
    EXPECT_EQ(bus.HandlesOpened(), 2);
    EXPECT_EQ(bus.OpenHandles(), 1);
    // The first device's claim has gone with its handle, and only the last match is left claimed.
    EXPECT_EQ(bus.ClaimedInterface(first), -1);
    EXPECT_EQ(bus.ClaimedInterface(second), 1);
}

TEST(LibUSBOpen, DumpsTheBoardsTwoInterfaceConfiguration) {
    FakeUsbBus bus;
    FakeUsbBus::DeviceSpec spec;
    spec.bus = 2;
    spec.port = 4;
    // Put ahead of the readable configuration to show that a failure costs one warning line and
    // the dump goes on with the next. Both still count in bNumConfigurations.
    FakeUsbBus::Configuration unreadable;
    unreadable.unreadable = true;
    spec.configurations = {unreadable, FakeUsbBus::BoardConfiguration()};
    bus.AddDevice(spec);
    TraceRecorder traces;
    CRadarDevice_LibUSB device;
    ASSERT_EQ(device.Open(-1, -1, kVid, kPid, 2, 0, 0, 150), 1);
    std::vector<std::string> dump;
    for (const TraceRecorder::Line& line : traces.Lines()) {
        // Compares only the text behind the "=> " mark, if there is one, so that whatever precedes
        // it does not matter.
        const size_t mark = line.text.find("=> ");
        const std::string message = mark == std::string::npos ? line.text : line.text.substr(mark + 3);
        // Dump lines end in a bare line feed, while the device's other messages here end in a
        // carriage return and line feed; this picks the dump out of the trace.
        if (message.back() != '\n' || message.find("\r\n") != std::string::npos) continue;
        // The dump is level 2; only the failure to read a configuration is a warning.
        const bool failure = message == "Couldn't retrieve descriptors\n";
        EXPECT_EQ(line.level, failure ? DBG_LEVEL_WARNING : DBG_LEVEL_INFO) << message;
        dump.push_back(message);
    }
    // Values are printed as the descriptors hold them, so MaxPower 50 is in USB 2.0's units of 2
    // mA. The total length of 48 is 9 bytes for the configuration, 2 * 9 for the interfaces and 3
    // * 7 for the endpoints.
    const std::vector<std::string> expected = {
        "Device descriptor(bus:2, port:4):\n",
        "  bDescriptorType:         1\n",
        "  bcdUSB:                  0x0200\n",
        "  bDeviceClass:            0\n",
        "  bDeviceSubClass:         0\n",
        "  bDeviceProtocol:         0\n",
        "  bMaxPacketSize0:         64\n",
        "  idVendor:                0x0483\n",
        "  idProduct:               0x5740\n",
        "  bNumConfigurations:      2\n",
        "Couldn't retrieve descriptors\n",
        "  Configuration descriptor:\n",
        "    wTotalLength:        48\n",
        "    bNumInterfaces:      2\n",
        "    bConfigurationValue: 1\n",
        "    iConfiguration:      0\n",
        "    bmAttributes:        0x80\n",
        "    MaxPower:            50\n",
        "    Interface descriptor:\n",
        "      bInterfaceNumber:   0\n",
        "      bAlternateSetting:  0\n",
        "      bNumEndpoints:      1\n",
        "      bInterfaceClass:    2\n",
        "      bInterfaceSubClass: 2\n",
        "      bInterfaceProtocol: 1\n",
        "      iInterface:         0\n",
        "      Endpoint descriptor:\n",
        "        bEndpointAddress: 0x82\n",
        "        bmAttributes:     0x03\n",
        "        wMaxPacketSize:   8\n",
        "        bInterval:        16\n",
        "        bRefresh:         0\n",
        "        bSynchAddress:    0\n",
        "    Interface descriptor:\n",
        "      bInterfaceNumber:   1\n",
        "      bAlternateSetting:  0\n",
        "      bNumEndpoints:      2\n",
        "      bInterfaceClass:    10\n",
        "      bInterfaceSubClass: 0\n",
        "      bInterfaceProtocol: 0\n",
        "      iInterface:         0\n",
        "      Endpoint descriptor:\n",
        "        bEndpointAddress: 0x81\n",
        "        bmAttributes:     0x02\n",
        "        wMaxPacketSize:   512\n",
        "        bInterval:        0\n",
        "        bRefresh:         0\n",
        "        bSynchAddress:    0\n",
        "      Endpoint descriptor:\n",
        "        bEndpointAddress: 0x01\n",
        "        bmAttributes:     0x02\n",
        "        wMaxPacketSize:   512\n",
        "        bInterval:        0\n",
        "        bRefresh:         0\n",
        "        bSynchAddress:    0\n",
    };
    EXPECT_EQ(dump, expected);
}

// A counting stream from the bus itself.
void CountingStream(FakeUsbBus* bus, int id) {
    // Shared, because the source outlives this function and may be copied: all copies go on from
    // one count. The bytes wrap from 255 to 0, so a run is checked modulo 256.
    auto offset = std::make_shared<uint64_t>(0);
    bus->SetInSource(id, [offset](uint8_t* out, size_t max) {
        for (size_t i = 0; i < max; ++i) out[i] = static_cast<uint8_t>((*offset)++);
        return max;
    });
}

// A resubmission that fails would leave the ready index waiting at its slot for good: it is a
// lost board, and the reconnect brings the stream back.
TEST_F(LibUSBRing, FailedResubmissionLeadsToAReconnect) {
    CountingStream(&bus, id);
    // Lies beyond the kRing submissions made by Open, so Open succeeds and the failure hits a slot
    // that is handed back while reading.
    bus.FailSubmission(kRing + 3);
    ASSERT_EQ(OpenStreaming(), 1);
    std::vector<uint8_t> buf(kSize);
    // The bound keeps a device that never notices the failure from looping for good; the check
    // below then fails instead.
    for (int i = 0; i < 8 && device.IsConnected(); ++i) device.ReadData(buf.data(), kSize, 200, 0);
    EXPECT_EQ(device.IsConnected(), 0);
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING, "Submit transfer failed\r\n"));
    ASSERT_EQ(device.ReConnect(), 1);
    EXPECT_EQ(device.IsConnected(), 1);
    const std::vector<uint8_t> more = ReadBytes(3 * kSize);
    ASSERT_EQ(more.size(), static_cast<size_t>(3 * kSize));
    // The count has moved on by an amount the test does not know, so only neighbours are compared:
    // a gap or repeat between slots breaks the run, whatever its first value. The cast makes 0
    // follow 255.
    for (size_t i = 1; i < more.size(); ++i) ASSERT_EQ(static_cast<uint8_t>(more[i - 1] + 1), more[i]) << i;
    EXPECT_EQ(bus.OpenHandles(), 1);
}

TEST_F(LibUSBRing, FailedSubmissionDuringOpenFailsTheOpen) {
    // Some transfers are already in flight when this one fails, so Open has to cancel those and
    // close the handle before it returns 0.
    bus.FailSubmission(10);
    EXPECT_EQ(OpenStreaming(), 0);
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING, "Submit transfer failed\r\n"));
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "CRadarDevice_LibUSB::Close...\r\n"));
    EXPECT_EQ(device.IsConnected(), 0);
    EXPECT_EQ(bus.OpenHandles(), 0);
    EXPECT_EQ(bus.InFlight(), 0);
}

// Cancelled transfers that never come back end Close after 2 s; they are left unfreed.
TEST_F(LibUSBRing, CancellationNeverReturningEndsCloseIn2s) {
    ASSERT_EQ(OpenStreaming(), 1);
    bus.SetCancelNeverReturns(true);
    const auto start = std::chrono::steady_clock::now();
    device.Close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower bound shows that Close really waited for the transfers; it lies a little under 2 s
    // to allow for differences between clocks.
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 30.0);  // only catches a hang
    // The number is kRing written out, since no transfer came back.
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "64 transfers not back after 2000 ms"), 1);
    EXPECT_EQ(bus.OpenHandles(), 0);
    // libusb forbids freeing a transfer that is still active: the bus could yet write to it. The
    // handle is closed all the same.
    EXPECT_EQ(bus.InFlight(), kRing);
    EXPECT_EQ(device.IsConnected(), 0);
}

TEST_F(LibUSBRing, UnplugIsALostBoardUntilReplugged) {
    CountingStream(&bus, id);
    ASSERT_EQ(OpenStreaming(), 1);
    ASSERT_EQ(ReadBytes(kSize).size(), static_cast<size_t>(kSize));
    bus.Unplug(id);
    // What already arrived is still handed out; the next transfer tells the board is gone.
    std::vector<uint8_t> buf(kSize);
    // Up to a whole ring of slots may have been filled before the unplug, so the loop allows two
    // rounds of reads to get past them to the failure.
    for (int i = 0; i < 2 * kRing && device.IsConnected(); ++i) device.ReadData(buf.data(), kSize, 50, 0);
    EXPECT_EQ(device.IsConnected(), 0);
    // An attempt without a board must fail without leaving a handle open, and must not spoil the
    // next one: after the replug the same call succeeds with the settings of the first Open.
    EXPECT_EQ(device.ReConnect(), 0);
    EXPECT_EQ(bus.OpenHandles(), 0);
    bus.Replug(id);
    EXPECT_EQ(device.ReConnect(), 1);
    EXPECT_EQ(ReadBytes(kSize).size(), static_cast<size_t>(kSize));
}

// Commands go out on 0x01 and come back in the stream of 0x81. The board streams at a board's pace:
// what it sent before it took the open command must drain within the drain time even on a loaded
// machine.
class LibUSBCommands : public LibUSBRing {
protected:
    static constexpr uint32_t kDrainMs = 400;

    LibUSBCommands() : usb(&board, &bus, id) {
        bus.SetPace(id, 400000);
        board.SetVersionNumbers(3, 1, 4);
        // Each byte depends only on its absolute offset, so the pattern runs on without a break
        // however the bus splits the stream into chunks.
        board.SetStreamCallback([](uint8_t* out, size_t max, uint64_t offset) {
            for (size_t i = 0; i < max; ++i) out[i] = SimulatedBoard::StreamPatternByte(offset + i);
            return max;
        });
    }
    // board and usb belong to this class and are destroyed before the base's device. Without this
    // Close the device would still be streaming while the board behind it was already gone.
    ~LibUSBCommands() override { device.Close(); }

    // Sends a command without payload and waits up to 300 ms for its reply. Gives 0 on success,
    // otherwise one of the 0xA0xx codes.
    uint16_t Exchange(uint16_t command) {
        return device.SendCommand(command, nullptr, 0, &CheckCmdAckData_RetCode, 0, 300);
    }

    SimulatedBoard board;
    // Holds a pointer to board, so it must stay declared after it.
    SimulatedBoardUsb usb;
};

TEST_F(LibUSBCommands, OpenReadsTheBoardThenStreams) {
    ASSERT_EQ(device.Open(-1, -1, kVid, kPid, 3, 0, 1, kDrainMs), 1);
    CBaseStringA text;
    device.GetVersion(&text);
    EXPECT_STREQ(text.GetString(), "v3.1.4");
    device.GetSerialNumber(&text);
    EXPECT_STREQ(text.GetString(), "TEST_TTY_01");
    EXPECT_FALSE(board.InCommandMode());
    // Exactly one frame: Open left the command mode once, after it had read the version and serial
    // number.
    EXPECT_EQ(board.FramesOf(SimulatedBoard::kCloseCmdMode).size(), 1u);
    // After the last reply the stream: a counting run.
    std::vector<uint8_t> got;
    // A read may come back short or empty at the board's pace, so the loop tries again, but at
    // most 100 times so that a dead stream ends in a failed check.
    for (int i = 0; i < 100 && got.size() < 4 * static_cast<size_t>(kSize); ++i) {
        std::vector<uint8_t> more = ReadBytes(kSize);
        got.insert(got.end(), more.begin(), more.end());
    }
    ASSERT_GE(got.size(), 4u * kSize);
    // Only the last 2 * kSize bytes must form a run; those further forward may still date from
    // around the switch back to streaming.
    const size_t tail = got.size() - 2 * kSize;
    for (size_t i = tail + 1; i < got.size(); ++i) ASSERT_EQ(static_cast<uint8_t>(got[i - 1] + 1), got[i]) << i;
    EXPECT_EQ(device.IsConnected(), 1);
}

// code is what SendCommand must return and also log; payload matters only for the kind that
// replaces the reply's payload.
struct BoardFaultCase {
    const char* name;
    SimulatedBoard::FaultKind kind;
    std::vector<uint8_t> payload;
    uint16_t code;
};

class LibUSBBoardFault : public LibUSBCommands, public testing::WithParamInterface<BoardFaultCase> {};

TEST_P(LibUSBBoardFault, GivesItsCodeAndLine) {
    ASSERT_EQ(device.Open(-1, -1, kVid, kPid, 3, 1, 0, kDrainMs), 1);
    // The faults need a board that takes commands, and this Open leaves it in command mode, unlike
    // the one in the streaming test.
    ASSERT_TRUE(board.InCommandMode());
    SimulatedBoard::Fault fault;
    fault.kind = GetParam().kind;
    fault.payload = GetParam().payload;
    board.AddFault(0x40, fault);
    EXPECT_EQ(Exchange(0x40), GetParam().code);
    char line[96];
    std::snprintf(line, sizeof line, "CRadarProtocolDevice::SendCommand: CMDID(0x0040) failed with:%04X\r\n",
                  GetParam().code);
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING, line)) << line;
    // The fault must be gone before the second exchange, which shows that a failed command costs
    // only itself: the same connection works on without a reopen.
    board.ClearFaults();
    device.ResetCmdInputBuffer(50);  // what is left of a broken reply
    EXPECT_EQ(Exchange(0x40), 0);
}

// Each way of failing has its own code: no reply in time, a reply with a wrong start, and one
// whose single byte is too short for the return code check.
INSTANTIATE_TEST_SUITE_P(
    Faults, LibUSBBoardFault,
    testing::Values(BoardFaultCase{"NoReply", SimulatedBoard::FaultKind::NoReply, {}, 0xA001},
                    BoardFaultCase{"BadMagic", SimulatedBoard::FaultKind::BadMagic, {}, 0xA002},
                    BoardFaultCase{"ShortPayload", SimulatedBoard::FaultKind::Payload, {0x01}, 0xA004}),
    [](const testing::TestParamInfo<BoardFaultCase>& info) { return std::string(info.param.name); });

// A stalled or timed-out write is a failed send.
TEST_F(LibUSBCommands, FailedWriteGivesSendFailed) {
    ASSERT_EQ(device.Open(-1, -1, kVid, kPid, 3, 1, 0, kDrainMs), 1);
    // Both libusb errors give the same 0xA005 to the caller; only the log line tells them apart,
    // by libusb's own number, -9 for the pipe error and -7 for the time-out.
    for (int code : {LIBUSB_ERROR_PIPE, LIBUSB_ERROR_TIMEOUT}) {
        bus.SetOutResult(id, code);
        EXPECT_EQ(Exchange(0x40), 0xA005) << code;
        EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING, "WriteCmdData failed with " + std::to_string(code) + "\r\n"));
    }
    // With writes working again the next command succeeds on the open handle, so a failed send
    // alone does not end the connection.
    bus.SetOutResult(id, 0);
    EXPECT_EQ(Exchange(0x40), 0);
}

TEST_F(LibUSBCommands, SilentBoardFailsTheOpenAndCloses) {
    board.SetHighestVersion(-1);
    // The handle is open and the ring is running before the board is asked anything, so a failing
    // Open has to undo both itself.
    EXPECT_EQ(device.Open(-1, -1, kVid, kPid, 3, 1, 1, kDrainMs), 0);
    EXPECT_EQ(bus.OpenHandles(), 0);
    EXPECT_EQ(bus.InFlight(), 0);
}

}  // namespace
