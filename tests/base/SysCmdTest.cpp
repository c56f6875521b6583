/*
 * Runs shell commands through do_syscmd and checks the exit code it stores and the output it
 * passes on. The callback receives its Chunks object as an integer, appends each piece and notes
 * broken size or terminator rules, which the test checks after the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/SysCmd.h"
#include "tests/support/TempFolder.h"

namespace {
struct Chunks {
    std::string all;
    int calls = 0;
    bool tooLong = false;
    bool unterminated = false;
};

void Collect(uint64_t user, const char* text, uint32_t length) {
    auto* chunks = reinterpret_cast<Chunks*>(user);
    chunks->all.append(text, length);
    chunks->calls++;
    if (length > 4095) chunks->tooLong = true;
    // The zero sits just behind the counted text, so at most 4095 characters come with one
    // terminator.
    if (text[length] != '\0') chunks->unterminated = true;
}
}  // namespace

TEST(do_syscmd, ExitCodesIncludingSignals) {
    int code = -1;
    EXPECT_EQ(do_syscmd(nullptr, 0, &code, "exit %d", 3), 1);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(do_syscmd(nullptr, 0, &code, "kill -9 $$"), 1);
    // The shell ends itself with signal 9, reported as 128 + 9.
    EXPECT_EQ(code, 137);
    EXPECT_EQ(do_syscmd(nullptr, 0, nullptr, "true"), 1);
    EXPECT_EQ(do_syscmd(nullptr, 0, &code, "no_such_command_zolt 2>/dev/null"), 1);
    EXPECT_EQ(code, 127);
}

TEST(do_syscmd, ChunksEqualWhatPythonCaptures) {
    TempFolder dir;
    const std::string command = "seq 1 30000; echo to-stderr >&2; printf 'tail without newline'";
    const std::string reference = dir / "reference";
    int code = -1;
    // Python runs the same command with both streams in one pipe, which fixes the expected order.
    ASSERT_EQ(do_syscmd(nullptr, 0, &code,
                        "/usr/bin/python3 -c \"import subprocess,sys; "
                        "r=subprocess.run(['/bin/sh','-c',sys.argv[1]],stdout=subprocess.PIPE,"
                        "stderr=subprocess.STDOUT); open(sys.argv[2],'wb').write(r.stdout)\" \"%s\" '%s'",
                        command.c_str(), reference.c_str()),
              1);
    ASSERT_EQ(code, 0);
    Chunks chunks;
    ASSERT_EQ(do_syscmd(Collect, reinterpret_cast<uint64_t>(&chunks), &code, "%s", command.c_str()), 1);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(chunks.all, ReadText(reference));
    EXPECT_GT(chunks.calls, 1);
    EXPECT_FALSE(chunks.tooLong);
    EXPECT_FALSE(chunks.unterminated);
}

TEST(do_syscmd, LargeOutputWithoutCallbackCompletes) {
    int code = -1;
    // More than a pipe holds by default, so exit 4 is reached only if the output is drained
    // without a callback.
    EXPECT_EQ(do_syscmd(nullptr, 0, &code, "head -c 1048576 /dev/zero; exit 4"), 1);
    EXPECT_EQ(code, 4);
}
