/*
 * Takes the shared mutex on construction and gives it back on destruction, waiting for it on a
 * host thread but only trying on a pipeline thread.
 */
#include "dataprocess/control/RadarControlTurn_internal.h"

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/pipeline_thread_mark_internal.h"

CRadarControlTurn::CRadarControlTurn(std::recursive_mutex& turns, const char* owner, const char* operation)
    : mTurns(turns), mHeld(false) {
    if (!IsPipelineThread()) {
        mTurns.lock();
        mHeld = true;
        return;
    }
    mHeld = mTurns.try_lock();
    if (!mHeld)
        DbgOutputA(DBG_LEVEL_WARNING, "<%s> %s refused on a pipeline thread: another control call runs!\r\n", owner,
                   operation);
}

CRadarControlTurn::~CRadarControlTurn() {
    // A refused turn holds no lock, and unlocking a mutex the thread does not own is undefined.
    if (mHeld) mTurns.unlock();
}
