/*
 * Carries matrix jobs to a Python process and back through two binary files. Add appends a job to
 * one byte string, and Run writes that string out, starts numpy_reference.py and decodes the reply
 * in the same job order, which is what makes the index from Add valid for the results. Add all
 * jobs first, then call Run once: results are appended and not cleared.
 */
#include "tests/support/TestPaths.h"
#include "NumpyReference.h"
#include "tests/support/PeerRun.h"


#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <gtest/gtest.h>

namespace {
void PutInt(std::string& out, int32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

// Reading past the end yields 0 but still advances pos, so a reply cut off before a job gives
// status 0 and Run fails.
int32_t GetInt(const std::string& in, size_t& pos) {
    int32_t v = 0;
    if (pos + sizeof v <= in.size()) memcpy(&v, in.data() + pos, sizeof v);
    pos += sizeof v;
    return v;
}
}  // namespace

// Job layout: name length, name, input count, then rows, columns and raw cells per matrix. An
// empty matrix sends its shape alone.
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
    const zolt_test::PeerFile in("numpy.in", mJobs);
    const zolt_test::PeerFile out("numpy.out");
    const zolt_test::PeerResult result =
        zolt_test::RunPeer({zolt_test::TestSourceDir() + "/numpy_reference.py", {in.Path(), out.Path()}});
    EXPECT_TRUE(zolt_test::PeerOk(result));
    if (!result.Ok()) return false;
    const std::string data = out.Read();

    size_t pos = 0;
    for (int job = 0; job < mCount; ++job) {
        if (GetInt(data, pos) != 1) return false;
        const int rows = GetInt(data, pos), cols = GetInt(data, pos);
        CComplexMat m(rows, cols);
        const size_t bytes = sizeof(tagComplex) * static_cast<size_t>(m.Size());
        // Checked before the copy, so a short reply cannot make memcpy read beyond data.
        if (pos + bytes > data.size()) return false;
        if (bytes > 0) memcpy(static_cast<void*>(m.buffer.GetArray()), data.data() + pos, bytes);
        pos += bytes;
        mResults.push_back(m);
    }
    return true;
}
