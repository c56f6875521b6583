#pragma once
// The direct entries of a folder, sorted by name (byte order), without "." and "..".
#include <string>
#include <vector>

struct PlatformFolderEntry {
    std::string name;
    bool isFolder;  // a link to a folder counts as a folder
    bool isLink;
};

// False (and out empty) when the folder cannot be opened or the path is empty.
bool PlatformListFolder(const char* folder, std::vector<PlatformFolderEntry>& out);
