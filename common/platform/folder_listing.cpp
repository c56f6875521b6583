#include "common/platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

bool PlatformListFolder(const char* folder, std::vector<PlatformFolderEntry>& out) {
    out.clear();
    // An empty path (also what an unconvertible wide path becomes) never means the current
    // folder: a delete must not land there by accident.
    if (folder == nullptr || *folder == '\0') return false;
    DIR* dir = opendir(folder);
    if (dir == nullptr) return false;
    const int fd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '\0' || (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))))
            continue;
        PlatformFolderEntry item{name, entry->d_type == DT_DIR, entry->d_type == DT_LNK};
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st;
            if (entry->d_type == DT_UNKNOWN && fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                item.isLink = S_ISLNK(st.st_mode);
            // A link is listed as what it points to; a dangling one as a file.
            if (fstatat(fd, name, &st, 0) == 0) item.isFolder = S_ISDIR(st.st_mode);
        }
        out.push_back(std::move(item));
    }
    closedir(dir);
    std::sort(out.begin(), out.end(),
              [](const PlatformFolderEntry& a, const PlatformFolderEntry& b) { return a.name < b.name; });
    return true;
}
