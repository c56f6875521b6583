/*
 * Wraps the POSIX calls that build, change and clear away a temporary folder of links.
 */
#include "SerialLinkFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace zolt_test {

SerialLinkFolder::SerialLinkFolder() {
    std::string pattern = testing::TempDir() + "zolt_serial_XXXXXX";
    // mkdtemp writes the final name over the X letters, so it needs a writable buffer that ends in
    // a zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // On failure mPath stays empty and the destructor skips the removal.
    if (mkdtemp(buffer.data()) != nullptr) mPath = buffer.data();
    setenv("ZOLT_SERIAL_DIR", mPath.c_str(), 1);
}

SerialLinkFolder::~SerialLinkFolder() {
    unsetenv("ZOLT_SERIAL_DIR");
    if (mPath.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(mPath, error);  // removes links, never what they point at
}

bool SerialLinkFolder::Link(const std::string& name, const std::string& target) {
    return symlink(target.c_str(), (mPath + "/" + name).c_str()) == 0;
}

bool SerialLinkFolder::AddFile(const std::string& name) {
    // Without O_EXCL an existing file is opened and counts as success.
    int fd = open((mPath + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool SerialLinkFolder::Relink(const std::string& name, const std::string& target) {
    const std::string staged = mPath + "/." + name + ".new";
    // A staged link left from an earlier try would make symlink fail.
    unlink(staged.c_str());
    if (symlink(target.c_str(), staged.c_str()) != 0) return false;
    // Both names lie in one folder, so rename can swap them in one step.
    return rename(staged.c_str(), (mPath + "/" + name).c_str()) == 0;
}

void SerialLinkFolder::Remove(const std::string& name) { unlink((mPath + "/" + name).c_str()); }

}  // namespace zolt_test
