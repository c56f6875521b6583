#pragma once
// 3 x 3 box mean of the range-angle map, both parts, cells outside the map counting as 0.
#include "dataprocess/math/CComplexMat.h"

// Q takes P's shape (re-initialised when it differs); Q may be P.
void SmoothMap3x3(const CComplexMat& P, CComplexMat& Q);
