#pragma once
// What the kernel says of a thread of this process (/proc/self/task/<tid>/stat), for tests that
// must act only once another thread sleeps in a wait, not after a guessed pause.
//
//   std::atomic<pid_t> tid{0};
//   std::thread t([&] { tid = CurrentThreadId(); BlockingCall(); });
//   ASSERT_TRUE(WaitUntilSeenAsleep([&] { return ThreadSleeps(tid); }));
#include <sys/types.h>

#include <cstdint>
#include <functional>

namespace zolt_test {

// The kernel's id of the calling thread.
pid_t CurrentThreadId();
// Whether the thread sleeps in the kernel ("S" in its stat line); false for 0 or a thread gone.
bool ThreadSleeps(pid_t tid);
// Waits until asleep() holds on two looks a little apart in a row (a passing sleep, such as a
// lock on the way into the wait, rarely lasts both); false after timeoutMs.
bool WaitUntilSeenAsleep(const std::function<bool()>& asleep, uint32_t timeoutMs = 10000);

}  // namespace zolt_test
