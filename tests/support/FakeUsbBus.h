#pragma once
// A USB bus for tests behind the libusb table: scripted devices (ids, bus, port, descriptors,
// failures) whose asynchronous transfers complete only inside event handling on the calling
// thread, as libusb's do. While it lives it is the process's table; the one before comes back
// when it goes.
//
// Bulk-in transfers complete, in this order of precedence:
//   scripted completions (Complete: a submission number, a status, bytes), strictly in script
//   order; a cancelled transfer (CANCELLED, unless SetCancelNeverReturns); an unplugged device's
//   transfers (NO_DEVICE); then the pipe's stream: bytes pushed with PushIn, then the source of
//   SetInSource, at most SetPace bytes per second (paced transfers complete full, or after 5 ms
//   with what is due). Submissions are numbered over the bus from 0; FailSubmission makes one fail.
// Bulk-out transfers go to the sink of SetOutSink unless SetOutResult scripted a failure.
// Control transfers go to the handler of SetControlHandler (none: the request stalls).
// The test fails on a transfer freed in flight and on a handle still open when the bus goes.
#include <libusb.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

struct tagUSB_BACKEND;

namespace zolt_test {

class FakeUsbBus {
public:
    enum class Status { Completed, Short, Error, Stall, TimedOut, Overflow, Cancelled, NoDevice };
    struct Endpoint {
        uint8_t address = 0x81;
        uint8_t attributes = 0x02;  // bulk
        uint16_t maxPacketSize = 512;
        uint8_t interval = 0;
        // A SuperSpeed companion descriptor after the endpoint's.
        bool companion = false;
        uint8_t maxBurst = 0;
        uint8_t companionAttributes = 0;
        uint16_t bytesPerInterval = 0;
    };
    struct InterfaceSetting {
        uint8_t number = 0;
        uint8_t alternate = 0;
        uint8_t interfaceClass = 0xFF;
        uint8_t subClass = 0;
        uint8_t protocol = 0;
        std::vector<Endpoint> endpoints;
    };
    struct Configuration {
        uint8_t value = 1;
        uint8_t attributes = 0x80;
        uint8_t maxPower = 50;
        // One entry per interface, each with its alternate settings.
        std::vector<std::vector<InterfaceSetting>> interfaces;
        bool unreadable = false;
    };
    struct DeviceSpec {
        uint16_t vendorId = 0x0483;
        uint16_t productId = 0x5740;
        int bus = 1;
        int port = 1;
        uint16_t bcdUSB = 0x0200;
        uint8_t maxPacketSize0 = 64;
        uint8_t deviceClass = 0;
        int speed = LIBUSB_SPEED_HIGH;
        std::vector<Configuration> configurations;  // empty: the board's (interfaces 0 and 1)
        bool descriptorFails = false;
        int openResult = LIBUSB_SUCCESS;
        int claimResult = LIBUSB_SUCCESS;
    };
    using InSource = std::function<size_t(uint8_t* out, size_t max)>;
    using OutSink = std::function<void(const uint8_t* data, size_t length)>;
    struct ControlSetup {
        uint8_t requestType;
        uint8_t request;
        uint16_t value;
        uint16_t index;
        uint16_t length;
    };
    // Fills (in) or reads (out) data; the bytes transferred, or a libusb error code.
    using ControlHandler = std::function<int(const ControlSetup& setup, uint8_t* data)>;

    // The board's configuration: interface 0 (one interrupt endpoint), interface 1 with bulk 0x81
    // and 0x01.
    static Configuration BoardConfiguration();
    static int TransferStatusOf(Status status);

    FakeUsbBus();
    ~FakeUsbBus();
    FakeUsbBus(const FakeUsbBus&) = delete;
    FakeUsbBus& operator=(const FakeUsbBus&) = delete;

    const tagUSB_BACKEND* Table() const;

    int AddDevice(const DeviceSpec& spec);
    // Gone from the list; its transfers end NO_DEVICE at the next event handling, every call on
    // its handles fails NO_DEVICE. Replug lists it again as a new device (old handles stay dead)
    // and starts its pace again (nothing is owed for the time it was away).
    void Unplug(int id);
    void Replug(int id);

    void Complete(int submission, Status status, std::vector<uint8_t> bytes = {});
    void PushIn(int id, const std::vector<uint8_t>& bytes);
    void SetInSource(int id, InSource source);
    void SetPace(int id, uint64_t bytesPerSecond);
    void SetOutSink(int id, OutSink sink);
    // Later bulk-out transfers of the device fail with this libusb code (0: they work again).
    void SetOutResult(int id, int code);
    void SetControlHandler(int id, ControlHandler handler);
    void FailSubmission(int submission, int code = LIBUSB_ERROR_IO);
    void SetCancelNeverReturns(bool never);

    int OpenHandles() const;
    int InFlight() const;
    int Submissions() const;
    int HandlesOpened() const;
    int DeviceListCalls() const;
    int ClaimedInterface(int id) const;  // -1: none
    // The fewest bulk-in transfers left queued after a stream completion (-1: none yet).
    int MinQueuedAfterStream() const;
    uint64_t StreamedBytes(int id) const;
    std::vector<std::vector<uint8_t>> OutTransfers(int id) const;

    // The table's entry points (static: the table is a constant).
    struct Handle;
    struct Transfer;
    struct Device;

private:
    friend struct FakeUsbBusTable;
    using Clock = std::chrono::steady_clock;
    struct Script {
        int submission;
        Status status;
        std::vector<uint8_t> bytes;
    };
    struct Pipe {
        std::deque<uint8_t> pushed;
        InSource source;
        uint64_t pace = 0;
        Clock::time_point paceStart;
        Clock::time_point lastCompletion;
        uint64_t paced = 0;
        uint64_t streamed = 0;
        OutSink sink;
        int outResult = 0;
        std::vector<std::vector<uint8_t>> outTransfers;
        ControlHandler control;
    };
    struct Done {
        struct libusb_transfer* transfer;
    };

    // Under mMutex: what completes now, each with status and bytes set. nextWake: when a paced
    // stream has its next transfer due.
    std::vector<struct libusb_transfer*> CollectLocked(Clock::time_point* nextWake);
    bool StreamInto(Transfer* t, Pipe& pipe, Clock::time_point now, Clock::time_point* nextWake);
    int HandleEvents(const struct timeval* tv, int* completed);
    void RunCallbacks(const std::vector<struct libusb_transfer*>& done);
    Device* DeviceOf(struct libusb_device* dev);
    bool HandleAlive(const Handle* handle) const;

    mutable std::mutex mMutex;
    std::condition_variable mWake;
    const tagUSB_BACKEND* mPrevious;
    std::vector<std::unique_ptr<Device>> mDevices;  // every generation ever listed
    std::map<int, Pipe> mPipes;
    std::map<int, Device*> mCurrent;  // id -> listed generation (null: unplugged)
    std::deque<Script> mScript;
    std::vector<Transfer*> mInFlight;  // submission order
    std::set<Handle*> mHandles;
    std::map<int, int> mFailSubmission;
    int mSubmissions = 0;
    int mHandlesOpened = 0;
    int mDeviceListCalls = 0;
    bool mCancelNeverReturns = false;
    int mMinQueuedAfterStream = -1;
};

}  // namespace zolt_test
