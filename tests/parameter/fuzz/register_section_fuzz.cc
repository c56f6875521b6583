// Register sections on any text: parse, write, parse gives the same items in every list. The
// written text is read back as the configuration loader reads it, blanks and tabs removed.
// Byte 0 picks the section the rest of the input is the body of.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/base/CBaseStringA.h"
#include "dataprocess/parameter/RadarRegisterSection.h"

namespace {
std::string Header(int list) {
    static const char* const kKinds[4] = {"MODCALIBRATION", "CHIPSTOP", "CHIPCONFIG", "CHIPSTART"};
    if (list == tagRADAR_REGISTER_INFO::FPGA_LIST_INDEX) return "[FPGACONFIGREGISTER]";
    return std::string("[") + kKinds[list / 4] + "REGISTER" + std::to_string(list % 4) + "]";
}

std::string Write(tagRADAR_REGISTER_INFO& info) {
    CBaseStringA out;
    for (int chip = 0; chip < tagRADAR_REGISTER_INFO::CHIP_COUNT; ++chip)
        RadarParameter_GenerateChipRegisterInfo(chip, &info, "0x%08X = 0x%08X\r\n", &out);
    RadarParameter_GenerateFPGARegisterInfo(&info, "0x%08X = 0x%08X\r\n", &out);
    return std::string(out.GetString(), static_cast<size_t>(out.GetLength()));
}

// Every section of the written text back into info: blocks end at an empty line.
void Parse(std::string_view text, tagRADAR_REGISTER_INFO& info) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view block = text.substr(start, end - start);
        const size_t eol = block.find("\r\n");
        const std::string_view header = block.substr(0, eol);
        const std::string_view body =
            eol == std::string_view::npos ? std::string_view() : block.substr(eol + 2);
        RadarParameter_ProcessRegisterInfo(header.data(), static_cast<int>(header.size()), body.data(),
                                           static_cast<int>(body.size()), &info);
        start = end + 4;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const std::string header = Header(data[0] % tagRADAR_REGISTER_INFO::LIST_COUNT);
    tagRADAR_REGISTER_INFO parsed;
    RadarParameter_ProcessRegisterInfo(header.data(), static_cast<int>(header.size()),
                                       reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1),
                                       &parsed);
    const std::string written = Write(parsed);
    std::string compact = written;
    compact.erase(
        std::remove_if(compact.begin(), compact.end(), [](char c) { return c == ' ' || c == '\t'; }),
        compact.end());
    tagRADAR_REGISTER_INFO reparsed;
    Parse(compact, reparsed);
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k) {
        CPtrListCtrl* a = parsed.GetList(k);
        CPtrListCtrl* b = reparsed.GetList(k);
        if (a->GetCount() != b->GetCount()) std::abort();
        for (int i = 0; i < a->GetCount(); ++i)
            if (a->GetAt(i) != b->GetAt(i)) std::abort();
    }
    if (Write(reparsed) != written) std::abort();
    return 0;
}
