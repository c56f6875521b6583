#pragma once
// The listing behind the folder functions, in UTF-8 with "/" separators, without the 259
// character limit of path buffers.
#include <string>
#include <vector>

#include "common/platform/folder_listing.h"

// True when the extension of name (from its last ".", dot included) equals one ";"-separated
// item of filter, ignoring case. A null or empty filter passes everything.
bool ExtensionPasses(const std::string& name, const char* filter);

// Direct entries of folder: subfolders (links to folders included, see isLink) and the files
// that pass the filter. Hidden entries (leading ".") only with includeHidden. Null lists are
// not filled. False when the folder cannot be listed.
bool ListFolderEntries(const std::string& folder, std::vector<PlatformFolderEntry>* folders,
                       std::vector<PlatformFolderEntry>* files, const char* filter, bool includeHidden);

// folder + "/" (unless empty or ending in a separator) + name.
std::string JoinPath(const std::string& folder, const std::string& name);
