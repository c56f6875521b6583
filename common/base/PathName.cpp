/*
 * Joins, trims and splits path names held in caller buffers, as pure text work without touching
 * the file system. Each operation is one template, with a narrow and a wide function on top.
 * LastSeparator and ExtensionDot find the places to cut, and CopyCut writes the results built in a
 * string. Output buffers carry no size except in GetFileExtName; the others rely on the
 * kMaxPathChars limit.
 */
#include "common/base/PathName.h"

#include <cstring>
#include <string>

#include "common/base/system_path_internal.h"
#include "common/base/text_compare_internal.h"

namespace {
template <typename Ch>
using Text = std::basic_string<Ch>;

// out needs room for kMaxPathChars characters and the terminator; longer text is cut without
// notice.
template <typename Ch>
void CopyCut(Ch* out, const Text<Ch>& text) {
    size_t n = text.size() < kMaxPathChars ? text.size() : kMaxPathChars;
    std::memmove(out, text.data(), n * sizeof(Ch));
    out[n] = 0;
}

template <typename Ch>
size_t LastSeparator(const Ch* s, size_t len) {
    // i stays one above the tested index, so the unsigned counter can reach 0 without wrapping.
    for (size_t i = len; i > 0; --i)
        if (IsPathSeparator(s[i - 1])) return i - 1;
    return Text<Ch>::npos;
}

// Position of the extension's dot within the file name, or npos.
template <typename Ch>
size_t ExtensionDot(const Ch* s, size_t len) {
    size_t sep = LastSeparator(s, len);
    // Starting after the last separator keeps a dot in a folder name out: "a.b/c" has no
    // extension.
    size_t begin = sep == Text<Ch>::npos ? 0 : sep + 1;
    for (size_t i = len; i > begin; --i)
        if (s[i - 1] == '.') return i - 1;
    return Text<Ch>::npos;
}

template <typename Ch>
int CombinePathNameT(Ch* out, const Ch* folder, const Ch* name) {
    if (out == nullptr) return 0;
    // Built apart from out, so out may be the same buffer as folder or name.
    Text<Ch> text;
    if (folder != nullptr) text = folder;
    // An empty folder adds no separator, as that would turn a relative name into one below the
    // root.
    if (!text.empty() && !IsPathSeparator(text.back())) text += Ch('/');
    if (name != nullptr) text += name;
    CopyCut(out, text);
    return 1;
}

template <typename Ch>
int FixToPathNameT(Ch* path) {
    if (path == nullptr) return 0;
    size_t len = TextLength(path);
    // An empty path stays empty rather than becoming the root. The buffer must have room for one
    // more character.
    if (len > 0 && len < kMaxPathChars && !IsPathSeparator(path[len - 1])) {
        path[len] = Ch('/');
        path[len + 1] = 0;
    }
    // The length before a separator was added: "a/b" becomes "a/b/" and gives 3.
    return static_cast<int>(len);
}

template <typename Ch>
void FixToFileNameT(Ch* path) {
    if (path == nullptr) return;
    size_t len = TextLength(path);
    // Removes a single separator, so "/" becomes empty.
    if (len > 0 && IsPathSeparator(path[len - 1])) path[len - 1] = 0;
}

template <typename Ch>
int GetFileParentDirT(Ch* out, const Ch* path, bool keepSeparator) {
    if (out == nullptr || path == nullptr) return 0;
    Text<Ch> text(path);
    if (text.size() > kMaxPathChars) text.resize(kMaxPathChars);
    // A trailing separator belongs to the last name: "/a/b/" is treated as "/a/b", whose parent is
    // "/a". A lone "/" ends up with an empty parent, as does a name without any separator.
    if (!text.empty() && IsPathSeparator(text.back())) text.pop_back();
    size_t sep = LastSeparator(text.data(), text.size());
    if (sep == Text<Ch>::npos)
        text.clear();
    else
        text.resize(keepSeparator || sep == 0 ? sep + 1 : sep);  // the root keeps its "/"
    CopyCut(out, text);
    return 1;
}

template <typename Ch>
int GetFileShortNameT(Ch* out, const Ch* path) {
    if (out == nullptr || path == nullptr) return 0;
    size_t len = TextLength(path);
    size_t sep = LastSeparator(path, len);
    // The temporary string lets out be the same buffer as path. A path ending in a separator gives
    // an empty name.
    CopyCut(out, Text<Ch>(sep == Text<Ch>::npos ? path : path + sep + 1));
    return 1;
}

// The extension comes without its dot: "a.tar.gz" gives "gz", and ".profile" gives "profile".
template <typename Ch>
void GetFileExtNameT(const Ch* path, Ch* out, int outLength) {
    if (out == nullptr || outLength <= 0) return;
    size_t len = TextLength(path);
    size_t dot = path == nullptr ? Text<Ch>::npos : ExtensionDot(path, len);
    size_t n = dot == Text<Ch>::npos ? 0 : len - dot - 1;
    // One place is kept for the terminator, so "jpeg" in a buffer of 4 becomes "jpe".
    if (n > static_cast<size_t>(outLength - 1)) n = static_cast<size_t>(outLength - 1);
    if (n > 0) std::memmove(out, path + dot + 1, n * sizeof(Ch));
    out[n] = 0;
}

// The old dot is replaced too, so ext brings its own: "a.txt" with ".md" gives "a.md". Without an
// old extension ext is appended, and an empty ext removes the old one.
template <typename Ch>
void SetFileExtNameT(Ch* path, const Ch* ext) {
    if (path == nullptr || ext == nullptr) return;
    size_t len = TextLength(path);
    size_t dot = ExtensionDot(path, len);
    size_t keep = dot == Text<Ch>::npos ? len : dot;
    size_t extLen = TextLength(ext);
    // A result that is too long leaves path unchanged instead of being cut.
    if (keep + extLen > kMaxPathChars) return;
    std::memmove(path + keep, ext, extLen * sizeof(Ch));
    path[keep + extLen] = 0;
}
}  // namespace

int CombinePathNameA(char* out, const char* folder, const char* name) { return CombinePathNameT(out, folder, name); }
int CombinePathNameW(wchar_t* out, const wchar_t* folder, const wchar_t* name) {
    return CombinePathNameT(out, folder, name);
}
int FixToPathNameA(char* path) { return FixToPathNameT(path); }
int FixToPathNameW(wchar_t* path) { return FixToPathNameT(path); }
void FixToFileNameA(char* path) { FixToFileNameT(path); }
void FixToFileNameW(wchar_t* path) { FixToFileNameT(path); }
// The two widths differ: for "/a/b" the narrow form gives "/a" and the wide form "/a/".
int GetFileParentDirA(char* out, const char* path) { return GetFileParentDirT(out, path, false); }
int GetFileParentDirW(wchar_t* out, const wchar_t* path) { return GetFileParentDirT(out, path, true); }
int GetFileShortNameA(char* out, const char* path) { return GetFileShortNameT(out, path); }
int GetFileShortNameW(wchar_t* out, const wchar_t* path) { return GetFileShortNameT(out, path); }
void GetFileExtNameA(const char* path, char* out, int outLength) { GetFileExtNameT(path, out, outLength); }
void GetFileExtNameW(const wchar_t* path, wchar_t* out, int outLength) { GetFileExtNameT(path, out, outLength); }
void SetFileExtNameA(char* path, const char* ext) { SetFileExtNameT(path, ext); }
void SetFileExtNameW(wchar_t* path, const wchar_t* ext) { SetFileExtNameT(path, ext); }
