/*
 * Turns range, gesture and elapsed ticks into lid states and names the picture for each change
 * that has one. Tick must run at the kTickMs pace, since the closing delay is counted in calls. It
 * compares the level with that of the call before to notice arrivals and departures, and applies
 * its decisions through SetLidState.
 */
#include "sttool/dialog/CLidStateLogic.h"

#include "common/base/DbgOutput.h"

const char* CLidStateLogic::LidStateName(int state) {
    switch (state) {
        case LID_STATE_INIT: return "init";
        case LID_STATE_CLOSE: return "close";
        case LID_STATE_OPEN1: return "open1";
        case LID_STATE_OPEN2: return "open2";
        default: return "unknown";
    }
}

void CLidStateLogic::SetLidState(int s) {
    const int o = mLidState;
    const wchar_t* still = nullptr;
    const wchar_t* animation = nullptr;
    if (s == LID_STATE_INIT) still = L"nobody.png";
    else if (s == LID_STATE_CLOSE && o == LID_STATE_OPEN1) animation = L"close1.gif";
    else if (s == LID_STATE_CLOSE && o == LID_STATE_OPEN2) animation = L"close2.gif";
    else if (s == LID_STATE_OPEN1 && (o == LID_STATE_INIT || o == LID_STATE_CLOSE)) animation = L"open1.gif";
    else if (s == LID_STATE_OPEN2 && (o == LID_STATE_OPEN1 || o == LID_STATE_OPEN2)) animation = L"open2.gif";
    // A change outside the table, such as init to close, shows and traces nothing but is still
    // stored below.
    if (still != nullptr || animation != nullptr) {
        DbgOutputA(DBG_LEVEL_INFO, "State Change from %s -> %s\r\n", LidStateName(o), LidStateName(s));
        if (mSink != nullptr) {
            if (still != nullptr) mSink->ShowLidStill(still);
            else mSink->PlayLidAnimation(animation);
        }
    }
    mLidState = s;
}

CLidStateLogic::tagTICK CLidStateLogic::Tick(int rangeCM, int gesture, const tagLIGHTZONES& zones,
                                             int nobodyDebounceTime) {
    const int level = GetLightLevel(rangeCM, zones);
    // Stays true after a gesture: the lid opens at any level, and the nobody countdown still runs
    // in the same tick.
    bool nobodyRule = true;
    if (gesture != 0) {
        if (mLidState != LID_STATE_OPEN2) SetLidState(LID_STATE_OPEN2);
    } else if (level == LIGHT_LEVEL_1) {
        if (mPreviousLevel != LIGHT_LEVEL_1 && mLidState != LID_STATE_OPEN2) SetLidState(LID_STATE_OPEN1);
        mNobodyCountdown = -1;
        nobodyRule = false;
    }
    if (nobodyRule) {
        if (level == LIGHT_LEVEL_NOBODY) {
            // Set and counted on the same tick: the lid closes on the N-th tick of nobody.
            if (mPreviousLevel != LIGHT_LEVEL_NOBODY && mNobodyCountdown == -1)
                mNobodyCountdown = nobodyDebounceTime / kTickMs;
            // With 1000 ms the count starts at 20 and drops to 19 on the same tick, so the lid
            // closes on the 20th tick in a row without anybody.
            if (mNobodyCountdown > 0 && --mNobodyCountdown == 0) {
                SetLidState(LID_STATE_CLOSE);
                mNobodyCountdown = -1;
            }
        } else {
            mNobodyCountdown = -1;
        }
    }
    const tagTICK tick{level, mPreviousLevel};
    mPreviousLevel = level;
    return tick;
}
