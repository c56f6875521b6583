// The five parsers against an outside derivation: a python script, written from the chips'
// register maps and the descriptor layouts, reports the same lists; the texts match byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/PeerRun.h"
#include "tests/support/TestPaths.h"
#include "dataprocess/registers/CSocPatGen_Generator_internal.h"
#include "dataprocess/registers/RadarRegisterParser.h"
#include "dataprocess/registers/RadarRegisterUpdate.h"
#include "tests/registers/RegisterParserTestUtil.h"

namespace {

// Feeds the same register lists to the C++ parsers and to a reference script and compares the
// report texts. Cases() builds the inputs, first from register updates with default settings and
// then from seeded random words; RunReference() writes them all to one text file and runs the
// script once. The test then walks the script's output section by section while Report() makes the
// C++ text for each case. Position is the only link between the two sides: section i belongs to
// cases[i]. The enum values also index kKindNames, whose strings go into the input file, so both
// must keep the same order.
enum eKind { QUILLETD, QUILLETE, VORNV, SOCPATGEN1, SOCPATGEN2 };
const char* const kKindNames[] = {"quilletd", "quillete", "vornv", "socpatgen1", "socpatgen2"};

struct ParserCase {
    eKind kind;
    int chipType;
    double clock;
    // Packed writes in list order, with the register address in the upper 32 bits and the value in
    // the lower 32.
    std::vector<uint64_t> items;
};

// Passes null for the record, so a case is judged by its text alone. The cast also lets through
// chip types outside the enum, which the random cases use; QUILLETD ignores the type, and just the
// two SOCPATGEN kinds use the clock.
std::string Report(const ParserCase& c) {
    CPtrListCtrl list;
    for (uint64_t item : c.items) list.AddData(RadarRegister_ItemToSlot(item), -1);
    CBaseStringA report;
    const auto type = static_cast<eRADAR_CHIP_TYPE>(c.chipType);
    switch (c.kind) {
        case QUILLETD: ParserRegister_QuilletD(&list, &report, nullptr, 0); break;
        case QUILLETE: ParserRegister_QuilletE(type, &list, &report, nullptr, 0); break;
        case VORNV: ParserRegister_VornV(type, &list, &report, nullptr, 0); break;
        case SOCPATGEN1: ParserRegister_SocPatGen_V1(type, &list, &report, c.clock, nullptr, 0); break;
        case SOCPATGEN2: ParserRegister_SocPatGen_V2(type, &list, &report, c.clock, nullptr, 0); break;
    }
    return Text(report);
}

// Copies the items out because the lists belong to a record that lives for one pass of the loop in
// Cases(). A null list gives an empty vector.
std::vector<uint64_t> Items(CPtrCtrl* list) {
    std::vector<uint64_t> items;
    RegisterParser_AppendItems(list, items);
    return items;
}

// The order is fixed: 12 cases from updates, then 60 for the Quillet parsers, 40 for VORNV and 60
// for SOCPATGEN, 172 in all. A failing "case 80" is therefore a VORNV one, since those start at
// index 72.
std::vector<ParserCase> Cases() {
    std::vector<ParserCase> cases;
    std::mt19937 rng(53);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto word = [&] { return static_cast<uint32_t>(rng()); };

    // What the update writes for the defaults of every family.
    for (int chipType = 0; chipType <= 6; ++chipType) {
        // A fresh record for each type keeps what one update wrote out of the next.
        RecordWithDefaults r;
        r.config().chipType = chipType;
        r.config().chipCount = chipType == RADAR_CHIP_SENSOR_VORNV ? 2 : 1;
        ZOLT_Interface_RadarParameter_UpdateRegister(&r.record, nullptr, nullptr);
        const int chip = chipType == RADAR_CHIP_SENSOR_VORNV ? 1 : 0;
        CPtrListCtrl lists;
        AppendChipLists(r.record, chip, lists);
        if (chipType == 0) cases.push_back({QUILLETD, 0, 0, Items(&lists)});
        if (chipType >= 1 && chipType <= 3) cases.push_back({QUILLETE, chipType, 0, Items(&lists)});
        if (chipType == RADAR_CHIP_SENSOR_VORNV) {
            // Chip 0 of this family is read by the QuilletE parser as type 2, while chip 1 goes to
            // the VornV parser, which is why the record was given two chips.
            CPtrListCtrl front;
            AppendChipLists(r.record, 0, front);
            cases.push_back({QUILLETE, 2, 0, Items(&front)});
            cases.push_back({VORNV, 6, 0, Items(&lists)});
        }
        // The pattern parsers get the config and calibration lists as separate cases. Type 6 thus
        // appears under three parsers: QUILLETE, VORNV and SOCPATGEN2.
        if (chipType >= 4) {
            const eKind kind = chipType == RADAR_CHIP_SENSOR_VORNV ? SOCPATGEN2 : SOCPATGEN1;
            cases.push_back({kind, chipType, 100.0, Items(ChipList(r.record, RADAR_REGISTER_LIST_CHIPCONFIG, chip))});
            cases.push_back(
                {kind, chipType, 100.0, Items(ChipList(r.record, RADAR_REGISTER_LIST_MODCALIBRATION, chip))});
        }
    }
    // Random register words, known registers and others.
    for (int n = 0; n < 60; ++n) {
        // Types run from -1 to 8, past both ends of the 0 to 6 used above, so the two sides must
        // also agree on types that name no family.
        ParserCase q{n % 2 == 0 ? QUILLETD : QUILLETE, pick(-1, 8), 0, {}};
        const int count = pick(1, 80);
        for (int i = 0; i < count; ++i) {
            // Nine in ten addresses fall in 0 to 0x7F, and one in ten is a full 32-bit word to
            // reach the handling of unknown registers. In the same way one value in four is wider
            // than 16 bits.
            const uint32_t reg = pick(0, 9) == 0 ? word() : static_cast<uint32_t>(pick(0, 0x7F));
            const uint32_t value = pick(0, 3) == 0 ? word() : word() & 0xFFFF;
            q.items.push_back(RadarRegister_MakeItem(reg, value));
        }
        cases.push_back(q);
    }
    static const uint32_t kVornV[] = {0x60001000, 0x60001004, 0x60005040, 0x60005054, 0x60005058, 0x60005060,
                                      0x60005064, 0x60005094, 0x600050E0, 0x600050E4, 0x600050E8, 0x600050C4,
                                      0x600050C8, 0x600050F0, 0x600050F4, 0x600050F8, 0x60001008};
    for (int n = 0; n < 40; ++n) {
        ParserCase v{VORNV, 6, 0, {}};
        const int count = pick(1, 30);
        for (int i = 0; i < count; ++i) {
            uint32_t value = word();
            // One value in three becomes a single bit, 1 to 32, because a random 32-bit word
            // almost never has just one low flag set.
            if (pick(0, 2) == 0) value = 1u << pick(0, 5);
            // The upper bound 16 is the last index of the 17 addresses in kVornV and has to move
            // with the table.
            v.items.push_back(RadarRegister_MakeItem(kVornV[pick(0, 16)], value));
        }
        cases.push_back(v);
    }
    // Descriptor writes with random words and indexes, some clocks that are no clock.
    static const uint32_t kCommands[] = {0x10010000, 0x01010000, 0x02010000, 0x04000000};
    static const double kClocks[] = {100.0, 40.0, 123.456, 0.0, -5.0};
    for (int n = 0; n < 60; ++n) {
        // The chip types 3 to 7 go one past the pattern families on either side, and even and odd
        // cases alternate between the two parser versions.
        ParserCase s{n % 2 == 0 ? SOCPATGEN1 : SOCPATGEN2, pick(3, 7), kClocks[pick(0, 4)], {}};
        const int count = pick(1, 200);
        for (int i = 0; i < count; ++i) {
            if (pick(0, 2) == 0) {
                // Two in three indexes stay within 0 to 4, so descriptors are often written again;
                // the rest reach up to 40. At most 0x28, the index leaves the command bits alone:
                // 0x10010000 becomes 0x10010028.
                const uint32_t index = static_cast<uint32_t>(pick(0, 2) == 0 ? pick(0, 40) : pick(0, 4));
                s.items.push_back(RadarRegister_MakeItem(0x6000F104, kCommands[pick(0, 3)] | index));
            } else {
                // Twelve consecutive data words, 0x6000F110 to 0x6000F13C, in random order between
                // the commands.
                s.items.push_back(RadarRegister_MakeItem(0x6000F110 + 4 * pick(0, 11), word()));
            }
        }
        cases.push_back(s);
    }
    return cases;
}

// One run of the script serves all cases. Any failure is recorded here and returned as an empty
// string, which the caller takes as the sign to stop.
std::string RunReference(const std::vector<ParserCase>& cases) {
    const zolt_test::PeerFile input("register_parser_cases.txt");
    {
        // The stream lives in its own block so that it is flushed and closed before the script
        // reads the file.
        std::ofstream out(input.Path());
        for (const ParserCase& c : cases) {
            char clock[64];
            // 17 significant digits bring a double back bit for bit, so the script works with the
            // same 123.456 as the parser and rounding in the report cannot differ for that reason.
            std::snprintf(clock, sizeof clock, "%.17g", c.clock);
            out << "case " << kKindNames[c.kind] << ' ' << c.chipType << " 0 " << clock << '\n';
            for (uint64_t item : c.items) {
                char line[32];
                std::snprintf(line, sizeof line, "%x %x\n", RadarRegister_GetItemAddress(item),
                              RadarRegister_GetItemValue(item));
                out << line;
            }
            out << "end\n";
        }
    }
    zolt_test::PeerRun run(zolt_test::TestSourceDir() + "/programs/register_parser_reference.py");
    run.stdinFile = input.Path();
    const zolt_test::PeerResult result = zolt_test::RunPeer(run);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // a string.
    EXPECT_TRUE(zolt_test::PeerOk(result));
    return result.Ok() ? result.out : std::string();
}

TEST(RegisterParserPython, ReportsEqualTheOutsideDerivation) {
    const std::vector<ParserCase> cases = Cases();
    const std::string reference = RunReference(cases);
    ASSERT_FALSE(reference.empty()) << "the reference script did not run";
    size_t at = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string marker = "=== " + std::to_string(i) + "\n";
        // A missing marker ends the test, since all later offsets into the output would be wrong.
        ASSERT_EQ(reference.compare(at, marker.size(), marker), 0) << "case " << i;
        at += marker.size();
        // The line feed before the next marker is part of the search text, so it is not counted as
        // report text. With "=== 0\nab\n=== 1\n" the body starts at 6, end is 8, the report is
        // "ab", and the next marker is expected at 9.
        const std::string next = "\n=== " + std::to_string(i + 1) + "\n";
        size_t end = reference.find(next, at);
        // The last section has no marker after it; its closing line feed is dropped instead.
        if (end == std::string::npos) end = reference.size() - 1;
        EXPECT_EQ(Report(cases[i]), reference.substr(at, end - at)) << "case " << i << " " << kKindNames[cases[i].kind];
        at = end + 1;
    }
}

}  // namespace
