#pragma once
// Open descriptors of this process (the entries of /proc/self/fd), for tests that check that
// nothing is left open.
namespace zolt_test {

int ProcessFdCount();

}  // namespace zolt_test
