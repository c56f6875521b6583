// Requests of any shape reach the file server, confined to a folder two levels below a private
// scratch folder that holds a link back up ("sub/up" -> ".."). Anything below the scratch folder
// but the served folder that changes (the served folder's parent included) ends the run at once,
// before a way out can reach further.
//
// The first byte of an input says where the rest goes: 0 to the server (its handler is called
// directly), 1 to all clients, 2 to all others, 3 to another client's socket. Those three go as
// a packet of a real client of the running server, followed by a question to the server: a file
// server relays nothing, so the sender's next packet must be the answer and the other client
// must never receive a byte. 4: a new client sends the rest as eight requests and leaves at once;
// 5: a new client announces a large packet (its length from the rest's first bytes) and sends
// only the rest of the input of it, then stays (the last few such clients stay open). After
// either, the sender's question must still be answered.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/comm/CSocketFileServer.h"
#include "common/comm/SocketPacket.h"
#include "tests/support/FolderSnapshot.h"

namespace {

void WriteFile(const std::string& path, const char* text) { std::ofstream(path, std::ios::binary) << text; }

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void Put32(std::vector<unsigned char>* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void Put64(std::vector<unsigned char>* out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out->push_back(static_cast<unsigned char>(value >> (8 * i)));
}

uint32_t Get32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

bool SendAll(int fd, const std::vector<unsigned char>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void AppendPacket(std::vector<unsigned char>* out, uint64_t destination, const void* data, size_t length) {
    Put32(out, kSocketPacketTag);
    Put32(out, GetSocketMatchCode());
    Put64(out, destination);
    Put32(out, static_cast<uint32_t>(length));
    out->insert(out->end(), static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + length);
}

bool ReadExactly(int fd, unsigned char* out, size_t length) {
    size_t done = 0;
    while (done < length) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0) return false;
        const ssize_t n = ::recv(fd, out + done, length - done, 0);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The payload of the next packet, or false.
bool ReadPacket(int fd, std::vector<unsigned char>* payload) {
    unsigned char header[kSocketPacketHeaderSize];
    if (!ReadExactly(fd, header, sizeof(header)) || Get32(header) != kSocketPacketTag) return false;
    payload->resize(Get32(header + 16));
    return ReadExactly(fd, payload->data(), payload->size());
}

int Connect(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        Fail("cannot connect to the file server");
    }
    std::vector<unsigned char> handshake;
    Put32(&handshake, kSocketHandshakeMagic);
    Put32(&handshake, kSocketHandshakeVersion);
    Put64(&handshake, 0);
    std::vector<unsigned char> packet;
    AppendPacket(&packet, kSocketDestHandshake, handshake.data(), handshake.size());
    if (!SendAll(fd, packet)) Fail("handshake");
    return fd;
}

uint16_t LocalPort(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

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
        KeepLoop();
        if (server.SetServedRoot(root.c_str()) == 0) std::abort();
        // A socket value no connection of the running server can have: the handler's replies to
        // direct calls go nowhere.
        client.socket = 1u << 30;
        before = zolt_test::FolderSnapshot(scratch, root);
    }
    ~Served() {
        for (int fd : tricklers) ::close(fd);
        if (victim >= 0) ::close(victim);
        if (sender >= 0) ::close(sender);
        server.Close();
        std::error_code error;
        std::filesystem::remove_all(scratch, error);
    }
    // Inputs may empty the served folder; the link loop is made again for the next one.
    void KeepLoop() {
        std::error_code error;
        if (std::filesystem::symlink_status(root + "/sub/up", error).type() == std::filesystem::file_type::symlink)
            return;
        std::filesystem::create_directories(root + "/sub", error);
        std::filesystem::create_directory_symlink("..", root + "/sub/up", error);
    }
    void CheckNeighbourhood() const {
        const std::string now = zolt_test::FolderSnapshot(scratch, root);
        if (now == before) return;
        std::fprintf(stderr, "served folder left: below %s\nbefore:\n%s\nafter:\n%s\n", scratch.c_str(),
                     before.c_str(), now.c_str());
        std::abort();
    }
    // The running server with its two clients, made for the first input that needs them.
    void Listen() {
        if (sender >= 0) return;
        if (server.Create(0, "FuzzRelay") == 0) Fail("file server did not start");
        sockaddr_in address{};
        socklen_t size = sizeof(address);
        ::getsockname(static_cast<int>(server.GetServerFd()), reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        victim = Connect(port);
        sender = Connect(port);
        const uint16_t victimPort = LocalPort(victim);
        for (int wait = 0; victimSocket == kInvalidSocket; ++wait) {
            if (wait > 3000) Fail("clients not accepted");
            ::usleep(10000);
            server.LockClient();
            for (int i = 0; i < server.GetClientCount(); ++i) {
                const tagCLIENTSOCKETINFO* c = server.GetClientSocketInfo_Locked(i);
                if (c->port == victimPort && server.GetClientCount() == 2) victimSocket = c->socket;
            }
            server.UnlockClient();
        }
    }
    void Relay(unsigned char route, const uint8_t* data, size_t size) {
        Listen();
        const uint64_t destination = route == 1 ? kSocketDestAll : route == 2 ? kSocketDestOthers : victimSocket;
        // The packet and a folder path question, whose answer carries its sequence, in one send:
        // a second small send would wait for the first one's delayed acknowledgement.
        std::vector<unsigned char> packets;
        if (size > 0) AppendPacket(&packets, destination, data, size);
        Ask(&packets);
    }
    // Requests queued by a client that is gone before they are answered.
    void QueueAndLeave(const uint8_t* data, size_t size) {
        Listen();
        const int fd = Connect(port);
        std::vector<unsigned char> packets;
        for (int i = 0; i < 8 && size > 0; ++i) AppendPacket(&packets, kSocketDestServer, data, size);
        SendAll(fd, packets);
        ::close(fd);
        std::vector<unsigned char> question;
        Ask(&question);
    }
    // A packet that holds part of the budget for packets still arriving, and comes slowly.
    void Trickle(const uint8_t* data, size_t size) {
        Listen();
        uint32_t extra = 0;
        for (size_t i = 0; i < 4 && i < size; ++i) extra |= static_cast<uint32_t>(data[i]) << (8 * i);
        const size_t used = size < 4 ? size : 4;
        std::vector<unsigned char> start;
        Put32(&start, kSocketPacketTag);
        Put32(&start, GetSocketMatchCode());
        Put64(&start, kSocketDestServer);
        Put32(&start, (64u << 10) + 1 + extra % (4u << 20));
        start.insert(start.end(), data + used, data + size);
        if (tricklers.size() == 4) {
            ::close(tricklers.front());
            tricklers.erase(tricklers.begin());
        }
        tricklers.push_back(Connect(port));
        SendAll(tricklers.back(), start);
        std::vector<unsigned char> question;
        Ask(&question);
    }
    // Appends the folder path question to the packets, sends them and checks the answer.
    void Ask(std::vector<unsigned char>* packets) {
        const uint32_t sequence = ++questions;
        std::vector<unsigned char> question;
        Put32(&question, 0x10000003);
        Put32(&question, sequence);
        Put32(&question, 1);
        Put64(&question, 0);
        Put32(&question, 0);
        AppendPacket(packets, kSocketDestServer, question.data(), question.size());
        if (!SendAll(sender, *packets)) Fail("sender lost");
        std::vector<unsigned char> answer;
        if (!ReadPacket(sender, &answer)) Fail("no answer to the sender's question");
        if (answer.size() < 12 || Get32(answer.data() + 4) != sequence || Get32(answer.data() + 8) != 2) {
            Fail("the sender got its own packet back before its answer");
        }
        pollfd p{victim, POLLIN, 0};
        if (::poll(&p, 1, 0) != 0) Fail("a packet from one client reached another");
    }

    std::string scratch;
    std::string root;
    std::string before;
    CSocketFileServer server;
    tagCLIENTSOCKETINFO client;
    int victim = -1;
    int sender = -1;
    uint16_t port = 0;
    std::vector<int> tricklers;
    uint64_t victimSocket = kInvalidSocket;
    uint32_t questions = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Served* served = new Served;
    static const int cleanup = std::atexit([] { delete served; });
    (void)cleanup;
    if (size == 0) return 0;
    const unsigned char route = data[0] % 6;
    ++data;
    --size;
    served->KeepLoop();
    if (route == 0) {
        const int length = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
        // As the dispatch thread calls it, with the client lock held: the running server may
        // still be on the requests of a client that left, and the locks must be taken in its order.
        served->server.LockClient();
        served->server.OnServerReceiveData(0, &served->client, data, length);
        served->server.UnlockClient();
        // Streams opened by this input end with it, as when a client leaves.
        served->server.OnServerCloseClient(0, &served->client);
    } else if (route == 4) {
        served->QueueAndLeave(data, size);
    } else if (route == 5) {
        served->Trickle(data, size);
    } else {
        served->Relay(route, data, size);
    }
    served->CheckNeighbourhood();
    return 0;
}
