#pragma once
// Shared by the USB read benches: a byte pattern a fake bus streams and the reader checks, and
// the reading thread's CPU time.
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace usb_bench {

// The pattern repeats every 251 bytes, so a lost or moved byte shows. It is copied out of a table
// long enough for one piece (one transfer) from any offset.
class RepeatingPattern {
public:
    static constexpr size_t kPeriod = 251;

    explicit RepeatingPattern(size_t piece) : mPiece(piece), mTable(piece + kPeriod) {
        for (size_t i = 0; i < mTable.size(); ++i) mTable[i] = static_cast<uint8_t>(i % kPeriod);
    }
    size_t Fill(uint8_t* out, size_t max) {
        max = std::min(max, mPiece);
        std::memcpy(out, mTable.data() + mOffset % kPeriod, max);
        mOffset += max;
        return max;
    }
    bool Check(const uint8_t* data, size_t n) {
        bool same = true;
        for (size_t at = 0; at < n; at += mPiece) {
            const size_t chunk = std::min(n - at, mPiece);
            same = std::memcmp(data + at, mTable.data() + mChecked % kPeriod, chunk) == 0 && same;
            mChecked += chunk;
        }
        return same;
    }

private:
    size_t mPiece;
    std::vector<uint8_t> mTable;
    uint64_t mOffset = 0;
    uint64_t mChecked = 0;
};

inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace usb_bench
