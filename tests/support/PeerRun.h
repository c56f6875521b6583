#pragma once
// One run of a python peer to its end: Debian's /usr/bin/python3 (another python3 may come first
// on PATH without numpy) started on a script with its arguments, no shell in between. Standard
// output and standard error come back whole; a peer that outlives its time bound is killed by
// its process id.
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestPaths.h"

namespace zolt_test {

struct PeerRun {
    PeerRun(std::string scriptPath, std::vector<std::string> words = {})
        : script(std::move(scriptPath)), args(std::move(words)) {}

    std::string script;  // the script's path
    // What runs the script; empty runs the script itself (a built program).
    std::string interpreter = "/usr/bin/python3";
    std::vector<std::string> args;
    std::string stdinFile;  // the peer's standard input; empty for none
    int timeoutMs = 240000;
};

struct PeerResult {
    std::string command;  // for messages: the words the peer was started with
    bool started = false;
    bool timedOut = false;
    // The exit code, or 128 + the signal that ended the peer; -1 when it did not start.
    int status = -1;
    std::string out;
    std::string err;

    bool Ok() const { return started && !timedOut && status == 0; }
    // What went wrong, with the peer's standard error.
    std::string Failure() const;
};

PeerResult RunPeer(const PeerRun& run);

// For ASSERT_TRUE / EXPECT_TRUE: the failure message names the peer and carries its standard error.
testing::AssertionResult PeerOk(const PeerResult& result);

// Arguments of any printable types as the words a peer gets.
template <class... Args>
std::vector<std::string> PeerArgs(const Args&... args) {
    std::vector<std::string> words;
    auto add = [&words](const auto& value) {
        std::ostringstream text;
        text << value;
        words.push_back(text.str());
    };
    (add(args), ...);
    return words;
}

// Space-separated plain words (no quoting) as the words a peer gets.
std::vector<std::string> PeerWords(const std::string& text);

// A scratch file for a peer to read or write, in a private folder two levels below the test's
// temporary folder; the file and its two folders are removed when it goes (only they: a
// folder that still holds anything stays).
class PeerFile {
public:
    explicit PeerFile(const std::string& stem);
    PeerFile(const std::string& stem, const std::string& bytes);
    ~PeerFile();
    PeerFile(const PeerFile&) = delete;
    PeerFile& operator=(const PeerFile&) = delete;

    const std::string& Path() const { return mPath; }
    std::string Read() const;

private:
    std::string mTop;
    std::string mPath;
};

// Runs a python script given as text (saved as name + ".py") and returns its standard output;
// the test fails with the peer's standard error when it does not end well.
std::string RunPythonPeer(const std::string& script, const std::string& name);

// Runs the peer at scriptPath on a scratch file holding input (its path the one argument) and
// returns its standard output; empty, and the test failed with the peer's standard error, when
// the peer failed.
std::string RunPeerOnInput(const std::string& scriptPath, const std::string& input);
// The outputs of a peer that runs several jobs in one start (its imports can cost more than a
// job), each job's lines ended by a line "---".
std::vector<std::string> PeerJobOutputs(const std::string& output);
// The whitespace-separated numbers of a peer's output.
std::vector<double> PeerNumbers(const std::string& output);

// The same for a peer of tests/algorithms (the kernel and process-filter references, which
// import each other).
std::string RunPeerScript(const std::string& script, const std::string& input);

}  // namespace zolt_test
