#pragma once
// Runs a python3 script text as an outside reference and returns its output.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PeerRun.h"

inline std::string RunPythonPeer(const std::string& script, const std::string& name) {
    const zolt_test::PeerFile file(name + ".py", script);
    const zolt_test::PeerResult result = zolt_test::RunPeer({file.Path(), {}});
    EXPECT_TRUE(zolt_test::PeerOk(result)) << script;
    return result.out;
}
