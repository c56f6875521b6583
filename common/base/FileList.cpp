/*
 * Fills CPtrCtrl lists with names or paths of folder entries. ListFolder handles one folder and
 * empties the given lists first; ListSubFolders walks a tree through ListTree and adds to what the
 * list already holds. The strings are allocated here with new[] and the lists carry plain
 * pointers, so the caller frees them with the FreeFileList function of the same character type.
 */
#include "common/base/FileList.h"

#include <new>
#include <string>
#include <vector>

#include "common/base/CPtrCtrl.h"
#include "common/base/folder_walk_internal.h"
#include "common/base/system_path_internal.h"

namespace {
template <typename Ch>
using Text = std::basic_string<Ch>;

// The unnamed second parameter only picks the overload, so that templates can write FromUtf8(name,
// Ch()).
Text<char> FromUtf8(const std::string& text, char) { return text; }
Text<wchar_t> FromUtf8(const std::string& text, wchar_t) {
    return ToWideText(text.c_str(), static_cast<int>(text.size()));
}

template <typename Ch>
Text<Ch> Join(const Text<Ch>& folder, const Text<Ch>& name) {
    Text<Ch> out = folder;
    // An empty folder gets no slash, as "/name" would point at the root. "logs" and "a.txt" give
    // "logs/a.txt".
    if (!out.empty() && !IsPathSeparator(out.back())) out += Ch('/');
    return out + name;
}

// A failed allocation skips the entry.
template <typename Ch>
void AddString(CPtrCtrl* list, const Text<Ch>& text) {
    // One extra element for the terminator, which basic_string::copy does not write.
    Ch* copy = new (std::nothrow) Ch[text.size() + 1];
    if (copy == nullptr) return;
    text.copy(copy, text.size());
    copy[text.size()] = 0;
    list->AddData(copy, -1);
}

// A null filter becomes an empty one, since std::string must not be built from a null pointer.
std::string NarrowFilter(const char* filter) { return filter == nullptr ? std::string() : std::string(filter); }
std::string NarrowFilter(const wchar_t* filter) { return ToNarrowText(filter, -1); }

template <typename Ch>
void ListFolder(const Ch* folder, CPtrCtrl* outFolders, CPtrCtrl* outFiles, const Ch* filter, int includeHidden,
                int fullPath) {
    // Emptied before any check, so a failed call leaves empty lists. DeleteAll does not free the
    // strings, which is why FreeList deletes them itself; a list filled earlier must go through
    // FreeFileList before it is reused here.
    if (outFolders != nullptr) outFolders->DeleteAll();
    if (outFiles != nullptr) outFiles->DeleteAll();
    if (folder == nullptr) return;
    std::vector<PlatformFolderEntry> folders;
    std::vector<PlatformFolderEntry> files;
    const std::string narrowFilter = NarrowFilter(filter);
    // A null vector pointer marks a kind of entry the caller did not ask for.
    if (!ListFolderEntries(SystemPath(folder), outFolders != nullptr ? &folders : nullptr,
                           outFiles != nullptr ? &files : nullptr, narrowFilter.c_str(), includeHidden != 0))
        return;
    // Full paths are built on the folder as the caller wrote it, not on its SystemPath form.
    const Text<Ch> given(folder);
    auto emit = [&](CPtrCtrl* list, const std::vector<PlatformFolderEntry>& entries) {
        for (const PlatformFolderEntry& entry : entries) {
            Text<Ch> name = FromUtf8(entry.name, Ch());
            AddString<Ch>(list, fullPath ? Join(given, name) : name);
        }
    };
    if (outFolders != nullptr) emit(outFolders, folders);
    if (outFiles != nullptr) emit(outFiles, files);
}

template <typename Ch>
void ListTree(const Text<Ch>& folder, CPtrCtrl* outFiles, const std::string& filter, bool includeHidden,
              bool recurse) {
    std::vector<PlatformFolderEntry> folders;
    std::vector<PlatformFolderEntry> files;
    // Without recurse the folders vector stays empty and the loop over it does nothing.
    if (!ListFolderEntries(SystemPath(folder.c_str()), recurse ? &folders : nullptr, &files, filter.c_str(),
                           includeHidden))
        return;
    // Subfolders come before the folder's own files: a tree with a.txt and sub/b.txt lists
    // sub/b.txt first. Links are not entered, so a link back up the tree cannot cause endless
    // recursion.
    for (const PlatformFolderEntry& sub : folders)
        if (!sub.isLink) ListTree(Join(folder, FromUtf8(sub.name, Ch())), outFiles, filter, includeHidden, recurse);
    for (const PlatformFolderEntry& file : files) AddString<Ch>(outFiles, Join(folder, FromUtf8(file.name, Ch())));
}

template <typename Ch>
void ListSubFolders(const Ch* root, const Ch* relative, CPtrCtrl* outFiles, const Ch* filter, int includeHidden,
                    int recurse) {
    if (outFiles == nullptr) return;
    // A null part counts as empty. Root "data" without a relative part becomes "data/", and the
    // next Join sees that slash and adds no second one.
    Text<Ch> folder = Join(root == nullptr ? Text<Ch>() : Text<Ch>(root),
                           relative == nullptr ? Text<Ch>() : Text<Ch>(relative));
    ListTree(folder, outFiles, NarrowFilter(filter), includeHidden != 0, recurse != 0);
}

template <typename Ch>
void FreeList(CPtrCtrl* list) {
    if (list == nullptr) return;
    const int count = list->GetCount();
    // delete[] has to see the element type used with new[], so a wide list must not be passed to
    // FreeFileListA, nor a narrow one to FreeFileListW.
    for (int i = 0; i < count; ++i) delete[] static_cast<const Ch*>(list->GetAt(i));
    // Drops the pointers just freed, so the list can be filled again and a second call finds
    // nothing to free.
    list->DeleteAll();
}
}  // namespace

void GetLocalFolderFileListA(const char* folder, CPtrCtrl* outFolders, CPtrCtrl* outFiles, const char* filter,
                             int includeHidden, int fullPath) {
    ListFolder(folder, outFolders, outFiles, filter, includeHidden, fullPath);
}

void GetLocalFolderFileListW(const wchar_t* folder, CPtrCtrl* outFolders, CPtrCtrl* outFiles, const wchar_t* filter,
                             int includeHidden, int fullPath) {
    ListFolder(folder, outFolders, outFiles, filter, includeHidden, fullPath);
}

void GetSubFolderFileListA(const char* root, const char* relative, CPtrCtrl* outFiles, const char* filter,
                           int includeHidden, int recurse) {
    ListSubFolders(root, relative, outFiles, filter, includeHidden, recurse);
}

void GetSubFolderFileListW(const wchar_t* root, const wchar_t* relative, CPtrCtrl* outFiles, const wchar_t* filter,
                           int includeHidden, int recurse) {
    ListSubFolders(root, relative, outFiles, filter, includeHidden, recurse);
}

void FreeFileListA(CPtrCtrl* list) { FreeList<char>(list); }
void FreeFileListW(CPtrCtrl* list) { FreeList<wchar_t>(list); }
