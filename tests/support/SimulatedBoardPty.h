#pragma once
// The simulated board on a pseudo-terminal: the master side runs the board on a thread of its
// own, the slave (raw, held open here) is published as COM<n> in a temporary ZOLT_SERIAL_DIR.
// Unplug closes the master; Replug makes a new pair and re-points the link in one step.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "PtyPair.h"
#include "SerialLinkFolder.h"
#include "SimulatedBoard.h"

namespace zolt_test {

class SimulatedBoardPty {
public:
    explicit SimulatedBoardPty(SimulatedBoard* board, int comNumber = 7);
    // A board among others in one link folder (which must outlive it).
    SimulatedBoardPty(SimulatedBoard* board, SerialLinkFolder* links, int comNumber);
    ~SimulatedBoardPty();
    SimulatedBoardPty(const SimulatedBoardPty&) = delete;
    SimulatedBoardPty& operator=(const SimulatedBoardPty&) = delete;

    bool IsPlugged() const;
    int ComNumber() const { return mComNumber; }
    std::string PortName() const;    // "COM<n>"
    std::string DevicePath() const;  // the slave's node
    // Stream bytes per second while command mode is closed; 0 (the default) streams nothing.
    void SetStreamRate(uint32_t bytesPerSecond);
    // Replies whose delay has passed, so that they went on their way to the host.
    int RepliesDue() const { return mRepliesDue; }
    void Unplug();
    bool Replug();

private:
    void Plug();
    void Serve(int master);

    SimulatedBoard* mBoard;
    const int mComNumber;
    std::unique_ptr<SerialLinkFolder> mOwnLinks;
    SerialLinkFolder* mLinks;
    std::unique_ptr<PtyPair> mPty;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<uint32_t> mStreamRate{0};
    std::atomic<int> mRepliesDue{0};
};

}  // namespace zolt_test
