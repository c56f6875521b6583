#pragma once
// What both pointer containers share: the outward search, the item-by-item comparison and the
// dump lines. The search is written once against a probe so that the array can test slots
// directly and the list can walk two node cursors instead of re-positioning for every test.
#include <algorithm>

#include "common/base/CPtrCtrl.h"

namespace ptrctrl {

// The search state of FindFirst/FindNext: where it started and the last positions tested
// on each side; -1 when unset.
struct FindState {
    int start = -1;
    int back = -1;
    int fwd = -1;
};

inline bool Matches(const void* item, const void* key, PtrCompareFunc compare) {
    return compare != nullptr ? compare(item, key) != 0 : item == key;
}

// Non-negative remainder: positions before 0 wrap to the end.
inline int Wrap(long long pos, int count) {
    long long r = pos % count;
    return static_cast<int>(r < 0 ? r + count : r);
}

// Tests start, start+1, start-1, start+2, start-2, ... each position once; when both positions
// of one step match, the forward one wins. Probe needs bool Forward(int pos) and
// bool Backward(int pos). count > 0, start inside 0..count-1.
template <class Probe>
int FindFirst(int count, int start, Probe& probe, FindState& state) {
    const int steps = (count + 2) / 2;
    if (probe.Forward(start)) {
        state = {start, start, start};
        return start;
    }
    // Steps 1.. test two distinct positions, except the last step of an even count, where
    // both sides meet on one position. The steps run in stretches in which neither side
    // wraps, so the inner loop holds nothing but the tests.
    const int pairedSteps = count % 2 == 0 ? steps - 1 : steps;
    int f = start + 1 == count ? 0 : start + 1;
    int b = start == 0 ? count - 1 : start - 1;
    for (int i = 1; i < pairedSteps;) {
        const int run = std::min(pairedSteps - i, std::min(count - f, b + 1));
        for (const int end = i + run; i < end; ++i, ++f, --b) {
            if (probe.Forward(f)) {
                state = {start, b + 1 == count ? 0 : b + 1, f};
                return f;
            }
            if (probe.Backward(b)) {
                state = {start, b, f};
                return b;
            }
        }
        if (f == count) f = 0;
        if (b < 0) b = count - 1;
    }
    // Here f and b are one step past the last pair tested.
    const int lastBack = b + 1 == count ? 0 : b + 1;
    if (count % 2 == 0) {
        state = {start, lastBack, f};
        return probe.Forward(f) ? f : -1;
    }
    state = {start, lastBack, f == 0 ? count - 1 : f - 1};
    return -1;
}

// Goes on testing the positions FindFirst has not reached yet, alternating sides.
// count > 0; state values outside -1..count-1 are read as -1.
template <class Probe>
int FindNext(int count, Probe& probe, FindState& state) {
    auto inRange = [count](int v) { return v >= -1 && v < count ? v : -1; };
    const int start = inRange(state.start);
    const int back = inRange(state.back);
    const int fwd = inRange(state.fwd);
    long long fwdDistance = fwd - start;
    if (fwd < start) fwdDistance += count;
    long long backDistance = start - back;
    if (back > start) backDistance += count;
    const long long steps = (count - fwdDistance - backDistance) / 2;
    if (steps <= 0) return -1;
    int f = Wrap(fwd + 1LL, count);
    int b = Wrap(back - 1LL, count);
    int lastFwd = fwd;
    int lastBack = back;
    for (long long i = 0; i < steps; ++i) {
        lastFwd = f;
        if (probe.Forward(f)) {
            state = {start, back, f};
            return f;
        }
        if (b != f) {
            lastBack = b;
            if (probe.Backward(b)) {
                state = {start, b, fwd};
                return b;
            }
        }
        if (++f == count) f = 0;
        if (--b < 0) b = count - 1;
    }
    state = {start, lastBack, lastFwd};
    return -1;
}

// Same count and pairwise equal items, both read through the interface.
bool EqualItems(CPtrCtrl* mine, CPtrCtrl* other, PtrEqualFunc equality);

void DumpHeader(bool ascending);
void DumpItem(const void* item);

}  // namespace ptrctrl
