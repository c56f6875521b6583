#pragma once
// The python HTTP server of the HTTP tests (http_test_server.py) on 127.0.0.1, started and
// stopped by its process id, with its request log; and the bytes its resources hold.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class HttpTestServer {
public:
    // tls: HTTPS with a self-signed certificate made for the run.
    explicit HttpTestServer(bool tls = false);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool Running() const { return mPort != 0; }
    uint16_t Port() const { return mPort; }
    // "http(s)://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;
    // One JSON object per request, in arrival order.
    std::vector<std::string> Log() const;
    // Requests whose log line holds every fragment.
    int CountRequests(const std::vector<std::string>& fragments) const;

private:
    pid_t mPid = -1;
    uint16_t mPort = 0;
    bool mTls;
    std::string mFolder;
};

// Bytes [offset, offset + length) of the server's /file/<n> resources.
std::string HttpPattern(uint64_t offset, size_t length);
// The test process without proxy variables, NO_PROXY=*, libcurl loaded.
void PrepareHttpEnvironment();
