// The record writer's gesture, ABD and MTT records against an outside writer of the record
// tables (python3 struct).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/TestPaths.h"
#include "tests/support/PeerRun.h"
#include "tests/support/RadarResultRecordWriter.h"

using namespace zolt_test;

namespace {

// The peer's bytes for "kind value...".
std::vector<uint8_t> PeerBytes(const std::string& arguments) {
    // The unique name is known only through this object, so it must stay alive until Read has
    // taken the bytes.
    const PeerFile out("result_record_peer.bin");
    std::vector<std::string> words = PeerWords(arguments);
    // The script wants its output path straight after the kind word: "abd 0xC3 65500" becomes "abd
    // <path> 0xC3 65500". With no words at all the path goes first, because begin() + 1 would lie
    // past the end.
    words.insert(words.begin() + (words.empty() ? 0 : 1), out.Path());
    EXPECT_TRUE(PeerOk(RunPeer({TestSourceDir() + "/result_record_peer.py", words}))) << arguments;
    const std::string bytes = out.Read();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(ResultRecordPeer, WriterMatchesAnOutsideWriterOfTheRecordTables) {
    ABDRecord abd;
    // The counter wraps at 16 bits inside the first wave: k = 36 gives 65536, stored as 0 in
    // waves[0][36], and the last sample, waves[3][36], is 111. The peer gets only the start value
    // 65500.
    for (int k = 0; k < 4 * 37; ++k) abd.waves[k / 37][k % 37] = static_cast<uint16_t>(65500 + k);
    abd.status = 0xC3;
    struct Case {
        std::string arguments;
        std::vector<uint8_t> ours;
    };
    // Text and initializers must state the same values in the same order. The bare "mtt1" covers
    // an empty target list.
    const Case cases[] = {
        {"gesture 1 1.0 65535 -2.5 7 0", Join({EncodeGestureRecord({1, 1.0f}), EncodeGestureRecord({65535, -2.5f}),
                                               EncodeGestureRecord({7, 0.0f})})},
        {"abd 0xC3 65500", EncodeABDRecord(abd)},
        {"mtt0 65535 -32768 32767 1 0", EncodeMTTRecordV0({65535, -32768, 32767, 1, 0})},
        {"mtt1 1000 2000 -50 100 -32767 0 32767 65535",
         EncodeMTTRecordV1({{1000, 2000, -50, 100}, {-32767, 0, 32767, 65535}})},
        {"mtt1", EncodeMTTRecordV1({})},
    };
    for (const Case& c : cases) EXPECT_EQ(PeerBytes(c.arguments), c.ours) << c.arguments;
}

}  // namespace
