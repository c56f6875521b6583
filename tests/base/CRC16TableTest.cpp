/*
 * Checks the table-driven CRC-16 against known check values and against the CCRC16 class.
 * InitCRC16Table builds a normal or a reflected table, and the reflection flag given to
 * CalculateCRC16 must match the one the table was built with.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/base/CCRC16.h"
#include "common/base/CRC16Table.h"

namespace {
// A character array without a terminating zero, so sizeof gives exactly the nine digits.
const unsigned char kCheckInput[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
}

TEST(CalculateCRC16, CatalogueInitialOfReflectedAlgorithmEqualsRielloPreset) {
    uint16_t table[256];
    InitCRC16Table(0x1021, 1, table);
    // With the flag after the initial value at 0, that value is bit-reversed for a reflected
    // algorithm: 0xB2AA becomes the register value 0x554D, which the last check passes directly
    // with flag 1.
    EXPECT_EQ(CalculateCRC16(table, 0xB2AA, 0, 1, 0, kCheckInput, sizeof(kCheckInput)), 0x63D0);

    std::mt19937 rng(5);
    std::vector<unsigned char> data(777);
    for (auto& byte : data) {
        byte = static_cast<unsigned char>(rng());
    }
    CCRC16 riello;
    riello.SetPolyParameter_RIELLO();
    riello.AppendData(data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(CalculateCRC16(table, 0xB2AA, 0, 1, 0, data.data(),
                             static_cast<uint32_t>(data.size())),
              riello.GetResult());
    // The same start given as the register value.
    EXPECT_EQ(CalculateCRC16(table, 0x554D, 1, 1, 0, data.data(),
                             static_cast<uint32_t>(data.size())),
              riello.GetResult());
}

TEST(CalculateCRC16, NormalTableGivesNonReflectedAlgorithms) {
    uint16_t table[256];
    InitCRC16Table(0x1021, 0, table);
    // Index 1 reaches the top bit only in the last of eight shifts, so its entry is the bare
    // polynomial. In a reflected table index 128 plays that part.
    EXPECT_EQ(table[1], 0x1021);
    EXPECT_EQ(CalculateCRC16(table, 0xFFFF, 1, 0, 0, kCheckInput, sizeof(kCheckInput)), 0x29B1);
    InitCRC16Table(0x8005, 1, table);
    EXPECT_EQ(table[128], 0xA001);  // 0x8005 reversed
    EXPECT_EQ(CalculateCRC16(table, 0xFFFF, 1, 1, 0xFFFF, kCheckInput, sizeof(kCheckInput)),
              0xB4C8);
}

TEST(CalculateCRC16, NullTableGivesZeroAndNullDataCountsAsEmpty) {
    EXPECT_EQ(CalculateCRC16(nullptr, 0xFFFF, 1, 1, 0, kCheckInput, sizeof(kCheckInput)), 0);
    uint16_t table[256];
    InitCRC16Table(0x8005, 1, table);
    // Without data only the final XOR acts: 0x1234 ^ 0x00FF = 0x12CB.
    EXPECT_EQ(CalculateCRC16(table, 0x1234, 1, 1, 0x00FF, nullptr, 1000), 0x12CB);
    EXPECT_EQ(CalculateCRC16(table, 0x1234, 1, 1, 0x00FF, kCheckInput, 0), 0x12CB);
}
