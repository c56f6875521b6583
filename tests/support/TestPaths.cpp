/*
 * Looks up paths by key in a text file found at run time. The first lookup walks up from the
 * program's folder and loads the file into a map; later ones only search that map. A missing file
 * or key aborts the program with a message.
 */
#include "tests/support/TestPaths.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace zolt_test {
namespace {

constexpr const char* kPathsFile = "zolt_test_paths.txt";

std::filesystem::path ProgramFolder() {
    char buffer[4096];
    // One byte is kept free because readlink does not terminate what it writes.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) {
        return std::filesystem::current_path();
    }
    buffer[n] = '\0';
    return std::filesystem::path(buffer).parent_path();
}

std::map<std::string, std::string> LoadPaths() {
    // The nearest file wins. The root folder is tried too before the loop ends, as its parent is
    // itself.
    for (std::filesystem::path folder = ProgramFolder();; folder = folder.parent_path()) {
        std::ifstream in(folder / kPathsFile);
        if (in) {
            std::map<std::string, std::string> paths;
            std::string line;
            while (std::getline(in, line)) {
                // Only the first equals sign splits, so A=b=c gives key A and value b=c; lines
                // without one are skipped.
                const std::size_t eq = line.find('=');
                if (eq != std::string::npos) {
                    paths[line.substr(0, eq)] = line.substr(eq + 1);
                }
            }
            return paths;
        }
        if (folder == folder.root_path()) {
            break;
        }
    }
    std::fprintf(stderr, "%s not found above %s\n", kPathsFile, ProgramFolder().c_str());
    std::abort();
}

}  // namespace

const char* TestPath(const std::string& key) {
    // Loaded once and never changed, which keeps the returned pointers valid.
    static const std::map<std::string, std::string> paths = LoadPaths();
    const auto found = paths.find(key);
    if (found == paths.end()) {
        std::fprintf(stderr, "%s has no entry %s\n", kPathsFile, key.c_str());
        std::abort();
    }
    return found->second.c_str();
}

const std::string& ProjectSourceDir() {
    static const std::string dir = TestPath("ZOLT_PROJECT_SOURCE_DIR");
    return dir;
}

const std::string& TestBinaryDir() {
    static const std::string dir = TestPath("ZOLT_TEST_BINARY_DIR");
    return dir;
}

std::string SupportDir() { return ProjectSourceDir() + "/tests/support"; }

std::string AreaSourceDir(const char* area) { return ProjectSourceDir() + "/tests/" + area; }

}  // namespace zolt_test
