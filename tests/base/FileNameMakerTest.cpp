/*
 * Checks the calls that build file names from the local time, from a number or from random draws,
 * and the one that writes a byte count as text. The time tests swap in a fixed clock and a fixed
 * time zone, both of which are process-wide and must be undone after each test. The random test
 * repeats the draws in its own loop from the same seed and compares the results.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <cstring>
#include <cwchar>
#include <string>

#include "common/base/CBaseStringA.h"
#include "common/base/CBaseStringW.h"
#include "common/base/FileNameMaker.h"
#include "common/base/FormatFileSize.h"
#include "common/base/file_name_clock_internal.h"
#include "common/platform/local_time.h"

namespace {
// 2024-03-05 07:08:09.042 at UTC+8 is 23:08:09 UTC the day before.
void PinnedClock(SYSTEMTIME* out) { PlatformEpochToLocalTime(1709593689, 42000000u, out); }

class FileNameByDate : public testing::Test {
protected:
    void SetUp() override {
        // The value is copied into a string because the setenv call below may invalidate the
        // pointer that getenv returned.
        const char* tz = std::getenv("TZ");
        if (tz != nullptr) savedTz_ = tz, hadTz_ = true;
        // POSIX counts the offset westward, so -8 means eight hours ahead of UTC.
        setenv("TZ", "XST-8", 1);  // POSIX rule: needs no time zone database
        tzset();
        SetFileNameClock(PinnedClock);
    }
    void TearDown() override {
        SetFileNameClock(nullptr);
        // An unset TZ and an empty one mean different things, so the flag decides between
        // restoring and removing it.
        if (hadTz_)
            setenv("TZ", savedTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static std::string Make(const char* ext, const char* prefix, const char* suffix, int withDate, int withMs) {
        char out[260] = "untouched";
        GetFileNameByDateA(out, ext, prefix, suffix, 0, withDate, withMs);
        return out;
    }

private:
    std::string savedTz_;
    bool hadTz_ = false;
};
}  // namespace

TEST_F(FileNameByDate, BuildsTheNameFromTheLocalTime) {
    EXPECT_EQ(Make(".dat", "RadarData_", nullptr, 1, 0), "RadarData_2024_03_05_07_08_09.dat");
    EXPECT_EQ(Make("dat", "RadarData_", nullptr, 1, 0), "RadarData_2024_03_05_07_08_09.dat");
    EXPECT_EQ(Make(nullptr, nullptr, nullptr, 1, 0), "2024_03_05_07_08_09");
    EXPECT_EQ(Make("", "p", "_s", 0, 1), "p07_08_09_042_s");  // an empty extension adds nothing
    wchar_t wide[260];
    GetFileNameByDateW(wide, L".log", L"Report_", nullptr, 0, 1, 1);
    EXPECT_STREQ(wide, L"Report_2024_03_05_07_08_09_042.log");
    GetFileNameByDateA(nullptr, ".dat", "x", nullptr, 0, 1, 1);  // null out: nothing
}

TEST_F(FileNameByDate, CutsAt259Characters) {
    // The prefix alone is longer than the limit. The result is 259 characters with the terminator
    // at index 259, and the X at index 260 shows that nothing was written past it.
    std::string prefix(300, 'p');
    char out[300];
    memset(out, 'X', sizeof out);
    GetFileNameByDateA(out, ".dat", prefix.c_str(), nullptr, 0, 1, 0);
    EXPECT_EQ(strlen(out), 259u);
    EXPECT_EQ(out[260], 'X');
}

TEST(GetFileNameByNumber, ExtensionPartRules) {
    char out[260];
    // Here an empty extension still adds the dot and only a null one leaves it out, unlike the
    // names made by date.
    GetFileNameByNumberA(out, "", "f", 7);
    EXPECT_STREQ(out, "f7.");
    GetFileNameByNumberA(out, nullptr, "f", 7);
    EXPECT_STREQ(out, "f7");
    GetFileNameByNumberA(out, ".gz", "f", 12);
    EXPECT_STREQ(out, "f12.gz");
    GetFileNameByNumberA(out, "dat", "f", 0xFFFFFFFFu);
    EXPECT_STREQ(out, "f-1.dat");  // printed as a signed number
    wchar_t wide[260];
    GetFileNameByNumberW(wide, L"bin", L"w", 3);
    EXPECT_STREQ(wide, L"w3.bin");
}

TEST(GetFileNameByRandom, FollowsTheRuntimeGeneratorDraws) {
    std::srand(1234);
    std::string expected = "r_";
    for (int i = 0; i < 40; ++i) {
        // Both draws happen for each character, in this order. Remainders 0 to 2 give a lower-case
        // letter, 3 to 5 an upper-case one, each with a third draw; 6 gives a digit from the first
        // draw. Any change in the number or order of draws shifts all later characters.
        int a = std::rand();
        int b = std::rand();
        if (b % 7 <= 2)
            expected += static_cast<char>('a' + std::rand() % 26);
        else if (b % 7 == 6)
            expected += static_cast<char>('0' + a % 10);
        else
            expected += static_cast<char>('A' + std::rand() % 26);
    }
    expected += ".";
    std::srand(1234);
    char out[260];
    GetFileNameByRandomA(out, "", "r_", 40);
    EXPECT_EQ(out, expected);
    wchar_t wide[260];
    GetFileNameByRandomW(wide, nullptr, L"", 5);
    EXPECT_EQ(wcslen(wide), 5u);
}

TEST(FormatFileSize, UnitsAndRounding) {
    // The unit is chosen before rounding: 1048575 is still below 1 M, so it is divided by 1024 and
    // the 1023.999 rounds up to "1024.00 K". Below 1024 the count is whole and ends in a space.
    struct Case {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 "},
        {1023, "1023 "},
        {1024, "1.00 K"},
        {1536, "1.50 K"},
        {1048575, "1024.00 K"},
        {1048576, "1.00 M"},
        {1073741824ull * 3 + 1073741824ull / 4, "3.25 G"},
        {1099511627776ull, "1.00 T"},
    };
    for (const Case& c : cases) {
        CBaseStringA a;
        FormatFileSizeA(c.bytes, &a);
        EXPECT_STREQ(a.GetString(), c.text) << c.bytes;
        CBaseStringW w;
        FormatFileSizeW(c.bytes, &w);
        CBaseStringA back(&w);
        EXPECT_STREQ(back.GetString(), c.text) << c.bytes;
    }
    FormatFileSizeA(5, nullptr);
}
