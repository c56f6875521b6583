#pragma once
// Finds the sensor's 5-byte frames (0xAA, range int16 little-endian, gesture, 0x55) in a byte
// stream that arrives in pieces of any size. Only the two markers are checked: every window
// that starts with 0xAA and has 0x55 four bytes later is a frame, and a window that is not
// moves the scan on by one byte. Between calls at most 4 bytes wait for the rest of a frame.
#include <cstddef>
#include <cstdint>
#include <vector>

class CSerialFrameScanner {
public:
    static constexpr size_t kFrameSize = 5;
    static constexpr unsigned char kStartMarker = 0xAA;
    static constexpr unsigned char kEndMarker = 0x55;

    // Called for every frame, in stream order.
    typedef void (*FrameCallback)(void* user, int range, int gesture);

    CSerialFrameScanner() = default;
    virtual ~CSerialFrameScanner() = default;

    // Scans the waiting bytes and these; returns the number of frames found.
    int Feed(const unsigned char* data, size_t length, FrameCallback callback, void* user);
    void Reset() { mPending.clear(); }
    size_t PendingCount() const { return mPending.size(); }

private:
    std::vector<unsigned char> mPending;
};
