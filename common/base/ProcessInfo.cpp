/*
 * Asks the platform layer for a process's image path, cuts the wanted part out of the narrow text,
 * widens it for the W functions and hands it to Store, which checks the length before copying. A
 * failed query or an oversized text leaves the caller's buffer untouched.
 */
#include "common/base/ProcessInfo.h"

#include <string>

#include "common/base/PathName.h"
#include "common/base/process_name_internal.h"
#include "common/base/system_path_internal.h"
#include "common/platform/process_table.h"

namespace {
// A null out still gets the length check, so the result tells whether the text would fit.
template <typename Ch>
bool Store(Ch* out, const std::basic_string<Ch>& text) {
    if (text.size() > kMaxPathChars) return false;
    if (out != nullptr) {
        text.copy(out, text.size());
        out[text.size()] = 0;
    }
    return true;
}

std::wstring Wide(const std::string& text) { return ToWideText(text.c_str(), static_cast<int>(text.size())); }

// The folder part of an image path, by the rules of GetFileParentDirA/W.
std::string ImageFolder(const std::string& path, bool keepSeparator) {
    size_t sep = path.find_last_of("/\\");
    if (sep == std::string::npos) return std::string();
    // For '/usr/bin/app' sep is 8, giving '/usr/bin' or, with keepSeparator, '/usr/bin/'; for
    // '/app' the root separator stays either way.
    return path.substr(0, keepSeparator || sep == 0 ? sep + 1 : sep);
}
}  // namespace

bool ProcessImageName(uint32_t pid, bool fullPath, std::string& out) {
    std::string path;
    if (!PlatformGetProcessImagePath(pid, path)) return false;
    // Without a '/', npos + 1 wraps to 0 and the whole path is taken.
    out = fullPath ? path : path.substr(path.find_last_of('/') + 1);
    return true;
}

uint32_t GetParentProcessID(uint32_t pid) {
    uint32_t parent = 0;
    return PlatformGetParentProcessId(pid, &parent) ? parent : 0xFFFFFFFFu;
}

int GetProgramNameA(uint32_t pid, int fullPath, char* out) {
    std::string name;
    return ProcessImageName(pid, fullPath != 0, name) && Store(out, name) ? 1 : 0;
}

int GetProgramNameW(uint32_t pid, int fullPath, wchar_t* out) {
    std::string name;
    return ProcessImageName(pid, fullPath != 0, name) && Store(out, Wide(name)) ? 1 : 0;
}

int GetProgramPathA(uint32_t pid, char* out) {
    std::string path;
    return PlatformGetProcessImagePath(pid, path) && Store(out, ImageFolder(path, false)) ? 1 : 0;
}

int GetProgramPathW(uint32_t pid, wchar_t* out) {
    std::string path;
    return PlatformGetProcessImagePath(pid, path) && Store(out, Wide(ImageFolder(path, true))) ? 1 : 0;
}
