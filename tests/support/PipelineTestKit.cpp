#include "tests/support/PipelineTestKit.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtimes export it; g++ ships no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define ZOLT_HAS_SANITIZER_ALLOCATOR 1
#else
#define ZOLT_HAS_SANITIZER_ALLOCATOR 0
#endif

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"

namespace zolt_test {

TraceRecorder::TraceRecorder() { DbgOutputAddCallback(&TraceRecorder::OnLine, this); }

// Removed before the members go, since the registered callback holds a bare pointer to this
// object.
TraceRecorder::~TraceRecorder() { DbgOutputDelCallback(&TraceRecorder::OnLine); }

void TraceRecorder::OnLine(void* user, int level, const char* line, int length) {
    auto* self = static_cast<TraceRecorder*>(user);
    std::lock_guard<std::mutex> guard(*self->mMutex);
    // The text is built from the given length, so it does not depend on a terminating zero.
    self->mLines.push_back(Line{level, std::string(line, static_cast<size_t>(length))});
}

std::vector<TraceRecorder::Line> TraceRecorder::Lines() const {
    std::lock_guard<std::mutex> guard(*mMutex);
    return mLines;
}

std::vector<std::string> TraceRecorder::Messages(const std::string& containing) const {
    std::vector<std::string> out;
    for (const Line& line : Lines()) {
        // Drops everything up to the first "=> ", so "x => opened" becomes "opened"; a line
        // without the mark is kept whole. The search text is matched against what remains.
        const size_t mark = line.text.find("=> ");
        std::string message = mark == std::string::npos ? line.text : line.text.substr(mark + 3);
        if (message.find(containing) != std::string::npos) out.push_back(message);
    }
    return out;
}

// Matches the whole line including its prefix, whereas Messages looks only behind the mark.
int TraceRecorder::Count(int level, const std::string& containing) const {
    int n = 0;
    for (const Line& line : Lines())
        if (line.level == level && line.text.find(containing) != std::string::npos) ++n;
    return n;
}

void TraceRecorder::Clear() {
    std::lock_guard<std::mutex> guard(*mMutex);
    mLines.clear();
}

CSmartPtr<CBaseBuffer> MakeBlock(const std::vector<uint8_t>& bytes) {
    auto* buffer = new CBaseBuffer();
    // Skipped for empty input, where data() may be null; the result is then a buffer that was
    // never filled.
    if (!bytes.empty()) buffer->SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return CSmartPtr<CBaseBuffer>(buffer);
}

// The same seed gives the same bytes, and a shorter result is the beginning of a longer one. The
// arithmetic wraps at 32 bits, and the top byte is used because the low bits of such a generator
// repeat soonest. Seed 0 starts from state 1, steps to 1015568748, and gives 60 as the first byte.
std::vector<uint8_t> PatternBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> out(n);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        out[i] = static_cast<uint8_t>(state >> 24);
    }
    return out;
}

tagDATAFOLLOWBUFFER MakeItem(const std::vector<uint8_t>& bytes, uint64_t frameIndex, int channel,
                             int subIndex) {
    tagDATAFOLLOWBUFFER item;
    item.timeStamp = MS_GetTime();
    item.frameIndex = frameIndex;
    item.channel = channel;
    item.subIndex = subIndex;
    item.data = MakeBlock(bytes);
    return item;
}

tagDATAFOLLOWBUFFER MakeStampedItem(const std::vector<uint8_t>& bytes, uint64_t frameIndex, uint32_t stamp) {
    tagDATAFOLLOWBUFFER item = MakeItem(bytes, frameIndex);
    // Replaces the current time MakeItem has put in, so the test decides the stamp.
    item.timeStamp = stamp;
    return item;
}

bool WaitUntil(const std::function<bool()>& predicate, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!predicate()) {
        // Asked once more at the deadline, so a condition that came true during the last sleep
        // still counts.
        if (std::chrono::steady_clock::now() >= end) return predicate();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

int ProcessThreadCount() {
    // The thread sanitizer starts a thread of its own at the first thread creation; one made
    // and joined here first keeps it out of every count a test compares.
    static const bool kFirstThreadMade = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)kFirstThreadMade;
    int n = 0;
    // Linux lists one folder per live thread of the process here.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++n;
    }
    return n;
}

int64_t ResidentMemoryBytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t sizePages = 0;
    int64_t residentPages = 0;
    // The first two fields count pages: total size, then resident. 1000 resident pages of 4096
    // bytes give 4096000. If the file cannot be read, the result is 0.
    statm >> sizePages >> residentPages;
    return residentPages * static_cast<int64_t>(sysconf(_SC_PAGESIZE));
}

int64_t HeapInUseBytes() {
#if ZOLT_HAS_SANITIZER_ALLOCATOR
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    // Large blocks that malloc maps directly are not part of uordblks, so hblkhd is added.
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}

PassThroughNode::PassThroughNode(const char* name) { SetName(name); }

void PassThroughNode::ProcessData(tagDATAFOLLOWBUFFER* item) { OutputData(item); }

TestRootNode::TestRootNode(const char* name) : PassThroughNode(name) {}

TestRootNode::~TestRootNode() = default;

CapturingSink::CapturingSink(const char* name) { SetName(name); }

CapturingSink::~CapturingSink() {
    // The forward thread may still call into this object's members: stop before they die.
    if (GetState() != 0) StopTree(*this);
}

void CapturingSink::SetHook(std::function<void(tagDATAFOLLOWBUFFER*)> hook) {
    std::lock_guard<std::mutex> guard(mMutex);
    mHook = std::move(hook);
}

// The hook is copied under the lock and called without it, so it may itself use Items() or
// SetHook. It runs before the item is stored, so Count() does not include that item yet. Storing
// comes before forwarding: a test woken by WaitForCount may run before the next node has the item.
void CapturingSink::ProcessData(tagDATAFOLLOWBUFFER* item) {
    std::function<void(tagDATAFOLLOWBUFFER*)> hook;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        hook = mHook;
    }
    if (hook) hook(item);
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mItems.push_back(*item);
    }
    mChanged.notify_all();
    OutputData(item);
}

// Waits for at least count items since the last Reset and returns false if time runs out first.
bool CapturingSink::WaitForCount(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return mItems.size() >= count; });
}

std::vector<tagDATAFOLLOWBUFFER> CapturingSink::Items() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mItems;
}

size_t CapturingSink::Count() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mItems.size();
}

std::vector<uint8_t> CapturingSink::Bytes() {
    std::vector<uint8_t> out;
    for (const tagDATAFOLLOWBUFFER& item : Items()) {
        const uint32_t n = item.GetLength();
        // The data pointer is used only for a nonzero length, so items without bytes add nothing.
        if (n > 0) out.insert(out.end(), item.data->GetBuffer(), item.data->GetBuffer() + n);
    }
    return out;
}

void CapturingSink::Reset() {
    std::lock_guard<std::mutex> guard(mMutex);
    mItems.clear();
}

BlockingNode::BlockingNode(const char* name, bool blocked) : CapturingSink(name), mBlocked(blocked) {}

// A thread held in ProcessData must be let go before the stop, which could otherwise wait for it
// in vain. The stop belongs here as well as in the base destructor, because mBlocked and mEntered
// are gone by the time that one runs.
BlockingNode::~BlockingNode() {
    Release();
    if (GetState() != 0) StopTree(*this);
}

void BlockingNode::ProcessData(tagDATAFOLLOWBUFFER* item) {
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // Counted before the wait, so WaitEntered can report an item that is still held. The item
        // is captured and forwarded only after Release.
        ++mEntered;
        mChanged.notify_all();
        mChanged.wait(lock, [&] { return !mBlocked; });
    }
    CapturingSink::ProcessData(item);
}

void BlockingNode::PrepareStop() {
    // Opens the gate first, so that a held item cannot keep the stop from completing.
    Release();
    CapturingSink::PrepareStop();
}

// Holds items that arrive from now on; one that has already passed the wait goes through.
void BlockingNode::Block() {
    std::lock_guard<std::mutex> guard(mMutex);
    mBlocked = true;
}

void BlockingNode::Release() {
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mBlocked = false;
    }
    mChanged.notify_all();
}

bool BlockingNode::WaitEntered(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mMutex);
    // Neither Release nor Reset lowers the count, so after the first item this returns true at
    // once. Compare Entered() values to detect a later one.
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mEntered > 0; });
}

int BlockingNode::Entered() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mEntered;
}

// Both phases in their required order: PrepareStop first, which is where BlockingNode frees its
// held thread, then FinishStop.
void StopTree(CBaseDataFollowPushOutput& root) {
    root.PrepareStop();
    root.FinishStop();
}

void SourceDataListenerFake::OnRadarSourceDataAvailble(const unsigned char* data, int length, uint64_t user) {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // The bytes are copied, so the record does not depend on the caller's memory later. A
        // negative length is stored as an empty block.
        mBlocks.emplace_back(data, data + (length > 0 ? length : 0));
        mUsers.push_back(user);
        hook = mHook;
    }
    // Called after the block is stored and the lock released, so the hook can already read it
    // through Blocks().
    if (hook) hook();
}

void SourceDataListenerFake::OnRadarExtraDataAvailble(int channel, int subIndex, const unsigned char* data,
                                                      int length, uint64_t user) {
    std::lock_guard<std::mutex> guard(mMutex);
    mExtras.push_back(
        Extra{channel, subIndex, std::vector<uint8_t>(data, data + (length > 0 ? length : 0)), user});
}

void SourceDataListenerFake::SetHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(mMutex);
    mHook = std::move(hook);
}

std::vector<uint8_t> SourceDataListenerFake::Bytes() {
    std::vector<uint8_t> out;
    // Blocks() takes the lock itself; holding mMutex here as well would deadlock, as std::mutex is
    // not recursive.
    for (const auto& block : Blocks()) out.insert(out.end(), block.begin(), block.end());
    return out;
}

std::vector<std::vector<uint8_t>> SourceDataListenerFake::Blocks() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mBlocks;
}

std::vector<SourceDataListenerFake::Extra> SourceDataListenerFake::Extras() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mExtras;
}

std::vector<uint64_t> SourceDataListenerFake::Users() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mUsers;
}

// Adds up sizes under the lock, without copying the blocks as Bytes() does.
size_t SourceDataListenerFake::TotalBytes() {
    std::lock_guard<std::mutex> guard(mMutex);
    size_t n = 0;
    for (const auto& block : mBlocks) n += block.size();
    return n;
}

void DeviceListenerFake::OnRadarDeviceDisconnect(uint64_t user) {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        ++mDisconnects;
        // All three callbacks append to the same list, so Users() shows disconnects, reconnects
        // and speed updates in the order they came.
        mUsers.push_back(user);
        hook = mDisconnectHook;
    }
    if (hook) hook();
}

void DeviceListenerFake::OnRadarDeviceReConnect(uint64_t user) {
    std::lock_guard<std::mutex> guard(mMutex);
    ++mReconnects;
    mUsers.push_back(user);
}

void DeviceListenerFake::OnRadarDeviceUpdateTransferSpeed(int bytesPerSecond, uint64_t user) {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mSpeeds.push_back(bytesPerSecond);
        mUsers.push_back(user);
        hook = mSpeedHook;
    }
    if (hook) hook();
}

void DeviceListenerFake::SetSpeedHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(mMutex);
    mSpeedHook = std::move(hook);
}

void DeviceListenerFake::SetDisconnectHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(mMutex);
    mDisconnectHook = std::move(hook);
}

int DeviceListenerFake::Disconnects() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mDisconnects;
}

int DeviceListenerFake::Reconnects() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mReconnects;
}

std::vector<int> DeviceListenerFake::Speeds() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mSpeeds;
}

std::vector<uint64_t> DeviceListenerFake::Users() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mUsers;
}

void ParseResultListenerFake::OnRadarFrameDataParseReady(uint64_t frameIndex, int* drop, uint64_t) {
    std::lock_guard<std::mutex> guard(mMutex);
    mAsked.push_back(frameIndex);
    // A negative mAnswer leaves the caller's value untouched. The hook comes afterwards and can
    // still override the fixed answer.
    if (mAnswer >= 0 && drop != nullptr) *drop = mAnswer;
    // Unlike the other hooks, this one runs with mMutex held, so it must not call the methods of
    // this fake that lock it, such as AskedFrames().
    if (mFrameHook && drop != nullptr) mFrameHook(frameIndex, drop);
}

void ParseResultListenerFake::OnRadarRawDataParseResult(const unsigned char*, int consumed, int frames,
                                                        uint64_t) {
    std::lock_guard<std::mutex> guard(mMutex);
    mConsumed.push_back(consumed);
    mFrames.push_back(frames);
}

std::vector<int> ParseResultListenerFake::FramesReported() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mFrames;
}

void ParseResultListenerFake::SetFrameHook(std::function<void(uint64_t, int*)> hook) {
    std::lock_guard<std::mutex> guard(mMutex);
    mFrameHook = std::move(hook);
}

std::vector<uint64_t> ParseResultListenerFake::AskedFrames() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mAsked;
}

std::vector<int> ParseResultListenerFake::Consumed() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mConsumed;
}

ScriptedSource::ScriptedSource(const char* name) { SetName(name); }

ScriptedSource::~ScriptedSource() {
    // ReadBlock uses this object's members: stop while they live.
    if (GetState() != 0) Stop();
}

void ScriptedSource::AddBlock(std::vector<uint8_t> bytes) {
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // A pause of 0 marks a step that carries bytes.
        mScript.push_back(Step{std::move(bytes), 0});
    }
    mChanged.notify_all();
}

void ScriptedSource::AddPause(int milliseconds) {
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // The pause must be above 0, because ReadBlock treats any other step as a block, here an
        // empty one.
        mScript.push_back(Step{{}, milliseconds});
    }
    mChanged.notify_all();
}

void ScriptedSource::SetReadHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(mMutex);
    mHook = std::move(hook);
}

bool ScriptedSource::WaitScriptDone(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mMutex);
    // An empty script means the last step was taken, not that its block has passed through the
    // pipeline; wait on the sink for that.
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mScript.empty(); });
}

std::vector<const CBaseBuffer*> ScriptedSource::ReadBlocks() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mRead;
}

int ScriptedSource::ReadThreadStarts() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mStarts;
}

int ScriptedSource::ReadThreadEnds() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mEnds;
}

void ScriptedSource::OnReadThreadStart() {
    std::lock_guard<std::mutex> guard(mMutex);
    // Cleared at each thread start; a flag left from an earlier stop would cut short the pauses of
    // the next run.
    mStopping = false;
    ++mStarts;
}

void ScriptedSource::OnReadThreadEnd() {
    std::lock_guard<std::mutex> guard(mMutex);
    ++mEnds;
}

// Takes one step of the script per call and returns the number of bytes put into block, or 0 when
// there is nothing to deliver. The hook runs first and without the lock, so it may add steps that
// this same call then finds.
int ScriptedSource::ReadBlock(CBaseBuffer* block) {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        hook = mHook;
    }
    if (hook) hook();
    std::unique_lock<std::mutex> lock(mMutex);
    if (mScript.empty()) {
        // Like a device read with a short time-out.
        mChanged.wait_for(lock, std::chrono::milliseconds(5), [&] { return mStopping || !mScript.empty(); });
        return 0;
    }
    // The emptied step stays at the front until its pause is over, so WaitScriptDone does not
    // report the end while a pause is still running. A stop ends the pause early, and the step is
    // then removed all the same.
    Step step = std::move(mScript.front());
    if (step.pauseMs > 0) {
        mChanged.wait_for(lock, std::chrono::milliseconds(step.pauseMs), [&] { return mStopping; });
        mScript.pop_front();
        mChanged.notify_all();
        return 0;
    }
    mScript.pop_front();
    block->SetBuffer(step.bytes.data(), static_cast<uint32_t>(step.bytes.size()));
    // Only the address is kept, which lets a test see which buffers were used; the contents may
    // change later.
    mRead.push_back(block);
    mChanged.notify_all();
    return static_cast<int>(step.bytes.size());
}

void ScriptedSource::OnPrepareStop() {
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // Set under the lock and announced after it, so a reader waiting in ReadBlock wakes at
        // once and does not sit out a long pause.
        mStopping = true;
    }
    mChanged.notify_all();
}

}  // namespace zolt_test
