#pragma once
// Runs a batch of matrix operations through numpy (tests/math/numpy_reference.py) in one
// python process and gives back the results.
#include <string>
#include <vector>

#include "dataprocess/math/CComplexMat.h"

class NumpyBatch {
public:
    // Queues one operation; returns its index for Result().
    int Add(const std::string& op, const std::vector<CComplexMat>& inputs);
    // Runs every queued operation; false when python or numpy failed.
    bool Run();
    const CComplexMat& Result(int index) const { return mResults.at(index); }

private:
    std::string mJobs;
    int mCount = 0;
    std::vector<CComplexMat> mResults;
};
