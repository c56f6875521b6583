/*
 * Exercises the framed packet functions over a connected local socket pair: the code under test
 * uses one end, while the other writes or reads raw bytes, so the wire layout is checked without
 * trusting the matching send or receive. Receiving is incremental: RecvTCPPacket is called
 * repeatedly with the same state until complete becomes 1, and ResetSocketPacketRecv must then run
 * before the next packet. A result of 1 means the stream is still usable, even if no byte came,
 * and 0 means it has ended. The match code is set without naming a socket, so it is shared by the
 * tests, and the fixture zeroes it before and after each one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "SocketTestPeer.h"
#include "common/comm/SocketPacket.h"
#include "common/comm/socket_packet_internal.h"

namespace {

class SocketPacketTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(pair.fd[0], 0);
        std::memset(&state, 0, sizeof(state));
        SetSocketMatchCode(0);
    }
    void TearDown() override {
        // Needed even after a passing test, since some stop mid-packet with a payload buffer still
        // in the state.
        ResetSocketPacketRecv(&state);
        SetSocketMatchCode(0);
    }
    uint64_t Mine() const { return static_cast<uint64_t>(pair.fd[0]); }
    void PeerSends(const std::vector<uint8_t>& bytes) { ASSERT_TRUE(WriteAll(pair.fd[1], bytes.data(), bytes.size())); }
    // Meaningful once complete is 1. The explicit length keeps zero bytes inside the payload.
    std::string Payload() const { return std::string(reinterpret_cast<const char*>(state.payload), SocketPacketLength(&state)); }

    LocalSocketPair pair;
    tagSOCKETPACKETRECV state;
};

TEST_F(SocketPacketTest, SendFramesHeaderAndPayloadLittleEndian) {
    ASSERT_EQ(SendTCPPacket(Mine(), static_cast<uint64_t>(-3), "abc", 3), 1);
    // Tag 0xABCDBBBB at offset 0, match code at 4, 64-bit destination at 8, payload length at 16,
    // payload from 20. Destination -3 becomes FD followed by seven FF bytes.
    const std::vector<uint8_t> expected = {0xBB, 0xBB, 0xCD, 0xAB, 0, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(ReadExactly(pair.fd[1], expected.size()), expected);
}

TEST_F(SocketPacketTest, SendCarriesMatchCode) {
    SetSocketMatchCode(0x01020304);
    EXPECT_EQ(GetSocketMatchCode(), 0x01020304u);
    ASSERT_EQ(SendTCPPacket(Mine(), 7, "x", 1), 1);
    const std::vector<uint8_t> got = ReadExactly(pair.fd[1], 21);
    // Stops the test here, because the reads at offsets 4 and 8 would run past a shorter vector.
    ASSERT_EQ(got.size(), 21u);
    EXPECT_EQ(LE32(got.data() + 4), 0x01020304u);
    EXPECT_EQ(LE64(got.data() + 8), 7u);
}

TEST_F(SocketPacketTest, EmptyOrNegativeLengthSendsNothing) {
    for (int length : {0, -1, -100}) {
        EXPECT_EQ(SendTCPPacket(Mine(), 1, "abc", length), 0) << length;
    }
    EXPECT_EQ(SendTCPPacket(Mine(), 1, nullptr, 3), 0);
    // Asking for a single byte is enough: a lone header from any of the refused sends would show
    // up here.
    EXPECT_TRUE(ReadExactly(pair.fd[1], 1, 50).empty());
}

TEST_F(SocketPacketTest, SendToClosedPeerFailsWithoutSignal) {
    ::close(pair.fd[1]);
    // The system may hand the closed number out again, so the pair must not keep it.
    pair.fd[1] = -1;
    SocketTraceCapture trace;
    // Writing to a closed stream peer raises SIGPIPE by default, which would end the test program;
    // getting a return value at all is part of the check. Error 32 is EPIPE on Linux.
    EXPECT_EQ(SendTCPPacket(Mine(), 1, "abc", 3), 0);
    EXPECT_TRUE(trace.Has("SendTCPPacket failed, error(32) ----\r\n")) << trace.All();
}

TEST_F(SocketPacketTest, OneBytePerCallCompletesOnlyOnLastCall) {
    const std::vector<uint8_t> packet = FramePacket(kSocketPacketTag, 0, 9, "hello");
    for (size_t i = 0; i < packet.size(); ++i) {
        PeerSends({packet[i]});
        ASSERT_EQ(RecvTCPPacket(Mine(), 1, &state), 1) << i;
        // The packet is 20 header bytes plus 5 of payload, so the calls for i = 0 to 23 leave
        // complete at 0 and i = 24 sets it.
        EXPECT_EQ(state.complete, i + 1 == packet.size() ? 1u : 0u) << i;
    }
    EXPECT_EQ(SocketPacketDestination(&state), 9u);
    EXPECT_EQ(Payload(), "hello");
}

TEST_F(SocketPacketTest, BurstIsTakenOnePacketPerCall) {
    std::vector<uint8_t> burst = FramePacket(kSocketPacketTag, 0, 1, "first");
    const std::vector<uint8_t> second = FramePacket(kSocketPacketTag, 0, 2, "second!");
    burst.insert(burst.end(), second.begin(), second.end());
    // Both packets go out in one write, so a receiver that read past the end of the first would
    // swallow the start of the second.
    PeerSends(burst);
    ASSERT_EQ(RecvTCPPacket(Mine(), 1, &state), 1);
    ASSERT_EQ(state.complete, 1u);
    EXPECT_EQ(Payload(), "first");
    ResetSocketPacketRecv(&state);
    ASSERT_EQ(RecvTCPPacket(Mine(), 1, &state), 1);
    ASSERT_EQ(state.complete, 1u);
    EXPECT_EQ(SocketPacketDestination(&state), 2u);
    EXPECT_EQ(Payload(), "second!");
}

TEST_F(SocketPacketTest, HeaderAloneWaitsForPayload) {
    PeerSends(FrameHeader(kSocketPacketTag, 0, 1, 4));
    ASSERT_EQ(RecvTCPPacket(Mine(), 1, &state), 1);
    EXPECT_EQ(state.headerBytes, 20u);
    EXPECT_EQ(state.complete, 0u);
    // The payload buffer exists as soon as the header has given a non-zero length, before any
    // payload byte arrives.
    ASSERT_NE(state.payload, nullptr);
    EXPECT_EQ(RecvTCPPacket(Mine(), 1, &state), 1);  // nothing available
    PeerSends({'w', 'x', 'y', 'z'});
    ASSERT_EQ(RecvTCPPacket(Mine(), 1, &state), 1);
    EXPECT_EQ(state.complete, 1u);
    EXPECT_EQ(Payload(), "wxyz");
}

TEST_F(SocketPacketTest, ZeroLengthPayloadCompletesEmpty) {
    PeerSends(FrameHeader(kSocketPacketTag, 0, 5, 0));
    const std::vector<uint8_t> next = FramePacket(kSocketPacketTag, 0, 6, "n");
    PeerSends(next);
    ASSERT_EQ(RecvTCPPacket(Mine(), 1, &state), 1);
    EXPECT_EQ(state.complete, 1u);
    // With length 0 the header alone completes the packet and no buffer is made, so callers must
    // accept a null payload here.
    EXPECT_EQ(state.payload, nullptr);
    ResetSocketPacketRecv(&state);
    ASSERT_EQ(RecvTCPPacket(Mine(), 1, &state), 1);
    EXPECT_EQ(Payload(), "n");
}

TEST_F(SocketPacketTest, BadHeadersEndTheStream) {
    struct Case {
        uint32_t tag;
        uint32_t code;
        uint32_t ownCode;
        int checkCode;
        int result;
        const char* line;
    } cases[] = {
        {0x12345678, 0, 0, 1, 0, "RecvOnePackage: tag not match, expect:0xabcdbbbb, actual is 0x12345678\r\n"},
        {kSocketPacketTag, 5, 7, 1, 0, "RecvOnePackage: code not match, expect:7, actual is 5\r\n"},
        {kSocketPacketTag, 5, 7, 0, 1, nullptr},  // check off
        {kSocketPacketTag, 5, 0, 1, 1, nullptr},  // own code 0 accepts any
        {kSocketPacketTag, 7, 7, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh pair and state per case keep unread bytes of a refused packet away from the next
        // case.
        LocalSocketPair local;
        tagSOCKETPACKETRECV s{};
        SetSocketMatchCode(c.ownCode);
        const std::vector<uint8_t> bytes = FramePacket(c.tag, c.code, 1, "ab");
        ASSERT_TRUE(WriteAll(local.fd[1], bytes.data(), bytes.size()));
        SocketTraceCapture trace;
        EXPECT_EQ(RecvTCPPacket(static_cast<uint64_t>(local.fd[0]), c.checkCode, &s), c.result) << c.tag << " " << c.code;
        if (c.line != nullptr) {
            EXPECT_TRUE(trace.Has(c.line)) << trace.All();
        }
        ResetSocketPacketRecv(&s);
    }
}

TEST_F(SocketPacketTest, OversizedLengthEndsTheStreamWithoutAllocating) {
    // The first value is the smallest one refused. The other two are negative when read as signed
    // 32-bit numbers, so a signed comparison with the cap would let them through.
    for (uint32_t length : {kMaxSocketPacketPayload + 1, 0x80000000u, 0xFFFFFFFFu}) {
        LocalSocketPair local;
        tagSOCKETPACKETRECV s{};
        const std::vector<uint8_t> header = FrameHeader(kSocketPacketTag, 0, 1, length);
        ASSERT_TRUE(WriteAll(local.fd[1], header.data(), header.size()));
        SocketTraceCapture trace;
        EXPECT_EQ(RecvTCPPacket(static_cast<uint64_t>(local.fd[0]), 1, &s), 0) << length;
        EXPECT_EQ(s.payload, nullptr);
        EXPECT_TRUE(trace.Has("above the limit")) << trace.All();
    }
    // The cap itself is still taken.
    PeerSends(FrameHeader(kSocketPacketTag, 0, 1, kMaxSocketPacketPayload));
    EXPECT_EQ(RecvTCPPacket(Mine(), 1, &state), 1);
    EXPECT_NE(state.payload, nullptr);
}

TEST_F(SocketPacketTest, PeerCloseAndNullState) {
    EXPECT_EQ(RecvTCPPacket(Mine(), 1, nullptr), 0);
    EXPECT_EQ(RecvTCPPacket(Mine(), 1, &state), 1);  // nothing yet, peer still there
    ::shutdown(pair.fd[1], SHUT_WR);
    SocketTraceCapture trace;
    EXPECT_EQ(RecvTCPPacket(Mine(), 1, &state), 0);
    EXPECT_TRUE(trace.Has("RecvTCPPacket socket closed, nSocketFD = " + std::to_string(pair.fd[0]) + "\r\n"))
        << trace.All();
}

TEST_F(SocketPacketTest, SendAndReceiveRoundTripLargePayload) {
    // Larger than the socket buffer: the receiver drains while the sender waits for room.
    std::string payload(4 << 20, '\0');
    // The bytes run 7, 138, 13 and so on, repeating only after 256, so most lost or shifted pieces
    // change the content.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 131 + 7);
    int sent = 0;
    std::thread sender([&] { sent = SendTCPPacket(static_cast<uint64_t>(pair.fd[1]), 3, payload.data(), static_cast<int>(payload.size())); });
    while (state.complete == 0) {
        // Returns 1 also when no bytes are waiting, hence the short sleep instead of a busy loop.
        ASSERT_EQ(RecvTCPPacket(Mine(), 1, &state), 1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    sender.join();
    // Written by the sender thread, so it may be read only after the join.
    EXPECT_EQ(sent, 1);
    // Compared as a bool so that a mismatch does not print two 4 MiB strings.
    EXPECT_TRUE(Payload() == payload);
}

}  // namespace
