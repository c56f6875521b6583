#pragma once
// Reference values from Debian's numpy/scipy: runs a Python snippet that prints numbers and
// returns them in order. Debian's python is called by full path, since another python3 may
// come first on PATH without numpy.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<double> PythonNumbers(const std::string& code) {
    std::string command = "/usr/bin/python3 -c '" + code + "'";
    std::vector<double> values;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return values;
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
    pclose(pipe);
    std::istringstream in(text);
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
