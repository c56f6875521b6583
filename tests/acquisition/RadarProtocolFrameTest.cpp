// The command frame byte by byte: composers against bytes written out by hand from the frame
// table, and the standard reply check.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dataprocess/acquisition/devices/RadarProtocol.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the bytes in use, not the capacity, so a composer that produced nothing shows up as an
// empty vector.
Bytes Content(const CBaseBuffer& buffer) {
    return Bytes(buffer.GetBuffer(), buffer.GetBuffer() + buffer.GetAvailSize());
}

// A whole frame: command data first, then the frame around it, as a host builds one.
Bytes Frame(int commandId, const Bytes& payload) {
    CBaseBuffer data, frame;
    RadarProtocol_ComposeCmdData_WithBuffer(&data, commandId, payload.data(),
                                            static_cast<int>(payload.size()));
    // The size handed on already includes the two command id bytes, and that sum is what the
    // frame's length field carries: a payload of 2 bytes gives a length of 4.
    RadarProtocol_ComposeCmdFrame(&frame, data.GetBuffer(), static_cast<int>(data.GetAvailSize()));
    return Content(frame);
}

// The composer call is stored as a function, so it runs inside the test body and not while the
// parameter table is being built.
struct ComposeCase {
    const char* name;
    std::function<Bytes()> compose;
    Bytes expected;
};

class ComposedBytes : public testing::TestWithParam<ComposeCase> {};

TEST_P(ComposedBytes, MatchTheTable) { EXPECT_EQ(GetParam().compose(), GetParam().expected); }

// Kept at namespace scope so that the lambdas in the table can use them without a capture.
const uint32_t kAddr12[] = {0x12};
const uint32_t kValue55[] = {0x55};
const uint32_t kWideAddr[] = {0x60001234, 0x6000ABCD};
const uint16_t kParamIds[] = {5, 6};
const uint32_t kParamValues[] = {2, 0x00004140};

// In the cases below, bitType 0 is A8_D16, 1 is A16_D16 and 2 is A32_D32. The chip address leads
// the output once, ahead of all pairs, and chip has no effect when hasChipAddr is 0.
Bytes WriteRegister(int bitType, int hasChipAddr, int chip, const uint32_t* addr, const uint32_t* value,
                    int n) {
    CBaseBuffer out;
    RadarProtocol_ComposeCmdData_WriteRegister(&out, bitType, hasChipAddr, chip, addr, value, n);
    return Content(out);
}

// Same layout as a write but with addresses alone: two A32 addresses without a chip address make 8
// bytes.
Bytes ReadRegister(int bitType, int hasChipAddr, int chip, const uint32_t* addr, int n) {
    CBaseBuffer out;
    RadarProtocol_ComposeCmdData_ReadRegister(&out, bitType, hasChipAddr, chip, addr, n);
    return Content(out);
}

// The first four cases are whole frames: four header bytes, a 16-bit length, the command data,
// four tail bytes. The remaining ones are bare command data without a frame. Multi-byte numbers go
// out low byte first, so id 0xFF is written FF 00.
INSTANTIATE_TEST_SUITE_P(
    Frames, ComposedBytes,
    testing::Values(ComposeCase{"OpenWithoutPayload",
                                [] { return Frame(0xFF, {}); },
                                {0xFD, 0xFC, 0xFB, 0xFA, 0x02, 0x00, 0xFF, 0x00, 0x04, 0x03, 0x02, 0x01}},
                    ComposeCase{
                        "OpenVersion2",
                        [] {
                            return Frame(0xFF, {0x02, 0x00});
                        },
                        {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xFF, 0x00, 0x02, 0x00, 0x04, 0x03, 0x02, 0x01}},
                    ComposeCase{"Close",
                                [] { return Frame(0xFE, {}); },
                                {0xFD, 0xFC, 0xFB, 0xFA, 0x02, 0x00, 0xFE, 0x00, 0x04, 0x03, 0x02, 0x01}},
                    // Reply to an open: return code 0, version 2, buffer 64, under reply id 0x1FF.
                    ComposeCase{"OpenReply",
                                [] {
                                    // Six payload bytes plus the two of the id give the length 8,
                                    // and id 0x1FF goes out as FF 01.
                                    return Frame(0x1FF, {0x00, 0x00, 0x02, 0x00, 0x40, 0x00});
                                },
                                {0xFD, 0xFC, 0xFB, 0xFA, 0x08, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x02, 0x00, 0x40,
                                 0x00, 0x04, 0x03, 0x02, 0x01}},
                    ComposeCase{"WriteA16D16ChipAddr",
                                [] { return WriteRegister(1, 1, 0x40, kAddr12, kValue55, 1); },
                                {0x40, 0x00, 0x12, 0x00, 0x55, 0x00}},
                    ComposeCase{"WriteA32D32ChipAddr",
                                [] { return WriteRegister(2, 1, 0x40, kAddr12, kValue55, 1); },
                                {0x40, 0x00, 0x12, 0x00, 0x00, 0x00, 0x55, 0x00, 0x00, 0x00}},
                    // A8_D16 travels as 16 bits, and only the low 16 bits of a wide address go out.
                    ComposeCase{"WriteA8D16NoChipAddr",
                                [] { return WriteRegister(0, 0, 0x40, kWideAddr, kValue55, 1); },
                                {0x34, 0x12, 0x55, 0x00}},
                    ComposeCase{"ReadA32D32NoChipAddr",
                                [] { return ReadRegister(2, 0, 0, kWideAddr, 2); },
                                {0x34, 0x12, 0x00, 0x60, 0xCD, 0xAB, 0x00, 0x60}},
                    ComposeCase{"ReadA16D16ChipAddr",
                                [] { return ReadRegister(1, 1, 0x0141, kWideAddr, 2); },
                                {0x41, 0x01, 0x34, 0x12, 0xCD, 0xAB}},
                    ComposeCase{"SetParameterRecords",
                                [] {
                                    // Each record is a 16-bit id followed by a 32-bit value, 6
                                    // bytes in all, so two records fill 12. The value 0x00004140
                                    // ends up as 40 41 00 00.
                                    CBaseBuffer out;
                                    RadarProtocol_ComposeCmdData_SetParameter(&out, 2, kParamIds,
                                                                              kParamValues);
                                    return Content(out);
                                },
                                {0x05, 0x00, 0x02, 0x00, 0x00, 0x00, 0x06, 0x00, 0x40, 0x41, 0x00, 0x00}},
                    ComposeCase{"GetParameterIds",
                                [] {
                                    // A request carries the 16-bit ids alone, 2 bytes for each.
                                    CBaseBuffer out;
                                    RadarProtocol_ComposeCmdData_GetParameter(&out, 2, kParamIds);
                                    return Content(out);
                                },
                                {0x05, 0x00, 0x06, 0x00}}),
    [](const testing::TestParamInfo<ComposeCase>& info) { return std::string(info.param.name); });

struct AckCase {
    const char* name;
    eRADAR_PROTOCOL_VERSION version;
    Bytes payload;
    uint16_t result;
};

class AckCheck : public testing::TestWithParam<AckCase> {};

TEST_P(AckCheck, GivesTheResult) {
    const AckCase& c = GetParam();
    EXPECT_EQ(CheckCmdAckData_RetCode(c.version, c.payload.data(), static_cast<int>(c.payload.size()), 0),
              c.result);
}

// Version 0 replies count 1 as success and turn the 0 and 2 tried here into 0xA005. Versions 1 and
// 3 hand the board's own code through, with 0 as success. The code is the first two bytes, low
// byte first, so 34 12 FF gives 0x1234 and the data after it is ignored. A reply too short to hold
// a code gives 0xA004.
INSTANTIATE_TEST_SUITE_P(
    Replies, AckCheck,
    testing::Values(AckCase{"Version0Positive", RADAR_PROTOCOL_VERSION_0, {0x01, 0x00}, 0},
                    AckCase{"Version0Negative", RADAR_PROTOCOL_VERSION_0, {0x00, 0x00}, 0xA005},
                    AckCase{"Version0Two", RADAR_PROTOCOL_VERSION_0, {0x02, 0x00}, 0xA005},
                    AckCase{"Version3Success", RADAR_PROTOCOL_VERSION_3, {0x00, 0x00}, 0},
                    AckCase{"Version3Code", RADAR_PROTOCOL_VERSION_3, {0x07, 0x00}, 7},
                    AckCase{"Version1WideCodeWithData", RADAR_PROTOCOL_VERSION_1, {0x34, 0x12, 0xFF}, 0x1234},
                    AckCase{"OneByte", RADAR_PROTOCOL_VERSION_3, {0x01}, 0xA004},
                    AckCase{"Empty", RADAR_PROTOCOL_VERSION_0, {}, 0xA004}),
    [](const testing::TestParamInfo<AckCase>& info) { return std::string(info.param.name); });

TEST(RadarProtocolCompose, ReplacesContentAndSizesTheBufferExactly) {
    CBaseBuffer out;
    // Start with a larger buffer and old content, so that appending to it or keeping its capacity
    // would be noticed.
    ASSERT_EQ(out.SetBufferSize(100), 1);
    out.SetBuffer("stale bytes", 11);
    RadarProtocol_ComposeCmdData_WithBuffer(&out, 0x1234, "ab", 2);
    EXPECT_EQ(Content(out), (Bytes{0x34, 0x12, 'a', 'b'}));
    // Two id bytes plus two payload bytes; the earlier 100 is gone.
    EXPECT_EQ(out.GetBufSize(), 4u);
}

// More than 65533 payload bytes would wrap N and make the board read another frame.
TEST(RadarProtocolCompose, TooLongForOneFrameComposesNothing) {
    const std::vector<uint8_t> big(70000, 0x5A);
    const std::vector<uint32_t> addr(20000, 1), value(20000, 2);
    const std::vector<uint16_t> ids(20000, 3);
    CBaseBuffer out;

    // 65533 payload bytes plus the 2 of the id are 65535, the largest value a 16-bit length can
    // hold.
    RadarProtocol_ComposeCmdData_WithBuffer(&out, 1, big.data(), 65533);
    EXPECT_EQ(out.GetAvailSize(), 65535u);
    RadarProtocol_ComposeCmdData_WithBuffer(&out, 1, big.data(), 65534);
    // The buffer held 65535 bytes a moment ago, so 0 shows that a refused call also empties the
    // output and no earlier command is left to be sent by mistake.
    EXPECT_EQ(out.GetAvailSize(), 0u);
    // Here the input already contains the id, so the full 65535 is allowed. Header, length and
    // tail add 4 + 2 + 4 bytes, which makes 65545.
    RadarProtocol_ComposeCmdFrame(&out, big.data(), 65535);
    EXPECT_EQ(out.GetAvailSize(), 65545u);
    RadarProtocol_ComposeCmdFrame(&out, big.data(), 65536);
    EXPECT_EQ(out.GetAvailSize(), 0u);

    // 16383 A16_D16 pairs with a chip address fill 65534 bytes: one too many.
    RadarProtocol_ComposeCmdData_WriteRegister(&out, 1, 0, 0, addr.data(), value.data(), 16383);
    // 16383 pairs of 4 bytes are 65532, still within the 65533 that leave room for the command id.
    EXPECT_EQ(out.GetAvailSize(), 65532u);
    RadarProtocol_ComposeCmdData_WriteRegister(&out, 1, 1, 0, addr.data(), value.data(), 16383);
    EXPECT_EQ(out.GetAvailSize(), 0u);
    // 16384 addresses of 4 bytes are 65536 bytes, over the limit even without a chip address.
    RadarProtocol_ComposeCmdData_ReadRegister(&out, 2, 0, 0, addr.data(), 16384);
    EXPECT_EQ(out.GetAvailSize(), 0u);
    // 11000 records of 6 bytes would be 66000 bytes.
    RadarProtocol_ComposeCmdData_SetParameter(&out, 11000, ids.data(), value.data());
    EXPECT_EQ(out.GetAvailSize(), 0u);
    // 20000 ids take 2 bytes each, so this large count still fits. It also shows that the buffer
    // stays usable after refused calls.
    RadarProtocol_ComposeCmdData_GetParameter(&out, 20000, ids.data());
    EXPECT_EQ(out.GetAvailSize(), 40000u);
}

TEST(RadarProtocolCompose, NegativeCountsActAsZeroAndNullArraysComposeNothing) {
    CBaseBuffer out;
    // With the count taken as zero the null payload is never needed, and the id alone is written.
    RadarProtocol_ComposeCmdData_WithBuffer(&out, 0xFE, nullptr, -3);
    EXPECT_EQ(Content(out), (Bytes{0xFE, 0x00}));
    RadarProtocol_ComposeCmdFrame(&out, nullptr, -1);
    // An empty frame is still complete: a length of 0 between header and tail.
    EXPECT_EQ(Content(out), (Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01}));
    RadarProtocol_ComposeCmdData_WriteRegister(&out, 1, 1, 0x40, kAddr12, kValue55, -1);
    // No pairs are left, but the chip address is still written.
    EXPECT_EQ(Content(out), (Bytes{0x40, 0x00}));

    // From here on the counts are positive, so a null array is missing data. The output is emptied
    // instead of being left with a partial command.
    RadarProtocol_ComposeCmdData_WithBuffer(&out, 1, nullptr, 4);
    EXPECT_EQ(out.GetAvailSize(), 0u);
    // One missing array is enough to refuse the whole command, even though the addresses are
    // valid.
    RadarProtocol_ComposeCmdData_WriteRegister(&out, 1, 1, 0x40, kAddr12, nullptr, 1);
    EXPECT_EQ(out.GetAvailSize(), 0u);
    RadarProtocol_ComposeCmdData_ReadRegister(&out, 1, 0, 0, nullptr, 2);
    EXPECT_EQ(out.GetAvailSize(), 0u);
    RadarProtocol_ComposeCmdData_SetParameter(&out, 1, kParamIds, nullptr);
    EXPECT_EQ(out.GetAvailSize(), 0u);
    RadarProtocol_ComposeCmdData_GetParameter(&out, 1, nullptr);
    EXPECT_EQ(out.GetAvailSize(), 0u);
    RadarProtocol_ComposeCmdData_GetParameter(nullptr, 1, kParamIds);  // no out: nothing happens
}

}  // namespace
