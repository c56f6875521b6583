/*
 * Starts python3 through posix_spawn with one pipe: either the peer's output comes back for its
 * first line, or its input is fed while its output goes to a file. Both constructors share one
 * spawn routine, and a failed start leaves the process id at -1, which the other methods test
 * first. Wait and Kill both reap the child and reset the id.
 */
#include "PythonPeer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

extern char** environ;

namespace zolt_test {

PythonPeer::PythonPeer(const std::string& script, const std::vector<std::string>& args) {
    Spawn(script, args, nullptr);
}

PythonPeer::PythonPeer(const std::string& script, const std::vector<std::string>& args,
                       const std::string& outputFile) {
    Spawn(script, args, &outputFile);
}

void PythonPeer::Spawn(const std::string& script, const std::vector<std::string>& args,
                       const std::string* outputFile) {
    int out[2] = {-1, -1};
    int in[2] = {-1, -1};
    // Close-on-exec keeps the raw pipe ends out of the child; the copy made by dup2 on descriptor
    // 0 or 1 lacks the flag and survives.
    if (outputFile == nullptr ? pipe2(out, O_CLOEXEC) != 0 : pipe2(in, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFile == nullptr) {
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, outputFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    }
    std::vector<std::string> words = {"/usr/bin/python3", script};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of words, so words must be complete before this loop
    // and outlive the spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, "/usr/bin/python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (outputFile != nullptr) {
        close(in[0]);
        if (rc != 0) {
            close(in[1]);
            return;
        }
        mPid = pid;
        mInput = in[1];
        return;
    }
    // With the parent's write end still open, fgets would never see end of file from a peer that
    // exits without printing.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return;
    }
    mPid = pid;
    FILE* lines = fdopen(out[0], "r");
    char line[512] = {0};
    // Blocks with no timeout until a line end, end of file or 511 characters.
    if (lines != nullptr && std::fgets(line, sizeof line, lines) != nullptr) mFirstLine = line;
    if (lines != nullptr) std::fclose(lines);
    while (!mFirstLine.empty() && (mFirstLine.back() == '\n' || mFirstLine.back() == '\r'))
        mFirstLine.pop_back();
}

PythonPeer::~PythonPeer() {
    Kill();
    if (mInput >= 0) close(mInput);
}

bool PythonPeer::SendLine(const std::string& text) {
    if (mInput < 0) return false;
    const std::string line = text + "\n";
    return write(mInput, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

int PythonPeer::Wait(int timeoutMs) {
    if (mPid <= 0) return -1;
    int status = 0;
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        if (waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            // A peer ended by a signal reports 128 plus its number, as shells do: SIGKILL (9)
            // gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Kill();
    return -1;
}

void PythonPeer::Kill() {
    if (mPid <= 0) return;
    kill(mPid, SIGKILL);
    int status = 0;
    waitpid(mPid, &status, 0);
    // A reaped id may be reused by the system, so it must not be signalled again.
    mPid = -1;
}

}  // namespace zolt_test
