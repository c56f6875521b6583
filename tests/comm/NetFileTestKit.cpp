/*
 * Builds and reads the raw packets with which the file-transfer tests play either end of a
 * connection. Message fields are laid down one after another and SendPacket frames them;
 * ReadPacket takes one frame apart and returns its payload as a NetReply. RawFilePeer plays the
 * client and sends its handshake on construction, while FakeFileServer plays the server and must
 * Accept before it can read requests or reply.
 */
#include "NetFileTestKit.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SocketTestPeer.h"
#include "common/comm/SocketPacket.h"

namespace fs = std::filesystem;

bool PathExists(const std::string& path) {
    std::error_code error;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as
    // existing.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    }
    return names;
}

std::string ShellOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[512];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0) output.append(chunk, n);
        pclose(pipe);
    }
    return output;
}

NetMessage::NetMessage(uint32_t sequence, uint32_t type, uint64_t cookie, uint32_t version) {
    U32(version).U32(sequence).U32(type).U64(cookie);
}

NetMessage& NetMessage::U32(uint32_t value) {
    // Lowest byte first: 0x10000003 goes out as 03 00 00 10.
    for (int i = 0; i < 4; ++i) mBytes.push_back(static_cast<char>(value >> (8 * i)));
    return *this;
}

NetMessage& NetMessage::U64(uint64_t value) {
    for (int i = 0; i < 8; ++i) mBytes.push_back(static_cast<char>(value >> (8 * i)));
    return *this;
}

NetMessage& NetMessage::Text(const std::string& text, size_t size, bool terminate) {
    // With size 4, "abcdef" becomes abc plus a zero byte, or abcd when terminate is false; resize
    // pads shorter text with zeros.
    std::string field = text.substr(0, terminate ? size - 1 : size);
    field.resize(size, '\0');
    mBytes += field;
    return *this;
}

NetMessage& NetMessage::Bytes(const std::string& bytes) {
    mBytes += bytes;
    return *this;
}

uint32_t NetReply::U32At(size_t offset) const {
    // A field that would run past the end reads as 0, so a short or missing reply can be queried
    // without reading out of bounds.
    return offset + 4 <= bytes.size() ? LE32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset) : 0;
}
uint64_t NetReply::U64At(size_t offset) const {
    return offset + 8 <= bytes.size() ? LE64(reinterpret_cast<const uint8_t*>(bytes.data()) + offset) : 0;
}
uint32_t NetReply::Version() const { return U32At(0); }
uint32_t NetReply::Sequence() const { return U32At(4); }
uint32_t NetReply::Type() const { return U32At(8); }
uint64_t NetReply::Cookie() const { return U64At(12); }

static void SendPacket(int fd, uint64_t destination, const std::string& payload) {
    const std::vector<uint8_t> packet = FramePacket(kSocketPacketTag, 0, destination, payload);
    WriteAll(fd, packet.data(), packet.size());
}

static NetReply ReadPacket(int fd, int timeoutMs) {
    NetReply reply;
    const std::vector<uint8_t> header = ReadExactly(fd, 20, timeoutMs);
    // The 20 header bytes start with the tag and hold the payload length at offset 16. A timeout,
    // a short read or another tag leaves arrived false.
    if (header.size() != 20 || LE32(header.data()) != kSocketPacketTag) return reply;
    const uint32_t length = LE32(header.data() + 16);
    const std::vector<uint8_t> body = ReadExactly(fd, length, timeoutMs);
    if (body.size() != length) return reply;
    reply.arrived = true;
    reply.bytes.assign(body.begin(), body.end());
    return reply;
}

RawFilePeer::RawFilePeer(uint16_t port) : mFd(ConnectLoopback(port)) {
    if (mFd < 0) return;
    // NetMessage serves as an integer encoder here: its bytes 0 to 3 are the version field and
    // bytes 12 to 19 the cookie. The payload is thus 16 bytes: magic, version, id.
    std::string handshake = NetMessage(0, 0, 0, kSocketHandshakeMagic).Get().substr(0, 4);
    handshake += NetMessage(0, 0, 0, kSocketHandshakeVersion).Get().substr(0, 4);
    handshake += NetMessage(0, 0, 0).Get().substr(12, 8);  // id 0
    SendPacket(mFd, kSocketDestHandshake, handshake);
}

RawFilePeer::~RawFilePeer() {
    if (mFd >= 0) ::close(mFd);
}

void RawFilePeer::Send(const std::string& message) { SendPacket(mFd, kSocketDestServer, message); }

NetReply RawFilePeer::Next(int timeoutMs) { return ReadPacket(mFd, timeoutMs); }

NetReply RawFilePeer::Ask(const std::string& message, int timeoutMs) {
    Send(message);
    return Next(timeoutMs);
}

bool RawFilePeer::ClosedByServer(int timeoutMs) {
    pollfd p{mFd, POLLIN, 0};
    // Read pending replies first: a waiting byte is consumed by recv and makes the connection
    // count as open. End of stream and a recv error both count as closed.
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char byte;
    return recv(mFd, &byte, 1, 0) <= 0;
}

struct FakeFileServer::Impl {
    LoopbackListener listener;
    int fd = -1;
};

FakeFileServer::FakeFileServer() : mImpl(new Impl) {}

FakeFileServer::~FakeFileServer() {
    Disconnect();
    delete mImpl;
}

uint16_t FakeFileServer::Port() const { return mImpl->listener.Port(); }

bool FakeFileServer::Accept() {
    mImpl->fd = mImpl->listener.Accept();
    if (mImpl->fd < 0) return false;
    return ReadPacket(mImpl->fd, 5000).arrived;  // the handshake
}

NetReply FakeFileServer::NextRequest(int timeoutMs) { return ReadPacket(mImpl->fd, timeoutMs); }

void FakeFileServer::Reply(const std::string& message) { SendPacket(mImpl->fd, 0, message); }

void FakeFileServer::Disconnect() {
    if (mImpl->fd >= 0) ::close(mImpl->fd);
    // Resetting to -1 lets the destructor call this again after a test has disconnected, without
    // closing the descriptor twice.
    mImpl->fd = -1;
}
