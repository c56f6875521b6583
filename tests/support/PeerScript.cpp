/*
 * Hands input to a python script through a temporary file, reads its standard output through a
 * pipe and can turn that text into numbers. The input file exists only for the length of the call.
 */
#include "tests/support/TestPaths.h"
#include "tests/support/PeerScript.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

std::string RunPeerScript(const std::string& script, const std::string& input) {
    static int sequence = 0;
    // Process id and counter together keep the names apart, both between test processes and
    // between calls in one process.
    const std::string path =
        testing::TempDir() + "peer_" + std::to_string(getpid()) + "_" + std::to_string(++sequence) + ".in";
    std::ofstream(path, std::ios::binary).write(input.data(), static_cast<std::streamsize>(input.size()));
    // Debian's python by full path: another python3 may come first on PATH without numpy.
    const std::string command =
        "/usr/bin/python3 '" + std::string(zolt_test::AreaSourceDir("algorithms")) + "/" + script + "' '" + path + "'";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
        // Partial output of a failed script is discarded, so callers see an empty string.
        if (pclose(pipe) != 0) text.clear();
    }
    std::remove(path.c_str());
    return text;
}

std::vector<double> PeerNumbers(const std::string& output) {
    std::vector<double> values;
    std::istringstream in(output);
    std::string word;
    while (in >> word) values.push_back(std::strtod(word.c_str(), nullptr));
    return values;
}
