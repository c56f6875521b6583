/*
 * Starts a command line in the system shell and hands its combined output to a callback piece by
 * piece. The pipe is drained before the child is reaped, so the callback runs on the calling
 * thread and the exit status is known only after the last chunk.
 */
#include "common/platform/shell_spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {
bool StartShell(const char* command, int writeEnd, pid_t* pid) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    // The pipe was made close-on-exec; the duplicates are not, so the shell keeps just these two.
    posix_spawn_file_actions_adddup2(&actions, writeEnd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, STDERR_FILENO);
    char shell[] = "/bin/sh";
    char dashC[] = "-c";
    char* argv[] = {shell, dashC, const_cast<char*>(command), nullptr};
    int rc = posix_spawn(pid, shell, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0;
}
}  // namespace

bool PlatformRunShell(const char* command, PlatformShellOutput onOutput, void* context, int* exitCode) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_t pid = -1;
    bool started = StartShell(command, fds[1], &pid);
    // While this copy of the write end stays open, the read loop below could never see the end of
    // the output.
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        return false;
    }
    char buffer[4096];
    for (;;) {
        // One byte is kept back for the terminator.
        ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        buffer[n] = '\0';
        if (onOutput != nullptr) onOutput(context, buffer, static_cast<uint32_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (exitCode != nullptr) {
        if (WIFEXITED(status))
            *exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            *exitCode = 128 + WTERMSIG(status);
    }
    return true;
}
