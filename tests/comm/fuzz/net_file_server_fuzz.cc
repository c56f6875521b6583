// Requests of any shape reach the file server's handler, confined to a scratch folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/comm/CSocketFileServer.h"

namespace {
struct Served {
    Served() {
        char pattern[] = "/tmp/zolt_netfile_fuzz_XXXXXX";
        root = mkdtemp(pattern) != nullptr ? pattern : "/nonexistent";
        if (server.SetServedRoot(root.c_str()) == 0) std::abort();
        client.socket = 7;
    }
    ~Served() {
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    std::string root;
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
    return 0;
}
