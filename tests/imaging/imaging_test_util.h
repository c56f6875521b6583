/*
 * Gives tests byte-level file access, repeatable pseudo-random input, little-endian field reads
 * from a byte vector, and a line-by-line comparison that reports through GoogleTest.
 */
#pragma once
// Helpers of the imaging tests: binary files for the python peers and random pictures.
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/PeerRun.h"
#include "tests/support/TempFolder.h"

inline void WriteBytes(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal assertion leaves only this void helper, so the calling test runs on after a failed
    // open.
    ASSERT_NE(f, nullptr);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::vector<unsigned char> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives an empty vector, just as an empty file does.
    if (f == nullptr) return out;
    unsigned char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), f)) > 0;) out.insert(out.end(), chunk, chunk + n);
    std::fclose(f);
    return out;
}

inline std::vector<unsigned char> RandomBytes(size_t size, uint32_t seed) {
    // The same seed and size give the same bytes on each run.
    std::mt19937 rng(seed);
    std::vector<unsigned char> out(size);
    for (auto& b : out) b = static_cast<unsigned char>(rng());
    return out;
}

inline uint32_t ReadLE32(const std::vector<unsigned char>& b, size_t at) {
    // The top byte is widened before its shift, since 0x80 << 24 does not fit a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
inline uint16_t ReadLE16(const std::vector<unsigned char>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Compares our output with a model's, line by line (one line per case); reports the first few.
inline int CountModelMismatches(const std::string& cases, const std::string& ours, const std::string& model) {
    std::istringstream a(ours), b(model), c(cases);
    std::string la, lb, lc;
    int mismatches = 0;
    while (std::getline(c, lc)) {
        std::getline(a, la);
        std::getline(b, lb);
        // The count rises only on a difference; with five, three are reported and 5 is returned.
        if (la != lb && ++mismatches < 4) ADD_FAILURE() << lc << "\nours:  " << la << "\nmodel: " << lb;
    }
    return mismatches;
}
