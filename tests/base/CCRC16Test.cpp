/*
 * Checks CCRC16 against three independent sources: known check values, a bit-by-bit reference
 * calculation, and Python's binascii. A table of presets drives most tests: each entry selects a
 * setter on a new object, data is appended, and the result is compared with the entry or with the
 * reference. Other tests cover split input, resets, copies and ignored input. Random data comes
 * from fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/support/PeerRun.h"
#include "common/base/CCRC16.h"
#include "common/base/CRC16Table.h"

namespace {

// The nine ASCII digits usually used for CRC check values. There is no terminating zero, so sizeof
// gives exactly the 9 bytes to feed.
const unsigned char kCheckInput[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

// The catalogue's parameter model, one bit at a time: independent of the table code.
uint16_t ReferenceCRC16(uint16_t poly, uint16_t init, bool refin, bool refout, uint16_t xorout,
                        const std::vector<unsigned char>& data) {
    // Mirrors the lowest bits: bit i moves to bits - 1 - i, so 0x01 over 8 bits becomes 0x80.
    auto reflect = [](uint32_t value, int bits) {
        uint32_t out = 0;
        for (int i = 0; i < bits; ++i) {
            out |= ((value >> i) & 1u) << (bits - 1 - i);
        }
        return out;
    };
    // The register runs unreflected whatever the flags say, so init is used in catalogue form and
    // reflection is applied to the input bytes and the final value.
    uint32_t reg = init;
    for (unsigned char byte : data) {
        const uint32_t b = refin ? reflect(byte, 8) : byte;
        reg ^= b << 8;
        for (int i = 0; i < 8; ++i) {
            // The bit shifted out decides whether the polynomial is applied. With 0x8000 and
            // polynomial 0x1021 the shift gives 0x10000, and the XOR and mask leave 0x1021.
            reg = (reg & 0x8000u) ? ((reg << 1) ^ poly) & 0xFFFFu : (reg << 1) & 0xFFFFu;
        }
    }
    // Reflection comes before the final XOR; swapping them would mirror xorout too and change
    // results for a value such as 0x0001.
    if (refout) {
        reg = reflect(reg, 16);
    }
    return static_cast<uint16_t>(reg ^ xorout);
}

struct Preset {
    const char* name;
    void (CCRC16::*set)();
    uint16_t poly;
    uint16_t init;  // catalogue form
    // Passed to the reference as both refin and refout, so an entry cannot describe a CRC that
    // reflects just one of them.
    bool reflected;
    uint16_t xorout;
    uint16_t check;
    // For RIELLO this is init mirrored over 16 bits: 0xB2AA becomes 0x554D. The other reflected
    // presets start from 0xFFFF or 0x0000, which mirror to themselves.
    uint16_t startValue;  // register after the preset, as the object stores it
};

const Preset kPresets[] = {
    {"USB", &CCRC16::SetPolyParameter_USB, 0x8005, 0xFFFF, true, 0xFFFF, 0xB4C8, 0xFFFF},
    {"MODBUS", &CCRC16::SetPolyParameter_MODBUS, 0x8005, 0xFFFF, true, 0x0000, 0x4B37, 0xFFFF},
    {"DDS110", &CCRC16::SetPolyParameter_DDS110, 0x8005, 0x800D, false, 0x0000, 0x9ECF, 0x800D},
    {"CCITT_FALSE", &CCRC16::SetPolyParameter_CCITT_FALSE, 0x1021, 0xFFFF, false, 0x0000, 0x29B1,
     0xFFFF},
    {"RIELLO", &CCRC16::SetPolyParameter_RIELLO, 0x1021, 0xB2AA, true, 0x0000, 0x63D0, 0x554D},
    {"CDMA2000", &CCRC16::SetPolyParameter_CDMA2000, 0xC867, 0xFFFF, false, 0x0000, 0x4C06,
     0xFFFF},
    {"DECT_R", &CCRC16::SetPolyParameter_DECT_R, 0x0589, 0x0000, false, 0x0001, 0x007E, 0x0000},
    {"DECT_X", &CCRC16::SetPolyParameter_DECT_X, 0x0589, 0x0000, false, 0x0000, 0x007F, 0x0000},
    {"DNP", &CCRC16::SetPolyParameter_DNP, 0x3D65, 0x0000, true, 0xFFFF, 0xEA82, 0x0000},
    {"EN_13757", &CCRC16::SetPolyParameter_EN_13757, 0x3D65, 0x0000, false, 0xFFFF, 0xC2B7,
     0x0000},
    {"T10_DIF", &CCRC16::SetPolyParameter_T10_DIF, 0x8BB7, 0x0000, false, 0x0000, 0xD0DB, 0x0000},
    {"TELEDISK", &CCRC16::SetPolyParameter_TELEDISK, 0xA097, 0x0000, false, 0x0000, 0x0FB3,
     0x0000},
};

// The generator is taken by reference, so successive calls continue its sequence and give
// different data.
std::vector<unsigned char> RandomBytes(std::mt19937& rng, size_t length) {
    std::vector<unsigned char> data(length);
    for (auto& byte : data) {
        byte = static_cast<unsigned char>(rng());
    }
    return data;
}

}  // namespace

// An empty message gives the start value XORed with xorout: 0xFFFF ^ 0xFFFF = 0 for USB, and
// 0x0000 ^ 0x0001 = 1 for DECT_R.
TEST(CCRC16, PresetsGiveCatalogueCheckValues) {
    for (const Preset& preset : kPresets) {
        SCOPED_TRACE(preset.name);
        CCRC16 crc;
        (crc.*preset.set)();
        // Before any data the result shows the stored start value (RIELLO keeps 0x554D).
        EXPECT_EQ(crc.GetResult(), static_cast<uint16_t>(preset.startValue ^ preset.xorout));
        crc.AppendData(kCheckInput, sizeof(kCheckInput));
        EXPECT_EQ(crc.GetResult(), preset.check);
    }
}

TEST(CCRC16, NewObjectIsModbus) {
    CCRC16 crc;
    // No setter has been called, so the MODBUS check value must come from the constructor's
    // defaults.
    crc.AppendData(kCheckInput, sizeof(kCheckInput));
    EXPECT_EQ(crc.GetResult(), 0x4B37);
}

TEST(CCRC16, PresetsAgreeWithBitwiseReferenceOnRandomData) {
    std::mt19937 rng(1234);
    for (const Preset& preset : kPresets) {
        SCOPED_TRACE(preset.name);
        for (int round = 0; round < 20; ++round) {
            // Lengths run from 0 to 299, so an empty message may occur and must agree as well.
            const auto data = RandomBytes(rng, rng() % 300);
            CCRC16 crc;
            (crc.*preset.set)();
            crc.AppendData(data.data(), static_cast<int>(data.size()));
            EXPECT_EQ(crc.GetResult(), ReferenceCRC16(preset.poly, preset.init, preset.reflected,
                                                      preset.reflected, preset.xorout, data))
                << "length " << data.size();
        }
    }
}

TEST(CCRC16, SplitFeedingResultAndResetAreConsistent) {
    std::mt19937 rng(99);
    const auto data = RandomBytes(rng, 1000);
    for (const Preset& preset : kPresets) {
        SCOPED_TRACE(preset.name);
        CCRC16 whole;
        (whole.*preset.set)();
        whole.AppendData(data.data(), static_cast<int>(data.size()));

        CCRC16 split;
        (split.*preset.set)();
        size_t offset = 0;
        while (offset < data.size()) {
            // Pieces are 0 to 69 bytes, cut to what remains. A zero-length piece makes no progress
            // but checks that an empty append leaves the register alone.
            const size_t piece = std::min<size_t>(rng() % 70, data.size() - offset);
            split.AppendData(data.data() + offset, static_cast<int>(piece));
            offset += piece;
        }
        EXPECT_EQ(split.GetResult(), whole.GetResult());
        EXPECT_EQ(split.GetResult(), whole.GetResult()) << "GetResult must not move the register";

        // Reset must go back to the preset's start value and keep its polynomial, or the check
        // value below would not come out.
        whole.Reset();
        whole.AppendData(kCheckInput, sizeof(kCheckInput));
        EXPECT_EQ(whole.GetResult(), preset.check);
    }
}

TEST(CCRC16, SetPolyParameterStoresInitialByFlag) {
    CCRC16 asRegister;
    // With a third argument of 1 the initial value goes into the register unchanged.
    asRegister.SetPolyParameter(0x1021, 0x1234, 1, 0, 0);
    EXPECT_EQ(asRegister.GetResult(), 0x1234);
    CCRC16 reversed;
    // With 0 it is mirrored over 16 bits first: 0x1234 is 0001 0010 0011 0100, which reversed
    // reads 0010 1100 0100 1000, or 0x2C48.
    reversed.SetPolyParameter(0x1021, 0x1234, 0, 0, 0);
    EXPECT_EQ(reversed.GetResult(), 0x2C48);
    // SetPolyParameter restarts the register.
    reversed.AppendData(kCheckInput, sizeof(kCheckInput));
    reversed.SetPolyParameter(0x1021, 0xFFFF, 1, 0, 0);
    reversed.AppendData(kCheckInput, sizeof(kCheckInput));
    EXPECT_EQ(reversed.GetResult(), 0x29B1);
}

TEST(CCRC16, NullOrNonPositiveLengthFeedsNothing) {
    CCRC16 crc;
    // Feeds "1234" first, so the ignored calls meet a register in mid-message. The last five
    // digits must then still complete the MODBUS check value.
    crc.AppendData(kCheckInput, 4);
    const uint16_t before = crc.GetResult();
    crc.AppendData(nullptr, 100);
    crc.AppendData(kCheckInput, 0);
    crc.AppendData(kCheckInput, -5);
    EXPECT_EQ(crc.GetResult(), before);
    crc.AppendData(kCheckInput + 4, 5);
    EXPECT_EQ(crc.GetResult(), 0x4B37);
}

TEST(CCRC16, CopiesCarryTheRunningState) {
    CCRC16 original;
    original.SetPolyParameter_CCITT_FALSE();
    original.AppendData(kCheckInput, 3);
    CCRC16 copy(original);
    CCRC16 assigned;
    assigned = original;
    // Copy and assigned object each take the remaining six digits. Both reach the full check value
    // only if they carry the parameters as well as the register, and do not share state.
    copy.AppendData(kCheckInput + 3, 6);
    assigned.AppendData(kCheckInput + 3, 6);
    EXPECT_EQ(copy.GetResult(), 0x29B1);
    EXPECT_EQ(assigned.GetResult(), 0x29B1);
}

TEST(CCRC16, CcittFalseMatchesPythonCrcHqx) {
    std::string dir = testing::TempDir() + "crc16_XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer,
    // and dir holds the real name afterwards.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string path = dir + "/data.bin";
    std::mt19937 rng(7);
    // 4099 is 8 * 512 + 3, so the data ends with three bytes beyond the last full step of eight.
    const auto data = RandomBytes(rng, 4099);
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(data.data(), 1, data.size(), file);
    // Closing flushes the buffered bytes, so the script reads the complete file.
    std::fclose(file);

    const zolt_test::PeerFile script("crc_hqx.py",
                                     "import binascii, sys\n"
                                     "print(binascii.crc_hqx(open(sys.argv[1], 'rb').read(), 0xFFFF))\n");
    const zolt_test::PeerResult peer = zolt_test::RunPeer({script.Path(), {path}});
    EXPECT_TRUE(zolt_test::PeerOk(peer));
    unsigned expected = 0;
    const int fields = std::sscanf(peer.out.c_str(), "%u", &expected);
    // The file and directory are removed before the assertion on the parsed output, which would
    // otherwise leave them behind when it fails.
    std::remove(path.c_str());
    rmdir(dir.c_str());
    ASSERT_EQ(fields, 1);

    CCRC16 crc;
    crc.SetPolyParameter_CCITT_FALSE();
    crc.AppendData(data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(crc.GetResult(), expected);
}

// Eight bytes go per step: every length and alignment around the step, for every preset.
TEST(CCRC16, EveryLengthAndAlignmentMatchesTheBitwiseReference) {
    std::mt19937 rng(16);
    const auto data = RandomBytes(rng, 40);
    for (const Preset& preset : kPresets) {
        SCOPED_TRACE(preset.name);
        for (size_t offset = 0; offset < 8; ++offset) {
            // Length runs from 0 to the end of the 40 bytes. At offset 7 that is up to 33 bytes,
            // four full steps and one left over.
            for (size_t length = 0; offset + length <= data.size(); ++length) {
                // The reference works on a copy, while the object reads from inside data, so the
                // offset really changes the alignment it sees.
                const std::vector<unsigned char> piece(data.begin() + offset, data.begin() + offset + length);
                CCRC16 crc;
                (crc.*preset.set)();
                crc.AppendData(data.data() + offset, static_cast<int>(length));
                ASSERT_EQ(crc.GetResult(), ReferenceCRC16(preset.poly, preset.init, preset.reflected,
                                                          preset.reflected, preset.xorout, piece))
                    << offset << "+" << length;
            }
        }
    }
}
