#pragma once
// The simulated board as an Ethernet board: two listeners on 127.0.0.1 at ports the kernel
// chose, commands on one (frames in, replies out), the sensor stream on the other while command
// mode is closed. One connection each; a new one replaces the old. A thread of its own serves
// both. Faults: close either connection, stop reading commands, close the command connection
// when a given command arrives, go down (connections and listeners closed) and come back up on
// the same ports.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "SimulatedBoard.h"

namespace zolt_test {

class SimulatedBoardTcp {
public:
    explicit SimulatedBoardTcp(SimulatedBoard* board);
    ~SimulatedBoardTcp();
    SimulatedBoardTcp(const SimulatedBoardTcp&) = delete;
    SimulatedBoardTcp& operator=(const SimulatedBoardTcp&) = delete;

    bool IsListening() const { return mDataPort != 0 && mCmdPort != 0; }
    int DataPort() const { return mDataPort; }
    int CmdPort() const { return mCmdPort; }
    // Stream bytes per second while command mode is closed and a data connection is there; 0
    // (the default) streams nothing.
    void SetStreamRate(uint32_t bytesPerSecond);
    // Connections accepted so far on each port.
    int DataAccepts() const { return mDataAccepts; }
    int CmdAccepts() const { return mCmdAccepts; }
    // Replies whose delay has passed, so that they went on their way to the host.
    int RepliesDue() const { return mRepliesDue; }

    void CloseData();
    void CloseCmd();
    // Leaves command bytes unread (the host's sends fill the buffers, no reply comes).
    void StopReadingCommands(bool stop);
    // The command connection closes, unanswered, when a frame with this id arrives; -1: never.
    void CloseCmdOnCommand(int commandId);
    // Both connections and both listeners closed: connects are refused until Up.
    void Down();
    // Listening again on the same ports; false when a port could not be bound.
    bool Up();

private:
    enum Request { kCloseData = 1, kCloseCmd = 2, kDown = 4 };
    void Serve();
    void Ask(int request);
    bool Listen(int* fd, int* port);

    SimulatedBoard* mBoard;
    int mDataListener = -1;
    int mCmdListener = -1;
    int mDataPort = 0;
    int mCmdPort = 0;
    std::atomic<int> mDataAccepts{0};
    std::atomic<int> mCmdAccepts{0};
    std::atomic<int> mRepliesDue{0};
    std::atomic<uint32_t> mStreamRate{0};
    std::atomic<bool> mStopReading{false};
    std::atomic<int> mCloseOn{-1};
    std::mutex mMutex;  // guards the listeners against Up while the thread polls, and requests
    std::condition_variable mDone;
    int mRequests = 0;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

}  // namespace zolt_test
