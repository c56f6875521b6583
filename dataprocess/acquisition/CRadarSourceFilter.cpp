/*
 * Turns a borrowed device into a stream of blocks and keeps the byte counts and link state that go
 * with it. With a device set, ReadBlock sizes the block, reads into it, applies a pending counter
 * reset, looks at the link if nothing came, and counts the bytes last. OnStart must run before the
 * first read, since it takes the connection state, the block size and fresh counters. The totals
 * and the speed are atomics so that other threads can read them; OnResume leaves a flag instead of
 * touching them.
 */
#include "dataprocess/acquisition/CRadarSourceFilter.h"

#include <climits>
#include <cmath>

#include "common/base/DbgOutput.h"
#include "common/base/FormatFileSize.h"
#include "common/base/MSTime.h"

namespace {
constexpr uint32_t kReadTimeoutMs = 100;
constexpr int kEmptyReadSleepMs = 50;
// Every once-a-second rule compares the unsigned difference, so it holds across the tick's wrap.
constexpr uint32_t kIntervalMs = 1000;
constexpr double kBytesPerMegaByte = 1048576.0;

// The limit itself has not passed yet: 1000 ms gives false, 1001 gives true. Across the wrap,
// since = 4294967000 and now = 800 differ by 1096, so the interval has passed.
bool IntervalPassed(uint32_t now, uint32_t since) { return static_cast<uint32_t>(now - since) > kIntervalMs; }

// bytes per elapsed milliseconds, per second; no time elapsed gives 0, too much saturates.
double BytesPerSecond(double bytes, uint32_t elapsedMs) {
    if (elapsedMs == 0) return 0.0;
    const double speed = std::trunc(bytes / elapsedMs * 1000.0);
    return speed > 0.0 ? speed : 0.0;
}

uint64_t SaturatedU64(double value) {
    // Written as a negation so that NaN gives 0 too; converting NaN or an out-of-range double to
    // an integer is undefined.
    if (!(value > 0.0)) return 0;
    // As a double this literal rounds to 2^64, so whatever is below it fits the cast.
    if (value >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<uint64_t>(value);
}

int SaturatedInt(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}
}  // namespace

CRadarSourceFilter::CRadarSourceFilter()
    : mDeviceListener(nullptr),
      mDeviceListenerUser(0),
      mDevice(nullptr),
      mLastConnectTest(0),
      mConnected(0),
      mBlockSize(0),
      mMegaBytes(0.0),
      mStartTick(0),
      mLastReadTick(0),
      mIntervalBytes(0),
      mSpeed(0),
      mIntervalStart(0),
      mCounterResetPending(0),
      mLastShortBlockTrace(0) {}

// While this body runs, virtual calls still reach this class's overrides; from the base destructor
// they no longer would.
CRadarSourceFilter::~CRadarSourceFilter() {
    // The reader uses this object's members: stop before they go.
    if (GetState() != 0) Stop();
}

void CRadarSourceFilter::SetRadarDevice(IRadarDevice* device) { mDevice = device; }

IRadarDevice* CRadarSourceFilter::GetRadarDevice() { return mDevice; }

void CRadarSourceFilter::SetRadarDeviceListener(IRadarDeviceListener* listener, uint64_t user) {
    CAutoBaseLock guard(&mListenerLock);
    mDeviceListener = listener;
    mDeviceListenerUser = user;
}

int CRadarSourceFilter::GetTransferSpeed() { return mSpeed; }

// The start tick moves too, so the average traced by OnStop covers the time since the last start
// or applied resume, not the source's whole life.
void CRadarSourceFilter::ResetCounters(uint32_t now) {
    mMegaBytes = 0.0;
    mStartTick = now;
    mLastReadTick = now;
    mIntervalStart = now;
    mIntervalBytes = 0;
    mSpeed = 0;
}

void CRadarSourceFilter::ApplyCounterReset() {
    // Taking and clearing the request is one step: a resume that comes just after it stays pending
    // for the next read.
    if (mCounterResetPending.exchange(0)) ResetCounters(MS_GetTime());
}

void CRadarSourceFilter::OnStart() {
    IRadarDevice* device = mDevice;
    const uint32_t now = MS_GetTime();
    if (device != nullptr) {
        mConnected = device->IsConnected();
        // Counts as a link test, so WatchLink first asks the device more than a second after the
        // start.
        mLastConnectTest = now;
        if (mConnected) mBlockSize = device->GetReadBlockBufferSize();
    } else {
        mConnected = 0;
    }
    mCounterResetPending = 0;
    ResetCounters(now);
}

void CRadarSourceFilter::OnStop() {
    const double megaBytes = mMegaBytes;
    const uint32_t elapsed = MS_GetTime() - mStartTick;
    CBaseStringA speed;
    FormatFileSizeA(SaturatedU64(BytesPerSecond(megaBytes * kBytesPerMegaByte, elapsed)), &speed);
    DbgOutputA(DBG_LEVEL_INFO, "total=%.3fMB, avgSpeed=%sB/s\r\n", megaBytes, speed.GetString());
}

void CRadarSourceFilter::OnResume() {
    // The reader is already running again; it resets when its current read returns.
    mCounterResetPending = 1;
}

void CRadarSourceFilter::OnReadThreadStart() {
    IRadarDevice* device = mDevice;
    if (device != nullptr) device->Start();
}

void CRadarSourceFilter::OnReadThreadEnd() {
    IRadarDevice* device = mDevice;
    if (device != nullptr) device->Stop();
}

void CRadarSourceFilter::OnPrepareStop() {
    IRadarDevice* device = mDevice;
    if (device != nullptr) device->CancelRead();
}

void CRadarSourceFilter::GetPerformanceInfo(CBaseStringA* text) {
    if (text == nullptr) return;
    CBaseStringA total, speed;
    FormatFileSizeA(SaturatedU64(mMegaBytes * kBytesPerMegaByte), &total);
    FormatFileSizeA(static_cast<uint64_t>(mSpeed.load()), &speed);
    text->Format("total=%sB, speed=%sB/s", total.GetString(), speed.GetString());
}

int CRadarSourceFilter::ReadBlock(CBaseBuffer* block) {
    IRadarDevice* device = mDevice;
    if (device == nullptr) {
        // Keeps a caller that loops on ReadBlock from spinning. Returning here also skips
        // CountBytes, so no speed is reported without a device.
        MS_Sleep(kEmptyReadSleepMs);
        ApplyCounterReset();
        return 0;
    }
    int length = 0;
    // A size of 0 (never taken from a connected device) reads nothing until a reconnect.
    if (mBlockSize > 0 && block != nullptr) {
        const int room = BlockRoom(block);
        if (room > 0) length = device->ReadData(block->GetBuffer(), room, kReadTimeoutMs, 0);
        // Only the USB adapter reports a failure as a negative count.
        if (length < 0) length = 0;
        if (length > room) length = room;
        // Set for an empty read as well, so bytes left in a reused block do not pass as new data.
        block->SetAvailSize(static_cast<uint32_t>(length));
    }
    // After the read: a read that was waiting when the source resumed counts for the new run.
    ApplyCounterReset();
    mLastReadTick = MS_GetTime();
    if (length <= 0) {
        MS_Sleep(kEmptyReadSleepMs);
        WatchLink(device);
    } else if (mMegaBytes < 1e-16) {
        // Tested before CountBytes adds this block. One byte already adds about 9.5e-7, so the
        // total is below the limit only until the first data after a reset, and a resume brings
        // this line again.
        DbgOutputA(DBG_LEVEL_INFO, "Read First Data, %d bytes\r\n", length);
    }
    // Empty reads are counted too: they close the interval, so the speed falls to 0 when data
    // stops.
    CountBytes(length);
    return length;
}

int CRadarSourceFilter::BlockRoom(CBaseBuffer* block) {
    if (block->SetBufferSize(static_cast<uint32_t>(mBlockSize))) return mBlockSize;
    // A block kept from an earlier read may hold less than this size asks: the read gets what
    // the block holds, never more.
    const uint32_t held = block->GetBufSize();
    const int room = held < static_cast<uint32_t>(mBlockSize) ? static_cast<int>(held) : mBlockSize;
    const uint32_t now = MS_GetTime();
    if (mLastShortBlockTrace == 0 || IntervalPassed(now, mLastShortBlockTrace)) {
        // 0 is kept for "never", so a report at tick 0 is stored as 1.
        mLastShortBlockTrace = now == 0 ? 1 : now;
        DbgOutputA(DBG_LEVEL_ERROR, "%s: no memory for a read block of %d bytes, %d bytes read instead\r\n",
                   GetName(), mBlockSize, room);
    }
    return room;
}

void CRadarSourceFilter::WatchLink(IRadarDevice* device) {
    const uint32_t now = MS_GetTime();
    if (!IntervalPassed(now, mLastConnectTest)) return;
    mLastConnectTest = now;
    if (mConnected) {
        mConnected = device->IsConnected();
        // Reported once per loss: the next test, over a second later, takes the ReConnect path.
        if (!mConnected) NotifyDisconnect();
        return;
    }
    mConnected = device->ReConnect();
    if (!mConnected) return;
    // A board that was not connected at start has given no block size yet.
    if (mBlockSize <= 0) mBlockSize = device->GetReadBlockBufferSize();
    // Comes after the block size is known. A device that was absent at start is announced here
    // without an earlier disconnect.
    NotifyReConnect();
}

void CRadarSourceFilter::CountBytes(int length) {
    const uint32_t now = MS_GetTime();
    if (length > 0) {
        mIntervalBytes += static_cast<uint64_t>(length);
        mMegaBytes = mMegaBytes + length / kBytesPerMegaByte;
    }
    const uint32_t elapsed = now - mIntervalStart;
    if (elapsed <= kIntervalMs) return;
    // Divides by the time that really passed, not a nominal second: 3000000 bytes in 1200 ms give
    // 2500000 per second.
    const int speed = SaturatedInt(BytesPerSecond(static_cast<double>(mIntervalBytes), elapsed));
    mSpeed = speed;
    mIntervalBytes = 0;
    mIntervalStart = now;
    NotifySpeed(speed);
}

void CRadarSourceFilter::NotifyDisconnect() {
    // Held through the call, so SetRadarDeviceListener waits for a running callback before it
    // swaps the pair.
    CAutoBaseLock guard(&mListenerLock);
    if (mDeviceListener != nullptr) mDeviceListener->OnRadarDeviceDisconnect(mDeviceListenerUser);
}

void CRadarSourceFilter::NotifyReConnect() {
    CAutoBaseLock guard(&mListenerLock);
    if (mDeviceListener != nullptr) mDeviceListener->OnRadarDeviceReConnect(mDeviceListenerUser);
}

void CRadarSourceFilter::NotifySpeed(int bytesPerSecond) {
    CAutoBaseLock guard(&mListenerLock);
    if (mDeviceListener != nullptr)
        mDeviceListener->OnRadarDeviceUpdateTransferSpeed(bytesPerSecond, mDeviceListenerUser);
}
