#include "tests/support/TestPaths.h"
#include "NumpyReference.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace {
void PutInt(std::string& out, int32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

int32_t GetInt(const std::string& in, size_t& pos) {
    int32_t v = 0;
    if (pos + sizeof v <= in.size()) memcpy(&v, in.data() + pos, sizeof v);
    pos += sizeof v;
    return v;
}
}  // namespace

int NumpyBatch::Add(const std::string& op, const std::vector<CComplexMat>& inputs) {
    PutInt(mJobs, static_cast<int32_t>(op.size()));
    mJobs += op;
    PutInt(mJobs, static_cast<int32_t>(inputs.size()));
    for (const CComplexMat& m : inputs) {
        PutInt(mJobs, m.nRows);
        PutInt(mJobs, m.nCols);
        if (m.Size() > 0)
            mJobs.append(reinterpret_cast<const char*>(m.buffer.GetArray()), sizeof(tagComplex) * m.Size());
    }
    return mCount++;
}

bool NumpyBatch::Run() {
    const std::string base = testing::TempDir() + "numpy_" + std::to_string(getpid());
    const std::string in = base + ".in", out = base + ".out";
    std::ofstream(in, std::ios::binary).write(mJobs.data(), static_cast<std::streamsize>(mJobs.size()));
    const std::string command =
        "/usr/bin/python3 '" + std::string(zolt_test::TestSourceDir()) + "/numpy_reference.py' '" + in + "' '" + out + "'";
    const int status = std::system(command.c_str());
    std::ifstream file(out, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(in.c_str());
    std::remove(out.c_str());
    if (status != 0) return false;

    size_t pos = 0;
    for (int job = 0; job < mCount; ++job) {
        if (GetInt(data, pos) != 1) return false;
        const int rows = GetInt(data, pos), cols = GetInt(data, pos);
        CComplexMat m(rows, cols);
        const size_t bytes = sizeof(tagComplex) * static_cast<size_t>(m.Size());
        if (pos + bytes > data.size()) return false;
        if (bytes > 0) memcpy(static_cast<void*>(m.buffer.GetArray()), data.data() + pos, bytes);
        pos += bytes;
        mResults.push_back(m);
    }
    return true;
}
