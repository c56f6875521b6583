// The one runner of python peers: words reach the script as they are, both output streams come
// back whole, failures name the peer with its standard error, and a peer past its time bound is
// killed by its process id.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "tests/support/PeerRun.h"

using zolt_test::PeerFile;
using zolt_test::PeerResult;
using zolt_test::PeerRun;
using zolt_test::RunPeer;

TEST(PeerRun, WordsReachTheScriptAsTheyAre) {
    const PeerFile script("peer_argv.py", "import sys\nprint('\\n'.join(sys.argv[1:]))\n");
    // A shell would split, expand or run these words, and would drop the empty one unless it was
    // quoted. Here each has to arrive as one argument.
    const std::vector<std::string> words = {"two words", "'quoted'", "$HOME", "; rm -rf x", "", "a\"b"};
    const PeerResult result = RunPeer({script.Path(), words});
    ASSERT_TRUE(zolt_test::PeerOk(result));
    std::string expected;
    // The script prints one word per line, so the empty word shows up as a blank line.
    for (const std::string& word : words) expected += word + "\n";
    EXPECT_EQ(result.out, expected);
}

TEST(PeerRun, OutputsComeBackWholeAndInputFromAFile) {
    // Both streams past any pipe buffer: a runner reading one after the other would stall.
    const PeerFile script("peer_streams.py",
                          "import sys\n"
                          "data = sys.stdin.read()\n"
                          "for k in range(20000):\n"
                          "    sys.stderr.write('e%05d\\n' % k)\n"
                          "    sys.stdout.write('o%05d\\n' % k)\n"
                          "sys.stdout.write(data)\n");
    // The length is passed explicitly because the text contains a zero byte, at which a plain C
    // string would end: 4 + 1 + 5 = 10 bytes.
    const PeerFile input("peer_streams.in", std::string("last\0line\n", 10));
    PeerRun run{script.Path(), {}};
    run.stdinFile = input.Path();
    const PeerResult result = RunPeer(run);
    ASSERT_TRUE(zolt_test::PeerOk(result));
    // Every generated line has 7 bytes: a letter, five digits and the newline. The 10 bytes of
    // input follow on standard output, which proves that they passed through unshortened.
    EXPECT_EQ(result.out.size(), 20000u * 7 + 10);
    EXPECT_EQ(result.out.substr(result.out.size() - 10), std::string("last\0line\n", 10));
    EXPECT_EQ(result.err.size(), 20000u * 7);
    EXPECT_EQ(result.err.substr(0, 14), "e00000\ne00001\n");
}

TEST(PeerRun, FailuresNameThePeerWithItsStandardError) {
    struct Case {
        const char* name;
        const char* code;
        int status;
    };
    // An uncaught Python exception exits with 1, and death by a signal is reported as 128 plus its
    // number, 137 for SIGKILL. That script flushes first, because buffered output is lost when the
    // process is killed.
    const Case cases[] = {
        {"exit code", "import sys\nsys.stderr.write('bad input on line 3\\n')\nsys.exit(3)\n", 3},
        {"exception", "raise ValueError('bad input on line 3')\n", 1},
        {"signal", "import os, sys\nsys.stderr.write('bad input on line 3\\n')\nsys.stderr.flush()\n"
                   "os.kill(os.getpid(), 9)\n",
         128 + SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PeerFile script("peer_fails.py", c.code);
        const PeerResult result = RunPeer({script.Path(), {"argument"}});
        EXPECT_FALSE(result.Ok());
        // A peer that ran and failed must stay distinct from one that never started or ran out of
        // time.
        EXPECT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.status, c.status);
        // The failure text has to carry the command with its argument, the status and the peer's
        // own error output, so a failing test can be understood from its log.
        const std::string failure = zolt_test::PeerOk(result).message();
        EXPECT_NE(failure.find(script.Path() + " argument"), std::string::npos) << failure;
        EXPECT_NE(failure.find("exit status " + std::to_string(c.status)), std::string::npos) << failure;
        EXPECT_NE(failure.find("bad input on line 3"), std::string::npos) << failure;
    }
    const PeerResult missing = RunPeer({testing::TempDir() + "no_such_peer.py", {}});
    EXPECT_FALSE(missing.Ok());
    EXPECT_NE(missing.Failure().find("no_such_peer.py"), std::string::npos);
}

TEST(PeerRun, APeerPastItsBoundIsKilledByItsId) {
    // The peer flushes its process id before it sleeps; output left in a buffer would be lost with
    // the kill, and the checks below need the id.
    const PeerFile script("peer_hangs.py",
                          "import os, sys, time\nprint(os.getpid(), flush=True)\ntime.sleep(120)\n");
    PeerRun run{script.Path(), {}};
    // One second against a sleep of two minutes. The peer has to start and print within it.
    run.timeoutMs = 1000;
    const auto start = std::chrono::steady_clock::now();
    const PeerResult result = RunPeer(run);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.Ok());
    EXPECT_NE(result.Failure().find("time bound"), std::string::npos);
    // Generous: a hang would take the peer's two minutes.
    EXPECT_LT(took, std::chrono::seconds(60));
    // Fatal, because std::stoi throws on empty text.
    ASSERT_FALSE(result.out.empty());
    const int pid = std::stoi(result.out);
    // For kill(), 0 and -1 mean groups of processes rather than a single one, so such a value must
    // not get through.
    ASSERT_GT(pid, 1);
    // Reaped, not left a zombie: the id is gone.
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}
