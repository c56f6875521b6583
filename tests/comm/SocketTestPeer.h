#pragma once
// What the socket tests stand on: loopback listeners and connections on 127.0.0.1, local
// socket pairs, raw framing of packets, and a capture of the trace channel.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/comm/CSocketServer.h"
#include "common/comm/socket_output_queue_internal.h"
#include "common/comm/socket_partial_budget_internal.h"
#include "tests/support/ScopedSetting.h"

// Collects every trace line while it lives.
class SocketTraceCapture {
public:
    SocketTraceCapture();
    ~SocketTraceCapture();
    SocketTraceCapture(const SocketTraceCapture&) = delete;
    SocketTraceCapture& operator=(const SocketTraceCapture&) = delete;

    bool Has(const std::string& fragment) const;
    int Count(const std::string& fragment) const;
    std::string All() const;
    // The level of the first line holding the fragment, -1 when none does.
    int LevelOf(const std::string& fragment) const;

private:
    static void OnLine(void* self, int level, const char* line, int length);
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
    std::vector<int> mLevels;
};

// A TCP listener on 127.0.0.1 at a free port.
class LoopbackListener {
public:
    explicit LoopbackListener(int backlog = 16);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    uint16_t Port() const { return mPort; }
    int Fd() const { return mFd; }
    // The next connection, or -1 after the milliseconds.
    int Accept(int timeoutMs = 5000);

private:
    int mFd;
    uint16_t mPort;
};

// A blocking TCP connection to 127.0.0.1 at the port, or -1.
int ConnectLoopback(uint16_t port);
// The same from another address of the loopback network (127.0.0.2, say), so that the server
// sees a second host; still nothing leaves this machine.
int ConnectLoopbackFrom(uint16_t port, const char* sourceIp);
// A port on 127.0.0.1 where nothing listens, held (bound, never listening) while this lives: a
// port released and used later could be taken by another process meanwhile.
class HeldClosedPort {
public:
    HeldClosedPort();
    ~HeldClosedPort();
    HeldClosedPort(const HeldClosedPort&) = delete;
    HeldClosedPort& operator=(const HeldClosedPort&) = delete;
    uint16_t Port() const { return mPort; }

private:
    int mFd;
    uint16_t mPort;
};
// The port a listening socket (a server's GetServerFd) is bound to; servers made at port 0 take
// one the system picks, so no other process can take it between a pick and the bind.
uint16_t ListeningPort(uint64_t socket);

// socketpair(AF_UNIX, SOCK_STREAM): [0] the side under test, [1] the peer.
struct LocalSocketPair {
    LocalSocketPair();
    ~LocalSocketPair();
    int fd[2];
};

// A framed packet as a peer of another program would build it.
std::vector<uint8_t> FramePacket(uint32_t tag, uint32_t code, uint64_t destination,
                                 const std::string& payload);
std::vector<uint8_t> FrameHeader(uint32_t tag, uint32_t code, uint64_t destination, uint32_t length);

bool WriteAll(int fd, const void* data, size_t length);
// Reads exactly length bytes unless the time passes or the peer ends; returns what came.
std::vector<uint8_t> ReadExactly(int fd, size_t length, int timeoutMs = 5000);
// Waits until cond() is true or the milliseconds pass; returns cond().
template <typename Cond>
bool WaitFor(Cond cond, int timeoutMs = 5000);

uint32_t LE32(const uint8_t* p);
uint64_t LE64(const uint8_t* p);

#include <chrono>
#include <thread>
template <typename Cond>
bool WaitFor(Cond cond, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= end) return cond();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A python3 program (Debian's, by full path) running beside the test; stopped by its pid.
class PythonProcess {
public:
    explicit PythonProcess(const std::string& script);
    ~PythonProcess();
    PythonProcess(const PythonProcess&) = delete;
    PythonProcess& operator=(const PythonProcess&) = delete;
    // One line of its standard output without the line end; empty after the milliseconds.
    std::string ReadLine(int timeoutMs = 10000);

private:
    int mPid;
    int mOutput;
    std::string mPending;
};

// A UDP port on 127.0.0.1 that was free a moment ago.
uint16_t FreeUdpPort();
// create(port) with a port that was free a moment ago, again with another while it gives 0
// (another process may take a port between the look and the bind); the port it took, 0 when
// ten tries failed.
uint16_t CreateAtFreeUdpPort(const std::function<int(uint16_t)>& create);
// A datagram socket bound to the address at any port, or -1.
int BoundUdpSocket(const char* ip);
// Sends one datagram to ip:port from the socket; true when it went out whole.
bool SendDatagram(int fd, const char* ip, uint16_t port, const std::string& data);

// Runs this test program, filtered, inside a network namespace of its own whose only interface
// is its loopback (with a broadcast route), so that broadcasts never leave it. The exit status,
// or -1 when no such namespace can be made (the caller skips).
int RunInPrivateNetwork(const std::string& gtestFilter);

// The threads of this process now (/proc/self/task).
int ThreadCount();

// Lowers how long a socket server lets a partly received large packet go without a byte, for
// the life of the object.
using PartialStallBound = zolt_test::ScopedSetting<uint32_t, SetSocketPartialStallMs, kSocketPartialStallMs>;

// Lowers how long a socket server lets the bytes a client owes go without one of them leaving,
// for the life of the object.
using SendStallBound = zolt_test::ScopedSetting<uint32_t, SetSocketServerSendStallMs, kSocketServerSendStallMs>;

// Lowers what socket servers created while it lives hold for packets still arriving.
using PartialBudgetBound =
    zolt_test::ScopedSetting<uint64_t, SetSocketPartialBudgetBytes, kMaxSocketServerPartialBytes>;
