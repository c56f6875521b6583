/*
 * Plays a scripted radar device in memory: a queue of steps decides what ReadData returns and
 * when, and a queue of timed blocks feeds ReadCmdData. Tests fill the queues and set canned
 * results, while the code under test calls the device methods, possibly from other threads. One
 * mutex guards the script, the results and the call log; one condition variable wakes waiting
 * readers when a step, command input, cancel or successful reconnect arrives. Methods ending in
 * Locked expect the caller to hold that mutex.
 */
#include "FakeRadarDevice.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zolt_test {

namespace {
constexpr int64_t kMicrosPerSecond = 1000000;
}  // namespace

// The creation time is the zero point of the times in the call log.
FakeRadarDevice::FakeRadarDevice() : mCreated(Clock::now()) {}

FakeRadarDevice::~FakeRadarDevice() = default;

const char* FakeRadarDevice::SlotName(Slot slot) {
    // Indexed by the numeric value of Slot, so the entries must stay in the order of that
    // enumeration.
    static const char* const kNames[] = {
        "IsConnected",
        "ReConnect",
        "Start",
        "Stop",
        "StartCmdMode",
        "StopCmdMode",
        "CleanCmdBuffer",
        "GetReadBlockBufferSize",
        "ReadData",
        "CancelRead",
        "GetRegisterItemReadMaxCount",
        "GetRegisterItemWriteMaxCount",
        "ReadRegisterItem",
        "WriteRegisterItem",
        "WriteRegisterItem_NoCheckAck",
        "ReadRegisterItemList",
        "WriteRegisterItemList",
        "WriteRegisterItemList_NoCheckAck",
        "ReadFPGARegisterItem",
        "ReadFPGARegisterItemList",
        "WriteFPGARegisterItem",
        "WriteFPGARegisterItemList",
        "GetVersion",
        "GetSerialNumber",
        "ReadCmdData",
        "WriteCmdData",
        "ResetCmdInputBuffer",
    };
    return kNames[static_cast<int>(slot)];
}

// Steps play in the order they were added. The notify lets a ReadData that is already waiting pick
// up the new step before its timeout ends.
void FakeRadarDevice::AddChunk(std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> guard(mMutex);
    Step step{StepKind::Chunk};
    step.bytes = std::move(bytes);
    mSteps.push_back(std::move(step));
    mChanged.notify_all();
}

// The silence is timed from the moment a read first reaches the step, not from this call.
void FakeRadarDevice::AddSilence(uint32_t ms) {
    std::lock_guard<std::mutex> guard(mMutex);
    Step step{StepKind::Silence};
    step.ms = ms;
    mSteps.push_back(std::move(step));
    mChanged.notify_all();
}

void FakeRadarDevice::AddBlockingRead() {
    std::lock_guard<std::mutex> guard(mMutex);
    mSteps.push_back(Step{StepKind::Block});
    mChanged.notify_all();
}

void FakeRadarDevice::AddSteadyStream(uint64_t totalBytes, uint32_t bytesPerSecond) {
    std::lock_guard<std::mutex> guard(mMutex);
    Step step{StepKind::Steady};
    step.total = totalBytes;
    // A rate of at least 1 keeps the division in ServeLocked away from zero.
    step.rate = std::max<uint32_t>(bytesPerSecond, 1);
    mSteps.push_back(std::move(step));
    mChanged.notify_all();
}

void FakeRadarDevice::AddSilenceUntilReConnect() {
    std::lock_guard<std::mutex> guard(mMutex);
    mSteps.push_back(Step{StepKind::UntilReConnect});
    mChanged.notify_all();
}

// The step stays at the front for good, so steps added after it are not reached. An empty block
// acts as endless silence.
void FakeRadarDevice::AddEndlessBlock(std::vector<uint8_t> block) {
    std::lock_guard<std::mutex> guard(mMutex);
    Step step{StepKind::Endless};
    step.bytes = std::move(block);
    mSteps.push_back(std::move(step));
    mChanged.notify_all();
}

std::vector<uint8_t> FakeRadarDevice::DeliveredBytes() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mDelivered;
}

uint64_t FakeRadarDevice::DeliveredCount() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mDeliveredCount;
}

// Returns true once a ReadData sits in a blocking step, false when the time runs out first. A test
// can use it to be sure the reader is stuck before it cancels.
bool FakeRadarDevice::WaitForBlockedRead(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return mBlocked; });
}

// Turning this off stops the byte log from growing on long streams; DeliveredCount goes on
// counting.
void FakeRadarDevice::SetKeepDelivered(bool keep) {
    std::lock_guard<std::mutex> guard(mMutex);
    mKeepDelivered = keep;
}

// Queued results are used up one per call, in order; after that the default answers. PushReConnect
// works the same way.
void FakeRadarDevice::PushIsConnected(int result) {
    std::lock_guard<std::mutex> guard(mMutex);
    mIsConnectedQueue.push_back(result);
}

void FakeRadarDevice::SetIsConnectedDefault(int result) {
    std::lock_guard<std::mutex> guard(mMutex);
    mIsConnectedDefault = result;
}

void FakeRadarDevice::PushReConnect(int result) {
    std::lock_guard<std::mutex> guard(mMutex);
    mReConnectQueue.push_back(result);
}

void FakeRadarDevice::SetReConnectDefault(int result) {
    std::lock_guard<std::mutex> guard(mMutex);
    mReConnectDefault = result;
}

void FakeRadarDevice::SetReadBlockBufferSize(int size) {
    std::lock_guard<std::mutex> guard(mMutex);
    mBlockSize = size;
}

void FakeRadarDevice::SetCmdModeResults(int start, int stop) {
    std::lock_guard<std::mutex> guard(mMutex);
    mStartCmdResult = start;
    mStopCmdResult = stop;
}

void FakeRadarDevice::SetRegisterMaxCounts(int read, int write) {
    std::lock_guard<std::mutex> guard(mMutex);
    mReadMaxCount = read;
    mWriteMaxCount = write;
}

// One result serves all register calls, reads and writes, single and list. When it is non-zero,
// reads also fill their output with zeros.
void FakeRadarDevice::SetRegisterResult(int result) {
    std::lock_guard<std::mutex> guard(mMutex);
    mRegisterResult = result;
}

void FakeRadarDevice::SetTexts(const std::string& version, const std::string& serial) {
    std::lock_guard<std::mutex> guard(mMutex);
    mVersion = version;
    mSerial = serial;
}

void FakeRadarDevice::SetCommandPeer(std::function<void(const std::vector<uint8_t>&)> peer) {
    std::lock_guard<std::mutex> guard(mMutex);
    mCommandPeer = std::move(peer);
}

// Blocks queue in call order and readers look at the front one only, so a delayed block holds back
// those behind it: after one with 100 ms, a block with 0 ms still waits the 100.
void FakeRadarDevice::PushCmdInput(const std::vector<uint8_t>& bytes, uint32_t delayMs) {
    std::lock_guard<std::mutex> guard(mMutex);
    if (bytes.empty()) return;
    mCmdInput.push_back(CmdInput{bytes, Clock::now() + std::chrono::milliseconds(delayMs)});
    mChanged.notify_all();
}

void FakeRadarDevice::SetCmdInputEnded(bool ended) {
    std::lock_guard<std::mutex> guard(mMutex);
    mCmdInputEnded = ended;
}

// A negative limit accepts whole writes, and 0 accepts nothing.
void FakeRadarDevice::SetCmdWriteLimit(int limit) {
    std::lock_guard<std::mutex> guard(mMutex);
    mCmdWriteLimit = limit;
}

std::vector<std::vector<uint8_t>> FakeRadarDevice::CmdWrites() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mCmdWrites;
}

std::vector<FakeRadarDevice::Call> FakeRadarDevice::Calls() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mCalls;
}

std::vector<FakeRadarDevice::Call> FakeRadarDevice::CallsOf(Slot slot) const {
    std::lock_guard<std::mutex> guard(mMutex);
    std::vector<Call> found;
    for (const Call& call : mCalls)
        if (call.slot == slot) found.push_back(call);
    return found;
}

size_t FakeRadarDevice::CountCalls(Slot slot) const { return CallsOf(slot).size(); }

void FakeRadarDevice::ClearCalls() {
    std::lock_guard<std::mutex> guard(mMutex);
    mCalls.clear();
}

void FakeRadarDevice::SetCallLogEnabled(bool enabled) {
    std::lock_guard<std::mutex> guard(mMutex);
    mLogEnabled = enabled;
}

// Needs mMutex held. The entry takes the calling thread's id, so tests can tell which thread made
// a call. With logging off only the entry is missing; the calls have their other effects.
void FakeRadarDevice::LogLocked(Slot slot, int64_t arg0, int64_t arg1, int64_t result) {
    if (!mLogEnabled) return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - mCreated);
    mCalls.push_back(
        Call{slot, std::this_thread::get_id(), static_cast<uint32_t>(elapsed.count()), arg0, arg1, result});
}

// Takes the lock itself, so calling it with mMutex held would deadlock; methods that already hold
// it use LogLocked.
int64_t FakeRadarDevice::Log(Slot slot, int64_t arg0, int64_t arg1, int64_t result) {
    std::lock_guard<std::mutex> guard(mMutex);
    LogLocked(slot, arg0, arg1, result);
    return result;
}

int FakeRadarDevice::IsConnected() {
    std::lock_guard<std::mutex> guard(mMutex);
    int result = mIsConnectedDefault;
    if (!mIsConnectedQueue.empty()) {
        result = mIsConnectedQueue.front();
        mIsConnectedQueue.pop_front();
    }
    LogLocked(Slot::IsConnected, 0, 0, result);
    return result;
}

int FakeRadarDevice::ReConnect() {
    std::lock_guard<std::mutex> guard(mMutex);
    int result = mReConnectDefault;
    if (!mReConnectQueue.empty()) {
        result = mReConnectQueue.front();
        mReConnectQueue.pop_front();
    }
    // Any non-zero result counts as a success. The counter releases an until-reconnect step, and
    // the notify wakes a read that is waiting in it.
    if (result) {
        ++mReConnectSuccesses;
        mChanged.notify_all();
    }
    LogLocked(Slot::ReConnect, 0, 0, result);
    return result;
}

void FakeRadarDevice::Start() { Log(Slot::Start, 0, 0, 0); }

void FakeRadarDevice::Stop() {
    std::lock_guard<std::mutex> guard(mMutex);
    // The same flag CancelRead sets, so Stop also ends a read that is waiting.
    mCancel = true;
    mChanged.notify_all();
    LogLocked(Slot::Stop, 0, 0, 0);
}

int FakeRadarDevice::StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs) {
    std::lock_guard<std::mutex> guard(mMutex);
    LogLocked(Slot::StartCmdMode, protocolVersion, timeoutMs, mStartCmdResult);
    return mStartCmdResult;
}

int FakeRadarDevice::StopCmdMode() {
    std::lock_guard<std::mutex> guard(mMutex);
    LogLocked(Slot::StopCmdMode, 0, 0, mStopCmdResult);
    return mStopCmdResult;
}

// Returns at once instead of waiting for ms: with 50, a block due in 30 ms is dropped and one due
// in 80 ms stays.
void FakeRadarDevice::CleanCmdBuffer(uint32_t ms) {
    std::lock_guard<std::mutex> guard(mMutex);
    // What would arrive while the channel is drained is dropped with what is there.
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
    while (!mCmdInput.empty() && mCmdInput.front().availableAt <= until) mCmdInput.pop_front();
    LogLocked(Slot::CleanCmdBuffer, ms, 0, 0);
}

int FakeRadarDevice::GetReadBlockBufferSize() {
    std::lock_guard<std::mutex> guard(mMutex);
    LogLocked(Slot::GetReadBlockBufferSize, 0, 0, mBlockSize);
    return mBlockSize;
}

// Serves the front of the script; needs mMutex held and len above zero. Returns the bytes copied,
// or 0 when there is nothing to give now: then either waitUntil was moved forward to the time
// worth retrying, blocking was set, or the reader has to wait for a notify or its deadline.
// Finished steps are passed in the same call, so an expired silence leads straight to the next
// chunk.
int FakeRadarDevice::ServeLocked(uint8_t* buf, int len, Clock::time_point* waitUntil, bool* blocking) {
    while (!mSteps.empty()) {
        Step& step = mSteps.front();
        const Clock::time_point now = Clock::now();
        switch (step.kind) {
            case StepKind::Chunk: {
                // A chunk larger than the buffer is spread over several calls: 10 bytes with room
                // for 4 come as 4, 4 and 2. Two chunks are not joined within one call.
                const size_t n = std::min(static_cast<size_t>(len), step.bytes.size() - step.offset);
                std::memcpy(buf, step.bytes.data() + step.offset, n);
                step.offset += n;
                if (step.offset == step.bytes.size()) mSteps.pop_front();
                // Uses the local n because step may just have been destroyed by the pop. An empty
                // chunk gets past this line, and the loop goes on to the next step.
                if (n > 0) return static_cast<int>(n);
                break;
            }
            case StepKind::Silence: {
                // Started on first contact, so time spent in earlier steps does not count against
                // this silence.
                if (!step.started) {
                    step.started = true;
                    step.startedAt = now;
                }
                const Clock::time_point end = step.startedAt + std::chrono::milliseconds(step.ms);
                if (now < end) {
                    *waitUntil = std::min(*waitUntil, end);
                    return 0;
                }
                mSteps.pop_front();
                break;
            }
            case StepKind::Block:
                // Removed as soon as it is reached, so it blocks a single read; the next read
                // continues with the step behind it.
                mSteps.pop_front();
                *blocking = true;
                return 0;
            case StepKind::Steady: {
                if (!step.started) {
                    step.started = true;
                    step.startedAt = now;
                }
                const int64_t micros =
                    std::chrono::duration_cast<std::chrono::microseconds>(now - step.startedAt).count();
                // The bytes due follow from the time since the step began, so a slow reader
                // catches up: at 1000 bytes per second, after 250 ms with 100 served, 150 more may
                // go out.
                const double due = static_cast<double>(micros) * step.rate / kMicrosPerSecond;
                const uint64_t allowed = std::min<uint64_t>(step.total, static_cast<uint64_t>(due));
                // Catches a total of zero, which would otherwise find nothing to serve and stay in
                // the queue.
                if (step.served >= step.total) {
                    mSteps.pop_front();
                    break;
                }
                if (allowed > step.served) {
                    const uint64_t n = std::min<uint64_t>(allowed - step.served, static_cast<uint64_t>(len));
                    // The pattern runs on the position in the whole stream, so it continues
                    // unbroken from one read to the next, however the reads are sized.
                    for (uint64_t i = 0; i < n; ++i) buf[i] = PatternByte(step.served + i);
                    step.served += n;
                    if (step.served >= step.total) mSteps.pop_front();
                    return static_cast<int>(n);
                }
                // The time at which the next byte falls due: with 250 served at 1000 per second,
                // 251000 microseconds after the start.
                const int64_t nextMicros =
                    static_cast<int64_t>((step.served + 1) * kMicrosPerSecond / step.rate);
                *waitUntil = std::min(*waitUntil, step.startedAt + std::chrono::microseconds(nextMicros));
                return 0;
            }
            case StepKind::UntilReConnect:
                if (!step.started) {
                    step.started = true;
                    // Remembers the count on first contact, so reconnects made before the script
                    // got here do not release the step.
                    step.reconnectsAtStart = mReConnectSuccesses;
                }
                // Leaves waitUntil alone, as no time is known; the notify in ReConnect wakes the
                // reader.
                if (mReConnectSuccesses == step.reconnectsAtStart) return 0;
                mSteps.pop_front();
                break;
            case StepKind::Endless: {
                const size_t n = std::min(static_cast<size_t>(len), step.bytes.size());
                std::memcpy(buf, step.bytes.data(), n);
                return static_cast<int>(n);
            }
        }
    }
    return 0;
}

// Repeats ServeLocked until the buffer is full, or until the first bytes when waitFull is 0, and
// sleeps in between. Cancel and timeout end it with what has been gathered, possibly 0. A null
// buffer or a length of zero or below reads nothing but is still logged.
int FakeRadarDevice::ReadData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) {
    std::unique_lock<std::mutex> lock(mMutex);
    int got = 0;
    if (buf != nullptr && len > 0) {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            Clock::time_point wakeAt = deadline;
            bool blocking = false;
            // Runs before the cancel and deadline checks, so bytes that are ready get delivered
            // even with a timeout of 0 or a cancel pending.
            const int n = ServeLocked(buf + got, len - got, &wakeAt, &blocking);
            got += n;
            if (got == len || (got > 0 && !waitFull)) break;
            if (n > 0) continue;
            if (mCancel) break;
            if (blocking) {
                mBlocked = true;
                mChanged.notify_all();
                // Has no time limit: timeoutMs does not apply here, and only Stop or CancelRead
                // ends the wait. The lock is released while waiting, which lets them in.
                mChanged.wait(lock, [this] { return mCancel; });
                mBlocked = false;
                break;
            }
            if (Clock::now() >= deadline) break;
            // An early wake does no harm, as the loop asks the script again and recomputes the
            // wake time.
            mChanged.wait_until(lock, wakeAt);
        }
        mDeliveredCount += static_cast<uint64_t>(got);
        if (mKeepDelivered) mDelivered.insert(mDelivered.end(), buf, buf + got);
    }
    // Each read uses up the cancel on its way out. One made while no read is running stays set and
    // cuts short the next read.
    mCancel = false;
    LogLocked(Slot::ReadData, len, timeoutMs, got);
    return got;
}

void FakeRadarDevice::CancelRead() {
    std::lock_guard<std::mutex> guard(mMutex);
    mCancel = true;
    mChanged.notify_all();
    LogLocked(Slot::CancelRead, 0, 0, 0);
}

int FakeRadarDevice::GetRegisterItemReadMaxCount(int registerBitType, int hasChipAddr) {
    std::lock_guard<std::mutex> guard(mMutex);
    LogLocked(Slot::GetRegisterItemReadMaxCount, registerBitType, hasChipAddr, mReadMaxCount);
    return mReadMaxCount;
}

int FakeRadarDevice::GetRegisterItemWriteMaxCount(int registerBitType, int hasChipAddr) {
    std::lock_guard<std::mutex> guard(mMutex);
    LogLocked(Slot::GetRegisterItemWriteMaxCount, registerBitType, hasChipAddr, mWriteMaxCount);
    return mWriteMaxCount;
}

int FakeRadarDevice::ReadRegisterItem(int, int, uint16_t, uint32_t addr, uint32_t* value) {
    std::lock_guard<std::mutex> guard(mMutex);
    // The output is written only on success; after a failure the caller's value is unchanged.
    if (mRegisterResult && value != nullptr) *value = 0;
    LogLocked(Slot::ReadRegisterItem, addr, 1, mRegisterResult);
    return mRegisterResult;
}

int FakeRadarDevice::WriteRegisterItem(int, int, uint16_t, uint32_t addr, uint32_t) {
    std::lock_guard<std::mutex> guard(mMutex);
    // The log keeps the address and a count of 1, not the value written.
    LogLocked(Slot::WriteRegisterItem, addr, 1, mRegisterResult);
    return mRegisterResult;
}

int FakeRadarDevice::WriteRegisterItem_NoCheckAck(int, int, uint16_t, uint32_t addr, uint32_t) {
    std::lock_guard<std::mutex> guard(mMutex);
    LogLocked(Slot::WriteRegisterItem_NoCheckAck, addr, 1, mRegisterResult);
    return mRegisterResult;
}

int FakeRadarDevice::ReadRegisterItemList(int, int, uint16_t, const uint32_t* addr, uint32_t* value, int n) {
    std::lock_guard<std::mutex> guard(mMutex);
    if (mRegisterResult && value != nullptr)
        for (int i = 0; i < n; ++i) value[i] = 0;
    // List calls log the first address and the item count; a null or empty list logs address 0.
    LogLocked(Slot::ReadRegisterItemList, addr != nullptr && n > 0 ? addr[0] : 0, n, mRegisterResult);
    return mRegisterResult;
}

int FakeRadarDevice::WriteRegisterItemList(int, int, uint16_t, const uint32_t* addr, const uint32_t*, int n) {
    std::lock_guard<std::mutex> guard(mMutex);
    LogLocked(Slot::WriteRegisterItemList, addr != nullptr && n > 0 ? addr[0] : 0, n, mRegisterResult);
    return mRegisterResult;
}

int FakeRadarDevice::WriteRegisterItemList_NoCheckAck(int, int, uint16_t, const uint32_t* addr,
                                                      const uint32_t*, int n) {
    std::lock_guard<std::mutex> guard(mMutex);
    LogLocked(Slot::WriteRegisterItemList_NoCheckAck, addr != nullptr && n > 0 ? addr[0] : 0, n,
              mRegisterResult);
    return mRegisterResult;
}

int FakeRadarDevice::ReadFPGARegisterItem(int, uint16_t, uint32_t addr, uint32_t* value) {
    std::lock_guard<std::mutex> guard(mMutex);
    if (mRegisterResult && value != nullptr) *value = 0;
    LogLocked(Slot::ReadFPGARegisterItem, addr, 1, mRegisterResult);
    return mRegisterResult;
}

int FakeRadarDevice::ReadFPGARegisterItemList(int, uint16_t, const uint32_t* addr, uint32_t* value, int n) {
    std::lock_guard<std::mutex> guard(mMutex);
    if (mRegisterResult && value != nullptr)
        for (int i = 0; i < n; ++i) value[i] = 0;
    LogLocked(Slot::ReadFPGARegisterItemList, addr != nullptr && n > 0 ? addr[0] : 0, n, mRegisterResult);
    return mRegisterResult;
}

int FakeRadarDevice::WriteFPGARegisterItem(int, uint16_t, uint32_t addr, uint32_t) {
    std::lock_guard<std::mutex> guard(mMutex);
    LogLocked(Slot::WriteFPGARegisterItem, addr, 1, mRegisterResult);
    return mRegisterResult;
}

int FakeRadarDevice::WriteFPGARegisterItemList(int, uint16_t, const uint32_t* addr, const uint32_t*, int n) {
    std::lock_guard<std::mutex> guard(mMutex);
    LogLocked(Slot::WriteFPGARegisterItemList, addr != nullptr && n > 0 ? addr[0] : 0, n, mRegisterResult);
    return mRegisterResult;
}

void FakeRadarDevice::GetVersion(CBaseStringA* out) {
    std::lock_guard<std::mutex> guard(mMutex);
    if (out != nullptr) out->Set(mVersion.c_str(), -1);
    LogLocked(Slot::GetVersion, 0, 0, 0);
}

void FakeRadarDevice::GetSerialNumber(CBaseStringA* out) {
    std::lock_guard<std::mutex> guard(mMutex);
    if (out != nullptr) out->Set(mSerial.c_str(), -1);
    LogLocked(Slot::GetSerialNumber, 0, 0, 0);
}

// Shares the condition variable with ReadData but does not look at the cancel flag, so CancelRead
// and Stop do not end a command read.
int FakeRadarDevice::ReadCmdData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) {
    std::unique_lock<std::mutex> lock(mMutex);
    int got = 0;
    if (buf != nullptr && len > 0) {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const Clock::time_point now = Clock::now();
            // Gathers from several due blocks in one pass. The same now serves the deadline check
            // below, so input due by the deadline is taken before the read gives up.
            while (got < len && !mCmdInput.empty() && mCmdInput.front().availableAt <= now) {
                std::vector<uint8_t>& bytes = mCmdInput.front().bytes;
                const size_t n = std::min(static_cast<size_t>(len - got), bytes.size());
                std::memcpy(buf + got, bytes.data(), n);
                // The unread rest stays at the front: an 8-byte block read with room for 3 keeps 5
                // for the next call.
                bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
                if (bytes.empty()) mCmdInput.pop_front();
                got += static_cast<int>(n);
            }
            if (got == len || (got > 0 && !waitFull) || now >= deadline) break;
            // With the input marked as ended and nothing queued, the read returns early instead of
            // sitting out its timeout. Delayed blocks still in the queue are waited for.
            if (mCmdInputEnded && mCmdInput.empty()) break;
            Clock::time_point wakeAt = deadline;
            // Sleeps until the front block falls due or the deadline passes, whichever is sooner;
            // PushCmdInput can wake it earlier.
            if (!mCmdInput.empty()) wakeAt = std::min(wakeAt, mCmdInput.front().availableAt);
            mChanged.wait_until(lock, wakeAt);
        }
    }
    LogLocked(Slot::ReadCmdData, len, timeoutMs, got);
    return got;
}

int FakeRadarDevice::WriteCmdData(const uint8_t* data, int len, uint32_t timeoutMs) {
    std::function<void(const std::vector<uint8_t>&)> peer;
    std::vector<uint8_t> written;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        int accepted = 0;
        // With a limit of 8, a 20-byte write accepts 8; those 8 are stored, passed to the peer and
        // returned, while the log shows both 20 and 8.
        if (data != nullptr && len > 0) accepted = mCmdWriteLimit < 0 ? len : std::min(len, mCmdWriteLimit);
        written.assign(data, data + accepted);
        // A write that accepts nothing still leaves an empty entry, so the list has one entry per
        // call.
        mCmdWrites.push_back(written);
        LogLocked(Slot::WriteCmdData, len, timeoutMs, accepted);
        // Copied under the lock, so SetCommandPeer may replace the peer while this copy is
        // running.
        peer = mCommandPeer;
    }
    // Outside the lock: the peer answers through PushCmdInput.
    if (peer && !written.empty()) peer(written);
    return static_cast<int>(written.size());
}

// Drops input by the same rule as CleanCmdBuffer: what is due within ms goes, from the front, and
// the call does not sleep.
void FakeRadarDevice::ResetCmdInputBuffer(uint32_t ms) {
    std::lock_guard<std::mutex> guard(mMutex);
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
    while (!mCmdInput.empty() && mCmdInput.front().availableAt <= until) mCmdInput.pop_front();
    LogLocked(Slot::ResetCmdInputBuffer, ms, 0, 0);
}

}  // namespace zolt_test
