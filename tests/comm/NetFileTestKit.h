#pragma once
// What the socket file-transfer tests share: messages built byte by byte from the protocol's
// tables, and a hand-made packet peer that speaks them.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

bool PathExists(const std::string& path);
// Names of the entries of a folder that start with the prefix.
std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix);
std::string ShellOutput(const std::string& command);

// A message of the file protocol, little-endian fields appended in order.
class NetMessage {
public:
    NetMessage(uint32_t sequence, uint32_t type, uint64_t cookie, uint32_t version = 0x10000003);
    NetMessage& U32(uint32_t value);
    NetMessage& U64(uint64_t value);
    // A char[size] field: the text cut at size - 1 and zero filled (or, with terminate false,
    // filled up to size with no terminator).
    NetMessage& Text(const std::string& text, size_t size, bool terminate = true);
    NetMessage& Bytes(const std::string& bytes);
    std::string Get() const { return mBytes; }

private:
    std::string mBytes;
};

// One reply as received.
struct NetReply {
    bool arrived = false;
    std::string bytes;
    uint32_t Version() const;
    uint32_t Sequence() const;
    uint32_t Type() const;
    uint64_t Cookie() const;
    uint32_t U32At(size_t offset) const;
    uint64_t U64At(size_t offset) const;
};

// A packet-mode client made by hand: handshake, messages to destination -3, packets back.
class RawFilePeer {
public:
    explicit RawFilePeer(uint16_t port);
    ~RawFilePeer();
    RawFilePeer(const RawFilePeer&) = delete;
    RawFilePeer& operator=(const RawFilePeer&) = delete;
    bool Connected() const { return mFd >= 0; }
    void Send(const std::string& message);
    NetReply Next(int timeoutMs = 5000);
    // The request, then its reply.
    NetReply Ask(const std::string& message, int timeoutMs = 5000);
    // True when the server ended the connection within the time.
    bool ClosedByServer(int timeoutMs = 5000);

private:
    int mFd;
};

// A fake file server: listens on 127.0.0.1, takes one packet-mode client and lets the test
// read its requests and write replies of its choosing.
class FakeFileServer {
public:
    FakeFileServer();
    ~FakeFileServer();
    uint16_t Port() const;
    // Accepts the client and takes its handshake.
    bool Accept();
    // The next request payload; arrived false after the time.
    NetReply NextRequest(int timeoutMs = 5000);
    void Reply(const std::string& message);
    void Disconnect();

private:
    struct Impl;
    Impl* mImpl;
};
