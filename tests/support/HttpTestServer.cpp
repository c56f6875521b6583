/*
 * Runs a python HTTP or HTTPS server as a child process for the life of one object. The
 * constructor makes a temporary folder, creates a certificate if TLS is wanted, spawns the script
 * and reads its port from the first line it prints. Each early return leaves the port at 0, which
 * is how callers see a failed start. The request log is a file in that folder, read afresh on each
 * query, and the destructor stops the child before deleting the folder.
 */
#include "tests/support/TestPaths.h"
#include "tests/support/HttpTestServer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/comm/HttpAccess.h"

extern char** environ;

HttpTestServer::HttpTestServer(bool tls) : mTls(tls) {
    std::string pattern = testing::TempDir() + "zolt_http_XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return;
    mFolder = buffer.data();
    std::vector<std::string> args = {"/usr/bin/python3", zolt_test::SupportDir() + "/http_test_server.py",
                                     mFolder + "/log"};
    if (tls) {
        const std::string cert = mFolder + "/cert.pem";
        const std::string key = mFolder + "/key.pem";
        const std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=zolt-test -keyout '" + key +
            "' -out '" + cert + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return;
        args.push_back(cert);
        args.push_back(key);
    }
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, fgets meets end of file if the child exits without
    // printing; otherwise it would block for good.
    close(out[1]);
    if (spawned != 0) {
        mPid = -1;
        close(out[0]);
        return;
    }
    FILE* from = fdopen(out[0], "r");
    char line[64] = {};
    if (from != nullptr && std::fgets(line, sizeof(line), from) != nullptr)
        mPort = static_cast<uint16_t>(std::atoi(line));
    if (from != nullptr) std::fclose(from);
}

HttpTestServer::~HttpTestServer() {
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
    }
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code error;
    if (!mFolder.empty()) std::filesystem::remove_all(mFolder, error);
}

std::string HttpTestServer::Url(const std::string& path) const {
    return std::string(mTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(mPort) + path;
}

std::vector<std::string> HttpTestServer::Log() const {
    std::vector<std::string> lines;
    std::ifstream in(mFolder + "/log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int HttpTestServer::CountRequests(const std::vector<std::string>& fragments) const {
    int count = 0;
    for (const std::string& line : Log()) {
        bool all = true;
        // With no fragments, all stays true and each logged request counts.
        for (const std::string& f : fragments) all = all && line.find(f) != std::string::npos;
        count += all ? 1 : 0;
    }
    return count;
}

std::string HttpPattern(uint64_t offset, size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        // The pattern repeats after 251 * 256 = 64256 bytes. The j / 251 term shifts it slightly
        // every 251 bytes: j = 251 gives 1757 + 1 = 1758, low byte 222. Data delivered from a
        // wrong offset therefore differs from what is expected.
        const uint64_t j = (offset + i) % (251 * 256);
        bytes[i] = static_cast<char>((j * 7 + j / 251) & 0xFF);
    }
    return bytes;
}

void PrepareHttpEnvironment() {
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
        unsetenv(name);
    }
    setenv("NO_PROXY", "*", 1);
    setenv("no_proxy", "*", 1);
    InitSysLibCURL();
}
