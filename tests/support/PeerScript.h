#pragma once
// Runs one of the python peers of tests/algorithms (the kernel and process-filter references, which
// import each other) on an input file and returns what it prints.
#include <string>
#include <vector>

// Writes input (bytes as given) to a temporary file, runs Debian's python3 with the script of
// tests/algorithms and that file's path, and returns standard output; empty when python failed.
std::string RunPeerScript(const std::string& script, const std::string& input);
// The whitespace-separated numbers of a peer's output.
std::vector<double> PeerNumbers(const std::string& output);
