// Requests of any shape reach the file server's handler, confined to a folder two levels below a
// private scratch folder. Anything below the scratch folder but the served folder that changes
// (the served folder's parent included) ends the run at once, before a way out can reach further.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/comm/CSocketFileServer.h"
#include "tests/support/FolderSnapshot.h"

namespace {

void WriteFile(const std::string& path, const char* text) { std::ofstream(path, std::ios::binary) << text; }

struct Served {
    Served() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/zolt_netfile_fuzz_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        scratch = pattern;
        // A neighbourhood to lose: beside the served folder, and one level further up.
        const std::string near = scratch + "/near";
        root = near + "/root";
        std::filesystem::create_directories(root + "/sub");
        std::filesystem::create_directories(near + "/victim_folder/deep");
        std::filesystem::create_directories(scratch + "/far_victim");
        WriteFile(near + "/victim_folder/deep/v", "victim");
        WriteFile(near + "/victim.txt", "victim text");
        WriteFile(scratch + "/far_victim/f", "far");
        WriteFile(root + "/sub/inner.txt", "inner");
        std::filesystem::create_directory_symlink(near + "/victim_folder", root + "/out");
        if (server.SetServedRoot(root.c_str()) == 0) std::abort();
        client.socket = 7;
        before = zolt_test::FolderSnapshot(scratch, root);
    }
    ~Served() {
        std::error_code error;
        std::filesystem::remove_all(scratch, error);
    }
    void CheckNeighbourhood() const {
        const std::string now = zolt_test::FolderSnapshot(scratch, root);
        if (now == before) return;
        std::fprintf(stderr, "served folder left: below %s\nbefore:\n%s\nafter:\n%s\n", scratch.c_str(),
                     before.c_str(), now.c_str());
        std::abort();
    }
    std::string scratch;
    std::string root;
    std::string before;
    CSocketFileServer server;
    tagCLIENTSOCKETINFO client;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Served* served = new Served;
    static const int cleanup = std::atexit([] { delete served; });
    (void)cleanup;
    const int length = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    served->server.OnServerReceiveData(0, &served->client, data, length);
    // Streams opened by this input end with it, as when a client leaves.
    served->server.OnServerCloseClient(0, &served->client);
    served->CheckNeighbourhood();
    return 0;
}
