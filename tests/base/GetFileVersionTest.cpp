/*
 * Tests reading the file version out of a section named .zolt_version in an ELF file. The tests
 * build tiny ELF images in memory, write them to a temporary folder and pass the path to the
 * narrow or wide call. The rule they hold it to is that 1 means a usable version block was found,
 * even if it has no version text, and 0 means there was none and the output is untouched. Most
 * damaged images start from one good image and change a detail at a time; a last test changes
 * random bytes.
 */
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/base/GetFileVersion.h"
#include "tests/support/TempFolder.h"

namespace {
// A minimal ELF64 file: header, the section-name table, a ".zolt_version" block, then the
// section headers (null, names, version).
struct ElfImage {
    std::string bytes;
    // File offset of the section headers, kept apart from the header field so that section() still
    // finds them after a test has changed e_shoff.
    size_t shoff = 0;

    explicit ElfImage(const std::string& block) {
        // The explicit length keeps the embedded zeros. The first name starts at offset 1 and
        // .zolt_version at 11, the values used for sh_name below.
        const std::string names = std::string("\0.shstrtab\0.zolt_version\0", 25);
        Elf64_Ehdr eh{};
        std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
        eh.e_ident[EI_CLASS] = ELFCLASS64;
        eh.e_ident[EI_DATA] = ELFDATA2LSB;
        eh.e_ident[EI_VERSION] = EV_CURRENT;
        eh.e_type = ET_DYN;
        eh.e_machine = EM_X86_64;
        eh.e_version = EV_CURRENT;
        eh.e_ehsize = sizeof(Elf64_Ehdr);
        eh.e_shentsize = sizeof(Elf64_Shdr);
        eh.e_shnum = 3;
        eh.e_shstrndx = 1;
        const size_t namesAt = sizeof eh;
        const size_t blockAt = namesAt + names.size();
        // Rounds up to a multiple of 8, the alignment of the header entries. With kGoodBlock the
        // block starts at 64 + 25 = 89 and has 47 bytes, so it ends at 136, which is already a
        // multiple.
        shoff = (blockAt + block.size() + 7) & ~size_t(7);
        eh.e_shoff = shoff;
        // Sized in full and zeroed first; the pieces then overwrite ranges of equal length, so no
        // offset moves and any padding stays zero.
        bytes.assign(shoff + 3 * sizeof(Elf64_Shdr), '\0');
        std::memcpy(&bytes[0], &eh, sizeof eh);
        bytes.replace(namesAt, names.size(), names);
        bytes.replace(blockAt, block.size(), block);
        // Entry 0 stays all zero, as ELF requires of the first section.
        Elf64_Shdr sh[3]{};
        sh[1].sh_name = 1;
        sh[1].sh_type = SHT_STRTAB;
        sh[1].sh_offset = namesAt;
        sh[1].sh_size = names.size();
        sh[2].sh_name = 11;
        sh[2].sh_type = SHT_PROGBITS;
        sh[2].sh_flags = SHF_ALLOC;
        sh[2].sh_offset = blockAt;
        sh[2].sh_size = block.size();
        std::memcpy(&bytes[shoff], sh, sizeof sh);
    }
    // Points into bytes, so edits change the image directly; the pointer is good until bytes is
    // resized or reassigned.
    Elf64_Ehdr* header() { return reinterpret_cast<Elf64_Ehdr*>(&bytes[0]); }
    Elf64_Shdr* section(int i) { return reinterpret_cast<Elf64_Shdr*>(&bytes[shoff + i * sizeof(Elf64_Shdr)]); }
};

// Twelve leading bytes, then the texts with a zero after each, then one more zero that closes the
// list. The length 12 is given so the bytes are taken as they are.
std::string Block(const std::string& texts) { return std::string("ZOLTVER1\x09\x04\xb0\x04", 12) + texts + '\0'; }

const std::string kGoodBlock = Block(std::string("ProductName=Z\0FileVersion=2.5.1.7\0", 34));
}  // namespace

class GetFileVersion : public testing::Test {
protected:
    std::string Write(const std::string& bytes) {
        // The counter gives each image its own file name, so writes within a test do not overwrite
        // each other.
        std::string path = dir / ("elf" + std::to_string(count_++));
        WriteText(path, bytes);
        return path;
    }
    TempFolder dir;

private:
    int count_ = 0;
};

TEST_F(GetFileVersion, TheTestProgramCarriesTheBuildVersion) {
    char out[64] = "";
    // /proc/self/exe is the running program itself, so this reads the version the build put into
    // the test binary.
    ASSERT_EQ(GetFileVersionA("/proc/self/exe", out, sizeof out), 1);
    EXPECT_STREQ(out, ZOLT_EXPECTED_FILE_VERSION);
    wchar_t wide[64] = L"";
    ASSERT_EQ(GetFileVersionW(L"/proc/self/exe", wide, 64), 1);
    std::string expected = ZOLT_EXPECTED_FILE_VERSION;
    EXPECT_EQ(std::wstring(wide), std::wstring(expected.begin(), expected.end()));
}

TEST_F(GetFileVersion, NoVersionBlockLeavesOutUntouched) {
    char out[16] = "untouched";
    EXPECT_EQ(GetFileVersionA("/bin/true", out, sizeof out), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(GetFileVersionA((dir / "missing").c_str(), out, sizeof out), 0);
    EXPECT_EQ(GetFileVersionA(Write("just some text, not ELF").c_str(), out, sizeof out), 0);
    EXPECT_EQ(GetFileVersionA(nullptr, out, sizeof out), 0);
    EXPECT_STREQ(out, "untouched");
}

TEST_F(GetFileVersion, OutLengthRules) {
    const std::string path = Write(ElfImage(kGoodBlock).bytes);
    std::wstring wpath(path.begin(), path.end());
    // The length counts the terminator: 4 leaves room for "2.5", 1 for the terminator alone, and 0
    // writes nothing. The result is 1 each time, so it does not tell whether the text was cut.
    struct Case {
        uint64_t length;
        const char* text;
    } narrow[] = {{64, "2.5.1.7"}, {8, "2.5.1.7"}, {4, "2.5"}, {2, "2"}, {1, ""}, {0, "untouched"}};
    for (const Case& c : narrow) {
        char out[16] = "untouched";
        EXPECT_EQ(GetFileVersionA(path.c_str(), out, c.length), 1);
        EXPECT_STREQ(out, c.text) << c.length;
    }
    // A null output still reports whether the file has a version block.
    EXPECT_EQ(GetFileVersionA(path.c_str(), nullptr, 16), 1);
    // The wide length is signed, and a negative one acts like 0.
    struct WideCase {
        int length;
        const wchar_t* text;
    } wide[] = {{64, L"2.5.1.7"}, {4, L"2.5"}, {1, L""}, {0, L"untouched"}, {-3, L"untouched"}};
    for (const WideCase& c : wide) {
        wchar_t out[16] = L"untouched";
        EXPECT_EQ(GetFileVersionW(wpath.c_str(), out, c.length), 1);
        EXPECT_STREQ(out, c.text) << c.length;
    }
}

TEST_F(GetFileVersion, BlockWithoutFileVersionGivesAnEmptyText) {
    char out[16] = "untouched";
    EXPECT_EQ(GetFileVersionA(Write(ElfImage(Block(std::string("ProductVersion=1\0", 17))).bytes).c_str(), out, 16), 1);
    EXPECT_STREQ(out, "");
    strcpy(out, "untouched");
    EXPECT_EQ(GetFileVersionA(Write(ElfImage(Block("")).bytes).c_str(), out, 16), 1);
    EXPECT_STREQ(out, "");
    // An unterminated last text is not read past the block.
    strcpy(out, "untouched");
    // Built without Block(), which would add the closing zero this case has to lack.
    std::string cut = std::string("ZOLTVER1\x09\x04\xb0\x04", 12) + "FileVersion=9.9";
    EXPECT_EQ(GetFileVersionA(Write(ElfImage(cut).bytes).c_str(), out, 16), 1);
    EXPECT_STREQ(out, "");
}

TEST_F(GetFileVersion, BrokenFilesGiveZero) {
    std::vector<std::pair<const char*, ElfImage>> corpus;
    // Every case starts from a fresh good image, so a 0 can be traced to the one change made to
    // it.
    auto add = [&](const char* what, auto change) {
        ElfImage image(kGoodBlock);
        change(image);
        corpus.emplace_back(what, image);
    };
    add("bad magic", [](ElfImage& e) { e.bytes[1] = 'X'; });
    add("32-bit class", [](ElfImage& e) { e.header()->e_ident[EI_CLASS] = ELFCLASS32; });
    add("big-endian", [](ElfImage& e) { e.header()->e_ident[EI_DATA] = ELFDATA2MSB; });
    add("table past the end", [](ElfImage& e) { e.header()->e_shoff = e.bytes.size() - 10; });
    // The sum wraps: 2^64 - 9 plus the 192 bytes of three entries is 183, less than the 328 bytes
    // of the file. A check that just adds offset and size would accept it.
    add("table offset overflows", [](ElfImage& e) { e.header()->e_shoff = ~0ull - 8; });
    add("huge count", [](ElfImage& e) { e.header()->e_shnum = 0xFFFE; });
    add("zero entry size", [](ElfImage& e) { e.header()->e_shentsize = 0; });
    add("short entry size", [](ElfImage& e) { e.header()->e_shentsize = 16; });
    add("name table index out of range", [](ElfImage& e) { e.header()->e_shstrndx = 7; });
    // In ELF a section count of 0 means the real count is in sh_size of entry 0, here far more
    // entries than the file holds.
    add("extended count in a missing entry", [](ElfImage& e) {
        e.header()->e_shnum = 0;
        e.section(0)->sh_size = 1000000;
    });
    add("names past the end", [](ElfImage& e) { e.section(1)->sh_offset = e.bytes.size(); });
    add("names huge", [](ElfImage& e) { e.section(1)->sh_size = ~0ull; });
    add("name offset out of the table", [](ElfImage& e) { e.section(2)->sh_name = 5000; });
    // Leaves four bytes of the name that starts at 11. Its zero lies outside the table, so the
    // name must not be accepted.
    add("name not terminated in the table", [](ElfImage& e) { e.section(1)->sh_size = 15; });
    add("block past the end", [](ElfImage& e) { e.section(2)->sh_offset = e.bytes.size() - 4; });
    // Wraps as well: 89 plus 2^64 - 3 comes to 86.
    add("block size overflows", [](ElfImage& e) { e.section(2)->sh_size = ~0ull - 2; });
    // A section of this type takes up no room in the file, so its offset and size describe no
    // bytes to read.
    add("block without contents", [](ElfImage& e) { e.section(2)->sh_type = SHT_NOBITS; });
    // Ten bytes hold the eight-byte magic but not the whole twelve-byte start of the block.
    add("block without translation", [](ElfImage& e) { e.section(2)->sh_size = 10; });
    add("block with wrong magic", [](ElfImage& e) { e.bytes[e.section(2)->sh_offset + 7] = '2'; });
    for (auto& [what, image] : corpus) {
        char out[16] = "untouched";
        EXPECT_EQ(GetFileVersionA(Write(image.bytes).c_str(), out, 16), 0) << what;
        EXPECT_STREQ(out, "untouched") << what;
    }
    ElfImage truncated(kGoodBlock);
    // Cuts at nothing, inside the header, one byte short of it, right after it, and six bytes into
    // the second section entry.
    for (size_t size : {size_t(0), size_t(10), size_t(63), size_t(64), truncated.shoff + 70}) {
        char out[16] = "untouched";
        EXPECT_EQ(GetFileVersionA(Write(truncated.bytes.substr(0, size)).c_str(), out, 16), 0) << size;
    }
}

TEST_F(GetFileVersion, RandomDamageIsReadSafely) {
    const ElfImage good(kGoodBlock);
    const std::string path = dir / "fuzz";
    // A fixed seed repeats the same 400 damaged files on each run.
    std::mt19937 random(20240305);
    for (int round = 0; round < 400; ++round) {
        std::string bytes = good.bytes;
        int flips = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<char>(random());
        WriteText(path, bytes);
        char out[16];
        int result = GetFileVersionA(path.c_str(), out, sizeof out);
        // Either result is right, since a changed byte may fall on padding or on a text that does
        // not matter. What counts is that the call returns and, on 1, leaves a terminated text
        // within the 16 bytes.
        EXPECT_TRUE(result == 0 || result == 1);
        if (result == 1) {
            EXPECT_LT(strlen(out), sizeof out);
        }
    }
}
