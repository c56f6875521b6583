#pragma once
// Reference values from Debian's numpy/scipy: runs a Python snippet that prints numbers and
// returns them in order.
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/PeerRun.h"

inline std::vector<double> PythonNumbers(const std::string& code) {
    const zolt_test::PeerFile script("python_reference.py", code);
    const zolt_test::PeerResult result = zolt_test::RunPeer({script.Path(), {}});
    EXPECT_TRUE(zolt_test::PeerOk(result));
    std::vector<double> values;
    std::istringstream in(result.out);
    std::string token;
    while (in >> token) values.push_back(std::stod(token));
    return values;
}

inline std::string PythonList(const double* v, int n) {
    std::ostringstream out;
    out.precision(17);
    out << "[";
    for (int i = 0; i < n; ++i) out << (i ? "," : "") << v[i];
    out << "]";
    return out.str();
}
