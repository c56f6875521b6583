#pragma once
// Recognises hand gestures from the leading object's range and angle, frame by frame, over a
// window of the last moveWinLen positions: sideways swipes (1, 2) and swipes towards or away
// from the sensor (3, 4). Every frame goes to the gesture listeners with the combined code.
#include <cstdint>
#include <vector>

#include "dataprocess/acquisition/CRadarListenerDispatcher.h"
#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/algorithms/CGestureCombiner.h"

struct tagGESTURE_HISTORY_ENTRY {
    uint32_t time;     // ms
    double range;      // metres
    double direction;  // radians: pi/2 minus the angle from the boresight
    double speed;      // m/s
};

class CGestureRecognize {
public:
    CGestureRecognize();
    virtual ~CGestureRecognize();
    CGestureRecognize(const CGestureRecognize&) = delete;
    CGestureRecognize& operator=(const CGestureRecognize&) = delete;

    // At every start: empty window of moveWinLen entries (2 at the least), combiner cleared.
    void Reset(int moveWinLen);
    // One frame's leading object; a range of 0 or less means none. Nothing is recorded while no
    // listener is registered.
    void Add(uint64_t frame, double range, double angle);

    void AddListener(IRadarGestureRecognizeListener* listener, uint64_t user);
    void DelListener(IRadarGestureRecognizeListener* listener);
    void DelAllListener();
    int GetListenerCount();

    int mSampleCount;
    int mMissCount;

private:
    int Classify(uint64_t frame);
    int WindowLength() const { return static_cast<int>(mHistory.size()); }

    std::vector<tagGESTURE_HISTORY_ENTRY> mHistory;  // newest first
    CRadarListenerDispatcher mListeners;
    CGestureCombiner mCombiner;
};
