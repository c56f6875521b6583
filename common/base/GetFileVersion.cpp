#include "common/base/GetFileVersion.h"

#include <cstring>
#include <string>

#include "common/base/system_path_internal.h"
#include "common/platform/elf_section.h"

namespace {
constexpr char kMagic[] = "ZOLTVER1";
constexpr size_t kMagicLength = 8;
constexpr size_t kTranslationLength = 4;  // 16-bit language, 16-bit code page

// False when the file has no version block with a translation entry. value is empty when the
// block holds no FileVersion.
bool ReadFileVersion(const std::string& path, std::string& value) {
    std::string block;
    if (!PlatformReadElfSection(path.c_str(), ".zolt_version", block)) return false;
    if (block.size() < kMagicLength + kTranslationLength || block.compare(0, kMagicLength, kMagic) != 0)
        return false;
    static const std::string kKey = "FileVersion=";
    value.clear();
    // "Key=Value" texts, each terminated, up to an empty one or the end of the block.
    for (size_t pos = kMagicLength + kTranslationLength; pos < block.size();) {
        size_t end = block.find('\0', pos);
        if (end == std::string::npos || end == pos) break;
        if (block.compare(pos, kKey.size(), kKey) == 0 && end - pos >= kKey.size()) {
            value = block.substr(pos + kKey.size(), end - pos - kKey.size());
            break;
        }
        pos = end + 1;
    }
    return true;
}
}  // namespace

int GetFileVersionA(const char* file, char* out, uint64_t outLength) {
    if (file == nullptr) return 0;
    std::string value;
    if (!ReadFileVersion(SystemPath(file), value)) return 0;
    if (out != nullptr && outLength > 0) {
        size_t n = 0;
        if (outLength >= 2) n = value.size() < outLength - 1 ? value.size() : static_cast<size_t>(outLength - 1);
        std::memcpy(out, value.data(), n);
        out[n] = '\0';
    }
    return 1;
}

int GetFileVersionW(const wchar_t* file, wchar_t* out, int outLength) {
    if (file == nullptr) return 0;
    std::string value;
    if (!ReadFileVersion(SystemPath(file), value)) return 0;
    if (out != nullptr && outLength > 0) {
        std::wstring wide = ToWideText(value.c_str(), static_cast<int>(value.size()));
        size_t n = wide.size() < static_cast<size_t>(outLength - 1) ? wide.size() : static_cast<size_t>(outLength - 1);
        std::wmemcpy(out, wide.data(), n);
        out[n] = L'\0';
    }
    return 1;
}
