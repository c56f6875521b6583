#pragma once
// Turns single gesture codes into combined ones: a sideways swipe back and forth (1), an
// in-then-out pair (3) and the four steps in, out, in, out (4).
#include <cstdint>

struct tagGESTURE_RECORD {
    int code;  // 0 = empty
    uint32_t firstTime;  // ms
    uint32_t lastTime;
};

class CGestureCombiner {
public:
    CGestureCombiner();

    // Codes 1-4 are combined; any other code gives 0 and changes nothing.
    int CombineGesture(int code);
    void Clear();

private:
    int CombineSideways(int code, uint32_t now);
    int CombinePair(int code, uint32_t now);
    int CombineFourSteps(int code, uint32_t now);

    // Oldest first.
    tagGESTURE_RECORD mSideways[4];
    tagGESTURE_RECORD mPair[2];
    tagGESTURE_RECORD mFourSteps[4];
};
