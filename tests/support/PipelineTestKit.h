#pragma once
// Pipeline test kit: small nodes, fakes and helpers for tests of the data path.
//
//   TraceRecorder traces;              every trace line while it lives (thread-safe): Count, Has
//   MakeBlock(bytes) / MakeItem(...)   a shared block, an item around one
//   TestRootNode root("Root");         the test thread pushes into it (Push, PushList); it
//                                      forwards every item to its children
//   PassThroughNode mid("Mid");        forwards every item
//   CapturingSink sink("Sink");        keeps every item (sharing the blocks) and forwards it;
//                                      WaitForCount, Bytes, SetHook (runs inside ProcessData)
//   BlockingNode gate("Gate");         a sink whose ProcessData waits at a gate until Release()
//                                      or its own PrepareStop; WaitEntered tells it is held
//   StopTree(root)                     both stop passes from the test thread
//   WaitUntil(predicate, ms)           polls until true or the time is up
//   ProcessThreadCount()               threads of this process (/proc/self/task)
//   ResidentMemoryBytes()              resident memory of this process (/proc/self/statm)
//   HeapInUseBytes()                   live heap (what the sanitizer's allocator holds for the
//                                      program, its quarantine left out)
//   SourceDataListenerFake, DeviceListenerFake, ParseResultListenerFake: record every call with
//   its user value; SetHook (SetDisconnectHook, SetSpeedHook) runs code inside the callback (a
//   stop from a callback).
//   ScriptedSource src("Src");         a push source whose ReadBlock plays a script of blocks and
//                                      pauses (AddBlock, AddPause); an empty script reads nothing
//                                      for a few ms; SetReadHook runs inside ReadBlock;
//                                      WaitScriptDone, ReadBlocks (the blocks handed out)
//
// Build a tree, Start the root, push, wait on the sinks, StopTree. Nodes must outlive the tree's
// stop: declare children before their parents (destroyed last) or stop explicitly.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/base/CBaseBuffer.h"
#include "dataprocess/acquisition/CBaseDataFollowPushOutput.h"
#include "dataprocess/acquisition/CBaseDataFollowPushSource.h"
#include "dataprocess/acquisition/CDataFollowBufferList.h"
#include "dataprocess/acquisition/DataFollowBuffer.h"
#include "dataprocess/acquisition/RadarListeners.h"

namespace zolt_test {

class TraceRecorder {
public:
    struct Line {
        int level;
        std::string text;
    };
    TraceRecorder();
    ~TraceRecorder();
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    std::vector<Line> Lines() const;
    // Messages (the text after the line's "=> " prefix) in order, optionally only those
    // containing a text.
    std::vector<std::string> Messages(const std::string& containing = "") const;
    int Count(int level, const std::string& containing) const;
    bool Has(int level, const std::string& message) const { return Count(level, message) > 0; }
    void Clear();

private:
    static void OnLine(void* user, int level, const char* line, int length);
    // On the heap: freeing it tells ThreadSanitizer the mutex is gone. A recorder on a test's
    // stack would leave its address to the next test's locks, and the two tests' lock orders
    // would be joined into a cycle that never existed.
    std::unique_ptr<std::mutex> mMutex = std::make_unique<std::mutex>();
    std::vector<Line> mLines;
};

CSmartPtr<CBaseBuffer> MakeBlock(const std::vector<uint8_t>& bytes);
// n bytes of a pattern that differs between seeds.
std::vector<uint8_t> PatternBytes(size_t n, uint32_t seed);
tagDATAFOLLOWBUFFER MakeItem(const std::vector<uint8_t>& bytes, uint64_t frameIndex, int channel = 0,
                             int subIndex = -1);
// An item stamped with the given tick (the backlog rule reads the stamps).
tagDATAFOLLOWBUFFER MakeStampedItem(const std::vector<uint8_t>& bytes, uint64_t frameIndex, uint32_t stamp);

bool WaitUntil(const std::function<bool()>& predicate, int timeoutMs);
int ProcessThreadCount();
int64_t ResidentMemoryBytes();
int64_t HeapInUseBytes();

class PassThroughNode : public CBaseDataFollowPushOutput {
public:
    explicit PassThroughNode(const char* name);
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;
};

class TestRootNode : public PassThroughNode {
public:
    explicit TestRootNode(const char* name);
    ~TestRootNode() override;
    void Push(tagDATAFOLLOWBUFFER item, int resetFlag = 0) { PushData(&item, resetFlag); }
    using CBaseDataFollowPushOutput::OutputData;
    using CBaseDataFollowPushOutput::OutputDataList;
};

class CapturingSink : public CBaseDataFollowPushOutput {
public:
    explicit CapturingSink(const char* name);
    ~CapturingSink() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;

    // Runs inside ProcessData, before the item is kept.
    void SetHook(std::function<void(tagDATAFOLLOWBUFFER*)> hook);
    bool WaitForCount(size_t count, int timeoutMs = 20000);
    std::vector<tagDATAFOLLOWBUFFER> Items();
    size_t Count();
    // The kept items' bytes, joined.
    std::vector<uint8_t> Bytes();
    void Reset();

protected:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<tagDATAFOLLOWBUFFER> mItems;
    std::function<void(tagDATAFOLLOWBUFFER*)> mHook;
};

class BlockingNode : public CapturingSink {
public:
    explicit BlockingNode(const char* name, bool blocked = true);
    ~BlockingNode() override;
    void ProcessData(tagDATAFOLLOWBUFFER* item) override;
    // Opens the gate too: the parent's stop must reach a node blocked in its ProcessData.
    void PrepareStop() override;
    void Block();
    void Release();
    bool WaitEntered(int timeoutMs = 20000);
    int Entered();

private:
    bool mBlocked;
    int mEntered = 0;
};

void StopTree(CBaseDataFollowPushOutput& root);

class SourceDataListenerFake : public IRadarSourceDataListener {
public:
    struct Extra {
        int channel;
        int subIndex;
        std::vector<uint8_t> bytes;
        uint64_t user;
    };
    void OnRadarSourceDataAvailble(const unsigned char* data, int length, uint64_t user) override;
    void OnRadarExtraDataAvailble(int channel, int subIndex, const unsigned char* data, int length,
                                  uint64_t user) override;
    void SetHook(std::function<void()> hook);
    std::vector<uint8_t> Bytes();
    std::vector<std::vector<uint8_t>> Blocks();
    std::vector<Extra> Extras();
    std::vector<uint64_t> Users();
    size_t TotalBytes();

private:
    std::mutex mMutex;
    std::vector<std::vector<uint8_t>> mBlocks;
    std::vector<Extra> mExtras;
    std::vector<uint64_t> mUsers;
    std::function<void()> mHook;
};

class DeviceListenerFake : public IRadarDeviceListener {
public:
    void OnRadarDeviceDisconnect(uint64_t user) override;
    void OnRadarDeviceReConnect(uint64_t user) override;
    void OnRadarDeviceUpdateTransferSpeed(int bytesPerSecond, uint64_t user) override;
    void SetDisconnectHook(std::function<void()> hook);
    // Runs inside OnRadarDeviceUpdateTransferSpeed, after the speed is recorded.
    void SetSpeedHook(std::function<void()> hook);
    int Disconnects();
    int Reconnects();
    std::vector<int> Speeds();
    std::vector<uint64_t> Users();

private:
    std::mutex mMutex;
    int mDisconnects = 0;
    int mReconnects = 0;
    std::vector<int> mSpeeds;
    std::vector<uint64_t> mUsers;
    std::function<void()> mDisconnectHook;
    std::function<void()> mSpeedHook;
};

class ParseResultListenerFake : public IRadarDataParseResultListener {
public:
    // answer < 0 leaves the flag alone; otherwise it is written.
    explicit ParseResultListenerFake(int answer = -1) : mAnswer(answer) {}
    void OnRadarFrameDataParseReady(uint64_t frameIndex, int* drop, uint64_t user) override;
    void OnRadarRawDataParseResult(const unsigned char* data, int consumed, int frames,
                                   uint64_t user) override;
    std::vector<uint64_t> AskedFrames();
    std::vector<int> Consumed();
    // The frame count of every raw-result call, beside Consumed.
    std::vector<int> FramesReported();
    // Runs inside OnRadarFrameDataParseReady after the fixed answer (a veto of one frame).
    void SetFrameHook(std::function<void(uint64_t frameIndex, int* drop)> hook);

private:
    std::mutex mMutex;
    int mAnswer;
    std::vector<uint64_t> mAsked;
    std::vector<int> mConsumed;
    std::vector<int> mFrames;
    std::function<void(uint64_t, int*)> mFrameHook;
};

class ScriptedSource : public CBaseDataFollowPushSource {
public:
    explicit ScriptedSource(const char* name = "ScriptedSource");
    ~ScriptedSource() override;
    void AddBlock(std::vector<uint8_t> bytes);
    // ReadBlock reads nothing for this long (a silent device).
    void AddPause(int milliseconds);
    void SetReadHook(std::function<void()> hook);
    // Every scripted step was read.
    bool WaitScriptDone(int timeoutMs = 20000);
    // The blocks ReadBlock filled, in order (to compare block identity downstream).
    std::vector<const CBaseBuffer*> ReadBlocks();
    int ReadThreadStarts();
    int ReadThreadEnds();

protected:
    void OnReadThreadStart() override;
    void OnReadThreadEnd() override;
    int ReadBlock(CBaseBuffer* block) override;
    void OnPrepareStop() override;

private:
    struct Step {
        std::vector<uint8_t> bytes;
        int pauseMs;
    };
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<Step> mScript;
    std::vector<const CBaseBuffer*> mRead;
    std::function<void()> mHook;
    bool mStopping = false;
    int mStarts = 0;
    int mEnds = 0;
};

}  // namespace zolt_test
