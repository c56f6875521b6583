#pragma once
// A temporary folder of COM<n> links, published as ZOLT_SERIAL_DIR while it lives.
#include <string>

namespace zolt_test {

class SerialLinkFolder {
public:
    SerialLinkFolder();
    ~SerialLinkFolder();
    SerialLinkFolder(const SerialLinkFolder&) = delete;
    SerialLinkFolder& operator=(const SerialLinkFolder&) = delete;

    const std::string& Path() const { return mPath; }
    bool Link(const std::string& name, const std::string& target);
    // Points an existing or new link at another target in one step (a new link renamed over the
    // old one), so a reopen never finds the name missing.
    bool Relink(const std::string& name, const std::string& target);
    bool AddFile(const std::string& name);
    void Remove(const std::string& name);

private:
    std::string mPath;
};

}  // namespace zolt_test
