#pragma once
// What the serial tests stand on: a pseudo-terminal pair as the far end of a port, a temporary
// ZOLT_SERIAL_DIR of COM<n> links, and a capture of the trace channel.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/PtyPair.h"
#include "tests/support/SerialLinkFolder.h"

using zolt_test::PtyPair;
using zolt_test::SerialLinkFolder;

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
