// A host program built against an installed copy: each failing call tells why through
// GetLastError, with a code that last_error.h lists for that call.
// - ShowCallstack on a thread of the host that has ended, and on a thread id no thread has:
//   ERROR_INVALID_PARAMETER; on a thread that blocks every signal: ERROR_TIMEOUT.
// - CheckSingleInstanceA on a name another process (python3) holds: 0 and ERROR_ALREADY_EXISTS;
//   on a free name: 1 and ERROR_SUCCESS.
// - LoadModules: 1 with libdw; with libdw hidden from the loader (second argument
//   --without-libdw), 0 and ERROR_DLL_INIT_FAILED for this process and for another one, whose
//   walk fails the same way, while the calling thread is still walked.
// Arguments: the path of python3 [--without-libdw].
#include <ZOLT_Common.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace {
int failures = 0;

// got by reference: read once the check, which sets it, has run (arguments have no order).
void Expect(bool ok, const char* what, const DWORD& got) {
    std::printf("errors host: %s: %s (last error %u)\n", what, ok ? "ok" : "FAILED", got);
    if (!ok) ++failures;
}

class QuietWalker : public StackWalker {
protected:
    void OnOutput(const char*) override {}
};

int ThreadId() { return static_cast<int>(syscall(SYS_gettid)); }

// Walks a thread of this process; its result, and the last error it left.
int Walk(int threadId, DWORD* error) {
    QuietWalker walker;
    SetLastError(ERROR_SUCCESS);
    const int result = walker.ShowCallstack(static_cast<DWORD>(threadId));
    *error = GetLastError();
    return result;
}

// python3 holding the name the library probes with, until its standard input closes.
struct Holder {
    pid_t pid = -1;
    int input = -1;
};

Holder Hold(const char* python, const std::string& name) {
    Holder holder;
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return holder;
    const std::string script = "import socket,sys\n"
                               "s=socket.socket(socket.AF_UNIX)\n"
                               "s.bind(b'\\0ZOLT_MUTEX_" + name + "')\n"
                               "print('held', flush=True)\n"
                               "sys.stdin.read()\n";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char dashC[] = "-c";
    std::string program = python;
    char* const args[] = {program.data(), dashC, const_cast<char*>(script.c_str()), nullptr};
    if (posix_spawn(&holder.pid, python, &actions, nullptr, args, environ) != 0) holder.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    holder.input = in[1];
    // The whole line: unbuffered (PYTHONUNBUFFERED), python writes its end apart, and a pipe
    // closed before that write would end python with the name still to be probed.
    char line[5];
    for (size_t got = 0; holder.pid > 0 && got < sizeof line;) {
        const ssize_t n = read(out[0], line + got, sizeof line - got);
        if (n <= 0) holder.pid = -1;
        else got += static_cast<size_t>(n);
    }
    close(out[0]);
    return holder;
}

void Release(const Holder& holder) {
    close(holder.input);
    int status = 0;
    waitpid(holder.pid, &status, 0);
}

// LoadModules once more on a built walker (the constructor's own attempt ran already): its result
// and the last error it left.
int LoadAgain(StackWalker& walker, DWORD* error) {
    SetLastError(ERROR_SUCCESS);
    const int result = walker.LoadModules();
    *error = GetLastError();
    return result;
}

int CheckWithoutLibdw(const char* python) {
    DWORD error = 0;
    QuietWalker own;
    Expect(LoadAgain(own, &error) == 0 && error == ERROR_DLL_INIT_FAILED, "modules of this process without libdw",
           error);
    Expect(Walk(ThreadId(), &error) == 1, "walk of the calling thread without libdw", error);
    const Holder holder = Hold(python, "errors_host_other_" + std::to_string(getpid()));
    if (holder.pid < 0) {
        std::printf("errors host: python did not start\n");
        return 1;
    }
    {
        StackWalker other(0, nullptr, nullptr, static_cast<DWORD>(holder.pid), nullptr);
        Expect(LoadAgain(other, &error) == 0 && error == ERROR_DLL_INIT_FAILED,
               "modules of another process without libdw", error);
        SetLastError(ERROR_SUCCESS);
        const int walked = other.ShowCallstack();
        error = GetLastError();
        Expect(walked == 0 && error == ERROR_DLL_INIT_FAILED, "walk of another process without libdw", error);
    }
    Release(holder);
    if (failures > 0) return 1;
    std::printf("errors host: ok\n");
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    const char* python = argc > 1 ? argv[1] : "/usr/bin/python3";
    if (argc > 2 && std::string(argv[2]) == "--without-libdw") return CheckWithoutLibdw(python);
    DWORD error = 0;
    {
        QuietWalker walker;
        Expect(LoadAgain(walker, &error) == 1 && error == ERROR_SUCCESS, "modules of this process", error);
    }

    // A thread that has ended.
    std::atomic<int> endedId{0};
    std::thread([&] { endedId = ThreadId(); }).join();
    Expect(Walk(endedId, &error) == 0 && error == ERROR_INVALID_PARAMETER, "walk of a thread that has ended",
           error);
    // A thread id beyond any the kernel hands out (pid_max is at most 2^22).
    Expect(Walk((1 << 22) + 7, &error) == 0 && error == ERROR_INVALID_PARAMETER,
           "walk of a thread that does not exist", error);
    // A thread that blocks every signal cannot answer.
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::atomic<int> deafId{0};
    std::thread deaf([&] {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        deafId = ThreadId();
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return done; });
    });
    while (deafId == 0) std::this_thread::yield();
    Expect(Walk(deafId, &error) == 0 && error == ERROR_TIMEOUT, "walk of a thread that does not answer", error);
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    changed.notify_all();
    deaf.join();
    // A thread that is there is walked, and the calling thread too.
    Expect(Walk(ThreadId(), &error) == 1, "walk of the calling thread", error);

    const std::string name = "errors_host_" + std::to_string(getpid());
    SetLastError(ERROR_GEN_FAILURE);
    const int free = CheckSingleInstanceA(name.c_str());
    error = GetLastError();
    Expect(free == 1 && error == ERROR_SUCCESS, "single instance on a free name", error);
    const Holder holder = Hold(python, name);
    if (holder.pid < 0) {
        std::printf("errors host: python did not hold the name\n");
        return 1;
    }
    SetLastError(ERROR_SUCCESS);
    const int held = CheckSingleInstanceA(name.c_str());
    error = GetLastError();
    Expect(held == 0 && error == ERROR_ALREADY_EXISTS, "single instance on a name another process holds", error);
    SetLastError(ERROR_SUCCESS);
    const int heldWide = CheckSingleInstanceW(std::wstring(name.begin(), name.end()).c_str());
    error = GetLastError();
    Expect(heldWide == 0 && error == ERROR_ALREADY_EXISTS, "wide single instance on a held name", error);
    Release(holder);

    if (failures > 0) return 1;
    std::printf("errors host: ok\n");
    return 0;
}
