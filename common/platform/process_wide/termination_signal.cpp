/*
 * Carries termination signals from a handler to a watcher thread through a pipe, one byte per
 * signal. Starting creates the pipe, then the thread, then the handlers, so a signal finds a
 * reader; stopping undoes this in reverse, and the descriptors are closed only after the join. The
 * mutex guards start and stop, while the handler, which cannot lock, sees only the atomic write
 * end.
 */
#include "common/platform/process_wide/termination_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> gWriteEnd{-1};
std::mutex gMutex;
int gReadEnd = -1;
std::thread gWatcher;
// No signal has number 0, so this byte cannot be mistaken for one.
constexpr unsigned char kStopByte = 0;
const int kSignals[] = {SIGTERM, SIGINT};

void OnSignal(int signalNumber) {
    // The handler may interrupt code that is about to read errno, so write must not change it.
    const int saved = errno;
    const int fd = gWriteEnd.load();
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (fd >= 0) {
        const ssize_t ignored = write(fd, &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

void Watch(int readEnd, TerminationCallback callback, void* user) {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = read(readEnd, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || byte == kStopByte) return;
        callback(user, byte);
    }
}

}  // namespace

bool StartTerminationWatch(TerminationCallback callback, void* user) {
    std::lock_guard<std::mutex> hold(gMutex);
    if (callback == nullptr || gWatcher.joinable()) return false;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    gReadEnd = ends[0];
    gWriteEnd.store(ends[1]);
    gWatcher = std::thread(Watch, gReadEnd, callback, user);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals) sigaction(s, &action, nullptr);
    return true;
}

// Cannot be called from the callback, which runs on the thread joined here. Signals already in the
// pipe are still delivered, since the stop byte comes after them.
void StopTerminationWatch() {
    std::lock_guard<std::mutex> hold(gMutex);
    if (!gWatcher.joinable()) return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaction(s, &action, nullptr);
    const int writeEnd = gWriteEnd.exchange(-1);
    const unsigned char stop = kStopByte;
    while (write(writeEnd, &stop, 1) < 0 && errno == EINTR) {
    }
    gWatcher.join();
    close(writeEnd);
    close(gReadEnd);
    gReadEnd = -1;
}
