#pragma once
// A pseudo-terminal pair as the far end of a serial port: the master side plays the device, the
// slave is the port under test (opened by path or through a COM<n> link).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zolt_test {

class PtyPair {
public:
    // raw: the slave starts raw (cfmakeraw), so nothing the device sends is echoed or changed
    // before the port under test configures the line itself.
    explicit PtyPair(bool raw = false);
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool IsValid() const { return mMaster >= 0; }
    const std::string& SlavePath() const { return mSlavePath; }
    int Master() const { return mMaster; }

    bool WriteMaster(const void* data, size_t length);
    // Reads until length bytes are in or the time passed; returns what came.
    std::vector<uint8_t> ReadMaster(size_t length, int timeoutMs);
    // Bytes the master can read without waiting.
    int MasterPending() const;
    // Waits until the slave's input queue holds at least count bytes.
    bool WaitSlaveInput(int count, int timeoutMs) const;
    // Unplugs the device: the slave hangs up and its node goes away.
    void CloseMaster();

private:
    int mMaster = -1;
    int mSlave = -1;  // kept open so the port's node outlives the port's own descriptor
    std::string mSlavePath;
};

}  // namespace zolt_test
