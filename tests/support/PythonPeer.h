#pragma once
// A python3 peer process (/usr/bin/python3, whose numpy the tests rely on) started with a script
// and its arguments. The first line it prints is kept (peers print their ports there); it is
// stopped by its process id, never by name.
#include <sys/types.h>

#include <string>
#include <vector>

namespace zolt_test {

class PythonPeer {
public:
    PythonPeer(const std::string& script, const std::vector<std::string>& args);
    // For long-running peers that print a lot: standard output goes to outputFile (FirstLine
    // stays empty) and standard input is a pipe that SendLine writes to.
    PythonPeer(const std::string& script, const std::vector<std::string>& args, const std::string& outputFile);
    ~PythonPeer();
    PythonPeer(const PythonPeer&) = delete;
    PythonPeer& operator=(const PythonPeer&) = delete;

    bool Running() const { return mPid > 0; }
    // The first line the peer printed, without its line end; empty when it printed none.
    const std::string& FirstLine() const { return mFirstLine; }
    // Waits up to timeoutMs for the peer to end by itself: its exit code, -1 when it did not end
    // (then it is killed).
    int Wait(int timeoutMs);
    // Kills the peer (SIGKILL) and reaps it.
    void Kill();
    // Writes text and a line end to the peer's standard input (output-file peers only).
    bool SendLine(const std::string& text);

private:
    void Spawn(const std::string& script, const std::vector<std::string>& args, const std::string* outputFile);

    pid_t mPid = -1;
    int mInput = -1;
    std::string mFirstLine;
};

}  // namespace zolt_test
