// The USB adapter device over the simulated adapter libraries: the bytes each register access
// puts on the bus, the open records and the choice between the libraries, read-back retries, the
// open failures and what they leave loaded, reads into buffers shorter than what the UART holds,
// read errors, and the rate a reconnect uses.
#include "tests/support/TestPaths.h"
#include "dataprocess/acquisition/devices/CRadarDevice_USBAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/control/RadarDeviceExports.h"
#include "tests/support/FakeUsbAdapter.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;

namespace {

// The expected log lines and trace texts below spell this address out as 0x40, so changing it
// means changing those strings too.
constexpr uint16_t kChip = 0x40;

enum class Library { First, Second };

// The first library is present with one adapter unless told otherwise; the second answers at
// index 0.
struct AdapterFakes {
    // A false flag leaves that library without a usable path, so loading it fails. firstPath lets
    // a test put a different build of the first library in its place.
    explicit AdapterFakes(bool firstPresent = true, bool secondPresent = true,
                          const char* firstPath = zolt_test::TestPath("ZOLT_FAKE_USB2XXX"))
        : first(firstPresent ? firstPath : "", FakeUsbAdapter::kFirstVariable),
          second(secondPresent ? zolt_test::TestPath("ZOLT_FAKE_USB2UARTSPIIIC") : "", FakeUsbAdapter::kSecondVariable) {}

    // Only the given library finds an adapter.
    void Use(Library library) {
        // Both sides have to be set. The device asks the first library before the second, so the
        // second is reached only when the first one's scan counts 0 adapters, and an open index of
        // -1 keeps the second from answering at any index.
        first.SetAdapters(library == Library::First ? 1 : 0);
        second.SetOpenIndex(library == Library::Second ? 0 : -1);
    }
    FakeUsbAdapter& Of(Library library) { return library == Library::First ? first : second; }

    FakeUsbAdapter first;
    FakeUsbAdapter second;
};

// Keeps the order of the log. A line shorter than the prefix is compared whole and simply does not
// match.
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
}

// Looks for the path in the Linux list of files mapped into this process, which shows whether a
// shared library is loaded right now. It also returns false when the list cannot be opened, so a
// false result means something only next to a true one from the same run.
bool MapsHold(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(path) != std::string::npos) return true;
    return false;
}

// One register write with the two complete log lines it must cause, since a write is followed by
// its own read-back.
struct RegisterBytesCase {
    const char* name;
    Library library;
    int type;
    uint32_t addr;
    uint32_t value;
    const char* write;  // the log line of the write
    const char* read;   // the log line of the read-back
};

// Addresses and values go out with the high byte first. Type 1 sends 0x0010 and 0x1234 as 00 10 12
// 34, type 0 cuts the address to one byte, and type 2 uses four bytes for each. The first library
// gets address and value joined in one buffer with the total length (2 + 2 = 4), while the second
// gets them as two buffers with two lengths. Type 7 must give the same bytes as type 0.
const RegisterBytesCase kRegisterBytes[] = {
    {"A16_D16_first", Library::First, 1, 0x0010, 0x1234, "IIC_WriteBytes 5 0 0x40 [00 10 12 34] 4 2000",
     "IIC_WriteReadBytes 5 0 0x40 [00 10] 2 2 2000"},
    {"A8_D16_first", Library::First, 0, 0x10, 0x1234, "IIC_WriteBytes 5 0 0x40 [10 12 34] 3 2000",
     "IIC_WriteReadBytes 5 0 0x40 [10] 1 2 2000"},
    {"A32_D32_first", Library::First, 2, 0x00000010, 0x12345678,
     "IIC_WriteBytes 5 0 0x40 [00 00 00 10 12 34 56 78] 8 2000", "IIC_WriteReadBytes 5 0 0x40 [00 00 00 10] 4 4 2000"},
    {"unknown_type_as_A8_D16", Library::First, 7, 0x10, 0x1234, "IIC_WriteBytes 5 0 0x40 [10 12 34] 3 2000",
     "IIC_WriteReadBytes 5 0 0x40 [10] 1 2 2000"},
    {"A16_D16_second", Library::Second, 1, 0x0010, 0x1234, "IICRegisterSend 0 0x40 [00 10] [12 34] 2 2 0",
     "IICRegisterRead 0 0x40 [00 10] 2 2 0"},
    {"A8_D16_second", Library::Second, 0, 0x10, 0x1234, "IICRegisterSend 0 0x40 [10] [12 34] 1 2 0",
     "IICRegisterRead 0 0x40 [10] 1 2 0"},
    {"A32_D32_second", Library::Second, 2, 0x00000010, 0x12345678,
     "IICRegisterSend 0 0x40 [00 00 00 10] [12 34 56 78] 4 4 0", "IICRegisterRead 0 0x40 [00 00 00 10] 4 4 0"},
};

TEST(UsbAdapterRegisters, BytesOnTheBusByRegisterType) {
    for (const RegisterBytesCase& c : kRegisterBytes) {
        SCOPED_TRACE(c.name);
        AdapterFakes fakes;
        fakes.Use(c.library);
        CRadarDevice_USBAdapter device;
        ASSERT_EQ(device.Open(500000), 1);
        FakeUsbAdapter& fake = fakes.Of(c.library);
        // The open has already logged its own calls, and the comparison below is against the whole
        // log.
        fake.ClearLog();
        ASSERT_EQ(device.WriteRegisterItem(c.type, 1, kChip, c.addr, c.value), 1);
        // Compared before ReadRegisterItem runs, because that call adds a line of its own. Exactly
        // two lines also proves that a matching read-back causes no retry.
        EXPECT_EQ(fake.Log(), (std::vector<std::string>{c.write, c.read}));
        uint32_t stored = 0;
        // Checks the value as the fake decoded it from the bus, independently of the device's own
        // read path.
        ASSERT_TRUE(fake.GetRegister(kChip, c.addr, &stored));
        EXPECT_EQ(stored, c.value);
        uint32_t read = 0;
        EXPECT_EQ(device.ReadRegisterItem(c.type, 1, kChip, c.addr, &read), 1);
        EXPECT_EQ(read, c.value);
    }
}

// A write gets three attempts in all. Three spoiled read-backs use them up and give 0, while two
// leave the third attempt to succeed and give 1. Each mismatch is traced once, also when the write
// succeeds in the end, and both libraries behave alike.
TEST(UsbAdapterRegisters, ReadBackMismatchesRetryThreeTimes) {
    // 0xEDCB is 0x1234 with all 16 bits inverted, which is what the fake hands back for a spoiled
    // read-back.
    const std::string line =
        "CUsbAdapterInterface::IIC_WriteRegister, ReadBack IIC(ChipAddr:0x40, RegAddr=0x10) Failed, "
        "Expect=0x1234, Actual=0xEDCB\r\n";
    struct Case {
        Library library;
        int mismatches;
        int result;
    };
    for (const Case& c : {Case{Library::First, 3, 0}, Case{Library::First, 2, 1}, Case{Library::Second, 3, 0},
                          Case{Library::Second, 2, 1}}) {
        SCOPED_TRACE(testing::Message() << "second library " << (c.library == Library::Second) << ", "
                                        << c.mismatches << " mismatches");
        AdapterFakes fakes;
        fakes.Use(c.library);
        CRadarDevice_USBAdapter device;
        ASSERT_EQ(device.Open(500000), 1);
        TraceRecorder traces;
        fakes.Of(c.library).SetReadBackMismatches(c.mismatches);
        EXPECT_EQ(device.WriteRegisterItem(1, 1, kChip, 0x10, 0x1234), c.result);
        EXPECT_EQ(traces.Messages("ReadBack IIC"), std::vector<std::string>(static_cast<size_t>(c.mismatches), line));
    }
}

TEST(UsbAdapterRegisters, FailedCallsAreRetriedAndNamed) {
    AdapterFakes fakes;
    fakes.Use(Library::First);
    CRadarDevice_USBAdapter device;
    ASSERT_EQ(device.Open(500000), 1);
    TraceRecorder traces;
    // A positive count fails that many calls and then lets them through, so the third attempt
    // succeeds and two traces remain.
    fakes.first.FailCall("IIC_WriteBytes", 2);
    EXPECT_EQ(device.WriteRegisterItem(1, 1, kChip, 0x22, 0x0F0F), 1);
    EXPECT_EQ(traces.Messages("Write IIC"),
              std::vector<std::string>(2, "CUsbAdapterInterface::TmUSB_WriteI2CRegister, Write IIC(ChipAddr:0x40, "
                                          "RegAddr=0x22) Failed\r\n"));
    // With -1 the call keeps failing until the count is set again, so the read below uses up its
    // three attempts and leaves three traces.
    fakes.first.FailCall("IIC_WriteReadBytes", -1);
    uint32_t value = 7;
    EXPECT_EQ(device.ReadRegisterItem(1, 1, kChip, 0x22, &value), 0);
    EXPECT_EQ(traces.Messages("Read IIC").size(), 3u);
    // The bytes do reach the bus here, but the write still returns 0 because its read-back cannot
    // be done.
    EXPECT_EQ(device.WriteRegisterItem(1, 1, kChip, 0x22, 0x0F0F), 0);

    // A list stops at its first failing item.
    fakes.first.FailCall("IIC_WriteReadBytes", 0);
    // Item i of the list pairs addr[i] with values[i], and the read list must return the values in
    // that same order.
    const uint32_t addr[] = {1, 2, 3};
    const uint32_t values[] = {0x11, 0x22, 0x33};
    EXPECT_EQ(device.WriteRegisterItemList(1, 1, kChip, addr, values, 3), 1);
    uint32_t back[3] = {};
    EXPECT_EQ(device.ReadRegisterItemList(1, 1, kChip, addr, back, 3), 1);
    EXPECT_EQ(std::vector<uint32_t>(back, back + 3), std::vector<uint32_t>(values, values + 3));
    device.Close();
    // After Close both directions return 0.
    EXPECT_EQ(device.WriteRegisterItem(1, 1, kChip, 0x22, 0x0F0F), 0);
    EXPECT_EQ(device.ReadRegisterItem(1, 1, kChip, 0x22, &value), 0);
}

TEST(UsbAdapterOpen, FirstLibraryRecords) {
    AdapterFakes fakes;
    CRadarDevice_USBAdapter device;
    ASSERT_EQ(device.Open(921600), 1);
    // Numbers inside the records are stored low byte first: 80 1A 06 00 is 0x00061A80, or 400000,
    // and 00 10 0E 00 is 0x000E1000, or 921600, the rate passed to Open. The 5 is the handle that
    // the later calls and the close carry.
    EXPECT_EQ(fakes.first.Log(), (std::vector<std::string>{
                                     "USB_ScanDevice",
                                     "USB_ScanDevice",
                                     "USB_OpenDevice 5",
                                     "IIC_Init 5 0 [80 1A 06 00 00 00 01 07 01 00 00 00]",
                                     "UART_Init 5 1 [00 10 0E 00 00 00 06 00]",
                                 }));
    // When the first library has an adapter, no call at all goes to the second.
    EXPECT_TRUE(fakes.second.Log().empty());
    EXPECT_EQ(device.IsConnected(), 1);
    device.Close();
    EXPECT_EQ(fakes.first.Log().back(), "USB_CloseDevice 5");
    EXPECT_EQ(device.IsConnected(), 0);
}

TEST(UsbAdapterOpen, SecondLibraryWhenTheFirstFindsNone) {
    AdapterFakes fakes;
    fakes.first.SetAdapters(0);
    fakes.second.SetOpenIndex(3);
    CRadarDevice_USBAdapter device;
    ASSERT_EQ(device.Open(460800), 1);
    // Indexes are tried upward from 0 until one opens, and the one that answered, 3, is passed to
    // every later call including the close. The rate goes in as a plain number here, not packed
    // into a record.
    EXPECT_EQ(fakes.second.Log(), (std::vector<std::string>{"OpenUsb 0", "OpenUsb 1", "OpenUsb 2", "OpenUsb 3",
                                                            "ConfigIICParam 400000 3",
                                                            "ConfigUARTParam 460800 2 0 3"}));
    // A scan that finds nothing is not repeated, whereas a successful open scans twice.
    EXPECT_EQ(fakes.first.Log(), std::vector<std::string>{"USB_ScanDevice"});
    device.Close();
    EXPECT_EQ(fakes.second.Log().back(), "CloseUsb 3");
}

// A library that fails to load does not end the open by itself. The failure is traced once and the
// other library is tried, so Open returns 0 only when neither can be loaded.
TEST(UsbAdapterOpen, MissingLibrariesAreTracedAndSkipped) {
    {
        AdapterFakes fakes(false, true);
        TraceRecorder traces;
        CRadarDevice_USBAdapter device;
        EXPECT_EQ(device.Open(500000), 1);
        const std::vector<std::string> lines = traces.Messages("Load USB2XXX.dll failed, ");
        ASSERT_EQ(lines.size(), 1u);
        // The loader's text names the file.
        EXPECT_NE(lines[0].find("/nonexistent/zolt/ZOLT_USB2XXX_LIBRARY.so"), std::string::npos) << lines[0];
        EXPECT_EQ(fakes.second.Log().front(), "OpenUsb 0");
    }
    {
        AdapterFakes fakes(false, false);
        TraceRecorder traces;
        CRadarDevice_USBAdapter device;
        EXPECT_EQ(device.Open(500000), 0);
        EXPECT_EQ(traces.Messages("Load USB2UARTSPIIICDLL.dll failed, ").size(), 1u);
        // The same error line as when the second library loads but opens at no index, so only the
        // load traces tell the two cases apart.
        EXPECT_TRUE(traces.Has(DBG_LEVEL_ERROR,
                               "CUsbAdapterInterface::OpenUsbAdapter, Invalid tmUSB device handle!\r\n"));
        EXPECT_EQ(device.IsConnected(), 0);
    }
}

// Breaks one step of the open at a time. Whichever step fails, Open must return 0, trace the line
// for that step and give back the adapter if it was taken.
TEST(UsbAdapterOpen, FailingStepTracesAndCloses) {
    struct Case {
        Library library;
        const char* call;
        const char* line;
        const char* close;  // the log's last line ("" when nothing was opened)
    };
    // A failing USB_OpenDevice is still followed by a close. When OpenUsb fails at every index
    // there is nothing to close, so the log ends with the last index tried, 9.
    const Case cases[] = {
        {Library::First, "USB_OpenDevice", "CUsbAdapterInterface::OpenTmUsb, open tmUSB device failed!\r\n",
         "USB_CloseDevice 5"},
        {Library::First, "IIC_Init", "CUsbAdapterInterface::OpenTmUsb, IIC_Init Failed!\r\n", "USB_CloseDevice 5"},
        {Library::First, "UART_Init", "CUsbAdapterInterface::OpenTmUsb, UART_Init Failed!\r\n", "USB_CloseDevice 5"},
        {Library::Second, "OpenUsb", "CUsbAdapterInterface::OpenUsbAdapter, Invalid tmUSB device handle!\r\n",
         "OpenUsb 9"},
        {Library::Second, "ConfigIICParam", "CUsbAdapterInterface::OpenUsbAdapter, IIC_Init Failed!\r\n",
         "CloseUsb 0"},
        {Library::Second, "ConfigUARTParam", "CUsbAdapterInterface::OpenUsbAdapter, UART_Init Failed!\r\n",
         "CloseUsb 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        AdapterFakes fakes;
        fakes.Use(c.library);
        fakes.Of(c.library).FailCall(c.call, -1);
        TraceRecorder traces;
        CRadarDevice_USBAdapter device;
        EXPECT_EQ(device.Open(500000), 0);
        EXPECT_TRUE(traces.Has(DBG_LEVEL_ERROR, c.line));
        EXPECT_EQ(fakes.Of(c.library).Log().back(), c.close);
        EXPECT_FALSE(fakes.Of(c.library).IsOpened());
        EXPECT_EQ(device.IsConnected(), 0);
    }
    // A scan that gives an adapter with an invalid handle.
    AdapterFakes fakes;
    // The second library would answer at index 0 here, so the failing Open shows that an adapter
    // with a bad handle ends the open and does not fall through to the second library.
    fakes.first.SetAdapters(1, -1);
    TraceRecorder traces;
    CRadarDevice_USBAdapter device;
    EXPECT_EQ(device.Open(500000), 0);
    EXPECT_TRUE(traces.Has(DBG_LEVEL_ERROR, "CUsbAdapterInterface::OpenTmUsb, Invalid tmUSB device handle!\r\n"));
}

// The checks after Close run while the device still exists, which ties the unloading to Close and
// not to the destructor.
TEST(UsbAdapterOpen, CloseUnloadsBothLibraries) {
    // No handle of the test's own: the device's loads are the only ones.
    setenv(FakeUsbAdapter::kFirstVariable, zolt_test::TestPath("ZOLT_FAKE_USB2XXX"), 1);
    setenv(FakeUsbAdapter::kSecondVariable, zolt_test::TestPath("ZOLT_FAKE_USB2UARTSPIIIC"), 1);
    {
        CRadarDevice_USBAdapter device;
        ASSERT_EQ(device.Open(500000), 1);
        EXPECT_TRUE(MapsHold(zolt_test::TestPath("ZOLT_FAKE_USB2XXX")));
        // Open loads the second library even though the first one has an adapter, so Close has two
        // libraries to release.
        EXPECT_TRUE(MapsHold(zolt_test::TestPath("ZOLT_FAKE_USB2UARTSPIIIC")));
        device.Close();
        EXPECT_FALSE(MapsHold(zolt_test::TestPath("ZOLT_FAKE_USB2XXX")));
        EXPECT_FALSE(MapsHold(zolt_test::TestPath("ZOLT_FAKE_USB2UARTSPIIIC")));
        // A failed open leaves nothing loaded either.
        setenv(FakeUsbAdapter::kFirstVariable, "/nonexistent/zolt/libUSB2XXX.so", 1);
        setenv(FakeUsbAdapter::kSecondVariable, "/nonexistent/zolt/libUSB2UARTSPIIICDLL.so", 1);
        // The paths are looked up again on each open: the same device that opened a moment ago now
        // fails on the changed variables.
        EXPECT_EQ(device.Open(500000), 0);
    }
    EXPECT_FALSE(MapsHold(zolt_test::TestPath("ZOLT_FAKE_USB2XXX")));
    EXPECT_FALSE(MapsHold(zolt_test::TestPath("ZOLT_FAKE_USB2UARTSPIIIC")));
    // The environment belongs to the whole process, so later tests would otherwise inherit the
    // nonexistent paths.
    unsetenv(FakeUsbAdapter::kFirstVariable);
    unsetenv(FakeUsbAdapter::kSecondVariable);
}

// Steps by 7 modulo 256, for example 0, 7, 14, and at index 37 the sum 259 wraps to 3. As 7 is
// odd, any 256 neighbouring bytes all differ, so a lost, doubled or swapped byte shows up in a
// comparison.
std::vector<uint8_t> Counting(size_t n, uint8_t start = 0) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(start + i * 7);
    return bytes;
}

TEST(UsbAdapterRead, ShortBuffersGetEveryByteInOrder) {
    for (Library library : {Library::First, Library::Second}) {
        SCOPED_TRACE(library == Library::First ? "first" : "second");
        AdapterFakes fakes;
        fakes.Use(library);
        CRadarDevice_USBAdapter device;
        ASSERT_EQ(device.Open(500000), 1);
        const std::vector<uint8_t> sent = Counting(1024);
        fakes.Of(library).UartFeed(sent);
        // The buffer sits inside a larger one: bytes past its 10 must stay untouched.
        std::vector<uint8_t> got;
        // With full reads 1024 bytes take 103 rounds, 102 of 10 bytes and one of 4. The cap of 200
        // leaves room for short or empty reads and still ends the loop if data stops coming.
        for (int reads = 0; reads < 200 && got.size() < sent.size(); ++reads) {
            uint8_t guarded[16];
            std::fill(std::begin(guarded), std::end(guarded), 0xEE);
            // Goes through the exported function, so the wrapper is covered along with the
            // device's ReadData.
            const int n = ZOLT_Interface_RadarDevice_ReadData(&device, guarded, 10, 100, 0);
            ASSERT_GE(n, 0);
            ASSERT_LE(n, 10);
            for (int i = 10; i < 16; ++i) ASSERT_EQ(guarded[i], 0xEE);
            got.insert(got.end(), guarded, guarded + n);
        }
        EXPECT_EQ(got, sent);
        uint8_t one[10];
        // Once everything is drained, a read returns 0, which is not an error and does not look
        // like one.
        EXPECT_EQ(device.ReadData(one, 10, 20, 0), 0);
    }
}

TEST(UsbAdapterRead, ErrorsCloseTheAdapter) {
    {
        AdapterFakes fakes;
        CRadarDevice_USBAdapter device;
        ASSERT_EQ(device.Open(500000), 1);
        fakes.first.UartFeed(Counting(100));
        fakes.first.SetUartErrors(1);
        uint8_t buf[256];
        // Sets no exact code, only that an error is negative. The failed read also closes the
        // adapter by itself, with no call to Close.
        EXPECT_LT(device.ReadData(buf, sizeof buf, 100, 0), 0);
        EXPECT_EQ(device.IsConnected(), 0);
        EXPECT_FALSE(fakes.first.IsOpened());
        // On a closed adapter a read returns 0, not a negative value, so a caller sees the error
        // just once and has to ask IsConnected afterwards.
        EXPECT_EQ(device.ReadData(buf, sizeof buf, 10, 0), 0);
        // The source's reconnect: the bytes the adapter kept come next.
        ASSERT_EQ(device.ReConnect(), 1);
        // The 100 bytes fed before the error are still delivered, so neither the error nor the
        // reopening discards them.
        EXPECT_EQ(device.ReadData(buf, sizeof buf, 100, 0), 100);
    }
    {
        // Open succeeds with this library build. The problem shows only at the first read, which
        // returns -1 and drops the connection.
        AdapterFakes fakes(true, true, zolt_test::TestPath("ZOLT_FAKE_USB2XXX_NO_UART_READ"));
        CRadarDevice_USBAdapter device;
        ASSERT_EQ(device.Open(500000), 1);
        uint8_t buf[16];
        EXPECT_EQ(device.ReadData(buf, sizeof buf, 100, 0), -1);
        EXPECT_EQ(device.IsConnected(), 0);
    }
}

// The block size is 125000 before any open and stays so at 921600, so it does not follow the rate.
TEST(UsbAdapterRead, BlockSizeStaysAndReconnectKeepsTheOpenRate) {
    AdapterFakes fakes;
    CRadarDevice_USBAdapter device;
    EXPECT_EQ(device.GetReadBlockBufferSize(), 125000);
    ASSERT_EQ(device.Open(921600), 1);
    EXPECT_EQ(device.GetReadBlockBufferSize(), 125000);
    // Leaves only the reconnect's calls in the log, so the UART_Init found below cannot be the one
    // from Open.
    fakes.first.ClearLog();
    ASSERT_EQ(device.ReConnect(), 1);
    EXPECT_EQ(LinesStartingWith(fakes.first.Log(), "UART_Init"),
              std::vector<std::string>{"UART_Init 5 1 [00 10 0E 00 00 00 06 00]"});
    // A failed open does not change the rate a reconnect uses.
    fakes.first.FailCall("UART_Init", 1);
    EXPECT_EQ(device.Open(115200), 0);
    fakes.first.ClearLog();
    ASSERT_EQ(device.ReConnect(), 1);
    EXPECT_EQ(LinesStartingWith(fakes.first.Log(), "UART_Init"),
              std::vector<std::string>{"UART_Init 5 1 [00 10 0E 00 00 00 06 00]"});
}

// The device is never opened and no fakes are set up, so these answers must come without an
// adapter. The command mode calls report success, while the FPGA registers and command data return
// 0.
TEST(UsbAdapterSlots, NeutralSlotsAndTexts) {
    CRadarDevice_USBAdapter device;
    CBaseStringA text;
    device.GetVersion(&text);
    EXPECT_STREQ(text.GetString(), "UA_1.0.0");
    device.GetSerialNumber(&text);
    EXPECT_STREQ(text.GetString(), "UA_01_0000");
    EXPECT_EQ(device.StartCmdMode(3, 100), 1);
    EXPECT_EQ(device.StopCmdMode(), 1);
    EXPECT_EQ(device.GetRegisterItemReadMaxCount(1, 1), 1);
    EXPECT_EQ(device.GetRegisterItemWriteMaxCount(2, 0), 1);
    uint32_t value = 0;
    EXPECT_EQ(device.ReadFPGARegisterItem(1, 0x3A, 1, &value), 0);
    EXPECT_EQ(device.WriteFPGARegisterItem(1, 0x3A, 1, 1), 0);
    uint8_t byte = 0;
    EXPECT_EQ(device.ReadCmdData(&byte, 1, 10, 0), 0);
    EXPECT_EQ(device.WriteCmdData(&byte, 1, 10), 0);
    EXPECT_EQ(device.IsConnected(), 0);
}

// Register accesses, UART reads and link checks from three threads: the lock keeps them apart.
TEST(UsbAdapterConcurrency, ReadsWritesAndChecksOverlapSafely) {
    AdapterFakes fakes;
    CRadarDevice_USBAdapter device;
    ASSERT_EQ(device.Open(500000), 1);
    // At 333 bytes a read this takes at least 151 reads, long enough to overlap with the register
    // writes and the link checks. The 2000 rounds below bound the loop if bytes go missing.
    const std::vector<uint8_t> sent = Counting(50000, 3);
    fakes.first.UartFeed(sent);
    // Only the reader thread touches this until it is joined, so it needs no lock.
    std::vector<uint8_t> got;
    std::thread reader([&] {
        uint8_t buf[333];
        for (int i = 0; i < 2000 && got.size() < sent.size(); ++i) {
            const int n = device.ReadData(buf, sizeof buf, 20, 0);
            if (n > 0) got.insert(got.end(), buf, buf + n);
        }
    });
    std::thread checker([&] {
        // The link must look connected at each check, also while another thread is in the middle
        // of a register access or a read.
        for (int i = 0; i < 200; ++i) EXPECT_EQ(device.IsConnected(), 1);
    });
    // EXPECT and not ASSERT, because an early return would destroy threads that are still joinable
    // and end the process.
    for (uint32_t r = 0; r < 5; ++r) EXPECT_EQ(device.WriteRegisterItem(1, 1, kChip, r, 0x100 + r), 1);
    reader.join();
    checker.join();
    EXPECT_EQ(got, sent);
}

}  // namespace
