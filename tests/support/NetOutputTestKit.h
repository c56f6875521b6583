#pragma once
// Network output test kit: the network output filter's servers on free ports, and peers of those
// servers on 127.0.0.1.
//
//   NetOutputServers servers(&filter);   CreateServers on two free ports (retried when another
//                                        test took one meanwhile); records every command request
//                                        through the filter's request hook: Requests, WaitForRequests
//   RawDataClient client(port);          a plain TCP client on a thread of its own that keeps
//                                        every byte (Bytes, Count, WaitForBytes, WaitForPeerClose) and
//                                        the longest pause between two arrivals (LongestGapMs); the
//                                        receive buffer can be made small, reading paused, and the
//                                        connection closed or reset (SO_LINGER 0)
//   PeerProcess peer({argv...});         a program (python3 peer, socat) started by its pid with its
//                                        standard output readable line by line; Kill stops it by pid
//   Md5SumOf(bytes), Md5SumOfFile(path)  digests by md5sum, to compare with a peer's
//   BlockSuffixStart(blocks, bytes)      where a late client's bytes begin in the stream
//   NetOutputPeerScript()                the python3 peer written from the wire formats:
//                                        "raw" reads the data port, "packet" speaks the command port
//
// A network client device's tests use the same servers as their peer: its requests arrive as
// {first, second, payload, length} in Requests.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dataprocess/acquisition/CRadarOutputFilter_Net.h"

namespace zolt_test {

// A TCP port free on every local address a moment ago (bound to port 0, then released).
uint16_t FreeTcpPort();
// Whether the port can be bound on every local address now (then released).
bool TcpPortBindable(uint16_t port);
// Open descriptors of this process now (/proc/self/fd).
int OpenFdCount();

class NetOutputServers {
public:
    struct Request {
        uint32_t first;
        uint32_t second;
        std::vector<uint8_t> payload;
        uint32_t length;
    };

    explicit NetOutputServers(CRadarOutputFilter_Net* filter, bool hook = true);
    // Clears the hook; the servers stay with the filter.
    ~NetOutputServers();
    NetOutputServers(const NetOutputServers&) = delete;
    NetOutputServers& operator=(const NetOutputServers&) = delete;

    bool Ready() const { return mDataPort != 0 && mCmdPort != 0; }
    uint16_t DataPort() const { return mDataPort; }
    uint16_t CmdPort() const { return mCmdPort; }
    std::vector<Request> Requests();
    bool WaitForRequests(size_t count, int timeoutMs = 10000);

private:
    static void OnRequest(uint64_t user, uint32_t first, uint32_t second, const uint8_t* payload, uint32_t length);

    CRadarOutputFilter_Net* mFilter;
    bool mHook;
    uint16_t mDataPort = 0;
    uint16_t mCmdPort = 0;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<Request> mRequests;
};

class RawDataClient {
public:
    // receiveBuffer > 0 sets SO_RCVBUF before connecting.
    explicit RawDataClient(uint16_t port, int receiveBuffer = 0, bool reading = true);
    ~RawDataClient();
    RawDataClient(const RawDataClient&) = delete;
    RawDataClient& operator=(const RawDataClient&) = delete;

    bool Connected() const { return mFd >= 0; }
    std::vector<uint8_t> Bytes();
    size_t Count();
    bool WaitForBytes(size_t count, int timeoutMs = 20000);
    // True once the server ended the connection (end of stream or reset).
    bool WaitForPeerClose(int timeoutMs);
    bool PeerClosed() const { return mPeerClosed; }
    // The longest time between two receives that brought bytes, from the first byte on.
    int64_t LongestGapMs();
    void SetReading(bool reading);
    // Off: bytes are only counted (long runs).
    void SetKeepBytes(bool keep) { mKeep = keep; }
    // Ends the connection: an orderly close, or a reset (SO_LINGER 0).
    void Close(bool reset = false);

private:
    void Run();

    int mFd = -1;
    int mWake[2] = {-1, -1};
    std::atomic<bool> mReading;
    std::atomic<bool> mKeep{true};
    size_t mCount = 0;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mPeerClosed{false};
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<uint8_t> mBytes;
    std::chrono::steady_clock::time_point mLastArrival{};
    int64_t mLongestGapMs = 0;
    std::thread mThread;
};

class PeerProcess {
public:
    explicit PeerProcess(const std::vector<std::string>& argv);
    // Kills a peer still running and reaps it.
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool Started() const { return mPid > 0; }
    pid_t Pid() const { return mPid; }
    // The next line of its standard output without the line end; empty after the milliseconds or
    // at its end.
    std::string ReadLine(int timeoutMs = 20000);
    // Sends the signal by pid and reaps the peer.
    void Kill(int signal);
    // Waits for the peer's end; its exit status, -1 after the milliseconds.
    int Wait(int timeoutMs = 30000);

private:
    pid_t mPid = -1;
    int mOutput = -1;
    std::string mPending;
};

// The block at which the stream's last `bytes` bytes begin; blocks.size() when they begin inside a
// block or are none. A client that joined late holds such a tail once it has read everything.
size_t BlockSuffixStart(const std::vector<std::vector<uint8_t>>& blocks, size_t bytes);
// The blocks from `from` on, as one run of bytes.
std::vector<uint8_t> JoinBlocks(const std::vector<std::vector<uint8_t>>& blocks, size_t from = 0);
// Waits up to 20 s until read() gives a whole tail of the blocks (a client that joined late and
// has read everything sent): the block that tail begins at, or blocks.size() if it never did.
// got: what read() gave last.
size_t WaitForBlockTail(const std::vector<std::vector<uint8_t>>& blocks,
                        const std::function<std::vector<uint8_t>()>& read, std::vector<uint8_t>& got);

// md5sum's digest (lower-case hex) of a file, and of bytes (through a temporary file); empty on
// failure.
std::string Md5SumOfFile(const std::string& path);
std::string Md5SumOf(const std::vector<uint8_t>& bytes);

// The python3 peer's path, and Debian's python3 by its full path.
std::string NetOutputPeerScript();
const char* Python3();

}  // namespace zolt_test
