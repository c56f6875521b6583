#include "common/platform/event_posix.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

struct PlatformEvent {
    bool manualReset = false;
    bool signalled = false;
};

namespace {
// A thread inside a wait. Set releases it on the spot when its condition holds, so a Reset that
// follows at once cannot take the release back: every thread waiting at the moment of a manual
// event's Set returns, as callers that set and reset a gate in quick turns rely on.
struct Waiter {
    Waiter(PlatformEvent* const* list, DWORD n, bool all) : events(list), count(n), waitAll(all) {}
    PlatformEvent* const* events;
    DWORD count;
    bool waitAll;
    bool released = false;
    DWORD result = WAIT_TIMEOUT;
    std::condition_variable wake;
    // Linked in place: a wait allocates nothing under the registry lock.
    Waiter* prev = nullptr;
    Waiter* next = nullptr;
};

// One mutex for all events makes a wait for all of several events a single atomic test.
// Events are signalled per frame at most, so one lock is no contention point.
struct EventRegistry {
    std::mutex mutex;
    // In arrival order: the first waiter gets an auto-reset signal.
    Waiter* first = nullptr;
    Waiter* last = nullptr;

    void Add(Waiter* w) {
        w->prev = last;
        (last != nullptr ? last->next : first) = w;
        last = w;
    }
    void Remove(Waiter* w) {
        (w->prev != nullptr ? w->prev->next : first) = w->next;
        (w->next != nullptr ? w->next->prev : last) = w->prev;
    }
};

EventRegistry& Registry() {
    static EventRegistry* registry = new EventRegistry;  // never destroyed: used from static destructors
    return *registry;
}

using Clock = std::chrono::steady_clock;

void Consume(PlatformEvent* e) {
    if (!e->manualReset) e->signalled = false;
}

// With the registry locked: releases the waiter when its condition holds now, consuming what it
// takes.
bool TryRelease(Waiter* w) {
    if (w->waitAll) {
        for (DWORD i = 0; i < w->count; ++i)
            if (!w->events[i]->signalled) return false;
        for (DWORD i = 0; i < w->count; ++i) Consume(w->events[i]);
        w->result = WAIT_OBJECT_0;
    } else {
        DWORD i = 0;
        while (i < w->count && !w->events[i]->signalled) ++i;
        if (i == w->count) return false;
        Consume(w->events[i]);
        w->result = WAIT_OBJECT_0 + i;
    }
    w->released = true;
    return true;
}

bool WaitsFor(const Waiter* w, const PlatformEvent* e) {
    return std::find(w->events, w->events + w->count, e) != w->events + w->count;
}

DWORD Wait(PlatformEvent* const* events, DWORD count, bool waitAll, DWORD milliseconds) {
    EventRegistry& r = Registry();
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(r.mutex);
    Waiter w(events, count, waitAll);
    if (TryRelease(&w)) return w.result;
    if (milliseconds == 0) return WAIT_TIMEOUT;
    // Unlinked however the wait ends, also when the thread is cancelled inside it (an immediate
    // thread stop): the cancelled wait takes the lock again before its stack unwinds.
    struct Enlisted {
        EventRegistry& registry;
        Waiter* waiter;
        ~Enlisted() { registry.Remove(waiter); }
    } enlisted{r, &w};
    r.Add(&w);
    if (milliseconds == INFINITE)
        w.wake.wait(lock, [&w] { return w.released; });
    else
        w.wake.wait_until(lock, deadline, [&w] { return w.released; });
    // A release that came with the time-out counts: its signal was consumed for this waiter.
    return w.released ? w.result : WAIT_TIMEOUT;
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
    for (Waiter* w = r.first; w != nullptr; w = w->next) {
        // An auto-reset signal goes to one waiter only.
        if (!event->signalled) break;
        if (w->released || !WaitsFor(w, event)) continue;
        if (TryRelease(w)) w->wake.notify_one();
    }
}

void PlatformResetEvent(PlatformEvent* event) {
    if (event == nullptr) return;
    std::lock_guard<std::mutex> guard(Registry().mutex);
    event->signalled = false;
}

DWORD PlatformWaitEvent(PlatformEvent* event, DWORD milliseconds) {
    if (event == nullptr) return WAIT_FAILED;
    return Wait(&event, 1, false, milliseconds);
}

DWORD PlatformWaitMultipleEvents(DWORD count, PlatformEvent* const* events, bool waitAll, DWORD milliseconds) {
    if (count == 0 || events == nullptr) return WAIT_FAILED;
    for (DWORD i = 0; i < count; ++i)
        if (events[i] == nullptr) return WAIT_FAILED;
    return Wait(events, count, waitAll, milliseconds);
}
