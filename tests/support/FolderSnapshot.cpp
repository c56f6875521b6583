/*
 * Turns a folder tree into text, so that two calls can be compared to see whether anything in it
 * changed. One walk collects a line per entry from lstat, sorts the lines and puts the folder's
 * own line in front. The variant for entries alone reuses that text and cuts it after the first
 * line end.
 */
#include "FolderSnapshot.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace zolt_test {

static std::string EntryLine(const std::string& relative, const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return relative + " gone\n";
    // ctime is kept beside mtime because a program can set mtime back, but not ctime.
    return relative + " mode=" + std::to_string(st.st_mode) + " size=" + std::to_string(st.st_size) +
           " ino=" + std::to_string(st.st_ino) + " mtime=" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + " ctime=" + std::to_string(st.st_ctim.tv_sec) + "." +
           std::to_string(st.st_ctim.tv_nsec) + "\n";
}

std::string FolderSnapshot(const std::string& folder, const std::string& skip) {
    namespace fs = std::filesystem;
    std::vector<std::string> lines;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, error);
    if (error) return "unreadable " + folder + "\n";
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) return "unreadable below " + folder + "\n";
        const std::string path = it->path().string();
        if (!skip.empty() && path == skip) {
            it.disable_recursion_pending();
            continue;
        }
        lines.push_back(EntryLine(path.substr(folder.size()), path));
    }
    // Directory order is unspecified; unsorted, an unchanged folder could give two different
    // texts.
    std::sort(lines.begin(), lines.end());
    std::string text = EntryLine(".", folder);
    for (const std::string& line : lines) text += line;
    return text;
}

std::string FolderEntriesSnapshot(const std::string& folder) {
    const std::string all = FolderSnapshot(folder);
    const size_t ownEnd = all.find('\n');
    return ownEnd == std::string::npos ? all : all.substr(ownEnd + 1);
}

}  // namespace zolt_test
