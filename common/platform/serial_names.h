#pragma once
// The COM-name layer: serial ports keep their Windows names "COM<n>" because callers open them
// by number. With ZOLT_SERIAL_DIR set, its COM<n> symbolic links are the only ports; otherwise
// the machine's ttys are numbered per family (ttyS k = COM k+1, ttyUSB k = COM k+101,
// ttyACM k = COM k+201, k below 100). A name that begins with "/" is a device path as is.
#include <string>
#include <vector>

struct SerialPortEntry {
    int number;        // n of "COM<n>"
    std::string path;  // the device to open
};

// Ports present, ascending by number, each number once; false when the source of names
// cannot be read.
bool PlatformListSerialPorts(std::vector<SerialPortEntry>* ports);
// The device a port name stands for ("com7" as "COM7"); empty when the name can name no port.
std::string PlatformSerialPortPath(const char* name);
bool PlatformSerialPortPresent(const char* name);

// The pieces, exposed for tests on sample folders and names.

// n of "COM<n>" in any case, n a positive decimal without leading zero; else -1.
int SerialPortNumberFromName(const char* name);
// The COM number of a tty name of the three families (k below 100); else -1.
int SerialPortNumberFromTty(const char* ttyName);
// The tty name behind a COM number; empty outside the families' ranges.
std::string SerialTtyFromPortNumber(int number);
// Bluetooth serial devices are never listed: rfcomm ttys, and ttys whose sysfs device sits
// under a Bluetooth controller.
bool SerialIsBluetoothTty(const char* ttyName, const char* sysfsDevicePath);
// The COM<n> links of a folder that point at a character device.
bool ListSerialPortLinks(const char* folder, std::vector<SerialPortEntry>* ports);
// The numbered ttys of a sysfs tty class folder that have a device; device nodes are looked
// for in devFolder.
bool ListSerialPortTtys(const char* classFolder, const char* devFolder, std::vector<SerialPortEntry>* ports);
