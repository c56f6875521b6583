/*
 * Opens a pseudo-terminal pair and moves bytes through its master end, with waits bounded by a
 * monotonic clock. The constructor sets both descriptors or leaves both at -1, so validity has to
 * be checked before any transfer. The object holds the slave open too, and uses that descriptor to
 * watch the input queue.
 */
#include "PtyPair.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zolt_test {

namespace {
uint32_t MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Cutting to 32 bits is harmless because callers only subtract two readings, and unsigned
    // subtraction stays right across a wrap.
    return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}
}  // namespace

PtyPair::PtyPair(bool raw) {
    char name[128] = {0};
    if (openpty(&mMaster, &mSlave, name, nullptr, nullptr) != 0) {
        mMaster = mSlave = -1;
        return;
    }
    mSlavePath = name;
    if (raw) {
        termios settings;
        if (tcgetattr(mSlave, &settings) == 0) {
            cfmakeraw(&settings);
            tcsetattr(mSlave, TCSANOW, &settings);
        }
    }
}

PtyPair::~PtyPair() {
    CloseMaster();
    if (mSlave >= 0) close(mSlave);
}

bool PtyPair::WriteMaster(const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        ssize_t n = write(mMaster, p, length);
        if (n < 0 && errno == EINTR) continue;
        // False can follow a partial write: the bytes already taken are not withdrawn.
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

std::vector<uint8_t> PtyPair::ReadMaster(size_t length, int timeoutMs) {
    std::vector<uint8_t> out;
    const uint32_t start = MonotonicMs();
    while (out.size() < length) {
        int left = timeoutMs - static_cast<int>(MonotonicMs() - start);
        if (left <= 0) break;
        pollfd p{mMaster, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the time left is worked out
        // again.
        if (poll(&p, 1, left) <= 0) continue;
        uint8_t buffer[4096];
        // Capped at what is still missing, so surplus bytes stay queued for the next call.
        size_t want = std::min(sizeof(buffer), length - out.size());
        ssize_t n = read(mMaster, buffer, want);
        if (n <= 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

int PtyPair::MasterPending() const {
    int count = 0;
    ioctl(mMaster, FIONREAD, &count);
    return count;
}

bool PtyPair::WaitSlaveInput(int count, int timeoutMs) const {
    const uint32_t start = MonotonicMs();
    // The queue is checked once even when timeoutMs is 0.
    do {
        int pending = 0;
        if (ioctl(mSlave, FIONREAD, &pending) == 0 && pending >= count) return true;
        usleep(1000);
    } while (static_cast<int>(MonotonicMs() - start) < timeoutMs);
    return false;
}

void PtyPair::CloseMaster() {
    if (mMaster >= 0) close(mMaster);
    mMaster = -1;
}

}  // namespace zolt_test
