#pragma once
// Folders and built files that tests need, found at run time: the build writes
// "zolt_test_paths.txt" (key=value lines) at the top of its tree, and a test program finds it by
// walking up from its own folder. Nothing absolute is compiled in, so an object compiled in one
// checkout serves every other from the compiler cache.
#include <string>

namespace zolt_test {

// The value of one key of the paths file ("ZOLT_GZIP_RECORDER", ...), valid for the whole run;
// fails the program with a message naming the key when the file or the key is missing.
const char* TestPath(const std::string& key);

// The project's source folder and the folder that holds the test programs.
const std::string& ProjectSourceDir();
const std::string& TestBinaryDir();
// tests/support of the source tree (scripts the shared fixtures start).
std::string SupportDir();
// tests/<area> of the source tree.
std::string AreaSourceDir(const char* area);

#ifdef ZOLT_TEST_AREA
// The source folder of the test area this file is compiled into.
inline std::string TestSourceDir() { return AreaSourceDir(ZOLT_TEST_AREA); }
#endif

}  // namespace zolt_test
