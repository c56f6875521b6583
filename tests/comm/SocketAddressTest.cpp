/*
 * Checks which dotted texts pass as IPv4 addresses and how loopback names and literals resolve to
 * IPv4 text, including what the output holds after a failed lookup.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "SocketTestPeer.h"
#include "common/base/CBaseStringA.h"
#include "common/comm/SocketAddress.h"

namespace {

// Leading zeros and an empty middle part pass, but an empty first or last part does not. The part
// 4294967297 is 2^32 + 1: cut to 32 bits it would become a valid 1, so it catches a range check
// made after an overflow.
TEST(SocketAddressTest, ValidatesDottedIPv4) {
    struct Case {
        const char* text;
        int valid;
    } cases[] = {
        {"127.0.0.1", 1},        {"01.2.3.4", 1},   {"1..2.3", 1},     {"0001.2.3.4", 1},
        {"255.255.255.255", 1},  {"1.2.3.", 0},     {"0.0.0.0", 0},    {".1.2.3", 0},
        {"1.2.3", 0},            {"1.2.3.4.5", 0},  {"256.1.1.1", 0},  {" 1.2.3.4", 0},
        {"1.2.3.4294967297", 0}, {"1.2.3.256", 0},  {"1.2.3.4 ", 0},   {"", 0},
        {"a.b.c.d", 0},          {"1.2.-3.4", 0},   {"99999999999999999999.1.1.1", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidSocketAddrV4(c.text), c.valid) << '"' << c.text << '"';
    EXPECT_EQ(IsValidSocketAddrV4(nullptr), 0);
}

TEST(SocketAddressTest, ResolvesLocalhostFromHostsFile) {
    CBaseStringA ip;
    SocketTraceCapture trace;
    ASSERT_EQ(ResolveHostname("localhost", &ip), 1);
    EXPECT_STREQ(ip.GetString(), "127.0.0.1");
    EXPECT_TRUE(trace.Has("resolve hostname:localhost, ip:127.0.0.1\r\n")) << trace.All();
}

TEST(SocketAddressTest, IPv6OnlyNameGivesNothingAndKeepsOutput) {
    // ip6-localhost is listed in /etc/hosts with ::1 only, so no resolver query leaves the machine.
    std::ifstream hosts("/etc/hosts");
    std::string line;
    bool listed = false;
    while (std::getline(hosts, line)) listed = listed || (line.rfind("::1", 0) == 0 && line.find("ip6-localhost") != std::string::npos);
    // Without the entry the lookup could go to a resolver, so the test is skipped rather than
    // failed.
    if (!listed) GTEST_SKIP() << "ip6-localhost is not in /etc/hosts";
    // The preset text makes a write to the output visible even though the call returns 0.
    CBaseStringA ip("unchanged");
    EXPECT_EQ(ResolveHostname("ip6-localhost", &ip), 0);
    EXPECT_STREQ(ip.GetString(), "unchanged");
}

TEST(SocketAddressTest, DottedTextResolvesToItself) {
    CBaseStringA ip;
    EXPECT_EQ(ResolveHostname("127.0.0.1", &ip), 1);
    EXPECT_STREQ(ip.GetString(), "127.0.0.1");
    EXPECT_EQ(ResolveHostname(nullptr, &ip), 0);
}

}  // namespace
