#pragma once
// The lid of the toilet as the display imitates it: closed, opened when a person reaches zone 1,
// opened further by a gesture, closed again after nobody has been seen for a while. Plain code
// behind a picture sink, so the rules run without windows.
#include "sttool/dialog/LightLevel.h"

enum eLID_STATE { LID_STATE_INIT = 0, LID_STATE_CLOSE = 1, LID_STATE_OPEN1 = 2, LID_STATE_OPEN2 = 3 };

// Where the lid's pictures go: a still picture or an animation played once, by file name
// (a file of the "image" folder).
class ILidPictureSink {
public:
    virtual ~ILidPictureSink() = default;
    virtual void ShowLidStill(const wchar_t* fileName) = 0;
    virtual void PlayLidAnimation(const wchar_t* fileName) = 0;
};

class CLidStateLogic {
public:
    // The timer's period, which turns the nobody time into ticks.
    static constexpr int kTickMs = 50;

    explicit CLidStateLogic(ILidPictureSink* sink = nullptr) : mSink(sink) {}
    virtual ~CLidStateLogic() = default;

    void SetSink(ILidPictureSink* sink) { mSink = sink; }
    // Changes the state; the changes that show a picture trace "State Change from %s -> %s".
    void SetLidState(int state);

    struct tagTICK {
        int level;
        int previousLevel;  // before this tick; the lights change when the two differ
    };
    // One tick's level and lid decisions for the latest range and gesture (0: none).
    tagTICK Tick(int rangeCM, int gesture, const tagLIGHTZONES& zones, int nobodyDebounceTime);

    int GetLidState() const { return mLidState; }
    int GetPreviousLevel() const { return mPreviousLevel; }
    int GetNobodyCountdown() const { return mNobodyCountdown; }

    static const char* LidStateName(int state);

private:
    ILidPictureSink* mSink;
    int mPreviousLevel = LIGHT_LEVEL_NONE;
    int mNobodyCountdown = -1;
    int mLidState = LID_STATE_INIT;
};
