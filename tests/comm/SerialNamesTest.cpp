/*
 * Checks how COM names, tty names and port numbers map to each other, and how ports are found on
 * disk. The pure mappings run from tables. The listings run on a temporary tree that the fixture
 * builds, either a sample of sysfs or a folder of COM links, so they don't depend on the machine.
 * ZOLT_SERIAL_DIR chooses between the link folder and the built-in families, and the tests that
 * need it set or clear it themselves.
 */
#include "common/platform/serial_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

TEST(SerialNames, PortNumberFromName) {
    struct Case {
        const char* name;
        int number;
    };
    // 2147483647 is the largest int and the last number taken; one more must be refused and not
    // wrap. Leading zeros, signs, spaces and trailing letters are refused too, so a port has one
    // spelling apart from letter case.
    const Case cases[] = {
        {"COM1", 1},      {"com12", 12},     {"Com7", 7},          {"COM2147483647", 2147483647},
        {"COM0", -1},     {"COM", -1},       {"COM07", -1},        {"COMX", -1},
        {"COM7a", -1},    {"XCOM7", -1},     {"COM-1", -1},        {"COM+1", -1},
        {"COM 1", -1},    {"", -1},          {"COM2147483648", -1}, {"COM99999999999", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(SerialPortNumberFromName(c.name), c.number) << c.name;
    EXPECT_EQ(SerialPortNumberFromName(nullptr), -1);
}

TEST(SerialNames, HardwareNumberingPerFamily) {
    struct Case {
        const char* tty;
        int number;
    };
    // Each family has a block of 100 numbers: ttyS from 1, ttyUSB from 101, ttyACM from 201. So
    // ttyUSB99 is 101 + 99 = 200, and index 100 is refused because it would leave its block.
    const Case cases[] = {
        {"ttyS0", 1},      {"ttyS99", 100},  {"ttyUSB0", 101},  {"ttyUSB99", 200},  {"ttyACM0", 201},
        {"ttyACM99", 300}, {"ttyS100", -1},  {"ttyUSB100", -1}, {"ttyACM100", -1},  {"ttyS01", -1},
        {"ttyS", -1},      {"tty0", -1},     {"ttySAC0", -1},   {"ttyAMA0", -1},    {"rfcomm0", -1},
        {"ttyusb0", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SerialPortNumberFromTty(c.tty), c.number) << c.tty;
        if (c.number > 0) {
            EXPECT_EQ(SerialTtyFromPortNumber(c.number), c.tty);
        }
    }
    for (int outside : {0, -1, 301, 1000}) EXPECT_EQ(SerialTtyFromPortNumber(outside), "") << outside;
}

TEST(SerialNames, BluetoothDevicesAreRecognised) {
    struct Case {
        const char* tty;
        const char* device;
        bool bluetooth;
    };
    // The rfcomm name decides by itself, even with no device path. Otherwise a whole path
    // component has to match: bluetooth or hci0 counts, while hci_bridge, hcix and bluetoothless
    // do not.
    const Case cases[] = {
        {"rfcomm0", "/sys/devices/virtual/tty/rfcomm0", true},
        {"rfcomm12", nullptr, true},
        {"ttyACM0", "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0/bluetooth/hci0", true},
        {"ttyS1", "/sys/devices/platform/soc/serial0/serial0-0/bluetooth/hci1/hci1:64", true},
        {"ttyUSB3", "/sys/devices/pci0000:00/usb1/1-2/hci0", true},
        {"ttyUSB0", "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0", false},
        {"ttyS0", "/sys/devices/platform/serial8250", false},
        {"ttyUSB1", "/sys/devices/pci0000:00/usb1/hci_bridge/1-1:1.0", false},
        {"ttyUSB2", "/sys/devices/pci0000:00/usb1/bluetoothless/hcix", false},
        {"ttyACM1", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SerialIsBluetoothTty(c.tty, c.device), c.bluetooth) << c.tty << " " << (c.device ? c.device : "-");
}

// A sample of /sys/class/tty: each tty a folder, with a "device" link where hardware stands behind it.
class SerialNamesOnDisk : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "zolt_sysfs_XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, so it needs a writable, zero-terminated copy.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        root = buffer.data();
        fs::create_directories(root / "class");
        fs::create_directories(root / "dev");
    }
    void TearDown() override {
        std::error_code error;
        // Links are removed, not followed, so targets outside root such as /dev/null stay. The
        // error code keeps a failed clean-up from throwing.
        fs::remove_all(root, error);
    }

    void AddTty(const std::string& tty, const std::string& devicePath, const char* uartType = nullptr) {
        fs::path folder = root / "class" / tty;
        fs::create_directories(folder);
        // An empty devicePath leaves out the device link, which marks a tty without hardware.
        // Several ttys may share one path, since existing folders are accepted.
        if (!devicePath.empty()) {
            fs::create_directories(root / devicePath);
            fs::create_directory_symlink(root / devicePath, folder / "device");
        }
        if (uartType != nullptr) std::ofstream(folder / "type") << uartType << "\n";
    }

    fs::path root;
};

TEST_F(SerialNamesOnDisk, ListsNumberedTtysWithHardwareAndNoBluetooth) {
    AddTty("ttyS0", "devices/platform/serial8250", "4");
    AddTty("ttyS1", "devices/platform/serial8250", "0");  // registered, no UART behind it
    AddTty("ttyS2", "devices/platform/serial8250");       // no type, no node to ask
    // There is no type file here, yet the port is listed: a missing UART type rules out ttyS2 but
    // not a USB port.
    AddTty("ttyUSB0", "devices/pci0000:00/usb1/1-3/1-3:1.0");
    // Index 100 lies outside its family's block, so the port has no number and is dropped although
    // hardware is there.
    AddTty("ttyUSB100", "devices/pci0000:00/usb1/1-5/1-5:1.0");
    AddTty("ttyACM0", "devices/pci0000:00/usb1/1-4/1-4:1.0/bluetooth/hci0");
    AddTty("ttyACM3", "devices/pci0000:00/usb1/1-6/1-6:1.0");
    AddTty("rfcomm0", "devices/virtual/bt/rfcomm0");
    AddTty("ttyUSB5", "");
    AddTty("tty1", "");
    AddTty("console", "");

    std::vector<SerialPortEntry> ports;
    const std::string dev = (root / "dev").string();
    ASSERT_TRUE(ListSerialPortTtys((root / "class").c_str(), dev.c_str(), &ports));
    // Left are ttyS0, ttyUSB0 and ttyACM3, the last as 201 + 3 = 204.
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].number, 1);
    EXPECT_EQ(ports[0].path, dev + "/ttyS0");
    EXPECT_EQ(ports[1].number, 101);
    EXPECT_EQ(ports[1].path, dev + "/ttyUSB0");
    EXPECT_EQ(ports[2].number, 204);
    EXPECT_EQ(ports[2].path, dev + "/ttyACM3");

    std::vector<SerialPortEntry> none;
    EXPECT_FALSE(ListSerialPortTtys((root / "missing").c_str(), dev.c_str(), &none));
}

TEST_F(SerialNamesOnDisk, LinkFolderHoldsTheOnlyPorts) {
    const fs::path links = root / "links";
    fs::create_directories(links);
    fs::create_symlink("/dev/null", links / "COM3");
    fs::create_symlink("/dev/zero", links / "COM12");
    fs::create_symlink("/dev/null", links / "com12");  // same port, later in byte order
    fs::create_symlink(root / "gone", links / "COM7");  // dangling: not present
    fs::create_symlink("/dev/null", links / "COMX");
    fs::create_symlink("/dev/null", links / "COM03");
    fs::create_symlink("/dev/null", links / "foo");
    fs::create_symlink(root, links / "COM4");  // a folder is no device
    std::ofstream(links / "COM5") << "not a link";

    std::vector<SerialPortEntry> ports;
    ASSERT_TRUE(ListSerialPortLinks(links.c_str(), &ports));
    // Byte order puts COM12 before COM3, but the result is sorted by number. Of COM12 and com12
    // the first in byte order wins, hence /dev/zero below.
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].number, 3);
    EXPECT_EQ(ports[0].path, "/dev/null");
    EXPECT_EQ(ports[1].number, 12);
    EXPECT_EQ(ports[1].path, "/dev/zero");

    // The variable is process-wide and would leak into later tests. Up to unsetenv there are just
    // EXPECT checks, which carry on after a failure; a failing ASSERT would skip the reset.
    setenv("ZOLT_SERIAL_DIR", links.c_str(), 1);
    EXPECT_EQ(PlatformSerialPortPath("com3"), "/dev/null");
    EXPECT_EQ(PlatformSerialPortPath("COM12"), "/dev/zero");
    // A valid name without a usable link still yields its path in the folder, with no fallback to
    // the /dev families. Whether the port is there is the question PlatformSerialPortPresent
    // answers.
    EXPECT_EQ(PlatformSerialPortPath("COM7"), (links / "COM7").string());
    EXPECT_EQ(PlatformSerialPortPath("COM9"), (links / "COM9").string());
    EXPECT_EQ(PlatformSerialPortPath("COMX"), "");
    EXPECT_EQ(PlatformSerialPortPath("/dev/ttyS0"), "/dev/ttyS0");
    EXPECT_TRUE(PlatformSerialPortPresent("com12"));
    EXPECT_FALSE(PlatformSerialPortPresent("COM7"));
    EXPECT_FALSE(PlatformSerialPortPresent("COM5"));
    unsetenv("ZOLT_SERIAL_DIR");

    std::vector<SerialPortEntry> none;
    EXPECT_FALSE(ListSerialPortLinks((root / "missing").c_str(), &none));
}

TEST(SerialNames, WithoutLinkFolderNamesMapToTheFamilies) {
    // Clears a value inherited from the environment, which would switch the mapping to a link
    // folder.
    unsetenv("ZOLT_SERIAL_DIR");
    EXPECT_EQ(PlatformSerialPortPath("COM1"), "/dev/ttyS0");
    EXPECT_EQ(PlatformSerialPortPath("com101"), "/dev/ttyUSB0");
    EXPECT_EQ(PlatformSerialPortPath("COM201"), "/dev/ttyACM0");
    EXPECT_EQ(PlatformSerialPortPath("COM300"), "/dev/ttyACM99");
    EXPECT_EQ(PlatformSerialPortPath("COM301"), "");
    EXPECT_EQ(PlatformSerialPortPath(nullptr), "");
    // Whatever this machine has, the listing is sorted, unique and names devices.
    std::vector<SerialPortEntry> ports;
    ASSERT_TRUE(PlatformListSerialPorts(&ports));
    for (size_t i = 0; i < ports.size(); ++i) {
        EXPECT_EQ(ports[i].path, "/dev/" + SerialTtyFromPortNumber(ports[i].number));
        // Strictly increasing numbers show order and uniqueness at once; an empty list passes as
        // well.
        if (i > 0) {
            EXPECT_LT(ports[i - 1].number, ports[i].number);
        }
    }
}
}  // namespace
