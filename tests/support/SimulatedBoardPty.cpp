/*
 * Runs a simulated board behind the master end of a pseudo-terminal, so that a host can open the
 * other end by its COM name. Plug makes the pair, points the name's link at it and starts Serve on
 * a thread; Unplug ends that thread before the pair goes away. Serve feeds host bytes to the
 * board, holds each reply until its delay has passed, then puts it in one output queue together
 * with the paced stream bytes. Callers reach the running thread through atomics.
 */
#include "SimulatedBoardPty.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <vector>

namespace zolt_test {

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kPollMs = 2;
// Stream bytes queued ahead of the line at most: the board stops producing while the host does
// not read, as a real one would drop them.
constexpr size_t kStreamBacklog = 4096;

// A reply held back until its due time. The list keeps arrival order, not due order, so a reply
// without delay overtakes an earlier one that is still waiting.
struct Pending {
    std::vector<uint8_t> bytes;
    Clock::time_point due;
};
}  // namespace

SimulatedBoardPty::SimulatedBoardPty(SimulatedBoard* board, int comNumber)
    : mBoard(board), mComNumber(comNumber), mOwnLinks(std::make_unique<SerialLinkFolder>()), mLinks(mOwnLinks.get()) {
    Plug();
}

SimulatedBoardPty::SimulatedBoardPty(SimulatedBoard* board, SerialLinkFolder* links, int comNumber)
    : mBoard(board), mComNumber(comNumber), mLinks(links) {
    Plug();
}

SimulatedBoardPty::~SimulatedBoardPty() { Unplug(); }

bool SimulatedBoardPty::IsPlugged() const { return mPty != nullptr && mPty->IsValid(); }

std::string SimulatedBoardPty::PortName() const { return "COM" + std::to_string(mComNumber); }

std::string SimulatedBoardPty::DevicePath() const { return mPty ? mPty->SlavePath() : std::string(); }

void SimulatedBoardPty::SetStreamRate(uint32_t bytesPerSecond) { mStreamRate = bytesPerSecond; }

void SimulatedBoardPty::Plug() {
    mPty = std::make_unique<PtyPair>(true);
    if (!mPty->IsValid()) return;
    const int master = mPty->Master();
    // Serve has to keep turning to see mStop and due replies, so a full line must make write
    // return at once instead of blocking.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    mLinks->Relink(PortName(), mPty->SlavePath());
    mStop = false;
    mThread = std::thread(&SimulatedBoardPty::Serve, this, master);
}

void SimulatedBoardPty::Unplug() {
    mStop = true;
    // Serve uses the master descriptor by number, so it has to end before mPty is reset.
    if (mThread.joinable()) mThread.join();
    // The old node number may go to another test's terminal: the name must not lead there.
    mLinks->Relink(PortName(), mLinks->Path() + "/unplugged");
    mPty.reset();
}

bool SimulatedBoardPty::Replug() {
    Unplug();
    Plug();
    return IsPlugged();
}

void SimulatedBoardPty::Serve(int master) {
    std::deque<uint8_t> out;  // bytes on their way to the line, in order
    std::vector<Pending> delayed;
    const Clock::time_point start = Clock::now();
    uint64_t streamed = 0;
    uint32_t rate = 0;
    Clock::time_point rateStart = start;
    std::vector<uint8_t> buffer(4096);
    while (!mStop) {
        // POLLOUT is asked for just while bytes wait; otherwise a writable line would end the poll
        // at once and the loop would spin.
        pollfd p{master, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0};
        poll(&p, 1, kPollMs);
        if (p.revents & POLLIN) {
            const ssize_t n = read(master, buffer.data(), buffer.size());
            if (n > 0) {
                for (SimulatedBoard::Output& reply : mBoard->Feed(buffer.data(), static_cast<size_t>(n)))
                    delayed.push_back(Pending{std::move(reply.bytes),
                                              Clock::now() + std::chrono::milliseconds(reply.delayMs)});
            }
        }
        const Clock::time_point now = Clock::now();
        for (auto it = delayed.begin(); it != delayed.end();) {
            if (it->due <= now) {
                out.insert(out.end(), it->bytes.begin(), it->bytes.end());
                ++mRepliesDue;
                it = delayed.erase(it);
            } else {
                ++it;
            }
        }
        // The stream is paced from the moment its rate was set.
        if (mStreamRate != rate) {
            rate = mStreamRate;
            rateStart = now;
            streamed = 0;
        }
        // At 1000 bytes per second, 250 ms after the rate was set, due is 250; with 200 already
        // counted, want is 50. A full queue skips this step without counting, so that share is
        // still owed once the host reads again.
        if (rate != 0 && out.size() < kStreamBacklog) {
            const double elapsed = std::chrono::duration<double>(now - rateStart).count();
            const uint64_t due = static_cast<uint64_t>(elapsed * rate);
            size_t want = static_cast<size_t>(
                std::min<uint64_t>(due - std::min(due, streamed), kStreamBacklog - out.size()));
            want = std::min(want, buffer.size());
            const size_t n = mBoard->Stream(buffer.data(), want);
            out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
            streamed += want;  // time passed in command mode is not made up later
        }
        while (!out.empty()) {
            const size_t chunk = std::min(out.size(), buffer.size());
            std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(chunk), buffer.begin());
            const ssize_t n = write(master, buffer.data(), chunk);
            // A full line ends the round; the unsent rest stays at the front of out for the next
            // pass.
            if (n <= 0) break;
            out.erase(out.begin(), out.begin() + n);
        }
    }
}

}  // namespace zolt_test
