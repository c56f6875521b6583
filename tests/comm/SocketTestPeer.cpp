/*
 * Gives the socket tests raw peers built straight on POSIX calls: TCP ends on loopback, UDP
 * sockets, local pairs, hand-built packets, a python3 child and a record of trace lines. The
 * classes own their descriptors and close them in their destructors, while the free functions that
 * return a descriptor leave closing it to the caller. Failures come back as -1, 0, false or short
 * data, so a test has to check results itself. Waits for input are bounded by poll.
 */
#include "SocketTestPeer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/base/DbgOutput.h"
#include "common/comm/CSocketServer.h"
#include "common/comm/socket_output_queue_internal.h"
#include "common/comm/socket_partial_budget_internal.h"

SocketTraceCapture::SocketTraceCapture() { DbgOutputAddCallback(&SocketTraceCapture::OnLine, this); }

SocketTraceCapture::~SocketTraceCapture() { DbgOutputDelCallback(&SocketTraceCapture::OnLine); }

// Runs as a plain callback, so the object arrives as the context pointer given at registration. A
// line and its level are appended under one lock, which keeps both vectors the same length;
// LevelOf relies on that when it uses one index for both.
void SocketTraceCapture::OnLine(void* self, int level, const char* line, int length) {
    auto* capture = static_cast<SocketTraceCapture*>(self);
    std::lock_guard<std::mutex> lock(capture->mMutex);
    capture->mLines.emplace_back(line, static_cast<size_t>(length));
    capture->mLevels.push_back(level);
}

int SocketTraceCapture::LevelOf(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(mMutex);
    for (size_t i = 0; i < mLines.size(); ++i)
        if (mLines[i].find(fragment) != std::string::npos) return mLevels[i];
    return -1;
}

// Takes no lock here: Count locks mMutex, and locking a std::mutex twice on one thread is
// undefined.
bool SocketTraceCapture::Has(const std::string& fragment) const { return Count(fragment) > 0; }

int SocketTraceCapture::Count(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(mMutex);
    int count = 0;
    // Counts lines, not occurrences: a line holding the fragment twice adds 1.
    for (const std::string& line : mLines) count += line.find(fragment) != std::string::npos ? 1 : 0;
    return count;
}

std::string SocketTraceCapture::All() const {
    std::lock_guard<std::mutex> lock(mMutex);
    std::string all;
    for (const std::string& line : mLines) all += line;
    return all;
}

static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// When any step fails the port stays 0, and the destructor still closes a socket that was opened.
LoopbackListener::LoopbackListener(int backlog)
    : mFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), mPort(0) {
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof(address);
    if (mFd < 0 || ::bind(mFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(mFd, backlog) != 0 ||
        ::getsockname(mFd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return;
    }
    // The bind asked for port 0, so the number the system chose is known only after getsockname
    // has overwritten address.
    mPort = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
    if (mFd >= 0) ::close(mFd);
}

int LoopbackListener::Accept(int timeoutMs) {
    pollfd entry{mFd, POLLIN, 0};
    // A timeout (0) and a poll error (-1) both end as -1. Without this wait accept4 would block
    // for as long as no client came.
    if (::poll(&entry, 1, timeoutMs) <= 0) return -1;
    return ::accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC);
}

int ConnectLoopback(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

int ConnectLoopbackFrom(uint16_t port, const char* sourceIp) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Source port 0 lets the system choose one; only the source address is fixed, by inet_pton
    // below, which returns 1 only for a well-formed address.
    sockaddr_in source = Loopback(0);
    const sockaddr_in address = Loopback(port);
    if (fd >= 0 && ::inet_pton(AF_INET, sourceIp, &source.sin_addr) == 1 &&
        ::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof(source)) == 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

HeldClosedPort::HeldClosedPort() : mFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), mPort(0) {
    sockaddr_in address = Loopback(0);
    if (mFd >= 0 && ::bind(mFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        // getsockname needs only a bound socket, so this works although listen is never called.
        mPort = ListeningPort(static_cast<uint64_t>(mFd));
    }
}

HeldClosedPort::~HeldClosedPort() {
    if (mFd >= 0) ::close(mFd);
}

uint16_t ListeningPort(uint64_t socket) {
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    if (::getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    return ntohs(address.sin_port);
}

// Both descriptors start at -1 so that the destructor closes nothing if socketpair fails.
LocalSocketPair::LocalSocketPair() : fd{-1, -1} { ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd); }

LocalSocketPair::~LocalSocketPair() {
    for (int f : fd) {
        if (f >= 0) ::close(f);
    }
}

// Appends the lowest bytes of value, least significant first, whatever the host's byte order:
// 0x0102 in 4 bytes becomes 02 01 00 00.
static void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The header takes 4 + 4 + 8 + 4 = 20 bytes, with the destination at offset 8 and the length at
// 16. The length is written as given, so a test can announce more than it sends.
std::vector<uint8_t> FrameHeader(uint32_t tag, uint32_t code, uint64_t destination, uint32_t length) {
    std::vector<uint8_t> out;
    Put(out, tag, 4);
    Put(out, code, 4);
    Put(out, destination, 8);
    Put(out, length, 4);
    return out;
}

std::vector<uint8_t> FramePacket(uint32_t tag, uint32_t code, uint64_t destination,
                                 const std::string& payload) {
    std::vector<uint8_t> out = FrameHeader(tag, code, destination, static_cast<uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

bool WriteAll(int fd, const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error return; otherwise SIGPIPE would end the test program.
        const ssize_t n = ::send(fd, p, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

std::vector<uint8_t> ReadExactly(int fd, size_t length, int timeoutMs) {
    std::vector<uint8_t> out;
    // One deadline covers the whole read, so a peer that trickles bytes cannot extend it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < length) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
        uint8_t chunk[65536];
        // Never asks for more than is still missing, so the bytes of a following packet stay in
        // the socket for the next call.
        const size_t want = std::min(sizeof(chunk), length - out.size());
        const ssize_t n = ::recv(fd, chunk, want, 0);
        if (n <= 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

uint32_t LE32(const uint8_t* p) {
    // The top byte is widened before its shift because 0x80 << 24 does not fit in a signed int;
    // the other three shifts do.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t LE64(const uint8_t* p) { return LE32(p) | (static_cast<uint64_t>(LE32(p + 4)) << 32); }

PythonProcess::PythonProcess(const std::string& script) : mPid(-1), mOutput(-1) {
    int out[2];
    // Both ends are close-on-exec, but the copy dup2 makes as standard output is not, so the
    // script keeps just that one. Python's -u makes its output arrive without buffering.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    mPid = ::fork();
    if (mPid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::execl("/usr/bin/python3", "python3", "-u", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its write end by now; while it held one, ReadLine would not see end of
    // file after the child exits.
    mOutput = out[0];
}

PythonProcess::~PythonProcess() {
    if (mPid > 0) {
        ::kill(mPid, SIGTERM);
        // Waiting after the signal reaps the child, which would otherwise remain a zombie.
        int status = 0;
        ::waitpid(mPid, &status, 0);
    }
    if (mOutput >= 0) ::close(mOutput);
}

// One read may bring several lines or part of one: from "ab\ncd" this returns "ab" and keeps "cd"
// for the next call. The timeout applies to each poll, so it starts again after every chunk. An
// empty result can also mean a blank line, end of file or an error.
std::string PythonProcess::ReadLine(int timeoutMs) {
    for (;;) {
        const size_t end = mPending.find('\n');
        if (end != std::string::npos) {
            std::string line = mPending.substr(0, end);
            mPending.erase(0, end + 1);
            return line;
        }
        pollfd p{mOutput, POLLIN, 0};
        if (mOutput < 0 || ::poll(&p, 1, timeoutMs) <= 0) return std::string();
        char chunk[256];
        const ssize_t n = ::read(mOutput, chunk, sizeof chunk);
        if (n <= 0) return std::string();
        mPending.append(chunk, static_cast<size_t>(n));
    }
}

uint16_t FreeUdpPort() {
    const int fd = BoundUdpSocket("127.0.0.1");
    if (fd < 0) return 0;
    sockaddr_in bound{};
    socklen_t size = sizeof(bound);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
    ::close(fd);
    // The socket is already closed here, so the port is free for anyone; CreateAtFreeUdpPort
    // retries for that reason.
    return ntohs(bound.sin_port);
}

uint16_t CreateAtFreeUdpPort(const std::function<int(uint16_t)>& create) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        const uint16_t port = FreeUdpPort();
        // Only a return of exactly 1 counts as success; any other value uses up an attempt.
        if (port != 0 && create(port) == 1) return port;
    }
    return 0;
}

int BoundUdpSocket(const char* ip) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, ip, &local.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendDatagram(int fd, const char* ip, uint16_t port, const std::string& data) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, ip, &to.sin_addr);
    // An empty datagram is valid too: sendto then returns 0, which equals the size.
    return ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) ==
           static_cast<ssize_t>(data.size());
}

int RunInPrivateNetwork(const std::string& gtestFilter) {
    // A trial run of unshare tells "not possible here" (-1) apart from a failure of the tests
    // themselves.
    if (std::system("unshare -rn true >/dev/null 2>&1") != 0) return -1;
    char self[4096] = {};
    // readlink adds no terminator; the zeroed buffer and the byte held back supply it.
    if (::readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) return -1;
    // The filter lands inside a single-quoted shell script, so it must contain no single quote.
    // The steps are joined by &&, so a failing ip command gives its own status and the tests do
    // not run.
    const std::string command = std::string(
                                    "unshare -rn sh -c 'ip link set lo up && ip route add broadcast "
                                    "255.255.255.255 dev lo table local && \"") +
                                self + "\" --gtest_also_run_disabled_tests --gtest_filter=" + gtestFilter +
                                "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // 128 stands for a shell that did not exit normally, so it cannot pass for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

int ThreadCount() {
    int count = 0;
    if (DIR* folder = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(folder)) count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(folder);
    }
    return count;
}

