/*
 * Lists the direct entries of one folder, splits them into folders and files, and joins names into
 * paths. ListFolderEntries puts only files through ExtensionPasses; recursion is left to the
 * caller.
 */
#include "common/base/folder_walk_internal.h"

#include <cstring>

#include "common/base/system_path_internal.h"
#include "common/base/text_compare_internal.h"

// The extension starts at the last dot and includes it: "a.tar.gz" is tested as ".gz", so filter
// items need their dot as well. A name without a dot fails every non-empty filter.
bool ExtensionPasses(const std::string& name, const char* filter) {
    if (filter == nullptr || *filter == '\0') return true;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const char* ext = name.c_str() + dot;
    const size_t extLen = name.size() - dot;
    // Every item is tried as a whole: '.dat2;.dat' must still let ".dat" through.
    for (const char* item = filter;;) {
        const char* end = std::strchr(item, ';');
        size_t len = end == nullptr ? std::strlen(item) : static_cast<size_t>(end - item);
        if (len == extLen && RangesMatch(item, ext, len, true)) return true;
        if (end == nullptr) return false;
        item = end + 1;
    }
}

bool ListFolderEntries(const std::string& folder, std::vector<PlatformFolderEntry>* folders,
                       std::vector<PlatformFolderEntry>* files, const char* filter, bool includeHidden) {
    std::vector<PlatformFolderEntry> entries;
    if (!PlatformListFolder(folder.c_str(), entries)) return false;
    // Entries are appended to the caller's lists, which are not emptied here.
    for (PlatformFolderEntry& entry : entries) {
        if (!includeHidden && entry.name[0] == '.') continue;
        if (entry.isFolder) {
            if (folders != nullptr) folders->push_back(std::move(entry));
        } else if (files != nullptr && ExtensionPasses(entry.name, filter)) {
            files->push_back(std::move(entry));
        }
    }
    return true;
}

// An existing trailing separator is not doubled, so "/" and "a" give "/a"; an empty folder gives
// the bare name.
std::string JoinPath(const std::string& folder, const std::string& name) {
    std::string out = folder;
    if (!out.empty() && !IsPathSeparator(out.back())) out += '/';
    out += name;
    return out;
}
