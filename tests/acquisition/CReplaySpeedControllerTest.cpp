/*
 * Times how long WaitNextFrame blocks the caller, which is the only sign of pacing these tests
 * look at. SetReplayFrameSpeed takes the frame period in microseconds, and the waits follow a
 * schedule that a late caller restarts. Tests that must interrupt a wait run it on a second thread
 * and act from the first. Upper time limits are loose for busy machines, while lower ones show
 * that a wait really happened.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "common/base/MSTime.h"
#include "dataprocess/acquisition/CReplaySpeedController.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class ReplaySpeed : public ::testing::Test {
protected:
    // The pacer waits only while this global is set. TearDown clears it so that later tests in the
    // same process do not start in replay mode.
    void SetUp() override { gRadarParameter.fileReplayMode = 1; }
    void TearDown() override { gRadarParameter.fileReplayMode = 0; }
    CReplaySpeedController pacer;
};

TEST_F(ReplaySpeed, FiftyMillisecondPeriodPacesTwentyFramesToAboutOneSecond) {
    pacer.SetReplayFrameSpeed(50000);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 20; ++i) pacer.WaitNextFrame();
    const int64_t ms = MsSince(start);
    // 20 periods of 50 ms make 1000 ms. The lower limit leaves 100 ms for waits that end a little
    // early.
    EXPECT_GE(ms, 900);
    EXPECT_LE(ms, 3000);
}

TEST_F(ReplaySpeed, DueBelowSixteenMillisecondsNeverWaits) {
    pacer.SetReplayFrameSpeed(5000);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 3; ++i) pacer.WaitNextFrame();  // due 5, 10, 15 ms
    EXPECT_LT(MsSince(start), 100);
}

TEST_F(ReplaySpeed, NothingOutsideReplay) {
    gRadarParameter.fileReplayMode = 0;
    // At 10 s per frame, a single wait would overrun the 100 ms limit by far.
    pacer.SetReplayFrameSpeed(1e7);
    const Clock::time_point start = Clock::now();
    pacer.WaitNextFrame();
    pacer.WaitNextFrame();
    EXPECT_LT(MsSince(start), 100);
}

TEST_F(ReplaySpeed, ALateReplayRestartsItsScheduleInsteadOfBursting) {
    pacer.SetReplayFrameSpeed(50000);
    MS_Sleep(300);  // six frames late
    Clock::time_point start = Clock::now();
    pacer.WaitNextFrame();  // behind: the schedule restarts here
    EXPECT_LT(MsSince(start), 100);
    start = Clock::now();
    // If the old due times were kept, this call would still be about five frames behind and return
    // at once.
    pacer.WaitNextFrame();
    EXPECT_GE(MsSince(start), 30);
}

TEST_F(ReplaySpeed, NewSpeedEndsALongWaitAtOnce) {
    pacer.SetReplayFrameSpeed(10e6);  // 10 s per frame
    const Clock::time_point start = Clock::now();
    std::thread waiter([&] { pacer.WaitNextFrame(); });
    // Gives the waiter time to block first, so the new speed has to end a wait already running.
    MS_Sleep(100);
    pacer.SetReplayFrameSpeed(50000);
    waiter.join();
    EXPECT_LT(MsSince(start), 1000);
}

TEST_F(ReplaySpeed, ResetAndWakeEndAWait) {
    pacer.SetReplayFrameSpeed(10e6);
    // The order matters: a Wake lasts until Rearm, so waking in round 0 would also end the wait of
    // round 1.
    for (int round = 0; round < 2; ++round) {
        const Clock::time_point start = Clock::now();
        std::thread waiter([&] { pacer.WaitNextFrame(); });
        MS_Sleep(100);
        if (round == 0)
            pacer.ResetReplaySpeedCtrl();
        else
            pacer.Wake();
        waiter.join();
        EXPECT_LT(MsSince(start), 1000) << round;
    }
}

// A stop wakes the pacer before the decoder reaches it (the decoder queued its frame just before
// the stop): the wait that follows must not run its frame period while the stop joins the thread.
TEST_F(ReplaySpeed, AWakeBeforeTheWaitEndsItAndEveryLaterOneUntilRearm) {
    pacer.SetReplayFrameSpeed(10e6);  // 10 s per frame
    pacer.Wake();
    const Clock::time_point start = Clock::now();
    pacer.WaitNextFrame();
    pacer.WaitNextFrame();
    EXPECT_LT(MsSince(start), 1000);
    pacer.Rearm();
    pacer.SetReplayFrameSpeed(50000);
    const Clock::time_point paced = Clock::now();
    for (int i = 0; i < 4; ++i) pacer.WaitNextFrame();
    // Four periods of 50 ms make 200 ms, so a wake still in force would show as nearly 0.
    EXPECT_GE(MsSince(paced), 150);
}

TEST_F(ReplaySpeed, NegativeOrNonFinitePeriodsPaceNothing) {
    // NaN compares false with every number, so a plain "period < 0" check would let it through.
    for (double period : {std::nan(""), -1.0, -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::infinity()}) {
        pacer.SetReplayFrameSpeed(period);
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < 5; ++i) pacer.WaitNextFrame();
        EXPECT_LT(MsSince(start), 100) << period;
    }
}

TEST_F(ReplaySpeed, HugePeriodSaturatesAndStillWakes) {
    // 1e300 does not fit a 64-bit integer, and converting it unclamped would be undefined
    // behaviour.
    pacer.SetReplayFrameSpeed(1e300);
    const Clock::time_point start = Clock::now();
    std::thread waiter([&] { pacer.WaitNextFrame(); });
    MS_Sleep(100);
    pacer.Wake();
    waiter.join();
    EXPECT_LT(MsSince(start), 1000);
}

}  // namespace
