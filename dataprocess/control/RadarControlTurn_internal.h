#pragma once
// Start, Stop, Pause, Resume and the device's open and close of the control object take turns:
// two host threads calling them at once would otherwise take the tree apart under each other (a
// Stop's DelAllOutput in the middle of a Start's wiring leaves a started source with no children).
//
// A host thread waits for its turn. A pipeline thread (a listener calling from its callback) never
// waits: the call that has the turn may be stopping the tree and joining that very thread. It gets
// the turn only when nobody has it, and is refused with a trace line otherwise. The turn is
// recursive, so a call that has it may run the others (a failed open closes the device).
#include <mutex>

class CRadarControlTurn {
public:
    // owner names the trace line's "<%s>", operation the refused call.
    CRadarControlTurn(std::recursive_mutex& turns, const char* owner, const char* operation);
    ~CRadarControlTurn();
    CRadarControlTurn(const CRadarControlTurn&) = delete;
    CRadarControlTurn& operator=(const CRadarControlTurn&) = delete;

    // False: refused on a pipeline thread (the line is traced); the call must change nothing.
    bool Held() const { return mHeld; }

private:
    std::recursive_mutex& mTurns;
    bool mHeld;
};
