/*
 * Checks the listing, freeing and lookup of serial port names in their char and wchar_t forms. The
 * fixture fills a link folder with two present ports, one unplugged port and two invalid names,
 * and the tests expect just the present ones to show up. Lists are filled by the Enum functions,
 * read through Names and emptied by the matching Free function. The last test runs without the
 * folder, on the machine's own ports.
 */
#include "common/comm/SerialPortName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "SerialTestPeer.h"
#include "common/base/CPtrArrayCtrl.h"
#include "common/base/CPtrListCtrl.h"

namespace {
template <typename Ch>
std::vector<std::basic_string<Ch>> Names(CPtrCtrl& list) {
    std::vector<std::basic_string<Ch>> names;
    // The list holds untyped pointers, so Ch must match the width it was filled with. The strings
    // are copied out, so the result outlives the Free call.
    for (int i = 0; i < list.GetCount(); ++i) names.emplace_back(static_cast<const Ch*>(list.GetAt(i)));
    return names;
}

class SerialPortNameTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        ASSERT_TRUE(folder.Link("COM3", "/dev/null"));
        ASSERT_TRUE(folder.Link("com12", "/dev/zero"));
        // The target doesn't exist: a valid name whose device is absent, so it must not be listed.
        ASSERT_TRUE(folder.Link("COM7", folder.Path() + "/unplugged"));
        ASSERT_TRUE(folder.Link("COMX", "/dev/null"));
        ASSERT_TRUE(folder.Link("foo", "/dev/null"));
    }

    SerialLinkFolder folder;
};

TEST_F(SerialPortNameTest, ListsPresentPortsAscendingInBothWidths) {
    CPtrArrayCtrl narrow;
    int result = EnumSerialPortNameA(&narrow);
    EXPECT_NE(result, 0);
    EXPECT_NE(result, -1);
    // The link is called com12, yet the listed name is in upper case.
    EXPECT_EQ(Names<char>(narrow), (std::vector<std::string>{"COM3", "COM12"}));
    FreeSerialPortNameA(&narrow);
    EXPECT_EQ(narrow.GetCount(), 0);

    CPtrListCtrl wide;
    result = EnumSerialPortNameW(&wide);
    EXPECT_NE(result, 0);
    EXPECT_NE(result, -1);
    EXPECT_EQ(Names<wchar_t>(wide), (std::vector<std::wstring>{L"COM3", L"COM12"}));
    FreeSerialPortNameW(&wide);
    EXPECT_EQ(wide.GetCount(), 0);
}

TEST_F(SerialPortNameTest, AppendsOnlyNamesTheListDoesNotHold) {
    CPtrArrayCtrl list;
    // Four letters and the terminator. COM3 must be recognised as the name already held in lower
    // case and not be added again.
    char* held = new char[5];
    std::strcpy(held, "com3");
    list.AddData(held, -1);
    ASSERT_NE(EnumSerialPortNameA(&list), -1);
    EXPECT_EQ(Names<char>(list), (std::vector<std::string>{"com3", "COM12"}));
    ASSERT_NE(EnumSerialPortNameA(&list), -1);  // a second pass adds nothing
    EXPECT_EQ(list.GetCount(), 2);
    FreeSerialPortNameA(&list);

    CPtrArrayCtrl wide;
    wchar_t* heldW = new wchar_t[6];
    std::wcscpy(heldW, L"COM12");
    wide.AddData(heldW, -1);
    ASSERT_NE(EnumSerialPortNameW(&wide), -1);
    // The held COM12 stays first and COM3 follows: new names are appended, not sorted in among the
    // old ones.
    EXPECT_EQ(Names<wchar_t>(wide), (std::vector<std::wstring>{L"COM12", L"COM3"}));
    FreeSerialPortNameW(&wide);
}

TEST_F(SerialPortNameTest, UnreadableFolderGivesMinusOne) {
    setenv("ZOLT_SERIAL_DIR", (folder.Path() + "/missing").c_str(), 1);
    CPtrArrayCtrl list;
    EXPECT_EQ(EnumSerialPortNameA(&list), -1);
    EXPECT_EQ(EnumSerialPortNameW(&list), -1);
    EXPECT_EQ(list.GetCount(), 0);
    // The fixture's folder does hold COM12, but the lookup goes by the variable's present value.
    EXPECT_EQ(IsSerialPortNameExistA("COM12"), 0);
    EXPECT_EQ(EnumSerialPortNameA(nullptr), -1);
    FreeSerialPortNameA(nullptr);
}

TEST_F(SerialPortNameTest, LooksUpNamesCaseInsensitively) {
    struct Case {
        const char* name;
        const wchar_t* wide;
        int present;
    };
    // A device path such as /dev/null counts as present, while /tmp exists but is a folder. COM7
    // has a valid name and a dangling link, so it is absent.
    const Case cases[] = {
        {"COM3", L"COM3", 1},   {"com3", L"com3", 1},   {"COM12", L"COM12", 1},
        {"cOm12", L"cOm12", 1}, {"COM7", L"COM7", 0},   {"COMX", L"COMX", 0},
        {"foo", L"foo", 0},     {"COM03", L"COM03", 0}, {"COM4", L"COM4", 0},
        {"", L"", 0},           {"/dev/null", L"/dev/null", 1}, {"/tmp", L"/tmp", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSerialPortNameExistA(c.name), c.present) << c.name;
        EXPECT_EQ(IsSerialPortNameExistW(c.wide), c.present) << c.name;
    }
    EXPECT_EQ(IsSerialPortNameExistA(nullptr), 0);
    EXPECT_EQ(IsSerialPortNameExistW(nullptr), 0);
}

TEST(SerialPortNameMachine, WithoutLinkFolderEveryNameIsACom) {
    unsetenv("ZOLT_SERIAL_DIR");
    CPtrArrayCtrl list;
    ASSERT_NE(EnumSerialPortNameA(&list), -1);
    // A machine without serial ports gives an empty list, and the loop then checks nothing.
    for (const std::string& name : Names<char>(list)) {
        EXPECT_EQ(name.compare(0, 3, "COM"), 0) << name;
        EXPECT_EQ(IsSerialPortNameExistA(name.c_str()), 1) << name;
    }
    FreeSerialPortNameA(&list);
}
}  // namespace
