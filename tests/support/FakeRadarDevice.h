#pragma once
// A radar device for tests: its stream, its link state and its command channel follow a script,
// and every slot call is logged with its arguments, result and calling thread.
//
// Reads walk a queue of steps: chunks of given bytes, silences, a read that blocks until
// CancelRead or Stop, a paced stream of pattern bytes, a silence that lasts until a successful
// ReConnect, and an endless block served from memory. When the queue is used up the device is
// silent: a read waits its time-out (or a cancel) and returns 0. A cancel that comes while no read
// waits makes the next read return at once, so a Stop racing the reader never leaves it blocked.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dataprocess/acquisition/devices/IRadarDevice.h"

namespace zolt_test {

class FakeRadarDevice : public IRadarDevice {
public:
    enum class Slot {
        IsConnected,
        ReConnect,
        Start,
        Stop,
        StartCmdMode,
        StopCmdMode,
        CleanCmdBuffer,
        GetReadBlockBufferSize,
        ReadData,
        CancelRead,
        GetRegisterItemReadMaxCount,
        GetRegisterItemWriteMaxCount,
        ReadRegisterItem,
        WriteRegisterItem,
        WriteRegisterItem_NoCheckAck,
        ReadRegisterItemList,
        WriteRegisterItemList,
        WriteRegisterItemList_NoCheckAck,
        ReadFPGARegisterItem,
        ReadFPGARegisterItemList,
        WriteFPGARegisterItem,
        WriteFPGARegisterItemList,
        GetVersion,
        GetSerialNumber,
        ReadCmdData,
        WriteCmdData,
        ResetCmdInputBuffer,
    };
    // arg0/arg1: ReadData and ReadCmdData len and timeoutMs; WriteCmdData len and timeoutMs;
    // StartCmdMode version and timeoutMs; CleanCmdBuffer/ResetCmdInputBuffer ms; register slots
    // addr (first address) and n; otherwise 0.
    struct Call {
        Slot slot;
        std::thread::id thread;
        uint32_t atMs;  // since the device was made
        int64_t arg0;
        int64_t arg1;
        int64_t result;
    };

    FakeRadarDevice();
    ~FakeRadarDevice() override;

    // The byte a paced stream carries at the given offset from its start.
    static uint8_t PatternByte(uint64_t offset) { return static_cast<uint8_t>(offset % 251); }
    static const char* SlotName(Slot slot);

    // Read script.
    void AddChunk(std::vector<uint8_t> bytes);
    void AddSilence(uint32_t ms);
    void AddBlockingRead();
    // totalBytes pattern bytes at bytesPerSecond, counted from the first read that reaches them.
    void AddSteadyStream(uint64_t totalBytes, uint32_t bytesPerSecond);
    void AddSilenceUntilReConnect();
    // Every later read copies min(len, size) bytes of the block; the script never ends.
    void AddEndlessBlock(std::vector<uint8_t> block);
    // Bytes handed out by ReadData so far, in order.
    std::vector<uint8_t> DeliveredBytes() const;
    uint64_t DeliveredCount() const;
    // True once a read waits in a blocking step (or the time passed without it).
    bool WaitForBlockedRead(int timeoutMs) const;
    // Keep the bytes handed out (default on; off for long runs).
    void SetKeepDelivered(bool keep);

    // Link script: queued results first, then the default (IsConnected 1, ReConnect 1).
    void PushIsConnected(int result);
    void SetIsConnectedDefault(int result);
    void PushReConnect(int result);
    void SetReConnectDefault(int result);

    void SetReadBlockBufferSize(int size);
    void SetCmdModeResults(int start, int stop);
    void SetRegisterMaxCounts(int read, int write);
    void SetRegisterResult(int result);
    void SetTexts(const std::string& version, const std::string& serial);

    // Command channel: what the host wrote goes to the peer (when set), which answers with
    // PushCmdInput; ReadCmdData serves those bytes once their delay has passed.
    void SetCommandPeer(std::function<void(const std::vector<uint8_t>& written)> peer);
    void PushCmdInput(const std::vector<uint8_t>& bytes, uint32_t delayMs = 0);
    // ended: a command read returns at once with what is there, as at the end of a recorded reply
    // (fuzzing needs no time-outs).
    void SetCmdInputEnded(bool ended);
    // WriteCmdData accepts at most this many bytes per call (-1: all).
    void SetCmdWriteLimit(int limit);
    std::vector<std::vector<uint8_t>> CmdWrites() const;

    // Call log.
    std::vector<Call> Calls() const;
    std::vector<Call> CallsOf(Slot slot) const;
    size_t CountCalls(Slot slot) const;
    void ClearCalls();
    void SetCallLogEnabled(bool enabled);

    int IsConnected() override;
    int ReConnect() override;
    void Start() override;
    void Stop() override;
    int StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs) override;
    int StopCmdMode() override;
    void CleanCmdBuffer(uint32_t ms) override;
    int GetReadBlockBufferSize() override;
    int ReadData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) override;
    void CancelRead() override;
    int GetRegisterItemReadMaxCount(int registerBitType, int hasChipAddr) override;
    int GetRegisterItemWriteMaxCount(int registerBitType, int hasChipAddr) override;
    int ReadRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                         uint32_t* value) override;
    int WriteRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                          uint32_t value) override;
    int WriteRegisterItem_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                                     uint32_t value) override;
    int ReadRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr, const uint32_t* addr,
                             uint32_t* value, int n) override;
    int WriteRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr, const uint32_t* addr,
                              const uint32_t* value, int n) override;
    int WriteRegisterItemList_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                         const uint32_t* addr, const uint32_t* value, int n) override;
    int ReadFPGARegisterItem(int registerBitType, uint16_t chipAddr, uint32_t addr, uint32_t* value) override;
    int ReadFPGARegisterItemList(int registerBitType, uint16_t chipAddr, const uint32_t* addr,
                                 uint32_t* value, int n) override;
    int WriteFPGARegisterItem(int registerBitType, uint16_t chipAddr, uint32_t addr, uint32_t value) override;
    int WriteFPGARegisterItemList(int registerBitType, uint16_t chipAddr, const uint32_t* addr,
                                  const uint32_t* value, int n) override;
    void GetVersion(CBaseStringA* out) override;
    void GetSerialNumber(CBaseStringA* out) override;
    int ReadCmdData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) override;
    int WriteCmdData(const uint8_t* data, int len, uint32_t timeoutMs) override;
    void ResetCmdInputBuffer(uint32_t ms) override;

private:
    using Clock = std::chrono::steady_clock;
    enum class StepKind { Chunk, Silence, Block, Steady, UntilReConnect, Endless };
    struct Step {
        StepKind kind;
        std::vector<uint8_t> bytes{};  // Chunk, Endless
        size_t offset = 0;             // Chunk: bytes already served
        uint32_t ms = 0;               // Silence
        uint64_t total = 0;            // Steady
        uint32_t rate = 0;             // Steady
        uint64_t served = 0;           // Steady
        bool started = false;          // Silence, Steady
        Clock::time_point startedAt{};
        uint64_t reconnectsAtStart = 0;  // UntilReConnect
    };
    struct CmdInput {
        std::vector<uint8_t> bytes;
        Clock::time_point availableAt;
    };

    // Serves from the front step into buf; 0 when it has nothing yet. Sets *waitUntil to when the
    // step may have more, or leaves it for "wait for the caller's deadline". Caller holds mMutex.
    int ServeLocked(uint8_t* buf, int len, Clock::time_point* waitUntil, bool* blocking);
    void LogLocked(Slot slot, int64_t arg0, int64_t arg1, int64_t result);
    int64_t Log(Slot slot, int64_t arg0, int64_t arg1, int64_t result);

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    const Clock::time_point mCreated;
    std::deque<Step> mSteps;
    bool mCancel = false;
    bool mBlocked = false;
    bool mKeepDelivered = true;
    std::vector<uint8_t> mDelivered;
    uint64_t mDeliveredCount = 0;
    std::deque<int> mIsConnectedQueue;
    int mIsConnectedDefault = 1;
    std::deque<int> mReConnectQueue;
    int mReConnectDefault = 1;
    uint64_t mReConnectSuccesses = 0;
    int mBlockSize = 4096;
    int mStartCmdResult = 1;
    int mStopCmdResult = 1;
    int mReadMaxCount = 100;
    int mWriteMaxCount = 100;
    int mRegisterResult = 1;
    std::string mVersion = "FAKE_1.0.0";
    std::string mSerial = "FAKE_01";
    std::function<void(const std::vector<uint8_t>&)> mCommandPeer;
    std::deque<CmdInput> mCmdInput;
    bool mCmdInputEnded = false;
    int mCmdWriteLimit = -1;
    std::vector<std::vector<uint8_t>> mCmdWrites;
    bool mLogEnabled = true;
    std::vector<Call> mCalls;
};

}  // namespace zolt_test
