#pragma once
// The serial port device: open for exclusive use, 8N1 raw at any rate (termios2), purges,
// bounded waits and non-blocking transfers. Nothing here keeps state beyond the descriptor.
#include <cstdint>

// Result of a wait or transfer when the device is gone (unplugged, hung up).
constexpr int64_t kSerialGone = -1;

// Opens the device read/write without becoming its controlling terminal and takes an
// exclusive flock. The descriptor, or -1 with the errno left in errno.
int PlatformSerialOpen(const char* path);
void PlatformSerialClose(int fd);

// 8 data bits, no parity, 1 stop bit, no flow control, raw, reads never block; DTR and RTS
// end up cleared. 0, or the errno of the failing call.
int PlatformSerialConfigure(int fd, uint32_t baudRate);
void PlatformSerialPurge(int fd, bool input, bool output);

// One poll of at most the given milliseconds: 1 ready, 0 timed out, kSerialGone.
int64_t PlatformSerialWaitReadable(int fd, uint32_t milliseconds);
int64_t PlatformSerialWaitWritable(int fd, uint32_t milliseconds);

// What the device takes or gives at once: the byte count (0 for nothing), or kSerialGone.
// Errors other than a vanished device count as 0 bytes.
int64_t PlatformSerialRead(int fd, void* buffer, uint32_t length);
int64_t PlatformSerialWrite(int fd, const void* data, uint32_t length);
