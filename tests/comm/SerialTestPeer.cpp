#include "SerialTestPeer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "common/base/DbgOutput.h"

uint32_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

PtyPair::PtyPair() {
    char name[128] = {0};
    if (openpty(&mMaster, &mSlave, name, nullptr, nullptr) != 0) {
        mMaster = mSlave = -1;
        return;
    }
    mSlavePath = name;
}

PtyPair::~PtyPair() {
    CloseMaster();
    if (mSlave >= 0) close(mSlave);
}

bool PtyPair::WriteMaster(const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        ssize_t n = write(mMaster, p, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

std::vector<uint8_t> PtyPair::ReadMaster(size_t length, int timeoutMs) {
    std::vector<uint8_t> out;
    const uint32_t start = NowMs();
    while (out.size() < length) {
        int left = timeoutMs - static_cast<int>(NowMs() - start);
        if (left <= 0) break;
        pollfd p{mMaster, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) continue;
        uint8_t buffer[4096];
        size_t want = std::min(sizeof(buffer), length - out.size());
        ssize_t n = read(mMaster, buffer, want);
        if (n <= 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

int PtyPair::MasterPending() const {
    int count = 0;
    ioctl(mMaster, FIONREAD, &count);
    return count;
}

bool PtyPair::WaitSlaveInput(int count, int timeoutMs) const {
    const uint32_t start = NowMs();
    do {
        int pending = 0;
        if (ioctl(mSlave, FIONREAD, &pending) == 0 && pending >= count) return true;
        usleep(1000);
    } while (static_cast<int>(NowMs() - start) < timeoutMs);
    return false;
}

void PtyPair::CloseMaster() {
    if (mMaster >= 0) close(mMaster);
    mMaster = -1;
}

SerialLinkFolder::SerialLinkFolder() {
    std::string pattern = testing::TempDir() + "zolt_serial_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) mPath = buffer.data();
    setenv("ZOLT_SERIAL_DIR", mPath.c_str(), 1);
}

SerialLinkFolder::~SerialLinkFolder() {
    unsetenv("ZOLT_SERIAL_DIR");
    if (mPath.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(mPath, error);  // removes links, never what they point at
}

bool SerialLinkFolder::Link(const std::string& name, const std::string& target) {
    return symlink(target.c_str(), (mPath + "/" + name).c_str()) == 0;
}

bool SerialLinkFolder::AddFile(const std::string& name) {
    int fd = open((mPath + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    close(fd);
    return true;
}

void SerialLinkFolder::Remove(const std::string& name) { unlink((mPath + "/" + name).c_str()); }

TraceCapture::TraceCapture() { DbgOutputAddCallback(&TraceCapture::OnLine, this); }

TraceCapture::~TraceCapture() { DbgOutputDelCallback(&TraceCapture::OnLine); }

void TraceCapture::OnLine(void* self, int level, const char* line, int length) {
    auto* capture = static_cast<TraceCapture*>(self);
    // Every line of the serial port is information (level 2); others are left out.
    if (level != DBG_LEVEL_INFO) return;
    std::lock_guard<std::mutex> guard(capture->mMutex);
    capture->mLines.emplace_back(line, static_cast<size_t>(length));
}

static bool EndsWith(const std::string& line, const std::string& tail) {
    return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

bool TraceCapture::HasLine(const std::string& message) const { return CountLines(message) > 0; }

size_t TraceCapture::CountLines(const std::string& message) const {
    std::lock_guard<std::mutex> guard(mMutex);
    size_t count = 0;
    for (const std::string& line : mLines)
        if (EndsWith(line, message)) ++count;
    return count;
}

void TraceCapture::Clear() {
    std::lock_guard<std::mutex> guard(mMutex);
    mLines.clear();
}

std::vector<std::string> TraceCapture::Lines() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mLines;
}
