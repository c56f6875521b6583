/*
 * Checks CCRC32 against slow models written here bit by bit or byte by byte, so the expected
 * values do not depend on the class under test. SetPolyParameter fixes polynomial, initial value,
 * final XOR, input flag and output flag; AppendData then feeds bytes, GetResult reads the value
 * and Reset starts over with the same parameters. The random tests use fixed seeds, so a failing
 * case comes back on the next run. One test takes its expected values from the system's cksum
 * command, run on a temporary file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/base/CCRC32.h"

namespace {

// There is no terminating zero, so sizeof gives exactly the nine digits.
const unsigned char kCheckInput[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

// Bit i moves to bit 31 - i, so 0x12345678 becomes 0x1E6A2C48. Applying it twice gives the value
// back.
uint32_t Reflect32(uint32_t value) {
    uint32_t out = 0;
    for (int i = 0; i < 32; ++i) {
        out |= ((value >> i) & 1u) << (31 - i);
    }
    return out;
}

// The catalogue's refin = refout = false model, one bit at a time.
uint32_t ReferenceNormalCRC32(uint32_t poly, uint32_t init, uint32_t xorout,
                              const std::vector<unsigned char>& data) {
    uint32_t reg = init;
    for (unsigned char byte : data) {
        // This model shifts left, so the byte enters at the top and its highest bit is the first
        // one tested.
        reg ^= static_cast<uint32_t>(byte) << 24;
        for (int i = 0; i < 8; ++i) {
            reg = (reg & 0x80000000u) ? (reg << 1) ^ poly : reg << 1;
        }
    }
    return reg ^ xorout;
}

std::vector<unsigned char> RandomBytes(std::mt19937& rng, size_t length) {
    std::vector<unsigned char> data(length);
    for (auto& byte : data) {
        byte = static_cast<unsigned char>(rng());
    }
    return data;
}

// Reset comes first so that one object can be measured repeatedly. It must bring back the initial
// value given to SetPolyParameter, not the default one.
uint32_t CrcOf(CCRC32& crc, const std::vector<unsigned char>& data) {
    crc.Reset();
    crc.AppendData(data.data(), static_cast<int>(data.size()));
    return crc.GetResult();
}

}  // namespace

TEST(CCRC32, CatalogueCheckValues) {
    struct Case {
        const char* name;
        uint32_t initial;
        uint32_t finalXor;
        uint32_t check;
    };
    // The initial values are all zeros or all ones, which read the same bit-reversed, so they can
    // be passed as listed. The BZIP2 row is the MPEG-2 row with the result inverted: 0x0376E6E7 ^
    // 0xFFFFFFFF = 0xFC891918.
    const Case cases[] = {
        {"MPEG-2", 0xFFFFFFFF, 0x00000000, 0x0376E6E7},
        {"BZIP2", 0xFFFFFFFF, 0xFFFFFFFF, 0xFC891918},
        {"CKSUM", 0x00000000, 0xFFFFFFFF, 0x765E7680},
    };
    // An object that never saw SetPolyParameter must already behave like the MPEG-2 row.
    CCRC32 fresh;
    fresh.AppendData(kCheckInput, sizeof(kCheckInput));
    EXPECT_EQ(fresh.GetResult(), 0x0376E6E7u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCRC32 crc;
        crc.SetPolyParameter(0x04C11DB7, c.initial, c.finalXor, 1, 1);
        crc.AppendData(kCheckInput, sizeof(kCheckInput));
        EXPECT_EQ(crc.GetResult(), c.check);
    }
}

// With both flags 1 the register is kept reflected, so the catalogue's initial value is the
// given one bit-reversed.
TEST(CCRC32, BothFlagsMatchBitwiseNonReflectedReference) {
    std::mt19937 rng(2024);
    const uint32_t polys[] = {0x04C11DB7, 0x1EDC6F41, 0x814141AB, 0x000000AF};
    for (uint32_t poly : polys) {
        for (int round = 0; round < 10; ++round) {
            const uint32_t initial = rng();
            const uint32_t finalXor = rng();
            // Lengths run from 0 to 499, so empty input can occur.
            const auto data = RandomBytes(rng, rng() % 500);
            CCRC32 crc;
            crc.SetPolyParameter(poly, initial, finalXor, 1, 1);
            EXPECT_EQ(CrcOf(crc, data),
                      ReferenceNormalCRC32(poly, Reflect32(initial), finalXor, data))
                << std::hex << "poly " << poly << " initial " << initial;
        }
    }
}

TEST(CCRC32, OutputFlagOnlyReversesTheRegister) {
    std::mt19937 rng(3);
    const auto data = RandomBytes(rng, 257);
    for (int input = 0; input <= 1; ++input) {
        CCRC32 reversed;
        reversed.SetPolyParameter(0x04C11DB7, 0x12345678, 0, input, 1);
        CCRC32 plain;
        plain.SetPolyParameter(0x04C11DB7, 0x12345678, 0x0F0F0F0F, input, 0);
        // The final XOR acts after the optional reversal. It is therefore taken off the plain
        // result first, and what remains is the bare register, the mirror image of the reversed
        // result.
        EXPECT_EQ(CrcOf(plain, data) ^ 0x0F0F0F0Fu, Reflect32(CrcOf(reversed, data)))
            << "input flag " << input;
    }
    // The input flag 0 keeps its own (non-catalogue) result, distinct from flag 1.
    CCRC32 normalTable;
    normalTable.SetPolyParameter(0x04C11DB7, 0xFFFFFFFF, 0, 0, 1);
    CCRC32 reflectedTable;
    EXPECT_NE(CrcOf(normalTable, data), CrcOf(reflectedTable, data));
}

TEST(CCRC32, SplitFeedingResultAndResetAreConsistent) {
    std::mt19937 rng(11);
    const auto data = RandomBytes(rng, 5000);
    CCRC32 whole;
    whole.AppendData(data.data(), static_cast<int>(data.size()));
    CCRC32 split;
    size_t offset = 0;
    while (offset < data.size()) {
        // A piece is 0 to 129 bytes long. An empty one must leave the register unchanged, and the
        // loop just draws again.
        const size_t piece = std::min<size_t>(rng() % 130, data.size() - offset);
        split.AppendData(data.data() + offset, static_cast<int>(piece));
        offset += piece;
    }
    EXPECT_EQ(split.GetResult(), whole.GetResult());
    // The second call shows that GetResult does not alter the running register.
    EXPECT_EQ(split.GetResult(), whole.GetResult());

    // Null data and a negative length must both count as no input at all.
    split.AppendData(nullptr, 10);
    split.AppendData(data.data(), -1);
    EXPECT_EQ(split.GetResult(), whole.GetResult());

    // The copy must own its register: the original is reset and fed other data below while the
    // copy keeps the old result.
    CCRC32 copy(split);
    split.Reset();
    split.AppendData(kCheckInput, sizeof(kCheckInput));
    EXPECT_EQ(split.GetResult(), 0x0376E6E7u);
    EXPECT_EQ(copy.GetResult(), whole.GetResult());
}

// POSIX cksum: the data, then its length as little-endian bytes without trailing zero bytes.
TEST(CCRC32, CksumParametersMatchCoreutilsCksum) {
    std::string dir = testing::TempDir() + "crc32_XXXXXX";
    // mkdtemp writes the unique name over the six X characters, so it needs the string's writable
    // storage.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string path = dir + "/data.bin";
    std::mt19937 rng(77);
    for (size_t length : {size_t{0}, size_t{1}, size_t{255}, size_t{256}, size_t{70000},
                          static_cast<size_t>(rng() % 200000)}) {
        SCOPED_TRACE(length);
        const auto data = RandomBytes(rng, length);
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        if (!data.empty()) {
            std::fwrite(data.data(), 1, data.size(), file);
        }
        std::fclose(file);

        FILE* pipe = popen(("cksum " + path).c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        unsigned long expected = 0;
        const int fields = std::fscanf(pipe, "%lu", &expected);
        pclose(pipe);
        ASSERT_EQ(fields, 1);

        CCRC32 crc;
        crc.SetPolyParameter(0x04C11DB7, 0, 0xFFFFFFFF, 1, 1);
        crc.AppendData(data.data(), static_cast<int>(data.size()));
        // The low byte goes first and the loop ends once nothing but zeros is left: 256 feeds 00
        // 01, 70000 feeds 70 11 01 in hex, and length 0 feeds nothing.
        for (uint64_t rest = length; rest != 0; rest >>= 8) {
            const unsigned char byte = static_cast<unsigned char>(rest);
            crc.AppendData(&byte, 1);
        }
        EXPECT_EQ(crc.GetResult(), expected);
    }
    // The file has to go first, because rmdir removes only an empty directory.
    std::remove(path.c_str());
    rmdir(dir.c_str());
}

// Eight bytes go per step: every length and alignment around the step, both input flags. The
// input flag 0 model: the non-reflected table in a right-shifting update, one byte at a time.
TEST(CCRC32, EveryLengthAndAlignmentMatchesTheByteModels) {
    std::mt19937 rng(8);
    const auto data = RandomBytes(rng, 64);
    uint32_t normalTable[256];
    for (uint32_t i = 0; i < 256; ++i) {
        // Entry i is the CRC of the single byte i with a zero start and no final XOR, which is the
        // usual table for a left-shifting update.
        normalTable[i] = ReferenceNormalCRC32(0x1EDC6F41, 0, 0, {static_cast<unsigned char>(i)});
    }
    // Eight consecutive start offsets cover all remainders modulo 8, whatever address the vector
    // has.
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t length = 0; offset + length <= data.size(); ++length) {
            const std::vector<unsigned char> piece(data.begin() + offset, data.begin() + offset + length);
            CCRC32 reflected;
            reflected.SetPolyParameter(0x1EDC6F41, 0x89ABCDEF, 0x5A5A5A5A, 1, 1);
            reflected.AppendData(data.data() + offset, static_cast<int>(length));
            EXPECT_EQ(reflected.GetResult(), ReferenceNormalCRC32(0x1EDC6F41, Reflect32(0x89ABCDEF), 0x5A5A5A5A, piece))
                << offset << "+" << length;

            uint32_t reg = 0x89ABCDEF;
            for (unsigned char byte : piece) reg = (reg >> 8) ^ normalTable[(reg ^ byte) & 0xFF];
            CCRC32 normal;
            normal.SetPolyParameter(0x1EDC6F41, 0x89ABCDEF, 0x5A5A5A5A, 0, 0);
            // With the output flag 0 the register comes out unreversed, so the model needs nothing
            // but the final XOR.
            normal.AppendData(data.data() + offset, static_cast<int>(length));
            EXPECT_EQ(normal.GetResult(), reg ^ 0x5A5A5A5Au) << offset << "+" << length;
        }
    }
}
