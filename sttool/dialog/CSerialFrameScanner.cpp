/*
 * Collects incoming bytes and hands each complete frame to the callback, keeping an unfinished
 * tail for the next call; the callback must not feed or reset the same scanner, whose buffer is
 * being read.
 */
#include "sttool/dialog/CSerialFrameScanner.h"

int CSerialFrameScanner::Feed(const unsigned char* data, size_t length, FrameCallback callback, void* user) {
    if (data != nullptr && length > 0) mPending.insert(mPending.end(), data, data + length);
    const unsigned char* b = mPending.data();
    const size_t n = mPending.size();
    size_t p = 0;
    int frames = 0;
    while (n - p >= kFrameSize) {
        if (b[p] == kStartMarker && b[p + 4] == kEndMarker) {
            // Bytes 0x2C 0x01 make 300, and 0xFF 0xFF make -1 through the cast to int16_t.
            const int range = static_cast<int16_t>(static_cast<uint16_t>(b[p + 1] | (b[p + 2] << 8)));
            const int gesture = b[p + 3];
            if (callback != nullptr) callback(user, range, gesture);
            ++frames;
            p += kFrameSize;
        } else {
            ++p;
        }
    }
    mPending.erase(mPending.begin(), mPending.begin() + static_cast<std::ptrdiff_t>(p));
    return frames;
}
