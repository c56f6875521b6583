// The FPGA board's link on the fake bus: the vendor requests of both firmware generations against
// a python model written from the request table, the chip selection, version texts, register
// reads, the stream handed out over any read and transfer sizes, and a board that is slow or gone.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/PeerRun.h"
#include "tests/support/TestPaths.h"
#include "common/base/MSTime.h"
#include "dataprocess/acquisition/devices/CCyUSB_Old_internal.h"
#include "dataprocess/acquisition/devices/CCyUSB_V10_internal.h"
#include "tests/support/FakeUsbBus.h"
#include "tests/support/SimulatedFpgaBoard.h"

namespace {

using zolt_test::FakeUsbBus;
using zolt_test::SimulatedFpgaBoard;
using Firmware = SimulatedFpgaBoard::Firmware;

// The ids under which the simulated board appears on the fake bus. Each test puts a board there,
// opens a link by these ids and then compares what the link returns with what the board or the bus
// saw.
constexpr int kVid = SimulatedFpgaBoard::kVendorId;
constexpr int kPid = SimulatedFpgaBoard::kProductId;

// Returning the base class lets one test body run against both firmware generations.
std::unique_ptr<CCyUSBBase> LinkFor(Firmware firmware) {
    if (firmware == Firmware::V10) return std::make_unique<CCyUSB_V10>();
    return std::make_unique<CCyUSB_Old>();
}

// The board's log as the model prints it.
std::string LogText(const std::vector<SimulatedFpgaBoard::Request>& log) {
    std::string text;
    char line[64];
    for (const SimulatedFpgaBoard::Request& r : log) {
        // A read is logged by the length asked for, a write by its bytes. The text is compared
        // with the model's output as one string, so even the blank after the index of an OUT line
        // counts.
        if (r.requestType & 0x80) {
            std::snprintf(line, sizeof line, "IN %02X %04X %04X %d\n", r.request, r.value, r.index, r.length);
            text += line;
            continue;
        }
        std::snprintf(line, sizeof line, "OUT %02X %04X %04X ", r.request, r.value, r.index);
        text += line;
        for (uint8_t b : r.data) {
            std::snprintf(line, sizeof line, "%02X", b);
            text += line;
        }
        text += "\n";
    }
    return text;
}

// Hands the operations to the python model in a file and returns the requests it prints. If the
// model fails, the added text keeps its output from matching the log by chance, for instance when
// both are empty.
std::string RunModel(const std::string& ops) {
    const zolt_test::PeerFile input("cyusb_request_ops.txt", ops);
    const zolt_test::PeerResult result =
        zolt_test::RunPeer({zolt_test::TestSourceDir() + "/cyusb_request_table.py", {input.Path()}});
    EXPECT_TRUE(zolt_test::PeerOk(result));
    return result.Ok() ? result.out : result.out + "model failed";
}

// Runs random register accesses in three sessions, each with a new bus, board and link, and writes
// every access down as a line for the model. The seed is fixed, so a failure repeats. Log and
// operations grow side by side and are compared once at the end, which also checks the order of
// requests across sessions.
TEST(CyUSBLink, RequestsFollowTheTable) {
    std::mt19937 random(44);
    std::string ops;
    std::string log;
    for (Firmware firmware : {Firmware::V10, Firmware::Old, Firmware::V10}) {
        FakeUsbBus bus;
        SimulatedFpgaBoard board(&bus, firmware);
        std::unique_ptr<CCyUSBBase> link = LinkFor(firmware);
        ASSERT_EQ(link->Open(kVid, kPid), 1);
        // Drops what Open itself sent, since the operations given to the model hold register
        // accesses only.
        board.ClearLog();
        ops += firmware == Firmware::V10 ? "fw V10\n" : "fw Old\n";
        const uint16_t chips[] = {0x40, 0x41, 0x3A, 0x61};
        for (int i = 0; i < 150; ++i) {
            const int type = static_cast<int>(random() % 4);  // 3: refused, nothing sent
            const uint16_t chip = chips[random() % 4];
            // Type 2 uses all 32 bits of address and value, the other types 16. The casts to int
            // below keep the bits, so the %x text still matches what is sent.
            const uint32_t addr = type == 2 ? static_cast<uint32_t>(random()) : random() % 0x10000;
            const uint32_t value = type == 2 ? static_cast<uint32_t>(random()) : random() % 0x10000;
            char line[64];
            if (random() % 2) {
                std::snprintf(line, sizeof line, "W %x %x %x %x\n", type, chip, addr, value);
                EXPECT_EQ(link->WriteRegister(type, chip, static_cast<int>(addr), static_cast<int>(value)), type < 3);
            } else {
                std::snprintf(line, sizeof line, "R %x %x %x\n", type, chip, addr);
                int read = 0;
                EXPECT_EQ(link->ReadRegister(type, chip, static_cast<int>(addr), &read), type < 3);
            }
            ops += line;
        }
        // Taken before Close, so nothing that Close might send gets into the comparison.
        log += LogText(board.Log());
        link->Close();
    }
    EXPECT_EQ(log, RunModel(ops));
}

struct SelectCase {
    const char* name;
    Firmware firmware;
    uint8_t select;
    uint8_t write;
};

class CyUSBLinkSelect : public testing::TestWithParam<SelectCase> {};

// One select per chip change; a failed select keeps the chip selected before.
TEST_P(CyUSBLinkSelect, OnlyOnAChipChange) {
    const SelectCase& c = GetParam();
    FakeUsbBus bus;
    SimulatedFpgaBoard board(&bus, c.firmware);
    std::unique_ptr<CCyUSBBase> link = LinkFor(c.firmware);
    ASSERT_EQ(link->Open(kVid, kPid), 1);
    board.ClearLog();
    EXPECT_EQ(link->WriteRegister(1, 0x40, 1, 1), 1);
    EXPECT_EQ(link->WriteRegister(1, 0x40, 2, 2), 1);
    // Hits only the next select: the write to 0x41 below fails, and the later one to the same chip
    // goes through.
    board.FailRequest(c.select);
    EXPECT_EQ(link->WriteRegister(1, 0x41, 3, 3), 0);
    EXPECT_EQ(link->WriteRegister(1, 0x40, 4, 4), 1);
    EXPECT_EQ(link->WriteRegister(1, 0x41, 5, 5), 1);
    std::vector<uint8_t> requests;
    for (const auto& r : board.Log()) requests.push_back(r.request);
    // Write by write: 0x40 selects and writes; 0x40 again only writes; 0x41 tries its select,
    // which is logged but fails, so no write follows; 0x40 is still selected and only writes; 0x41
    // selects again and writes.
    const std::vector<uint8_t> expected = {c.select, c.write, c.write, c.select, c.write, c.select, c.write};
    EXPECT_EQ(requests, expected);
    EXPECT_EQ(board.Register(0x41, 5), 5u);
    EXPECT_EQ(board.Register(0x40, 4), 4u);
}

INSTANTIATE_TEST_SUITE_P(Firmwares, CyUSBLinkSelect,
                         testing::Values(SelectCase{"V10", Firmware::V10, 0xA1, 0xA5},
                                         SelectCase{"Old", Firmware::Old, 0xBC, 0xB0}),
                         [](const testing::TestParamInfo<SelectCase>& info) { return std::string(info.param.name); });

// V10 builds the version from the last three reply bytes: 2, 5, 1 give "V2.5.1", while 0, 0, 7
// give "Unknown". Old gives "V0.1.0" for the same reply that V10 reads as 2.5.1. The serial text
// depends on the link being open: "U_01_0000" before Open and after Close, "Unknown" between them.
TEST(CyUSBLink, VersionSerialAndReadValues) {
    struct Case {
        Firmware firmware;
        std::vector<uint8_t> reply;
        const char* version;
    } cases[] = {{Firmware::V10, {0x00, 0x02, 0x05, 0x01}, "V2.5.1"},
                 {Firmware::V10, {0x00, 0x00, 0x00, 0x07}, "Unknown"},
                 {Firmware::Old, {0x00, 0x02, 0x05, 0x01}, "V0.1.0"}};
    for (const Case& c : cases) {
        FakeUsbBus bus;
        SimulatedFpgaBoard board(&bus, c.firmware);
        board.SetVersionReply(c.reply);
        std::unique_ptr<CCyUSBBase> link = LinkFor(c.firmware);
        CBaseStringA version, serial;
        link->GetSerialNumber(&serial);
        EXPECT_STREQ(serial.GetString(), "U_01_0000");
        ASSERT_EQ(link->Open(kVid, kPid), 1);
        link->GetVersion(&version);
        link->GetSerialNumber(&serial);
        EXPECT_STREQ(version.GetString(), c.version);
        EXPECT_STREQ(serial.GetString(), "Unknown");
        link->Close();
        link->GetVersion(&version);
        link->GetSerialNumber(&serial);
        EXPECT_STREQ(version.GetString(), "Unknown");
        EXPECT_STREQ(serial.GetString(), "U_01_0000");
    }

    // Register replies: V10 four bytes big-endian, Old the first two.
    struct ReadCase {
        Firmware firmware;
        int type;
        uint32_t stored;
        int read;
    } reads[] = {{Firmware::V10, 0, 0x1234, 0x1234},
                 {Firmware::V10, 2, 0x89ABCDEF, static_cast<int>(0x89ABCDEFu)},
                 {Firmware::Old, 1, 0x1234, 0x1234},
                 {Firmware::Old, 2, 0x00045678, 0x5678}};
    for (const ReadCase& r : reads) {
        FakeUsbBus bus;
        SimulatedFpgaBoard board(&bus, r.firmware);
        // Stored directly in the board, so only the read path is tested. In the last row Old
        // returns 16 bits: 0x00045678 reads as 0x5678. V10 keeps all 32, so 0x89ABCDEF comes back
        // as a negative int with the same bits.
        board.SetRegister(0x40, 0x10, r.stored);
        std::unique_ptr<CCyUSBBase> link = LinkFor(r.firmware);
        ASSERT_EQ(link->Open(kVid, kPid), 1);
        int value = 0;
        ASSERT_EQ(link->ReadRegister(r.type, 0x40, 0x10, &value), 1);
        EXPECT_EQ(value, r.read) << r.type;
    }
}

// The same seed gives the same bytes on every run, so a stream mismatch can be reproduced.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> out(n);
    std::mt19937 random(seed);
    for (uint8_t& b : out) b = static_cast<uint8_t>(random());
    return out;
}

// bus is declared first because board is built on it, and members are destroyed in reverse order:
// link, board, then bus.
class CyUSBLinkStream : public testing::Test {
protected:
    FakeUsbBus bus;
    SimulatedFpgaBoard board{&bus, Firmware::Old};
    CCyUSB_Old link;
};

// Transfers end at any length; reads ask any size: every byte arrives once, in order.
TEST_F(CyUSBLinkStream, HandsOutTheWholeStream) {
    const std::vector<uint8_t> sent = RandomBytes(300000, 7);
    std::mt19937 random(8);
    size_t at = 0;
    // Gives each transfer 1 to 5000 bytes, cut to the transfer's size and to what is left. At the
    // end it returns 0, which leaves the queued reads pending; the count after the loop relies on
    // that.
    bus.SetInSource(board.Id(), [&](uint8_t* out, size_t max) {
        const size_t n = std::min({max, sent.size() - at, static_cast<size_t>(1 + random() % 5000)});
        std::copy(sent.begin() + static_cast<std::ptrdiff_t>(at), sent.begin() + static_cast<std::ptrdiff_t>(at + n), out);
        at += n;
        return n;
    });
    ASSERT_EQ(link.Open(kVid, kPid), 1);
    ASSERT_EQ(link.StartRead(4096), 1);
    EXPECT_EQ(bus.InFlight(), CCyUSBBase::kReadCount);
    std::vector<uint8_t> got;
    std::mt19937 sizes(9);
    while (got.size() < sent.size()) {
        // Asks for 1 to 9000 bytes against transfers of at most 4096, so one transfer may be
        // spread over several reads and one read may span several transfers. ReadData may return
        // less than asked, hence only n bytes are kept.
        std::vector<uint8_t> chunk(1 + sizes() % 9000);
        const int n = link.ReadData(chunk.data(), static_cast<int>(chunk.size()), 500);
        ASSERT_GT(n, 0) << got.size();
        got.insert(got.end(), chunk.begin(), chunk.begin() + n);
    }
    EXPECT_EQ(got, sent);
    EXPECT_EQ(bus.InFlight(), CCyUSBBase::kReadCount);  // every read emptied went back
    link.StopRead();
    EXPECT_EQ(bus.InFlight(), 0);
    // The source refers to locals of this test, while the bus lives on until the fixture is
    // destroyed.
    bus.SetInSource(board.Id(), nullptr);
}

// With no source set the reads stay pending, so ReadData waits its full 100 ms. It returns 0 for a
// time-out and for a lost board alike; a caller has to ask IsOpen to tell them apart.
TEST_F(CyUSBLinkStream, ATimeOutKeepsTheBoardAnUnplugLosesIt) {
    ASSERT_EQ(link.Open(kVid, kPid), 1);
    ASSERT_EQ(link.StartRead(1024), 1);
    uint8_t buffer[2048];
    const uint32_t start = MS_GetTime();
    EXPECT_EQ(link.ReadData(buffer, sizeof buffer, 100), 0);
    EXPECT_GE(MS_GetTime() - start, 100u);
    EXPECT_EQ(link.IsOpen(kVid, kPid), 1);
    EXPECT_EQ(bus.InFlight(), CCyUSBBase::kReadCount);

    bus.Unplug(board.Id());
    EXPECT_EQ(link.ReadData(buffer, sizeof buffer, 100), 0);
    EXPECT_EQ(link.IsOpen(kVid, kPid), 0);
    // Close is still needed after the loss: it must leave no handle open and no read queued.
    link.Close();
    EXPECT_EQ(bus.OpenHandles(), 0);
    EXPECT_EQ(bus.InFlight(), 0);
}

TEST_F(CyUSBLinkStream, ABoardGoneFromTheListIsLost) {
    ASSERT_EQ(link.Open(kVid, kPid), 1);
    EXPECT_EQ(link.IsOpen(kVid, kPid), 1);
    // The link is open, but under another product id, so the answer is 0.
    EXPECT_EQ(link.IsOpen(kVid, 0x1234), 0);
    // Nothing queued that could fail: only the bus list tells.
    bus.Unplug(board.Id());
    EXPECT_EQ(link.IsOpen(kVid, kPid), 0);
    link.Close();
}

}  // namespace
