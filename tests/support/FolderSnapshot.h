#pragma once
// What a folder holds, as text that changes when anything below it is made, removed, renamed,
// written or touched: for tests and harnesses whose code under test must stay inside one folder
// and must be seen at once when it does not.
#include <string>

namespace zolt_test {

// One line per entry below folder (links not followed), sorted, with its kind, size, inode and
// change times; the folder's own line comes first. The entry at skip (a path below folder) and
// everything under it are left out, so the folder the code may change does not count.
std::string FolderSnapshot(const std::string& folder, const std::string& skip = std::string());
// The same without the folder's own line: what the folder holds. An entry made and removed again
// changes the folder's own times, not this.
std::string FolderEntriesSnapshot(const std::string& folder);

}  // namespace zolt_test
