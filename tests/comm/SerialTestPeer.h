#pragma once
// What the serial tests stand on: a pseudo-terminal pair as the far end of a port, a temporary
// ZOLT_SERIAL_DIR of COM<n> links, and a capture of the trace channel.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The master side plays the device; the slave is the port under test.
class PtyPair {
public:
    PtyPair();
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

// The line settings of a terminal as the kernel holds them (termios2).
struct LineSettings {
    uint32_t inputSpeed;
    uint32_t outputSpeed;
    uint32_t cflag;
    uint32_t iflag;
    uint32_t oflag;
    uint32_t lflag;
    uint8_t vmin;
    uint8_t vtime;
};
bool ReadLineSettings(int fd, LineSettings* settings);
// Bits of LineSettings::cflag and friends, from the kernel's definitions.
struct LineFlags {
    uint32_t csize, cs8, parenb, cstopb, crtscts, cread, clocal, cbaud, bother;
    uint32_t ixon, ixoff, ixany, icrnl, inlcr, igncr, istrip;
    uint32_t icanon, echo, isig, iexten, opost;
};
LineFlags KernelLineFlags();

// A temporary folder of COM<n> links, published as ZOLT_SERIAL_DIR while it lives.
class SerialLinkFolder {
public:
    SerialLinkFolder();
    ~SerialLinkFolder();
    SerialLinkFolder(const SerialLinkFolder&) = delete;
    SerialLinkFolder& operator=(const SerialLinkFolder&) = delete;

    const std::string& Path() const { return mPath; }
    bool Link(const std::string& name, const std::string& target);
    bool AddFile(const std::string& name);
    void Remove(const std::string& name);

private:
    std::string mPath;
};

// Collects every trace line while it lives.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // Whether some line ends with the message (lines carry a prefix).
    bool HasLine(const std::string& message) const;
    size_t CountLines(const std::string& message) const;
    void Clear();
    std::vector<std::string> Lines() const;

private:
    static void OnLine(void* self, int level, const char* line, int length);
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

uint32_t NowMs();
