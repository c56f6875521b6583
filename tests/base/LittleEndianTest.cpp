/*
 * Checks that integers are stored with the lowest byte first and read back unchanged. The first
 * test covers the functions that take a byte count and those of fixed width, comparing the bytes
 * as well as the value. The second places tagLE fields in a packed record and looks at the raw
 * memory, so both the layout and the sign are covered.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/base/little_endian_internal.h"

TEST(LittleEndian, FieldsOfEveryWidthRoundTripLeastSignificantByteFirst) {
    struct Case {
        int bytes;
        uint64_t value;
        std::vector<unsigned char> wire;
    };
    const Case cases[] = {
        {1, 0xA5, {0xA5}},
        {2, 0xBEEF, {0xEF, 0xBE}},
        {3, 0x123456, {0x56, 0x34, 0x12}},
        {4, 0xABCDBBBB, {0xBB, 0xBB, 0xCD, 0xAB}},
        {8, 0xFFFFFFFFFFFFFFFCull, {0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {8, 0x0102030405060708ull, {8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The ninth byte gives the 8-byte cases a neighbour to look at; for shorter fields the
        // neighbour is one of the zero bytes.
        unsigned char out[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0x77};
        PutLE(out, c.value, c.bytes);
        EXPECT_EQ(std::vector<unsigned char>(out, out + c.bytes), c.wire);
        EXPECT_EQ(out[c.bytes], c.bytes == 8 ? 0x77 : 0);  // nothing written past the field
        EXPECT_EQ(GetLE(c.wire.data(), c.bytes), c.value);
    }
    unsigned char out[8];
    PutLE16(out, 0x1234);
    EXPECT_EQ(GetLE16(out), 0x1234);
    PutLE32(out, 0xDEADBEEF);
    EXPECT_EQ(GetLE32(out), 0xDEADBEEFu);
    EXPECT_EQ(out[0], 0xEF);
    PutLE64(out, 0x8000000000000001ull);
    EXPECT_EQ(GetLE64(out), 0x8000000000000001ull);
    // The highest byte, 0x80, comes last, which shows that the top bit gets through the 64-bit
    // form.
    EXPECT_EQ(out[7], 0x80);
}

TEST(LittleEndian, RecordFieldsKeepTheWireLayoutAndSignedValues) {
#pragma pack(push, 1)
    struct Record {
        unsigned char tag;
        tagLE<int32_t> length;
        tagLE<uint16_t> kind;
    };
#pragma pack(pop)
    // One tag byte, four for the length and two for the kind make 7; the expected byte list below
    // relies on this.
    static_assert(sizeof(Record) == 7, "no padding between fields");
    Record r{};
    r.tag = 0x55;
    // As 32 bits, -2 is 0xFFFFFFFE, so the bytes are FE FF FF FF, and Get must restore the sign.
    r.length.Set(-2);
    r.kind.Set(0x1234);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&r);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + sizeof r),
              (std::vector<unsigned char>{0x55, 0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12}));
    EXPECT_EQ(r.length.Get(), -2);
    EXPECT_EQ(r.kind.Get(), 0x1234);
}
