/*
 * Serves a simulated board over two loopback TCP ports, one for commands and replies, the other
 * for the sensor stream. A single thread, Serve, owns both connections and carries out the closes
 * that callers request through Ask, which waits until they are done; Up opens the listeners again
 * under the same mutex. Command bytes go to the board's Feed, and replies wait out their delay
 * before they are queued for the command socket. Stream bytes are paced into a queue of their own,
 * so a host that is slow on one socket does not hold up the other.
 */
#include "SimulatedBoardTcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <vector>

namespace zolt_test {

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kSocketPollMs = 2;
// Stream bytes queued ahead of the socket at most: the board stops producing while the host
// does not read.
constexpr size_t kSocketBacklog = 65536;

struct PendingReply {
    std::vector<uint8_t> bytes;
    Clock::time_point due;
};

// A descriptor of -1 stands for closed: closing it again does nothing, and poll passes over a
// negative entry.
void CloseFd(int* fd) {
    if (*fd < 0) return;
    shutdown(*fd, SHUT_RDWR);
    close(*fd);
    *fd = -1;
}

// Writes what the socket takes; false when the connection failed.
bool Flush(int fd, std::deque<uint8_t>* out, std::vector<uint8_t>* scratch) {
    while (!out->empty()) {
        const size_t chunk = std::min(out->size(), scratch->size());
        std::copy(out->begin(), out->begin() + static_cast<std::ptrdiff_t>(chunk), scratch->begin());
        // Without MSG_NOSIGNAL, sending to a connection the host has closed would raise SIGPIPE,
        // which by default ends the whole process.
        const ssize_t n = send(fd, scratch->data(), chunk, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            out->erase(out->begin(), out->begin() + n);
            continue;
        }
        // A full socket buffer or an interrupted call is no failure: the rest stays in the queue
        // for a later pass.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
    return true;
}

// A new connection on the listener replaces the old one.
bool AcceptInto(int listener, int* conn) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return false;
    // The old connection is closed after the accept, so the new descriptor cannot get the old
    // number. Serve relies on this when it compares descriptors after poll.
    CloseFd(conn);
    *conn = fd;
    return true;
}
}  // namespace

SimulatedBoardTcp::SimulatedBoardTcp(SimulatedBoard* board) : mBoard(board) {
    // If either listener fails, both ports become 0 and no thread starts; Ask checks for that
    // state so as not to wait forever.
    if (!Listen(&mDataListener, &mDataPort) || !Listen(&mCmdListener, &mCmdPort)) {
        CloseFd(&mDataListener);
        CloseFd(&mCmdListener);
        mDataPort = mCmdPort = 0;
        return;
    }
    mThread = std::thread(&SimulatedBoardTcp::Serve, this);
}

SimulatedBoardTcp::~SimulatedBoardTcp() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
    CloseFd(&mDataListener);
    CloseFd(&mCmdListener);
}

// A port of 0 lets the system pick a free one. The number found by getsockname is stored in *port,
// so a later call with the same variable binds the same port again.
bool SimulatedBoardTcp::Listen(int* fd, int* port) {
    *fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (*fd < 0) return false;
    const int on = 1;
    // Lets Up bind the old port while connections from before Down still linger in TIME_WAIT.
    setsockopt(*fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(*port));
    socklen_t size = sizeof address;
    if (bind(*fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(*fd, 4) != 0 ||
        getsockname(*fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        CloseFd(fd);
        return false;
    }
    *port = ntohs(address.sin_port);
    return true;
}

void SimulatedBoardTcp::SetStreamRate(uint32_t bytesPerSecond) { mStreamRate = bytesPerSecond; }

void SimulatedBoardTcp::StopReadingCommands(bool stop) { mStopReading = stop; }

void SimulatedBoardTcp::CloseCmdOnCommand(int commandId) { mCloseOn = commandId; }

void SimulatedBoardTcp::Ask(int request) {
    std::unique_lock<std::mutex> lock(mMutex);
    mRequests |= request;
    // Waiting releases the mutex, which Serve needs to take up the request. Without a running
    // thread nobody would clear the bits, hence the second condition.
    mDone.wait(lock, [&] { return (mRequests & request) == 0 || !mThread.joinable(); });
}

void SimulatedBoardTcp::CloseData() { Ask(kCloseData); }

void SimulatedBoardTcp::CloseCmd() { Ask(kCloseCmd); }

void SimulatedBoardTcp::Down() { Ask(kDown); }

// Opens just the listeners that are closed, so after a half failure another call retries the one
// still missing.
bool SimulatedBoardTcp::Up() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mDataListener < 0 && !Listen(&mDataListener, &mDataPort)) return false;
    if (mCmdListener < 0 && !Listen(&mCmdListener, &mCmdPort)) return false;
    return true;
}

void SimulatedBoardTcp::Serve() {
    int dataConn = -1;
    int cmdConn = -1;
    std::deque<uint8_t> dataOut;
    std::deque<uint8_t> cmdOut;
    std::vector<PendingReply> delayed;
    std::vector<uint8_t> buffer(65536);
    uint32_t rate = 0;
    uint64_t streamed = 0;
    Clock::time_point rateStart = Clock::now();
    // Queued and delayed replies go with the connection, or the next host would receive answers to
    // commands it did not send.
    auto dropCmd = [&] {
        CloseFd(&cmdConn);
        cmdOut.clear();
        delayed.clear();
    };
    auto dropData = [&] {
        CloseFd(&dataConn);
        dataOut.clear();
    };
    while (!mStop) {
        int dataListener;
        int cmdListener;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mRequests & (kCloseData | kDown)) dropData();
            if (mRequests & (kCloseCmd | kDown)) dropCmd();
            if (mRequests & kDown) {
                CloseFd(&mDataListener);
                CloseFd(&mCmdListener);
            }
            // The bits are cleared after the closes, so Ask returns with them done. One pass may
            // answer several callers, so all are woken to check their own bits.
            if (mRequests != 0) {
                mRequests = 0;
                mDone.notify_all();
            }
            dataListener = mDataListener;
            cmdListener = mCmdListener;
        }
        pollfd fds[4] = {
            {dataListener, POLLIN, 0},
            {cmdListener, POLLIN, 0},
            {dataConn, static_cast<short>(POLLIN | (dataOut.empty() ? 0 : POLLOUT)), 0},
            {cmdConn, static_cast<short>((mStopReading ? 0 : POLLIN) | (cmdOut.empty() ? 0 : POLLOUT)), 0}};
        poll(fds, 4, kSocketPollMs);
        // Listeners are closed only on this thread: the descriptors polled are still ours.
        if ((fds[0].revents & POLLIN) && AcceptInto(dataListener, &dataConn)) {
            dataOut.clear();
            ++mDataAccepts;
        }
        if ((fds[1].revents & POLLIN) && AcceptInto(cmdListener, &cmdConn)) {
            cmdOut.clear();
            delayed.clear();
            ++mCmdAccepts;
        }
        // A connection accepted in this pass was not in the poll; comparing descriptors keeps the
        // old one's events from being applied to it.
        if (dataConn >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) && fds[2].fd == dataConn) {
            // The host sends nothing here: what comes is its close.
            const ssize_t n = recv(dataConn, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) dropData();
        }
        // While reading is stopped, commands pile up in the socket and a close by the host goes
        // unnoticed at this step.
        if (cmdConn >= 0 && !mStopReading && (fds[3].revents & (POLLIN | POLLHUP | POLLERR)) &&
            fds[3].fd == cmdConn) {
            const ssize_t n = recv(cmdConn, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n > 0) {
                // The frame log is copied only while a close is asked for.
                const size_t framesBefore = mCloseOn >= 0 ? mBoard->Frames().size() : 0;
                std::vector<SimulatedBoard::Output> replies =
                    mBoard->Feed(buffer.data(), static_cast<size_t>(n));
                bool closeNow = false;
                if (mCloseOn >= 0) {
                    const std::vector<SimulatedBoard::Frame> frames = mBoard->Frames();
                    for (size_t i = framesBefore; i < frames.size(); ++i)
                        if (frames[i].commandId == mCloseOn) closeNow = true;
                }
                // The board has already handled and logged the command, but the host sees a close
                // instead of the reply, and replies still delayed are lost too. mCloseOn stays
                // set, so the same command closes the next connection as well.
                if (closeNow) {
                    dropCmd();
                } else {
                    for (SimulatedBoard::Output& reply : replies)
                        delayed.push_back(PendingReply{std::move(reply.bytes),
                                                  Clock::now() + std::chrono::milliseconds(reply.delayMs)});
                }
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                dropCmd();
            }
        }
        const Clock::time_point now = Clock::now();
        for (auto it = delayed.begin(); it != delayed.end();) {
            if (it->due <= now) {
                cmdOut.insert(cmdOut.end(), it->bytes.begin(), it->bytes.end());
                // Counted when the reply joins the queue, before the socket takes it; replies
                // dropped while delayed are not counted.
                ++mRepliesDue;
                it = delayed.erase(it);
            } else {
                ++it;
            }
        }
        // Paced from the moment the rate was set or a host connected; time without a host is
        // not made up later.
        if (mStreamRate != rate || dataConn < 0) {
            rate = mStreamRate;
            rateStart = now;
            streamed = 0;
        }
        // At 1000000 bytes per second, 250 ms in, due is 250000; with 200000 counted, 50000 are
        // owed. An empty queue has room for them all, but with 40000 bytes queued want is cut to
        // 25536.
        if (rate != 0 && dataConn >= 0 && dataOut.size() < kSocketBacklog) {
            const double elapsed = std::chrono::duration<double>(now - rateStart).count();
            const uint64_t due = static_cast<uint64_t>(elapsed * rate);
            size_t want = static_cast<size_t>(
                std::min<uint64_t>(due - std::min(due, streamed), kSocketBacklog - dataOut.size()));
            want = std::min(want, buffer.size());
            const size_t n = mBoard->Stream(buffer.data(), want);
            dataOut.insert(dataOut.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
            // Counts what was asked for, not what came: in command mode Stream gives 0, and that
            // share is let go instead of bursting out later.
            streamed += want;
        }
        if (dataConn >= 0 && !Flush(dataConn, &dataOut, &buffer)) dropData();
        if (cmdConn >= 0 && !Flush(cmdConn, &cmdOut, &buffer)) dropCmd();
    }
    // The listeners are left to the destructor, which closes them after the join.
    dropData();
    dropCmd();
}

}  // namespace zolt_test
