/*
 * Runs a helper program as a child process and collects its output, exit status and failure text
 * for a test. RunPeer spawns the child on two pipes, Drain empties them, and Reap fetches the
 * status, all against one shared deadline; a child without a status by then is killed. The
 * wrappers below it put scripts or input into a PeerFile, which must outlive the run, and turn a
 * bad result into a test failure. The remaining functions split the returned text into jobs, words
 * or numbers.
 */
#include "PeerRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace zolt_test {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as no limit. Less than one whole millisecond
// also counts as passed.
int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads standard output and standard error together (one alone could fill its pipe and stall
// the peer) until both end or the deadline passes; returns false at the deadline.
bool Drain(int outFd, int errFd, std::string* out, std::string* err, Clock::time_point deadline) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {out, err};
    int open = 2;
    char chunk[65536];
    while (open > 0) {
        const int left = MsLeft(deadline);
        if (left == 0) return false;
        const int ready = poll(fds, 2, left);
        // A signal only interrupts the wait; the next round works out the remaining time afresh.
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            // A hang-up also sets revents, so the read happens then too and returns 0 at the end
            // of the pipe.
            const ssize_t n = read(fds[k].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[k]->append(chunk, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // poll skips entries with a negative descriptor, so a finished pipe no longer
                // wakes the loop. The descriptor itself is closed by RunPeer.
                fds[k].fd = -1;
                --open;
            }
        }
    }
    return true;
}

// Returns the peer's status, or -1 when it is still running at the deadline.
int Reap(pid_t pid, Clock::time_point deadline) {
    int status = 0;
    for (;;) {
        // waitpid has no timeout of its own, hence the non-blocking call repeated every 5 ms. A
        // peer ended by signal 11 yields 128 + 11 = 139.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 && errno != EINTR) return -1;
        if (MsLeft(deadline) == 0) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Kill(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    // SIGKILL alone would leave a zombie; the wait collects it and is repeated when a signal
    // interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::string PeerResult::Failure() const {
    std::string text = command;
    if (!started)
        text += ": did not start";
    else if (timedOut)
        text += ": killed at its time bound";
    else
        text += ": exit status " + std::to_string(status);
    if (!err.empty()) text += "\n--- its standard error ---\n" + err;
    return text;
}

testing::AssertionResult PeerOk(const PeerResult& result) {
    if (result.Ok()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << result.Failure();
}

PeerResult RunPeer(const PeerRun& run) {
    std::vector<std::string> words = {run.script};
    if (!run.interpreter.empty()) words.insert(words.begin(), run.interpreter);
    words.insert(words.end(), run.args.begin(), run.args.end());
    PeerResult result;
    for (const std::string& word : words) result.command += (result.command.empty() ? "" : " ") + word;

    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    // Close-on-exec keeps the pipe ends themselves out of the child. The copies dup2 makes at 1
    // and 2 do not carry the flag and survive.
    if (pipe2(out, O_CLOEXEC) != 0) return result;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, run.stdinFile.empty() ? "/dev/null" : run.stdinFile.c_str(),
                                     O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv;
    // argv points into the strings of words, so words must stay unchanged until posix_spawn has
    // returned.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends: while one is open the pipes reach no end, and Drain
    // would wait until the deadline.
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        result.err = std::string("posix_spawn: ") + std::strerror(rc);
    } else {
        result.started = true;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(run.timeoutMs);
        // If Drain gives up, status keeps its initial -1, and the branch below kills the peer just
        // as when Reap runs out of time. Output read so far is kept.
        if (Drain(out[0], err[0], &result.out, &result.err, deadline)) result.status = Reap(pid, deadline);
        if (result.status < 0) {
            result.timedOut = true;
            Kill(pid);
        }
    }
    close(out[0]);
    close(err[0]);
    return result;
}

PeerFile::PeerFile(const std::string& stem) {
    std::string pattern = testing::TempDir() + "zolt_peer_XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards. On failure mTop stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp " << pattern << ": " << std::strerror(errno);
        return;
    }
    mTop = pattern;
    const std::string inner = mTop + "/peer";
    if (mkdir(inner.c_str(), 0700) != 0) ADD_FAILURE() << "mkdir " << inner << ": " << std::strerror(errno);
    mPath = inner + "/" + stem;
}

PeerFile::PeerFile(const std::string& stem, const std::string& bytes) : PeerFile(stem) {
    // The unnamed stream is flushed and closed at the end of this statement, so a peer started
    // later finds all the bytes.
    std::ofstream(mPath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

PeerFile::~PeerFile() {
    if (mTop.empty()) return;
    // Innermost first, as rmdir refuses a folder that is not empty.
    std::remove(mPath.c_str());
    rmdir((mTop + "/peer").c_str());
    rmdir(mTop.c_str());
}

std::string RunPythonPeer(const std::string& script, const std::string& name) {
    const PeerFile file(name + ".py", script);
    const PeerResult result = RunPeer({file.Path()});
    EXPECT_TRUE(PeerOk(result)) << script;
    // Output is returned even when the peer failed, unlike RunPeerOnInput, which returns an empty
    // string then.
    return result.out;
}

std::string RunPeerOnInput(const std::string& scriptPath, const std::string& input) {
    const PeerFile file("peer_input", input);
    const PeerResult result = RunPeer({scriptPath, {file.Path()}});
    EXPECT_TRUE(PeerOk(result));
    return result.Ok() ? result.out : std::string();
}

std::string RunPeerScript(const std::string& script, const std::string& input) {
    return RunPeerOnInput(AreaSourceDir("algorithms") + "/" + script, input);
}

std::vector<std::string> PeerJobOutputs(const std::string& output) {
    std::vector<std::string> jobs(1);
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "---")
            jobs.emplace_back();
        else
            jobs.back() += line + "\n";
    }
    // Each "---" opens a new entry, so the last one holds only what follows the final separator
    // and is dropped. "1\n---\n2\n---\n" gives "1\n" and "2\n"; empty output gives no jobs.
    jobs.pop_back();
    return jobs;
}

std::vector<std::string> PeerWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// A word that is not a number is kept as 0, because strtod reports no error here.
std::vector<double> PeerNumbers(const std::string& output) {
    std::vector<double> values;
    std::istringstream in(output);
    std::string word;
    while (in >> word) values.push_back(std::strtod(word.c_str(), nullptr));
    return values;
}

std::string PeerFile::Read() const {
    std::ifstream in(mPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zolt_test
