#include "dataprocess/filters/RadarVornPayload.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

constexpr int16_t kUntouched = 0x1357;

int16_t BE16(const unsigned char* p) {
    const int bits = p[0] << 8 | p[1];
    return static_cast<int16_t>(bits >= 0x8000 ? bits - 0x10000 : bits);
}

void PutBE16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

// Samples at an odd offset (records start anywhere), for counts that leave every remainder after
// the vector steps; rows not asked for and values past the count stay untouched.
TEST(RadarVornPayload, SamplesSplitIntoRowsAndZeros) {
    std::mt19937 random(11);
    std::vector<unsigned char> bytes(6 * 70 + 1);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    const unsigned char* src = bytes.data() + 1;
    for (int skipped = 0; skipped < 3; ++skipped) {
        for (int count = 0; count <= 70; ++count) {
            std::vector<std::vector<int16_t>> rows(3, std::vector<int16_t>(count + 1, kUntouched));
            std::vector<std::vector<int16_t>> zeroRows(3, std::vector<int16_t>(count + 1, kUntouched));
            int16_t* outs[3] = {};
            int16_t* zeros[3] = {};
            for (int k = 0; k < 3; ++k) {
                if (k == skipped) continue;
                outs[k] = rows[k].data();
                zeros[k] = zeroRows[k].data();
            }
            RadarVorn_SplitSamples(src, count, outs, zeros);
            for (int k = 0; k < 3; ++k) {
                for (int n = 0; n <= count; ++n) {
                    const bool written = k != skipped && n < count;
                    ASSERT_EQ(rows[k][n], written ? BE16(src + 6 * n + 2 * k) : kUntouched) << count << " " << k << " " << n;
                    ASSERT_EQ(zeroRows[k][n], written ? 0 : kUntouched) << count << " " << k << " " << n;
                }
            }
        }
    }
}

struct CellCase {
    const char* name;
    int bins;
    int count;
    bool checkDoppler;
    int breakAt;  // the first cell out of place (-1: none)
    bool breakDoppler;
};

// Cells in place up to breakAt, whose range (or Doppler) index is one off: the split stores
// exactly the cells before it and writes nothing past them (the map planes keep what earlier
// records left there).
TEST(RadarVornPayload, CellsInOrderAreStoredUpToTheFirstOutOfPlace) {
    const CellCase cases[] = {
        {"dense chirp", 256, 256, false, -1, false},
        {"short chirp", 256, 37, false, -1, false},
        {"break in a vector step", 256, 256, false, 21, false},
        {"break on a step's first cell", 256, 256, false, 32, false},
        {"break in the tail", 40, 40, false, 39, false},
        {"dense map, rows not a step long", 19, 19 * 7, true, -1, false},
        {"map, rows shorter than a step", 3, 3 * 20, true, -1, false},
        {"map, Doppler off in a step", 64, 64 * 4, true, 70, true},
        {"map, Doppler off on a row start", 16, 16 * 5, true, 48, true},
        {"map, one column", 1, 50, true, 17, true},
        {"Doppler not checked in a chirp", 64, 64, false, 20, true},
    };
    std::mt19937 random(13);
    for (const CellCase& c : cases) {
        for (const int from : {0, 5}) {
            const uint16_t dopplerFrom = static_cast<uint16_t>(from * 3);
            const uint16_t rangeFrom = static_cast<uint16_t>(from);
            std::vector<unsigned char> bytes(16 * static_cast<size_t>(c.count) + 1);
            unsigned char* cells = bytes.data() + 1;
            for (int e = 0; e < c.count; ++e) {
                unsigned char* cell = cells + 16 * e;
                for (int w = 0; w < 6; ++w) PutBE16(cell + 2 * w, random());
                PutBE16(cell + 12, dopplerFrom + e / c.bins);
                PutBE16(cell + 14, rangeFrom + e % c.bins);
                if (e == c.breakAt) PutBE16(cell + (c.breakDoppler ? 12 : 14), (c.breakDoppler ? dopplerFrom + e / c.bins : rangeFrom + e % c.bins) + 1);
            }
            std::vector<std::vector<int16_t>> rows(6, std::vector<int16_t>(c.count + 1, kUntouched));
            int16_t* outs[6] = {};
            for (int k = 0; k < 6; ++k) outs[k] = k == 3 ? nullptr : rows[k].data();
            const int64_t stored =
                RadarVorn_SplitCellsInOrder(cells, c.count, c.bins, dopplerFrom, rangeFrom, c.checkDoppler, outs);
            const bool breaks = c.breakAt >= 0 && (c.checkDoppler || !c.breakDoppler);
            ASSERT_EQ(stored, breaks ? c.breakAt : c.count) << c.name << " from " << from;
            for (int k = 0; k < 6; ++k) {
                for (int e = 0; e <= c.count; ++e) {
                    const bool written = k != 3 && e < stored;
                    ASSERT_EQ(rows[k][e], written ? BE16(cells + 16 * e + 2 * k) : kUntouched)
                        << c.name << " from " << from << " word " << k << " cell " << e;
                }
            }
        }
    }
}

// A sync word at any offset wholly inside the bytes is reported, by the vector steps and the
// tails alike; bytes without the two pairs at even offsets are free of syncs.
TEST(RadarVornPayload, ASyncAnywhereInsideIsReported) {
    const unsigned char sync[6] = {0xAA, 0x55, 0xBB, 0x66, 0xCC, 0x77};
    std::mt19937 random(17);
    constexpr int kSamples = 37;  // two vector steps and a tail
    constexpr int kCells = 37;
    std::vector<unsigned char> clean(16 * kCells);
    for (unsigned char& b : clean) b = static_cast<unsigned char>(random() % 0x50);  // no AA, 55 or BB
    std::vector<int16_t> row(kCells + 16);
    int16_t* outs[6] = {row.data()};
    int16_t* zeros[3] = {};
    for (size_t bytes : {size_t{6} * kSamples, size_t{16} * kCells}) {
        const bool cells = bytes == 16 * kCells;
        for (size_t at = 0; at <= bytes; ++at) {
            std::vector<unsigned char> payload(clean.begin(), clean.begin() + static_cast<std::ptrdiff_t>(bytes));
            const bool planted = at + sizeof sync <= bytes;
            if (planted) std::copy(sync, sync + sizeof sync, payload.begin() + static_cast<std::ptrdiff_t>(at));
            bool syncFree = !planted;
            if (cells) {
                // Cells in order, so that all are stored and the answer counts.
                for (int e = 0; e < kCells; ++e) {
                    if (at + sizeof sync > static_cast<size_t>(16 * e + 12) && at < static_cast<size_t>(16 * e + 16))
                        continue;  // the sync lies on the index words: the cell is out of place anyway
                    PutBE16(&payload[16 * e + 12], 0);
                    PutBE16(&payload[16 * e + 14], e);
                }
                const int64_t stored = RadarVorn_SplitCellsInOrder(payload.data(), kCells, kCells, 0, 0, true, outs, &syncFree);
                if (stored < kCells) continue;
            } else {
                RadarVorn_SplitSamples(payload.data(), kSamples, outs, zeros, &syncFree);
            }
            EXPECT_EQ(syncFree, !planted) << (cells ? "cells" : "samples") << ", sync at " << at;
        }
    }
}

}  // namespace
