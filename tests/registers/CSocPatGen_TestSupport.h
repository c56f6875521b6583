/*
 * Gives tests a decoded view of a register list, so they can check bit fields and links instead of
 * raw words. A list is first flattened to 64-bit words, which DecodePattern turns into contents of
 * 20 bytes and raw item words. Decoding does not stop at a malformed sequence but clears
 * wellFormed and goes on, so a caller has to look at that flag before relying on the result. The
 * same 64-bit form is read from a reference script's output, which makes the two directly
 * comparable. A separate capture class records trace lines for as long as it lives.
 */
#pragma once
// Reads chirp-pattern register items back into descriptors, independent of the generator's
// own code: words are collected from the data window and filed by the command that follows.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/PeerRun.h"
#include "tests/support/TestPaths.h"
#include "common/base/BufferBits.h"
#include "common/base/CPtrListCtrl.h"
#include "common/base/DbgOutput.h"

// The list's pointers are not addresses of objects: the register address and value are packed into
// the pointer value itself, so they are converted and must not be dereferenced. The upper half
// needs 64-bit pointers.
inline std::vector<uint64_t> ListItems(CPtrCtrl& list) {
    std::vector<uint64_t> items;
    for (int i = 0; i < list.GetCount(); ++i)
        items.push_back(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(list.GetAt(i))));
    return items;
}

// The address is widened before the shift, since shifting a 32-bit value by 32 is undefined.
// RegisterItem(0x6000F104, 0) is 0x6000F10400000000.
inline uint64_t RegisterItem(uint32_t address, uint32_t value) { return uint64_t{address} << 32 | value; }

// Item() fills this by position, so the member order has to stay next, count, first, repeat, from
// the lowest bits up.
struct tagDECODED_ITEM {
    int next, count, first, repeat;
};

struct tagDECODED_PATTERN {
    std::vector<std::array<unsigned char, 20>> contents;  // in index order
    // Kept as raw words because the width of the first-content field depends on the version, which
    // the caller passes to Item().
    std::vector<uint32_t> items;
    bool wellFormed = true;  // indexes consecutive, blocks complete, every command followed by 0

    // Bits are counted through the whole 20 bytes and both ends are included, so word w of a
    // content is 32 * w to 32 * w + 31. The content index is not checked.
    uint32_t Field(int content, int first, int last) const {
        return GetBufferValueByBit(contents[content].data(), 20, first, last);
    }
    // version 1: first content in bits 10-14; version 2: bits 10-15.
    tagDECODED_ITEM Item(int index, int version) const {
        const uint32_t w = items[index];
        // The word 0x00018020 has bit 15 set: version 1 reads first content 0, version 2 reads 32.
        // Next is 0, count 1 and repeat 1 in both.
        return {int(w & 0x1F), int(w >> 5 & 0x1F), int(w >> 10 & (version == 1 ? 0x1F : 0x3F)), int(w >> 16)};
    }
};

inline tagDECODED_PATTERN DecodePattern(const std::vector<uint64_t>& regs) {
    tagDECODED_PATTERN out;
    uint32_t words[4] = {};
    int wordCount = 0;
    std::array<unsigned char, 20> content{};
    for (size_t i = 0; i < regs.size(); ++i) {
        const uint32_t address = uint32_t(regs[i] >> 32), value = uint32_t(regs[i]);
        if (address >= 0x6000F110 && address <= 0x6000F11C) {
            // Address 0x6000F118 goes to slot 2. The counter counts writes, not distinct slots,
            // and is compared once a command arrives.
            words[(address - 0x6000F110) / 4] = value;
            ++wordCount;
            continue;
        }
        // The zero that closes a command is skipped together with it below, so a zero met here has
        // no command before it.
        if (address != 0x6000F104 || value == 0) {
            out.wellFormed = false;
            continue;
        }
        const uint32_t kind = value >> 16, index = value & 0xFFFF;
        if (i + 1 >= regs.size() || regs[i + 1] != RegisterItem(0x6000F104, 0)) out.wellFormed = false;
        // Skips the word after the command even when it is not the expected zero; in that case the
        // flag is already cleared.
        ++i;
        if (kind == 0x0101) {
            if (wordCount != 4 || index != out.contents.size()) out.wellFormed = false;
            // Bytes are taken from the lowest up, so bit 0 of word 0 becomes bit 0 of byte 0.
            for (int k = 0; k < 16; ++k)
                content[k] = static_cast<unsigned char>(words[k / 4] >> (8 * (k % 4)));
        } else if (kind == 0x0201) {
            // The content is added after its second half, so both halves are checked against the
            // same size and must carry the same index.
            if (wordCount != 1 || index != out.contents.size()) out.wellFormed = false;
            for (int k = 0; k < 4; ++k) content[16 + k] = static_cast<unsigned char>(words[0] >> (8 * k));
            out.contents.push_back(content);
        } else if (kind == 0x1001) {
            if (wordCount != 1 || index != out.items.size()) out.wellFormed = false;
            out.items.push_back(words[0]);
        } else {
            out.wellFormed = false;
        }
        // Also runs after an unknown command, so its data words do not count towards the next
        // block.
        wordCount = 0;
    }
    return out;
}

// True when every item plays contents that were written and every next names an item.
inline bool ItemsStayInside(const tagDECODED_PATTERN& p, int version) {
    for (size_t i = 0; i < p.items.size(); ++i) {
        const tagDECODED_ITEM item = p.Item(int(i), version);
        // First 3 with count 1 fits four contents, as 3 + 1 is not above 4; count 2 does not. A
        // pattern without items passes.
        if (item.count < 1 || item.first + item.count > int(p.contents.size())) return false;
        if (item.next >= int(p.items.size())) return false;
    }
    return true;
}

// Runs the reference script on one case: its register lines and, for patterns, the OUT line.
inline bool RunReference(const std::string& caseName, std::vector<uint64_t>& regs, std::vector<double>& out) {
    const zolt_test::PeerResult result =
        zolt_test::RunPeer({zolt_test::TestSourceDir() + "/reference/socpatgen_reference.py", {caseName}});
    EXPECT_TRUE(zolt_test::PeerOk(result));
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned address = 0, value = 0;
        // A register line holds two hexadecimal fields. An OUT line fails this scan at its first
        // letter and falls through to the next branch.
        if (std::sscanf(line.c_str(), "%8X %8X", &address, &value) == 2) {
            regs.push_back(RegisterItem(address, value));
        } else if (line.compare(0, 4, "OUT ") == 0) {
            char* end = nullptr;
            // The first conversion leaves end behind its number, where the second starts, so one
            // line adds two values.
            out.push_back(std::strtod(line.c_str() + 4, &end));
            out.push_back(std::strtod(end, nullptr));
        }
    }
    return result.Ok();
}

// Collects the trace lines written while it lives.
class CSocPatGen_TraceCapture {
public:
    // The callback holds this object's address, which is why copying is deleted and the destructor
    // has to unregister it.
    CSocPatGen_TraceCapture() { DbgOutputAddCallback(&CSocPatGen_TraceCapture::OnLine, this); }
    ~CSocPatGen_TraceCapture() { DbgOutputDelCallback(&CSocPatGen_TraceCapture::OnLine); }
    CSocPatGen_TraceCapture(const CSocPatGen_TraceCapture&) = delete;
    CSocPatGen_TraceCapture& operator=(const CSocPatGen_TraceCapture&) = delete;

    int Count(int level, const std::string& part) const {
        int n = 0;
        for (const auto& line : mLines)
            if (line.first == level && line.second.find(part) != std::string::npos) ++n;
        return n;
    }

private:
    static void OnLine(void* user, int level, const char* line, int length) {
        // The copy is bounded by the given length and outlives the callback's buffer.
        static_cast<CSocPatGen_TraceCapture*>(user)->mLines.emplace_back(level,
                                                                       std::string(line, size_t(length)));
    }
    std::vector<std::pair<int, std::string>> mLines;
};
