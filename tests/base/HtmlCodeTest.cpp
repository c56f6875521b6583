/*
 * Checks the decoding of numeric character references such as "&#66;" into wide text, first
 * against hand-picked edge cases and then against Python's html.unescape. Both tests go through
 * Decode, which starts each call with an empty output string. The second test builds its texts
 * from a fixed seed, sends them all to one Python run and compares the answers line by line.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/base/CBaseStringW.h"
#include "common/base/HtmlCode.h"
#include "tests/support/PeerRun.h"

namespace {
// A length of -1 reads up to the terminator. The result is built from the reported length, so a
// zero character inside it would still take part in the comparison.
std::wstring Decode(const char* text, int length = -1) {
    CBaseStringW out;
    HtmlCodeToString(text, length, &out);
    return std::wstring(out.GetString(), static_cast<size_t>(out.GetLength()));
}
}  // namespace

TEST(HtmlCode, References) {
    struct Case { const char* text; std::wstring decoded; } cases[] = {
        {"A&#66;&#x43;D", L"ABCD"},
        {"x&#65", L"x"},                      // no ";": the rest is dropped
        {"&amp;&#x0x41;", L"&amp;A"},         // named references stay; an extra "0x" is skipped
        {"&#128512;", std::wstring(1, static_cast<wchar_t>(0x1F600))},  // beyond 16 bits kept
        {"&#x110000;", L"\xFFFD"},
        {"&#xD800;", L"\xFFFD"},
        {"&#99999999999999999999;", L"\xFFFD"},
        {"&#xFFFFFFFFFFFFFFFFFFFF;", L"\xFFFD"},
        {"&#-5;", L"\xFFFD"},
        {"&#0;", L"\xFFFD"},
        {"caf\xC3\xA9 &#233;", L"caf\xE9 \xE9"},  // plain text goes through the UTF-8 conversion
        {"&#X41;", L"\xFFFD"},                // only a lower-case x starts hex: "X41" reads 0
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.text), c.decoded) << c.text;
    EXPECT_EQ(Decode("A&#66;", 0), L"");
    // Five characters stop just before the ";", so the reference is unfinished and only "A" comes
    // out.
    EXPECT_EQ(Decode("A&#66;", 5), L"A");
    CBaseStringW out(L"keep:");
    // Decoding appends: what the output string already holds must survive.
    HtmlCodeToString("&#66;", -1, &out);
    EXPECT_STREQ(out.GetString(), L"keep:B");
}

TEST(HtmlCode, AgreesWithPythonOnNumericReferences) {
    std::mt19937 rng(29);
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) {
        uint32_t cp;
        do {
            // Half the draws are folded below 0x800, as code points this small would otherwise be
            // rare. Controls, surrogates and noncharacters are drawn again, because Python
            // replaces or drops some of them.
            cp = rng() % 0x110000;
            if (rng() % 2) cp %= 0x800;
        } while (cp < 0xA0 || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0xFDD0 && cp <= 0xFDEF) ||
                 (cp & 0xFFFE) == 0xFFFE);
        std::ostringstream t;
        if (rng() % 2)
            t << "x&#" << cp << ";y";
        else
            t << "x&#x" << std::hex << cp << ";y";
        texts.push_back(t.str());
    }
    texts.push_back("&#xD800;&#x110000;");
    std::ostringstream script;
    script << "import html\n";
    // The texts hold only letters, digits and "&#;", so they need no escaping inside the quoted
    // Python literal.
    for (const std::string& t : texts) script << "print(' '.join('%x' % ord(c) for c in html.unescape('" << t << "')))\n";
    std::istringstream expected(zolt_test::RunPythonPeer(script.str(), "html_unescape"));
    for (const std::string& t : texts) {
        std::string line;
        ASSERT_TRUE(std::getline(expected, line)) << t;
        std::ostringstream mine;
        const std::wstring decoded = Decode(t.c_str());
        for (size_t i = 0; i < decoded.size(); ++i) mine << (i ? " " : "") << std::hex << static_cast<uint32_t>(decoded[i]);
        EXPECT_EQ(mine.str(), line) << t;
    }
}
