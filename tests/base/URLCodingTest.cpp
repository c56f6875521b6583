/*
 * Checks URL encoding and decoding against fixed examples, against each other and against Python's
 * urllib. The helpers wrap the appending string interface into functions that return std::string,
 * so that results holding zero bytes compare in full. The last test encodes random bytes, requires
 * the round trip to restore them, and then compares the decoder with a Python process that gets
 * the same samples in one script.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/base/CBaseStringA.h"
#include "common/base/URLCoding.h"
#include "tests/support/PeerRun.h"

namespace {
std::string Encode(const std::string& text) {
    CBaseStringA out;
    EncodeURL(text.data(), static_cast<int>(text.size()), &out);
    return std::string(out.GetString(), static_cast<size_t>(out.GetLength()));
}
// A length of -2 stands for the size of the text; other values go to DecodeURL as given, which
// lets a test cut an escape short.
std::string Decode(const std::string& text, int length = -2) {
    CBaseStringA out;
    DecodeURL(text.data(), length == -2 ? static_cast<int>(text.size()) : length, &out);
    return std::string(out.GetString(), static_cast<size_t>(out.GetLength()));
}
std::string Hex(const std::string& bytes) {
    static const char d[] = "0123456789abcdef";
    std::string h;
    // High four bits first, in lower case like Python's hex(): 0xFC becomes "fc".
    for (unsigned char c : bytes) h += d[c >> 4], h += d[c & 15];
    return h;
}
}  // namespace

TEST(URLCoding, Encode) {
    EXPECT_EQ(Encode("a b/\xFC"), "a+b/%FC");
    EXPECT_EQ(Encode("a=1"), "a%3D1");
    EXPECT_EQ(Encode(std::string("x\0y", 3)), "x%00y");
    EXPECT_EQ(Encode("A.z_-~"), "A.z%5F%2D%7E");
    CBaseStringA out("keep:");
    EncodeURL("a b", -1, &out);  // appends, never clears
    EXPECT_STREQ(out.GetString(), "keep:a+b");
}

TEST(URLCoding, Decode) {
    struct Case { const char* text; std::string decoded; } cases[] = {
        {"a+b%2Fc", "a b/c"},
        {"50%", "50"},
        {"5%4", "5"},            // a "%" without two characters drops the rest
        {"%2Fc", "/c"},           // exactly two characters form the byte
        {"%G1x", std::string("\0x", 2)},          // an invalid pair gives its leading hex digits, here none
        {"%1Gx", "\x01x"},
        {"%41%42", "AB"},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.text), c.decoded) << c.text;
    EXPECT_EQ(Decode("%41%42", 3), "A");
    // Five characters leave "%41%4", whose second escape lacks a digit and is dropped.
    EXPECT_EQ(Decode("%41%42", 5), "A");
    // A heap text ending in the middle of an escape is not read past its end.
    std::vector<char> heap = {'a', '%', '4'};
    CBaseStringA out;
    DecodeURL(heap.data(), 3, &out);
    EXPECT_STREQ(out.GetString(), "a");
}

TEST(URLCoding, AgreesWithPythonAndRoundTrips) {
    std::mt19937 rng(23);
    std::vector<std::string> samples;
    for (int i = 0; i < 200; ++i) {
        std::string bytes(rng() % 40, '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        ASSERT_EQ(Decode(Encode(bytes)), bytes);
        samples.push_back(Encode(bytes));
    }
    // The random samples come from the encoder, so this one adds lower-case escapes and a run of
    // plus signs.
    samples.push_back("a+b%2fc%7E%7e++");
    std::ostringstream script;
    // unquote_to_bytes leaves "+" alone, so the script turns it into a space first. A plus sign
    // that was data is escaped by then and is not touched.
    script << "from urllib.parse import unquote_to_bytes\n";
    for (const std::string& s : samples)
        script << "print(unquote_to_bytes('" << s << "'.replace('+', ' ')).hex())\n";
    std::istringstream expected(zolt_test::RunPythonPeer(script.str(), "url_unquote"));
    // Python prints one line per sample in the same order; an empty sample still takes an empty
    // line, which keeps both sides in step.
    for (const std::string& s : samples) {
        std::string line;
        ASSERT_TRUE(std::getline(expected, line)) << s;
        EXPECT_EQ(Hex(Decode(s)), line) << s;
    }
}
