/*
 * Recognises combined gestures by keeping short histories of recent codes and matching the newest
 * entries against fixed patterns with time limits. Codes 1 and 2 go to one history, 3 and 4 to two
 * others, so the groups do not disturb each other. A match clears its own history, so no code
 * counts twice for the same pattern.
 */
#include "dataprocess/algorithms/CGestureCombiner.h"

#include "dataprocess/algorithms/gesture_clock_internal.h"

namespace {
const uint32_t kSidewaysGapMs = 1500;
const uint32_t kPairGapMs = 1000;
const uint32_t kFourStepMiddleGapMs = 1500;

template <int N>
void ClearRecords(tagGESTURE_RECORD (&records)[N]) {
    for (tagGESTURE_RECORD& r : records) r = tagGESTURE_RECORD{0, 0, 0};
}

// A repeated code only refreshes the newest record (false); a new one is appended, the oldest
// dropped (true).
template <int N>
bool PushCode(tagGESTURE_RECORD (&records)[N], int code, uint32_t now) {
    // Merging repeats means neighbouring records always differ, and a held gesture keeps moving
    // its lastTime forward.
    if (records[N - 1].code == code) {
        records[N - 1].lastTime = now;
        return false;
    }
    for (int i = 0; i + 1 < N; ++i) records[i] = records[i + 1];
    records[N - 1] = tagGESTURE_RECORD{code, now, now};
    return true;
}

// Differences of 32-bit ticks stay right across the wrap.
uint32_t Gap(const tagGESTURE_RECORD& earlier, const tagGESTURE_RECORD& later) {
    // From the end of one gesture to the start of the other: 0xFFFFFF00 to 0x00000100 gives 512
    // ms.
    return later.firstTime - earlier.lastTime;
}
}  // namespace

CGestureCombiner::CGestureCombiner() { Clear(); }

void CGestureCombiner::Clear() {
    ClearRecords(mSideways);
    ClearRecords(mPair);
    ClearRecords(mFourSteps);
}

int CGestureCombiner::CombineGesture(int code) {
    const uint32_t now = GestureGetTime();
    if (code == 1 || code == 2) return CombineSideways(code, now);
    if (code == 3 || code == 4) {
        const int pair = CombinePair(code, now);
        // Runs even when the pair matched, since this history must see every code too. For a quick
        // 4, 3, 4, 3 the second code returns 3 and the last returns 4 instead of the pair's 3.
        const int fourSteps = CombineFourSteps(code, now);
        return fourSteps != 0 ? fourSteps : pair;
    }
    return 0;
}

int CGestureCombiner::CombineSideways(int code, uint32_t now) {
    if (!PushCode(mSideways, code, now)) return 0;
    const int other = code == 1 ? 2 : 1;
    // The gap spans the whole middle stroke: code 1 last seen at 1000 ms, then 2, then 1 again at
    // 2400 ms gives 1400 and matches.
    if (mSideways[2].code == other && mSideways[1].code == code && Gap(mSideways[1], mSideways[3]) < kSidewaysGapMs) {
        ClearRecords(mSideways);
        return 1;
    }
    return 0;
}

int CGestureCombiner::CombinePair(int code, uint32_t now) {
    if (!PushCode(mPair, code, now)) return 0;
    // Only 4 followed by 3 counts; 3 followed by 4 just shifts the records.
    if (mPair[0].code == 4 && code == 3 && Gap(mPair[0], mPair[1]) < kPairGapMs) {
        ClearRecords(mPair);
        return 3;
    }
    return 0;
}

int CGestureCombiner::CombineFourSteps(int code, uint32_t now) {
    if (!PushCode(mFourSteps, code, now)) return 0;
    const tagGESTURE_RECORD* f = mFourSteps;
    if (f[0].code == 4 && f[1].code == 3 && f[2].code == 4 && f[3].code == 3 && Gap(f[0], f[1]) < kPairGapMs &&
        Gap(f[1], f[2]) < kFourStepMiddleGapMs && Gap(f[2], f[3]) < kPairGapMs) {
        ClearRecords(mFourSteps);
        return 4;
    }
    return 0;
}
