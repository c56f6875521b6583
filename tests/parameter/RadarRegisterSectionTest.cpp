/*
 * Checks the conversion between register lists and their text sections in both directions. Parsing
 * picks a list from the section header and replaces its content; generating appends sections to a
 * string in a line format chosen by the caller. One test writes all lists, reads the text back and
 * compares the two sets. An item packs a 32-bit address above a 32-bit value, and the remaining
 * tests cover that packing and the replacement of an item by address.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/CPtrArrayCtrl.h"
#include "dataprocess/parameter/RadarRegisterItem.h"
#include "dataprocess/parameter/RadarRegisterSection.h"

namespace {

using Items = std::vector<uint64_t>;

// Builds the expected item without the library's own helper. The address is widened before the
// shift, as shifting a 32-bit value by 32 is undefined: Item(0x10, 0x1234) is 0x1000001234.
constexpr uint64_t Item(uint32_t address, uint32_t value) { return uint64_t{address} << 32 | value; }

// Takes the container base class, so the same check serves CPtrListCtrl and CPtrArrayCtrl.
Items ItemsOf(CPtrCtrl* list) {
    Items items;
    for (int i = 0; i < list->GetCount(); ++i) items.push_back(RadarRegister_GetItem(list, i));
    return items;
}

// Every list starts with its own marker item, so a list that should not change shows it.
struct MarkedInfo {
    tagRADAR_REGISTER_INFO info;
    // The list number is part of the marker's address: list 8 starts with address 0xEEEE0008. A
    // marker found in another list is therefore recognised.
    MarkedInfo() {
        for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k)
            RadarRegister_AppendItem(info.GetList(k), 0xEEEE0000u + k, 1);
    }
    static Items Marker(int k) { return {Item(0xEEEE0000u + k, 1)}; }
};

// Takes the address first and the value second. The blanks around the equals sign are not accepted
// by the parser as part of a number, so text in this format needs them removed before it is
// parsed.
const char kWriterFormat[] = "0x%08X = 0x%08X\r\n";

}  // namespace

TEST(RadarRegisterSection, ProcessSectionsTable) {
    struct Case {
        const char* what;
        const char* header;
        // With -1 the header runs to its terminator. A positive length cuts it:
        // "[CHIPSTOPREGISTER1]junk" with 19 keeps everything up to the bracket.
        int headerLength;
        const char* body;
        int list;  // -1: no list changes
        Items items;
    };
    // Numbers are hexadecimal with or without 0x, so "12" is address 0x12.
    const Items twoItems = {Item(0x10, 0x1234), Item(0x12, 0xABCD)};
    // A blank ends a number: " 3=4" reads address 0 and value 4, and "0x10 = 5" reads value 0.
    // Excess digits push out the top ones, so 0x123456789 becomes 0x23456789. The list column is
    // kind times four plus chip, for example 5 for the stop list of chip 1.
    const Case cases[] = {
        {"two items and a comment, CRLF", "[CHIPCONFIGREGISTER0]", -1, "0x10=0x1234\r\n#12=34\r\n12=abcd\r\n",
         8, twoItems},
        {"LF ends", "[CHIPCONFIGREGISTER0]", -1, "0x10=0x1234\n#12=34\n12=abcd", 8, twoItems},
        {"CR ends", "[CHIPCONFIGREGISTER0]", -1, "0x10=0x1234\r#12=34\r12=abcd\r", 8, twoItems},
        {"empty lines between", "[CHIPCONFIGREGISTER0]", -1, "\r\n\r\n0x10=0x1234\n\n\r\r12=abcd\n\n", 8,
         twoItems},
        {"empty sides and no equals skipped",
         "[CHIPSTOPREGISTER1]",
         -1,
         "=5\r\n5=\r\n55\r\n=\r\n7=8\r\n",
         5,
         {Item(7, 8)}},
        {"comment with equals", "[CHIPSTOPREGISTER1]", -1, "#1=2\r\n 3=4", 5, {Item(0, 4)}},
        {"blank after equals reads 0", "[CHIPSTOPREGISTER1]", -1, "0x10 = 5", 5, {Item(0x10, 0)}},
        {"second equals ends the value", "[CHIPSTOPREGISTER1]", -1, "1=2=3", 5, {Item(1, 2)}},
        {"top bits survive",
         "[CHIPSTARTREGISTER3]",
         -1,
         "0xFFFFFFFF=0x80000000",
         15,
         {Item(0xFFFFFFFFu, 0x80000000u)}},
        {"excess digits wrap", "[CHIPSTARTREGISTER3]", -1, "0x123456789=1", 15, {Item(0x23456789u, 1)}},
        {"lower case header", "[chipconfigregister2]", -1, "1=2", 10, {Item(1, 2)}},
        {"calibration list", "[ModCalibrationRegister3]", -1, "1=2", 3, {Item(1, 2)}},
        {"FPGA list", "[fpgaconfigregister]", -1, "0x6000F104=0x1", 16, {Item(0x6000F104u, 1)}},
        {"header length cuts trailing text", "[CHIPSTOPREGISTER1]junk", 19, "1=2", 5, {Item(1, 2)}},
        {"empty body empties the list", "[CHIPSTARTREGISTER0]", -1, "", 12, {}},
        {"null body empties the list", "[CHIPSTARTREGISTER0]", -1, nullptr, 12, {}},
        {"chip 4 does not exist", "[CHIPCONFIGREGISTER4]", -1, "1=2", -1, {}},
        {"header without chip", "[CHIPCONFIGREGISTER]", -1, "1=2", -1, {}},
        {"cut FPGA header", "[FPGA", -1, "1=2", -1, {}},
        {"empty header", "", -1, "1=2", -1, {}},
        {"null header", nullptr, -1, "1=2", -1, {}},
        {"null header with a length", nullptr, 20, "1=2", -1, {}},
        {"header with trailing text", "[CHIPSTOPREGISTER1] ", -1, "1=2", -1, {}},
        {"unknown header", "[CHIPINFO]", -1, "1=2", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarkedInfo marked;
        RadarParameter_ProcessRegisterInfo(c.header, c.headerLength, c.body, -1, &marked.info);
        for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k) {
            // The chosen list must hold the row's items without its marker, as parsing empties it
            // first. The other lists must still hold exactly their marker; with -1 that applies to
            // each of them.
            EXPECT_EQ(ItemsOf(marked.info.GetList(k)), k == c.list ? c.items : MarkedInfo::Marker(k))
                << "list " << k;
        }
    }
}

TEST(RadarRegisterSection, ParseEmptiesFirstSoTheLastCopyWins) {
    CPtrListCtrl list;
    EXPECT_EQ(RadarParameter_ParseRegisterItem("1=2\r\n3=4", -1, &list), 1);
    EXPECT_EQ(RadarParameter_ParseRegisterItem("5=6", -1, &list), 1);
    EXPECT_EQ(ItemsOf(&list), (Items{Item(5, 6)}));

    // A length shorter than the text stops there.
    const char text[] = "1=2\r\n3=45";
    // Seven characters end right after "3=", so the second line has no value and is skipped. With
    // eight, the value is 4 and the final 5 stays unread.
    EXPECT_EQ(RadarParameter_ParseRegisterItem(text, 7, &list), 1);
    EXPECT_EQ(ItemsOf(&list), (Items{Item(1, 2)}));
    EXPECT_EQ(RadarParameter_ParseRegisterItem(text, 8, &list), 1);
    EXPECT_EQ(ItemsOf(&list), (Items{Item(1, 2), Item(3, 4)}));

    // Null text counts as empty text, so the list is emptied even though a length of 10 is given.
    EXPECT_EQ(RadarParameter_ParseRegisterItem(nullptr, 10, &list), 1);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(RadarParameter_ParseRegisterItem("1=2", -1, nullptr), 1);

    // Any container will do.
    CPtrArrayCtrl array;
    RadarParameter_ParseRegisterItem("a=b\nc=d", -1, &array);
    EXPECT_EQ(ItemsOf(&array), (Items{Item(0xA, 0xB), Item(0xC, 0xD)}));
}

TEST(RadarRegisterSection, EmptyChipWritesFourEmptySections) {
    tagRADAR_REGISTER_INFO info;
    CBaseStringA out("before\r\n");
    // The existing text must survive, since sections are appended. An empty list still produces
    // its header and the empty line that closes the section.
    RadarParameter_GenerateChipRegisterInfo(0, &info, kWriterFormat, &out);
    EXPECT_STREQ(out.GetString(),
                 "before\r\n"
                 "[MODCALIBRATIONREGISTER0]\r\n\r\n[CHIPSTOPREGISTER0]\r\n\r\n"
                 "[CHIPCONFIGREGISTER0]\r\n\r\n[CHIPSTARTREGISTER0]\r\n\r\n");
}

TEST(RadarRegisterSection, ChipsOutsideTheModelWriteNothing) {
    tagRADAR_REGISTER_INFO info;
    // Fills the lists so that a chip number turned into a wrong index would produce visible text.
    // Chip 4 of the first kind, for instance, would reach index 4, which is the stop list of chip
    // 0.
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k)
        RadarRegister_AppendItem(info.GetList(k), k, k);
    for (int chip : {4, 5, -1, -2147483647 - 1, 2147483647}) {
        CBaseStringA out;
        RadarParameter_GenerateChipRegisterInfo(chip, &info, kWriterFormat, &out);
        EXPECT_EQ(out.GetLength(), 0) << chip;
    }
    CBaseStringA out;
    RadarParameter_GenerateChipRegisterInfo(0, nullptr, kWriterFormat, &out);
    RadarParameter_GenerateChipRegisterInfo(0, &info, nullptr, &out);
    RadarParameter_GenerateFPGARegisterInfo(nullptr, kWriterFormat, &out);
    RadarParameter_GenerateFPGARegisterInfo(&info, nullptr, &out);
    RadarParameter_GenerateChipRegisterInfo(0, &info, kWriterFormat, nullptr);
    RadarParameter_GenerateFPGARegisterInfo(&info, kWriterFormat, nullptr);
    EXPECT_EQ(out.GetLength(), 0);
}

TEST(RadarRegisterSection, WrittenSectionsHoldTheItemsInOrder) {
    tagRADAR_REGISTER_INFO info;
    // Indexes 2 and 10 are the calibration and configuration lists of chip 2. Its other two lists
    // stay empty, so the expected text mixes filled and empty sections.
    RadarRegister_AppendItem(info.GetList(2), 0x6000F104u, 0xFFFFFFFFu);
    RadarRegister_AppendItem(info.GetList(2), 0xFFFFFFFFu, 10);
    RadarRegister_AppendItem(info.GetList(10), 0x01, 0x80000000u);
    RadarRegister_AppendItem(info.GetList(16), 0xAB, 0xCD);

    CBaseStringA out;
    RadarParameter_GenerateChipRegisterInfo(2, &info, kWriterFormat, &out);
    RadarParameter_GenerateFPGARegisterInfo(&info, kWriterFormat, &out);
    EXPECT_STREQ(out.GetString(),
                 "[MODCALIBRATIONREGISTER2]\r\n0x6000F104 = 0xFFFFFFFF\r\n0xFFFFFFFF = 0x0000000A\r\n\r\n"
                 "[CHIPSTOPREGISTER2]\r\n\r\n"
                 "[CHIPCONFIGREGISTER2]\r\n0x00000001 = 0x80000000\r\n\r\n"
                 "[CHIPSTARTREGISTER2]\r\n\r\n"
                 "[FPGACONFIGREGISTER]\r\n0x000000AB = 0x000000CD\r\n\r\n");

    // The caller's format decides the line.
    CBaseStringA custom;
    // The format supplies the whole line including its ending, so items run together if it has
    // none. The line break after the last item is the section's own closing one. 0xCD prints as
    // 205.
    RadarParameter_GenerateFPGARegisterInfo(&info, "%x:%u;", &custom);
    EXPECT_STREQ(custom.GetString(), "[FPGACONFIGREGISTER]\r\nab:205;\r\n");
}

TEST(RadarRegisterSection, WrittenTextReadsBack) {
    tagRADAR_REGISTER_INFO written;
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k) {
        // Lists get 0, 1 or 2 items, so empty sections are part of the round trip. List 5 receives
        // values 0x80000500 and 0x80000501; the set top bit would expose a signed conversion.
        for (uint32_t i = 0; i < static_cast<uint32_t>(k % 3); ++i) {
            RadarRegister_AppendItem(written.GetList(k), 0xFFFFFFF0u + i, 0x80000000u | (k << 8) | i);
        }
    }
    RadarRegister_AppendItem(written.GetList(16), 0xFFFFFFFFu, 0x80000000u);
    CBaseStringA text;
    for (int chip = 0; chip < 4; ++chip)
        RadarParameter_GenerateChipRegisterInfo(chip, &written, kWriterFormat, &text);
    RadarParameter_GenerateFPGARegisterInfo(&written, kWriterFormat, &text);

    // Read it back as the configuration reader does: blanks removed, sections split at the
    // empty line.
    std::string all(text.GetString());
    std::string compact;
    for (char ch : all) {
        if (ch != ' ') compact += ch;
    }
    // Starts with markers, so an empty section that fails to clear its list is noticed.
    MarkedInfo read;
    size_t pos = 0;
    int sections = 0;
    while (pos < compact.size()) {
        const size_t headerEnd = compact.find("\r\n", pos);
        const size_t sectionEnd = compact.find("\r\n\r\n", pos);
        ASSERT_NE(sectionEnd, std::string::npos);
        const std::string header = compact.substr(pos, headerEnd - pos);
        const std::string body =
            headerEnd < sectionEnd ? compact.substr(headerEnd + 2, sectionEnd - headerEnd - 2) : "";
        RadarParameter_ProcessRegisterInfo(header.c_str(), static_cast<int>(header.size()), body.c_str(),
                                           static_cast<int>(body.size()), &read.info);
        pos = sectionEnd + 4;
        ++sections;
    }
    // Four kinds for four chips, plus the FPGA section.
    EXPECT_EQ(sections, 17);
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k) {
        EXPECT_EQ(ItemsOf(read.info.GetList(k)), ItemsOf(written.GetList(k))) << "list " << k;
    }
}

TEST(RadarRegisterSection, SetRegisterItemReplacesTheFirstOfAnAddress) {
    CPtrListCtrl list;
    RadarRegister_AppendItem(&list, 1, 10);
    RadarRegister_AppendItem(&list, 2, 20);
    RadarRegister_AppendItem(&list, 1, 30);

    // Address 1 occurs twice; the first item changes in place and the later one keeps 30. An
    // unknown address is added at the end.
    RadarParameter_SetRegisterItem(&list, 1, 99);
    EXPECT_EQ(ItemsOf(&list), (Items{Item(1, 99), Item(2, 20), Item(1, 30)}));
    RadarParameter_SetRegisterItem(&list, 3, 0xFFFFFFFFu);
    EXPECT_EQ(ItemsOf(&list), (Items{Item(1, 99), Item(2, 20), Item(1, 30), Item(3, 0xFFFFFFFFu)}));
    // The address alone decides, not the value.
    RadarParameter_SetRegisterItem(&list, 0, 1);
    EXPECT_EQ(list.GetCount(), 5);
    // 0xFFFFFFFF is already present as a value, but not as an address, so this adds a sixth item.
    // The next call finds it at index 5 and replaces its value.
    RadarParameter_SetRegisterItem(&list, 0xFFFFFFFFu, 0);
    RadarParameter_SetRegisterItem(&list, 0xFFFFFFFFu, 5);
    EXPECT_EQ(RadarRegister_GetItem(&list, 5), Item(0xFFFFFFFFu, 5));
    EXPECT_EQ(list.GetCount(), 6);

    RadarParameter_SetRegisterItem(nullptr, 1, 2);
}

TEST(RadarRegisterSection, ItemHelpers) {
    // Both halves have their top bit set, so sign extension of the value into the address would
    // show.
    const uint64_t item = RadarRegister_MakeItem(0x80000001u, 0xFFFFFFFEu);
    EXPECT_EQ(item, 0x80000001FFFFFFFEull);
    EXPECT_EQ(RadarRegister_GetItemAddress(item), 0x80000001u);
    EXPECT_EQ(RadarRegister_GetItemValue(item), 0xFFFFFFFEu);
    EXPECT_EQ(RadarRegister_SlotToItem(RadarRegister_ItemToSlot(item)), item);

    CPtrListCtrl list;
    RadarRegister_AppendItem(&list, 0, 0);  // a zero item is a null slot, and still an item
    RadarRegister_AppendItem(nullptr, 1, 1);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(RadarRegister_GetItem(&list, 0), 0u);
    // A null list reads as 0, the same as a stored zero item, so the count is what tells them
    // apart.
    EXPECT_EQ(RadarRegister_GetItem(nullptr, 0), 0u);
}
