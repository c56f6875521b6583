#pragma once
// Runs a python3 script (Debian's, by full path) as an outside reference and returns its output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

inline std::string RunPythonPeer(const std::string& script, const std::string& name) {
    const std::string path = testing::TempDir() + name + ".py";
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return std::string();
    std::fwrite(script.data(), 1, script.size(), f);
    std::fclose(f);
    std::string output;
    FILE* pipe = popen(("/usr/bin/python3 '" + path + "'").c_str(), "r");
    if (pipe != nullptr) {
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0;) output.append(chunk, n);
        EXPECT_EQ(pclose(pipe), 0) << script;
    }
    std::remove(path.c_str());
    return output;
}
