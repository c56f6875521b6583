// Detection through the exports: the serial port search over pseudo-terminal boards behind COM
// links (configured port first, then the listed ports in order), and the board of every source
// type on its simulated transport. Each run leaves no descriptor and no library behind. A silent
// port costs the protocol's whole open time-out, so that case is a test of its own.
#include "tests/support/TestPaths.h"
#include "dataprocess/control/RadarDeviceDetectExports.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarDeviceSerialExports.h"
#include "dataprocess/control/RadarCtrlDeviceExports.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/FakeUsbAdapter.h"
#include "tests/support/FakeUsbBus.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/PtyPair.h"
#include "tests/support/SerialLinkFolder.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/SimulatedBoardPty.h"
#include "tests/support/SimulatedBoardTcp.h"
#include "tests/support/SimulatedBoardUsb.h"
#include "tests/support/SimulatedFpgaBoard.h"

using namespace zolt_test;

namespace {

// Counts the entries of /proc/self/fd. The result is three higher than the number of descriptors
// in use, because readdir also returns "." and ".." and opendir holds a descriptor of its own
// while the loop runs. The offset is the same in every successful count, so the result is meant
// for comparing two calls, not as an absolute number. If the directory cannot be opened the result
// is 0.
int OpenDescriptors() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) ++n;
        // Gives back the descriptor of the count itself; left open, it would raise the next count
        // by one.
        closedir(dir);
    }
    return n;
}

// Tells whether a file is mapped into this process, by looking for its path as a substring of each
// line of /proc/self/maps. A loaded shared library appears there with its path, and its lines go
// away when it is unloaded. If the maps file cannot be read the result is false.
bool MapsHold(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(path) != std::string::npos) return true;
    return false;
}

// The detection functions take their settings from the process-wide gRadarParameter and write the
// port they found back into it. The fixture therefore sets the record to defaults before and after
// each test, so no test sees the port or source type of the one before.
class Detection : public testing::Test {
protected:
    Detection() {
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        tagRADARPARAMETER& p = gRadarParameter;
        p.chipConfigInfo.chipCount = 1;
        p.peripheralDeviceInfo.Baudrate = 256000;
        // With UpdateHWInfo set, a port has to answer with an acceptable version before it is
        // taken; UnknownVersionsAreSkipped clears it to show the other path.
        p.protocolInfo.SupportVersion = 3;
        p.protocolInfo.UpdateHWInfo = 1;
    }
    ~Detection() override { ZOLT_Interface_RadarParameter_Init(&gRadarParameter); }

    // Runs one serial search with marker texts in place, so a caller can tell a text that was left
    // alone from one that was written. The descriptor counts enclose just the search: the test's
    // boards are already open at that point and cancel out, so a difference means the search kept
    // a port open.
    int DetectPort() {
        version.Set("untouched");
        serial.Set("untouched");
        const int descriptors = OpenDescriptors();
        const int port = ZOLT_Interface_RadarDevice_DetectSerialRadarPort(&version, &serial);
        EXPECT_EQ(OpenDescriptors(), descriptors);
        return port;
    }

    // Boards receive a pointer to this folder. They are locals of the test bodies and so are
    // destroyed before the fixture and its members.
    SerialLinkFolder links;
    CBaseStringA version;
    CBaseStringA serial;
};

// COM3 has a working board too, so getting 7 shows that the configured port goes ahead of the
// listed order.
TEST_F(Detection, ConfiguredPortThatAnswersIsTakenAlone) {
    SimulatedBoard other, board;
    SimulatedBoardPty otherPty(&other, &links, 3);
    SimulatedBoardPty boardPty(&board, &links, 7);
    gRadarParameter.peripheralDeviceInfo.COMPort = 7;
    EXPECT_EQ(DetectPort(), 7);
    EXPECT_EQ(gRadarParameter.peripheralDeviceInfo.COMPort, 7);
    EXPECT_STREQ(version.GetString(), "v1.2.3");
    EXPECT_STREQ(serial.GetString(), "TEST_TTY_01");
    // No frame at all on COM3 proves the search did not even probe it once the configured port had
    // answered.
    EXPECT_TRUE(other.Frames().empty());
    EXPECT_FALSE(board.Frames().empty());
}

TEST_F(Detection, UnknownVersionsAreSkipped) {
    SimulatedBoard unknown, board;
    // COM3 answers properly, but with a version text that detection rejects, so the search has to
    // go on to COM7.
    unknown.SetVersionText("UNKNOWN");
    board.SetVersionText("ZOLT_SENSOR_2.0");
    SimulatedBoardPty unknownPty(&unknown, &links, 3);
    SimulatedBoardPty boardPty(&board, &links, 7);
    EXPECT_EQ(DetectPort(), 7);
    EXPECT_STREQ(version.GetString(), "ZOLT_SENSOR_2.0");
    // Frames on COM3 show that it was asked and turned down, not passed over.
    EXPECT_FALSE(unknown.Frames().empty());

    // Without the hardware check a port that opens is enough, and the texts stay untouched.
    gRadarParameter.protocolInfo.UpdateHWInfo = 0;
    // The first search stored 7 here. Without this reset COM7 would be tried first as the
    // configured port and the result would be 7, not 3.
    gRadarParameter.peripheralDeviceInfo.COMPort = 0;
    // Drops the frames of the first search, which would otherwise fail the check below that the
    // port was merely opened.
    unknown.ClearFrames();
    EXPECT_EQ(DetectPort(), 3);
    EXPECT_STREQ(version.GetString(), "untouched");
    EXPECT_TRUE(unknown.Frames().empty());
}

TEST_F(Detection, NoPortGivesZero) {
    gRadarParameter.peripheralDeviceInfo.COMPort = 4;  // no such link
    EXPECT_EQ(DetectPort(), 0);
    // A failed search overwrites the configured 4 with 0, which is also why the next search starts
    // without a configured port.
    EXPECT_EQ(gRadarParameter.peripheralDeviceInfo.COMPort, 0);
    EXPECT_STREQ(version.GetString(), "untouched");
    // Null text pointers are skipped, here and by the serial probes.
    SimulatedBoard board;
    SimulatedBoardPty pty(&board, &links, 7);
    EXPECT_EQ(ZOLT_Interface_RadarDevice_DetectSerialRadarPort(nullptr, nullptr), 7);
    EXPECT_EQ(ZOLT_Interface_RadarDevice_Serial_IsRadarDevice_ByPortNum(7, 256000, 3, 0, 1, 150, nullptr, nullptr), 1);
    EXPECT_EQ(ZOLT_Interface_RadarDevice_Serial_IsRadarDevice_ByPortName("COM7", 256000, 3, 0, 1, 150, &version,
                                                                          nullptr),
              1);
    // The probe by name got a version pointer and a null serial pointer: the one text is still
    // written.
    EXPECT_STREQ(version.GetString(), "v1.2.3");
    EXPECT_EQ(ZOLT_Interface_RadarDevice_Serial_IsRadarDevice_ByPortNum(4, 256000, 3, 0, 1, 150, nullptr, nullptr), 0);
}

// About 10 s: the silent configured port runs the protocol's whole open with every version.
TEST_F(Detection, SilentConfiguredPortLeadsToTheFirstAnsweringPort) {
    // The port opens but nothing replies, unlike a missing link, which fails at once.
    PtyPair silent(true);
    ASSERT_TRUE(links.Link("COM9", silent.SlavePath()));
    SimulatedBoard first, second;
    SimulatedBoardPty firstPty(&first, &links, 3);
    SimulatedBoardPty secondPty(&second, &links, 7);
    gRadarParameter.peripheralDeviceInfo.COMPort = 9;
    // COM3 and COM7 would both answer; the search takes the first in list order and stops, so the
    // second board receives nothing.
    EXPECT_EQ(DetectPort(), 3);
    EXPECT_EQ(gRadarParameter.peripheralDeviceInfo.COMPort, 3);
    EXPECT_TRUE(second.Frames().empty());
}

// One row per source type. The port is expected both in the output argument and in the stored
// COMPort: 7 where the serial board is found, 0 where a board is found on another transport, and
// the preset 7 where nothing is detected.
struct TypeCase {
    int sourceType;
    int expected;
    const char* version;  // null: untouched
    const char* serial;
    int port;
};

TEST_F(Detection, EveryTransportOnItsSimulatedBoard) {
    SimulatedBoard serialBoard;
    SimulatedBoardPty serialPty(&serialBoard, &links, 7);
    SimulatedBoard usbBoard;
    SimulatedBoard tcpBoard;
    SimulatedBoardTcp tcp(&tcpBoard);
    ASSERT_TRUE(tcp.IsListening());
    FakeUsbAdapter first{zolt_test::TestPath("ZOLT_FAKE_USB2XXX"), FakeUsbAdapter::kFirstVariable};
    FakeUsbAdapter second{zolt_test::TestPath("ZOLT_FAKE_USB2UARTSPIIIC"), FakeUsbAdapter::kSecondVariable};

    // The settings of every transport are filled in once, so the cases differ just in source type
    // and in the simulated USB hardware.
    tagRADARPARAMETER& p = gRadarParameter;
    p.peripheralDeviceInfo.USBBus = 1;
    p.peripheralDeviceInfo.USBPort = 1;
    p.peripheralDeviceInfo.USBVID = 0x0483;
    p.peripheralDeviceInfo.USBPID = 0x5740;
    std::strncpy(p.netDataInfo.ServerAddr, "127.0.0.1", sizeof p.netDataInfo.ServerAddr);
    p.netDataInfo.DataPort = tcp.DataPort();
    p.netDataInfo.CmdPort = tcp.CmdPort();
    p.chipConfigInfo.UARTBaudrate = 921600;

    const TypeCase cases[] = {
        {1, 1, "v1.2.3", "TEST_TTY_01", 7},
        {2, 2, "v1.2.3", "TEST_TTY_01", 0},
        {3, 3, "V2.5.1", "Unknown", 0},
        {4, 4, "v1.2.3", "TEST_TTY_01", 0},
        {5, 5, "UA_1.0.0", "UA_01_0000", 0},
        {0, 0, nullptr, nullptr, 7},
        {6, 0, nullptr, nullptr, 7},
    };
    // Taken with the long-lived pty, TCP and adapter fakes in place, so each case has to return to
    // exactly this count.
    const int descriptors = OpenDescriptors();
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.sourceType);
        std::unique_ptr<FakeUsbBus> bus;
        std::unique_ptr<SimulatedBoardUsb> usb;
        std::unique_ptr<SimulatedFpgaBoard> fpga;
        if (c.sourceType == 2) {
            bus = std::make_unique<FakeUsbBus>();
            usb = std::make_unique<SimulatedBoardUsb>(&usbBoard, bus.get(), bus->AddDevice({}));
        } else if (c.sourceType == 3) {
            bus = std::make_unique<FakeUsbBus>();
            fpga = std::make_unique<SimulatedFpgaBoard>(bus.get());
            // These four reply bytes are what the type 3 row expects as "V2.5.1": the second to
            // fourth bytes are 2, 5 and 1.
            fpga->SetVersionReply({0x00, 0x02, 0x05, 0x01});
        }
        p.chipConfigInfo.sourceType = c.sourceType;
        p.peripheralDeviceInfo.COMPort = 7;
        version.Set("untouched");
        serial.Set("untouched");
        // -1 is neither of the expected ports 0 and 7, so a port that was not written shows up.
        int port = -1;
        EXPECT_EQ(ZOLT_Interface_RadarDevice_DetectRadarDevice(&version, &serial, &port), c.expected);
        EXPECT_STREQ(version.GetString(), c.version != nullptr ? c.version : "untouched");
        EXPECT_STREQ(serial.GetString(), c.serial != nullptr ? c.serial : "untouched");
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(p.peripheralDeviceInfo.COMPort, c.port);
        if (bus) { EXPECT_EQ(bus->OpenHandles(), 0); }
        // The USB board and the FPGA board were built on a raw pointer to the bus, so they go
        // first. Resetting them here, not at the end of the scope, lets the descriptor check below
        // run without them.
        usb.reset();
        fpga.reset();
        bus.reset();
        // The TCP board closes its side of the connections once it sees them end.
        EXPECT_TRUE(WaitUntil([&] { return OpenDescriptors() == descriptors; }, 5000))
            << OpenDescriptors() << " descriptors, " << descriptors << " before any detection";
        // Null pointers are skipped.
        p.peripheralDeviceInfo.COMPort = 7;
        // Types 2 and 3 are left out because their simulated bus has just been destroyed.
        if (c.sourceType != 2 && c.sourceType != 3) {
            EXPECT_EQ(ZOLT_Interface_RadarDevice_DetectRadarDevice(nullptr, nullptr, nullptr), c.expected);
        }
    }
    EXPECT_FALSE(first.IsOpened());
}

// No FakeUsbAdapter object exists here; the environment variables alone name the libraries, so a
// mapping that remains after the call can be put down to detection.
TEST_F(Detection, AdapterLibrariesAreFreedAndRealLibusbFindsNoBoard) {
    setenv(FakeUsbAdapter::kFirstVariable, zolt_test::TestPath("ZOLT_FAKE_USB2XXX"), 1);
    setenv(FakeUsbAdapter::kSecondVariable, zolt_test::TestPath("ZOLT_FAKE_USB2UARTSPIIIC"), 1);
    gRadarParameter.chipConfigInfo.sourceType = RADAR_CONTROL_DEVICE_USBADAPTER;
    int port = -1;
    EXPECT_EQ(ZOLT_Interface_RadarDevice_DetectRadarDevice(&version, &serial, &port), 5);
    EXPECT_FALSE(MapsHold(zolt_test::TestPath("ZOLT_FAKE_USB2XXX")));
    EXPECT_FALSE(MapsHold(zolt_test::TestPath("ZOLT_FAKE_USB2UARTSPIIIC")));
    // Environment variables outlive the test, so later tests in this process would still find the
    // fakes.
    unsetenv(FakeUsbAdapter::kFirstVariable);
    unsetenv(FakeUsbAdapter::kSecondVariable);

    // Build and CI machines have no radar board on their USB bus.
    gRadarParameter.chipConfigInfo.sourceType = RADAR_CONTROL_DEVICE_LIBUSB;
    gRadarParameter.peripheralDeviceInfo.USBVID = 0x0483;
    gRadarParameter.peripheralDeviceInfo.USBPID = 0x5740;
    // On failure this preset is reported back through port, which held the adapter run's result
    // until then.
    gRadarParameter.peripheralDeviceInfo.COMPort = 7;
    const int descriptors = OpenDescriptors();
    EXPECT_EQ(ZOLT_Interface_RadarDevice_DetectRadarDevice(&version, &serial, &port), 0);
    EXPECT_EQ(port, 7);
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

}  // namespace
