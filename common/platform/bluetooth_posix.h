#pragma once
// Bluetooth RFCOMM over BlueZ: every call sits behind one table of operations that tests replace.
// The real table uses RFCOMM sockets of the kernel and, for the device inquiry and the service
// lookup, libbluetooth loaded at run time ("libbluetooth.so.3"); without that library the inquiry
// finds no device.
#include <cstdint>

constexpr int kPlatformBluetoothNameSize = 248;

struct PlatformBluetoothDevice {
    uint8_t address[6];  // as BlueZ stores it (least significant byte first)
    char name[kPlatformBluetoothNameSize];
};

struct PlatformBluetoothOps {
    // An RFCOMM stream socket, or kPlatformNoSocket with errno set.
    uint64_t (*create)();
    // A fresh inquiry (the cache flushed) with the names of the devices in range: the count
    // found (at most capacity), or -1 (errno set) when no inquiry could run.
    int (*inquiry)(PlatformBluetoothDevice* devices, int capacity);
    // The RFCOMM channel of the device's service of that 16-bit class; 0 when none is published.
    int (*findChannel)(const uint8_t address[6], uint16_t serviceClass);
    // Blocking connect to the device's channel; 0 on success, else -1 with errno set.
    int (*connect)(uint64_t socket, const uint8_t address[6], int channel);
    // Binds the socket to the local radio's channel and listens. 0 on success; else the failed
    // step (2 bind, 3 listen) with errno set.
    int (*bindListen)(uint64_t socket, int channel, int backlog);
    // Blocking accept; kPlatformNoSocket once the listener is shut down.
    uint64_t (*accept)(uint64_t listener);
};

const PlatformBluetoothOps& PlatformBluetooth();
// Replaces the table (tests); null puts the real one back.
void PlatformSetBluetoothOps(const PlatformBluetoothOps* ops);
