#include "common/platform/event_posix.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

struct PlatformEvent {
    bool manualReset = false;
    bool signalled = false;
    std::condition_variable changed;
};

namespace {
// One mutex for all events makes a wait for all of several events a single atomic test.
// Events are signalled per frame at most, so one lock is no contention point.
struct EventRegistry {
    std::mutex mutex;
    std::condition_variable anyChanged;  // for multiple-event waits only
    int multiWaiters = 0;
};

EventRegistry& Registry() {
    static EventRegistry* registry = new EventRegistry;  // never destroyed: used from static destructors
    return *registry;
}

using Clock = std::chrono::steady_clock;

bool Consume(PlatformEvent* e) {
    if (!e->signalled) return false;
    if (!e->manualReset) e->signalled = false;
    return true;
}
}  // namespace

PlatformEvent* PlatformCreateEvent(bool manualReset) {
    auto* e = new PlatformEvent;
    e->manualReset = manualReset;
    return e;
}

void PlatformCloseEvent(PlatformEvent* event) { delete event; }

void PlatformSetEvent(PlatformEvent* event) {
    if (event == nullptr) return;
    EventRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    event->signalled = true;
    if (event->manualReset)
        event->changed.notify_all();
    else
        event->changed.notify_one();
    if (r.multiWaiters > 0) r.anyChanged.notify_all();
}

void PlatformResetEvent(PlatformEvent* event) {
    if (event == nullptr) return;
    std::lock_guard<std::mutex> guard(Registry().mutex);
    event->signalled = false;
}

DWORD PlatformWaitEvent(PlatformEvent* event, DWORD milliseconds) {
    if (event == nullptr) return WAIT_FAILED;
    std::unique_lock<std::mutex> lock(Registry().mutex);
    if (milliseconds == INFINITE) {
        event->changed.wait(lock, [event] { return event->signalled; });
    } else if (!event->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                        [event] { return event->signalled; })) {
        return WAIT_TIMEOUT;
    }
    Consume(event);
    return WAIT_OBJECT_0;
}

DWORD PlatformWaitMultipleEvents(DWORD count, PlatformEvent* const* events, bool waitAll, DWORD milliseconds) {
    if (count == 0 || events == nullptr) return WAIT_FAILED;
    for (DWORD i = 0; i < count; ++i)
        if (events[i] == nullptr) return WAIT_FAILED;
    EventRegistry& r = Registry();
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(r.mutex);
    ++r.multiWaiters;
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        if (waitAll) {
            bool all = true;
            for (DWORD i = 0; i < count && all; ++i) all = events[i]->signalled;
            if (all) {
                for (DWORD i = 0; i < count; ++i) Consume(events[i]);
                result = WAIT_OBJECT_0;
                break;
            }
        } else {
            bool found = false;
            for (DWORD i = 0; i < count; ++i) {
                if (Consume(events[i])) {
                    result = WAIT_OBJECT_0 + i;
                    found = true;
                    break;
                }
            }
            if (found) break;
        }
        if (milliseconds == INFINITE) {
            r.anyChanged.wait(lock);
        } else if (r.anyChanged.wait_until(lock, deadline) == std::cv_status::timeout) {
            // One last look: a signal may have come with the time-out.
            if (Clock::now() >= deadline) {
                bool ready = waitAll;
                for (DWORD i = 0; i < count; ++i) {
                    if (waitAll)
                        ready = ready && events[i]->signalled;
                    else if (events[i]->signalled)
                        ready = true;
                }
                if (!ready) break;
            }
        }
    }
    --r.multiWaiters;
    return result;
}
