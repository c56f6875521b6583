// A host program built against an installed copy: a watchdog that walks worker programs it started
// just as they end. Every child's exit status must still come to the host's own waitpid, and a
// walk that could not attach says why through GetLastError.
// With "waiting" after the rounds, one thread of the host waits for each worker with
// waitpid(child, &status, 0) while another walks it until it is gone: the waiting thread must get
// the exit status every round, never a stop of the walk, and no helper of a walk may be left for
// any wait of the host.
// Arguments: the number of rounds (200), then "waiting" for the second kind of host.
#include <ZOLT_Common.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

namespace {
// Counts the walk's lines instead of writing them. No file versions of the modules (option 0x08),
// which a watchdog does not need.
class CountingWalker : public StackWalker {
public:
    explicit CountingWalker(pid_t pid) : StackWalker(0, nullptr, nullptr, static_cast<DWORD>(pid), nullptr) {}
    int lines = 0;

protected:
    void OnOutput(const char*) override { ++lines; }
};

// A worker program: a shell that says it runs, waits for the word to go, counts to `work` and
// ends with `code`.
struct Worker {
    pid_t pid = -1;
    int go = -1;       // its standard input
    int running = -1;  // its standard output
};

Worker StartWorker(int code, int work) {
    Worker worker;
    int in[2], out[2];
    if (pipe(in) != 0) return worker;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return worker;
    }
    char script[256];
    std::snprintf(script, sizeof script,
                  "echo r; read go; i=0; while [ $i -lt %d ]; do i=$((i+1)); done; exit %d", work, code);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char sh[] = "sh", dashC[] = "-c";
    char* const args[] = {sh, dashC, script, nullptr};
    if (posix_spawn(&worker.pid, "/bin/sh", &actions, nullptr, args, environ) != 0) worker.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    worker.go = in[1];
    worker.running = out[0];
    char word[2] = {};
    if (worker.pid > 0 && read(worker.running, word, sizeof word) < 1) {
        kill(worker.pid, SIGKILL);
        waitpid(worker.pid, nullptr, 0);
        worker.pid = -1;
    }
    return worker;
}

void Go(Worker& worker) {
    const ssize_t ignored = write(worker.go, "g\n", 2);
    (void)ignored;
}

void Close(Worker& worker) {
    close(worker.go);
    close(worker.running);
}

// The exit status the host's own wait gets, or -1 with errno.
int WaitFor(pid_t pid) {
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return got == pid ? status : -1;
}

// A thread in waitpid on the worker while this one walks it, round after round.
int WaitingRounds(int rounds) {
    int lost = 0;
    long walked = 0;  // walks that showed a stack
    for (int round = 0; round < rounds; ++round) {
        const int code = 1 + round % 200;
        Worker worker = StartWorker(code, (round % 8) * 50);
        if (worker.pid < 0) {
            std::printf("walk host: the worker did not start: %s\n", std::strerror(errno));
            return 1;
        }
        int status = 0;
        pid_t got = 0;
        int waitError = 0;
        std::thread waiter([&] {
            while ((got = waitpid(worker.pid, &status, 0)) < 0 && errno == EINTR) {
            }
            if (got < 0) waitError = errno;
        });
        {
            CountingWalker walker(worker.pid);
            // The first walk holds the worker while it still waits for its word.
            for (int walk = 0; walk < 2000; ++walk) {
                if (walk == 1) Go(worker);
                if (walker.ShowCallstack() == 0) break;
                ++walked;
            }
        }
        waiter.join();
        if (got != worker.pid) {
            ++lost;
            std::printf("walk host: round %d: the waiting thread's waitpid gave %d (%s)\n", round,
                        static_cast<int>(got), std::strerror(waitError));
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != code) {
            ++lost;
            std::printf("walk host: round %d: the waiting thread got status 0x%x, not the exit code %d\n", round,
                        status, code);
            // Stopped, not ended: the worker is still there to be reaped.
            if (!WIFSIGNALED(status)) {
                kill(worker.pid, SIGKILL);
                while (waitpid(worker.pid, &status, 0) == worker.pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
                }
            }
        }
        Close(worker);
    }
    // Nothing is left for any wait of the host, not even one that takes every kind of child.
    int status = 0;
    const pid_t left = waitpid(-1, &status, WNOHANG | __WALL);
    const int leftError = errno;
    std::printf("walk host: %d rounds with a waiting thread, %ld walks showed a stack\n", rounds, walked);
    if (left != -1 || leftError != ECHILD) {
        std::printf("walk host: a child was left behind (waitpid gave %d)\n", static_cast<int>(left));
        return 1;
    }
    if (lost > 0 || walked == 0) {
        std::printf("walk host: %d of %d exit statuses did not come to the waiting thread\n", lost, rounds);
        return 1;
    }
    std::printf("walk host: ok\n");
    return 0;
}

// The walk of a process that is not there to walk, and the last error it leaves.
DWORD LastErrorOfRefusedWalk(pid_t pid) {
    CountingWalker walker(pid);
    SetLastError(ERROR_SUCCESS);
    if (walker.ShowCallstack() != 0) return ERROR_SUCCESS;
    return GetLastError();
}
}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    if (argc > 2 && std::strcmp(argv[2], "waiting") == 0) return WaitingRounds(rounds);
    int walks = 0;
    int lost = 0;
    std::map<DWORD, int> refusals;  // last error -> walks that ended with it
    for (int round = 0; round < rounds; ++round) {
        const int code = 1 + round % 200;
        // The worker ends at another point of the walks each round.
        Worker worker = StartWorker(code, (round % 16) * 20);
        if (worker.pid < 0) {
            std::printf("walk host: the worker did not start: %s\n", std::strerror(errno));
            return 1;
        }
        {
            CountingWalker walker(worker.pid);
            Go(worker);
            // Walked over and over until the walk finds it gone.
            for (int walk = 0; walk < 1000; ++walk) {
                ++walks;
                SetLastError(ERROR_SUCCESS);
                if (walker.ShowCallstack() == 0) {
                    ++refusals[GetLastError()];
                    break;
                }
            }
        }
        const int status = WaitFor(worker.pid);
        if (status < 0) {
            ++lost;
            std::printf("walk host: round %d: the host's waitpid failed (%s)\n", round, std::strerror(errno));
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != code) {
            ++lost;
            std::printf("walk host: round %d: status 0x%x, not the exit code %d\n", round, status, code);
        }
        Close(worker);
    }
    std::printf("walk host: %d rounds, %d walks; the walks that found the worker gone:", rounds, walks);
    for (const auto& [error, count] : refusals) std::printf(" %d with last error %u", count, error);
    std::printf("\n");

    // Why a walk failed, told apart by the last error: a child already reaped is not there, one
    // that another tracer holds may not be walked.
    Worker gone = StartWorker(0, 0);
    Go(gone);
    WaitFor(gone.pid);
    Close(gone);
    const DWORD goneError = LastErrorOfRefusedWalk(gone.pid);
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t traced = fork();
    if (traced == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        const ssize_t ignored = write(fds[1], "r", 1);
        (void)ignored;
        for (;;) pause();
    }
    char ready = 0;
    const bool tracedReady = read(fds[0], &ready, 1) == 1;
    const DWORD tracedError = tracedReady ? LastErrorOfRefusedWalk(traced) : ERROR_SUCCESS;
    kill(traced, SIGKILL);
    WaitFor(traced);
    std::printf("walk host: last error %u for a child already reaped, %u for one already traced\n", goneError,
                tracedError);

    if (lost > 0) {
        std::printf("walk host: %d of %d exit statuses did not come to the host\n", lost, rounds);
        return 1;
    }
    if (goneError != ERROR_INVALID_PARAMETER || tracedError != ERROR_ACCESS_DENIED) {
        std::printf("walk host: expected last errors %u and %u\n", ERROR_INVALID_PARAMETER,
                    ERROR_ACCESS_DENIED);
        return 1;
    }
    std::printf("walk host: ok\n");
    return 0;
}
