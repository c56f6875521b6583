/*
 * Supports tests of the network output filter from both ends of a connection. One class creates
 * the filter's data and command servers on free ports and records requests from the hook; another
 * is a TCP client whose thread collects what the data port sends; a third runs an external peer
 * and reads its output by line. The recorder and the client share their results with the test
 * through a mutex and a condition variable, so tests wait for a state instead of sleeping. The
 * remaining helpers match received bytes to sent blocks and compute digests.
 */
#include "tests/support/TestPaths.h"
#include "tests/support/NetOutputTestKit.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dataprocess/acquisition/RadarNetRequestHook_internal.h"
#include "tests/support/PipelineTestKit.h"

extern char** environ;

namespace zolt_test {

namespace {
// Returns a bound socket that the caller must close, or -1. Port 0 lets the kernel choose.
// SO_REUSEADDR keeps old connections in TIME_WAIT from blocking the bind.
int BindAny(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}
}  // namespace

// Asks the kernel for a port and reads back its number; 0 means failure. The port is released on
// return, so a caller must be ready for its own bind to fail.
uint16_t FreeTcpPort() {
    const int fd = BindAny(0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    socklen_t size = sizeof address;
    uint16_t port = 0;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool TcpPortBindable(uint16_t port) {
    const int fd = BindAny(port);
    if (fd < 0) return false;
    // Listening proves it: a bound but idle socket of another test would not stop a bind here.
    const bool listening = listen(fd, 1) == 0;
    close(fd);
    return listening;
}

int OpenFdCount() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
    return count - 1;  // the listing's own descriptor
}

NetOutputServers::NetOutputServers(CRadarOutputFilter_Net* filter, bool hook) : mFilter(filter), mHook(hook) {
    // The hook is set before the servers exist, so that no early request is missed.
    if (mHook) RadarOutputFilter_Net_SetRequestHook(mFilter, &NetOutputServers::OnRequest, reinterpret_cast<uint64_t>(this));
    // Another test may take a free port before the server binds it: try again with new ones.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const uint16_t data = FreeTcpPort();
        const uint16_t cmd = FreeTcpPort();
        // The first port is already released when the second is picked, so both calls can return
        // the same number.
        if (data == 0 || cmd == 0 || data == cmd) continue;
        if (mFilter->CreateServers(data, cmd) == 1) {
            mDataPort = data;
            mCmdPort = cmd;
            return;
        }
    }
}

NetOutputServers::~NetOutputServers() {
    // The hook holds this object's address, which must not outlive the object.
    if (mHook) RadarOutputFilter_Net_SetRequestHook(mFilter, nullptr, 0);
}

// user carries the object's address as set in the constructor. The payload is copied into the
// request before the lock is taken, which keeps the locked section short.
void NetOutputServers::OnRequest(uint64_t user, uint32_t first, uint32_t second, const uint8_t* payload,
                                 uint32_t length) {
    auto* self = reinterpret_cast<NetOutputServers*>(user);
    Request request{first, second, std::vector<uint8_t>(payload, payload + length), length};
    std::lock_guard<std::mutex> guard(self->mMutex);
    self->mRequests.push_back(std::move(request));
    self->mChanged.notify_all();
}

std::vector<NetOutputServers::Request> NetOutputServers::Requests() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mRequests;
}

// count is the total since construction, not the number of new requests: with 3 already recorded,
// waiting for 3 returns at once and the next one needs 4.
bool NetOutputServers::WaitForRequests(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mRequests.size() >= count; });
}

RawDataClient::RawDataClient(uint16_t port, int receiveBuffer, bool reading) : mReading(reading) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // The size has to be set before connect, because TCP settles its window scaling during the
    // handshake.
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || pipe2(mWake, O_CLOEXEC) != 0) {
        close(fd);
        return;
    }
    // mFd is set only when both the connection and the wake pipe exist, and before the thread that
    // reads it starts.
    mFd = fd;
    mThread = std::thread([this] { Run(); });
}

RawDataClient::~RawDataClient() { Close(); }

void RawDataClient::Run() {
    std::vector<uint8_t> buffer(65536);
    while (!mStop) {
        // While reading is off, POLLIN is not requested for the socket, so data stays in the
        // kernel's buffer and the sender eventually feels the pressure. The wake pipe is watched
        // in both modes.
        pollfd entries[2] = {{mFd, static_cast<short>(mReading ? POLLIN : 0), 0}, {mWake[0], POLLIN, 0}};
        if (poll(entries, 2, 1000) < 0 && errno != EINTR) break;
        if ((entries[1].revents & POLLIN) != 0) {
            char drained[16];
            (void)!read(mWake[0], drained, sizeof drained);
            // Going back to the top applies a changed mReading or mStop before the socket is
            // touched.
            continue;
        }
        if (!mReading) continue;
        if ((entries[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const ssize_t got = recv(mFd, buffer.data(), buffer.size(), 0);
        // 0 is an orderly end of stream; an error other than the two retried ones, such as a
        // reset, also counts as the peer closing.
        if (got <= 0) {
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            mPeerClosed = true;
            mChanged.notify_all();
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> guard(mMutex);
        // The first arrival has no predecessor, so the time from connecting to the first byte is
        // not a gap.
        if (mCount > 0) {
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - mLastArrival).count();
            mLongestGapMs = std::max<int64_t>(mLongestGapMs, gap);
        }
        mLastArrival = now;
        if (mKeep) mBytes.insert(mBytes.end(), buffer.data(), buffer.data() + got);
        mCount += static_cast<size_t>(got);
        mChanged.notify_all();
    }
}

std::vector<uint8_t> RawDataClient::Bytes() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mBytes;
}

int64_t RawDataClient::LongestGapMs() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mLongestGapMs;
}

size_t RawDataClient::Count() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mCount;
}

bool RawDataClient::WaitForBytes(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mMutex);
    // A peer close also ends the wait, since no more bytes can come. The count is then tested
    // again: waiting for 100 when the peer closed after 60 gives false without using up the
    // time-out.
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return mCount >= count || mPeerClosed; }) &&
           mCount >= count;
}

bool RawDataClient::WaitForPeerClose(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mPeerClosed.load(); });
}

void RawDataClient::SetReading(bool reading) {
    mReading = reading;
    // The byte makes poll return now; without it the change could wait for up to the one-second
    // poll time-out.
    if (mWake[1] >= 0) (void)!write(mWake[1], "w", 1);
}

// The thread is stopped and joined before the descriptors are closed, so it cannot poll a number
// that has been reused. Bytes already received stay readable. A second call finds mFd at -1 and
// does nothing, so the destructor may follow an explicit Close.
void RawDataClient::Close(bool reset) {
    if (mFd < 0) return;
    mStop = true;
    (void)!write(mWake[1], "s", 1);
    if (mThread.joinable()) mThread.join();
    if (reset) {
        // Linger switched on with zero seconds makes close drop unsent data and send a reset
        // instead of the normal end.
        const linger hard{1, 0};
        setsockopt(mFd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    close(mFd);
    close(mWake[0]);
    close(mWake[1]);
    mFd = -1;
    mWake[0] = mWake[1] = -1;
}

PeerProcess::PeerProcess(const std::vector<std::string>& args) {
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the spawned program; the copy that dup2 makes as
    // descriptor 1 does not carry the flag and stays open there.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&mPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Only the peer's side may hold the write end, or ReadLine would not see end of file when the
    // peer exits.
    close(out[1]);
    if (spawned != 0) {
        mPid = -1;
        close(out[0]);
        return;
    }
    mOutput = out[0];
}

PeerProcess::~PeerProcess() {
    if (mPid > 0) Kill(SIGKILL);
    if (mOutput >= 0) close(mOutput);
}

// The deadline is fixed at entry, so output trickling in does not extend it. Bytes after the first
// line end wait in mPending: reading "a\nb" returns "a" and keeps "b" until its own line end
// arrives. Complete lines already buffered are returned even after the pipe has closed.
std::string PeerProcess::ReadLine(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        const size_t newline = mPending.find('\n');
        if (newline != std::string::npos) {
            std::string line = mPending.substr(0, newline);
            mPending.erase(0, newline + 1);
            return line;
        }
        if (mOutput < 0) return "";
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return "";
        pollfd entry{mOutput, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(mOutput, buffer, sizeof buffer);
        if (got <= 0) {
            close(mOutput);
            mOutput = -1;
            continue;
        }
        mPending.append(buffer, static_cast<size_t>(got));
    }
}

// Blocks until the peer has really ended, so a signal that it ignores holds the caller here.
// Clearing mPid afterwards prevents a later signal to a process that got the same number.
void PeerProcess::Kill(int signal) {
    if (mPid <= 0) return;
    kill(mPid, signal);
    waitpid(mPid, nullptr, 0);
    mPid = -1;
}

// Polls every 10 ms. A peer ended by a signal gives 128 plus its number, as in a shell: SIGKILL is
// 137. After a time-out mPid is kept, so the caller can wait again or leave the kill to the
// destructor.
int PeerProcess::Wait(int timeoutMs) {
    if (mPid <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        const pid_t done = waitpid(mPid, &status, WNOHANG);
        if (done == mPid) {
            mPid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(10000);
    }
    return -1;
}

// Adds block sizes from the end until they reach bytes. With sizes 3, 5 and 4, 9 bytes give 4 + 5
// and block 1; 6 bytes overshoot to 9, so the result is 3, meaning no match.
size_t BlockSuffixStart(const std::vector<std::vector<uint8_t>>& blocks, size_t bytes) {
    size_t from = blocks.size();
    size_t tail = 0;
    while (from > 0 && tail < bytes) tail += blocks[--from].size();
    return tail == bytes && bytes > 0 ? from : blocks.size();
}

std::vector<uint8_t> JoinBlocks(const std::vector<std::vector<uint8_t>>& blocks, size_t from) {
    std::vector<uint8_t> bytes;
    for (size_t i = from; i < blocks.size(); ++i) bytes.insert(bytes.end(), blocks[i].begin(), blocks[i].end());
    return bytes;
}

// A fitting length alone proves nothing, so the contents are compared too.
size_t WaitForBlockTail(const std::vector<std::vector<uint8_t>>& blocks,
                        const std::function<std::vector<uint8_t>()>& read, std::vector<uint8_t>& got) {
    size_t from = blocks.size();
    WaitUntil(
        [&] {
            got = read();
            from = BlockSuffixStart(blocks, got.size());
            return from < blocks.size() && got == JoinBlocks(blocks, from);
        },
        20000);
    return from < blocks.size() && got == JoinBlocks(blocks, from) ? from : blocks.size();
}

std::string Md5SumOfFile(const std::string& path) {
    FILE* pipe = popen(("md5sum '" + path + "'").c_str(), "r");
    if (pipe == nullptr) return "";
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    if (!got) return "";
    std::string text(line);
    // md5sum prints the digest, then a space and the file name; the text before the first space is
    // the digest.
    return text.substr(0, text.find(' '));
}

std::string Md5SumOf(const std::vector<uint8_t>& bytes) {
    char path[] = "/tmp/zolt_md5_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "";
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done. A failed write leaves
    // done short, and no digest of a partial file is returned.
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) break;
        done += static_cast<size_t>(wrote);
    }
    close(fd);
    const std::string digest = done == bytes.size() ? Md5SumOfFile(path) : "";
    unlink(path);
    return digest;
}

std::string NetOutputPeerScript() { return zolt_test::SupportDir() + "/net_output_peer.py"; }

const char* Python3() { return "/usr/bin/python3"; }

}  // namespace zolt_test
