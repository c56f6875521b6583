// One file copy through the library, as a program uses it, for tests that run two at once.
// Usage:
//   net_copy up   <ready file> <go file> <port> <local path> <remote path>
//   net_copy down <ready file> <go file> <port> <remote path> <local path>
//   net_copy http <ready file> <go file> <url> <local path>
// Connects (socket copies), creates the ready file, waits for the go file, copies at most
// 40 MB/s (so that copies started together overlap) and prints "result <n>". Exit status 0
// when the copy gave 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/base/MSTime.h"
#include "common/comm/CHttpFileClient.h"
#include "common/comm/CSocketFileClient.h"
#include "common/comm/HttpAccess.h"
#include "common/comm/HttpFileCopy.h"
#include "common/comm/SocketFileCopy.h"

namespace {

class SteadyPace : public INetFileCopyProgressListener {
public:
    void OnNetFileCopyProgress(uint64_t, uint64_t, uint64_t, double, uint64_t* limit) override {
        *limit = 40u * 1000 * 1000;
    }
};

bool Touch(const char* path) {
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

bool WaitForFile(const char* path) {
    for (int i = 0; i < 120000; ++i) {
        if (std::FILE* file = std::fopen(path, "r")) {
            std::fclose(file);
            return true;
        }
        MS_Sleep(1);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) return 2;
    const std::string mode = argv[1];
    const char* ready = argv[2];
    const char* go = argv[3];
    SteadyPace pace;
    int result = 0;
    if (mode == "http") {
        InitSysLibCURL();
        CHttpFileClient client;
        if (!Touch(ready) || !WaitForFile(go)) return 3;
        result = HttpFileCopyFromServer(&client, argv[4], nullptr, 0, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                        nullptr, argv[5], 0, &pace, 0);
    } else if ((mode == "up" || mode == "down") && argc >= 7) {
        CSocketFileClient client;
        if (client.Create("127.0.0.1", static_cast<uint16_t>(std::atoi(argv[4])), "NetCopy") != 1) return 4;
        if (!Touch(ready) || !WaitForFile(go)) return 3;
        result = mode == "up" ? SocketFileCopyToServer(&client, argv[5], argv[6], 0, &pace, 0)
                              : SocketFileCopyFromServer(&client, argv[5], argv[6], 0, &pace, 0);
        client.Close();
    } else {
        return 2;
    }
    std::printf("result %d\n", result);
    return result == 1 ? 0 : 1;
}
