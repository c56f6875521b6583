#pragma once
// The FPGA board on a Cypress USB controller (0x04B4/0x00F1) as a device of the fake USB bus:
//   firmware V10 (vendor requests 0xA1..0xA9, version 0xF0) or Old (0xB0..0xBC; 0xF0 stalls), each
//   stalling the other's requests; chip registers behind chip selects; a request log of every
//   control transfer;
//   registers 0 to 24 of the FPGA (chip 0x3A), and when windowed (chip types 4, 5, 7) of every chip,
//   are the FPGA's register window:
//   a control word written to 0 starts a read, write or list write (decoded: devtype, interface),
//   the status read from 0 shows done (0x800 | error code) after k polls, or never;
//   the sensor output: on after 0x3A:0x14 = 1 (type 2) or 0x61:0xFF00 = 1 (type 1), off after
//   0x3A:0x14 = 2 or 0x61:0xFF00 = 0; while it runs the stream bytes go out on bulk-in 0x86,
//   optionally one frame per period.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "FakeUsbBus.h"

namespace zolt_test {

class SimulatedFpgaBoard {
public:
    enum class Firmware { V10, Old };
    struct Request {
        uint8_t requestType;
        uint8_t request;
        uint16_t value;
        uint16_t index;
        uint16_t length;
        std::vector<uint8_t> data;  // what an out-request carried
        int result;                 // bytes, or the libusb error it got
    };
    struct WindowOp {
        uint32_t control;
        char kind;  // 'R' read, 'W' write, 'L' list
        int devType;
        int interfaceCode;
        uint32_t address;
        uint32_t value;
        uint32_t count;     // register 24 when the op started
        uint32_t dataType;  // register 20 when the op started
        std::vector<std::pair<uint32_t, uint32_t>> items;
    };

    static constexpr uint16_t kVendorId = 0x04B4;
    static constexpr uint16_t kProductId = 0x00F1;
    // Interface 0: bulk-out 0x02, bulk-in 0x86, 512 bytes each.
    static FakeUsbBus::DeviceSpec DefaultSpec();

    SimulatedFpgaBoard(FakeUsbBus* bus, Firmware firmware = Firmware::V10, const FakeUsbBus::DeviceSpec& spec = DefaultSpec());
    ~SimulatedFpgaBoard();
    SimulatedFpgaBoard(const SimulatedFpgaBoard&) = delete;
    SimulatedFpgaBoard& operator=(const SimulatedFpgaBoard&) = delete;

    int Id() const { return mId; }
    void SetFirmware(Firmware firmware);
    void SetVersionReply(const std::vector<uint8_t>& bytes);
    // After `skip` requests with this code pass, the next `times` fail with the libusb error (-1:
    // all).
    void FailRequest(uint8_t request, int times = 1, int code = LIBUSB_ERROR_PIPE, int skip = 0);
    void SetRegister(uint16_t chip, uint32_t addr, uint32_t value);
    uint32_t Register(uint16_t chip, uint32_t addr) const;

    void SetWindowed(bool windowed);
    // Polls of the status before it shows done (-1: never), and the error code it then shows.
    void SetWindowDone(int polls, uint32_t errorCode = 0);
    // What a window read of (devtype, address) gives, and what window writes left there.
    void SetWindowRegister(int devType, uint32_t addr, uint32_t value);
    uint32_t WindowRegister(int devType, uint32_t addr) const;
    std::vector<WindowOp> WindowOps() const;

    void SetStreaming(bool on);
    bool Streaming() const;
    void SetStreamBytes(std::vector<uint8_t> bytes);
    // From the moment the output starts, frame k of frameBytes is due after k periods.
    void SetFramePeriod(int periodMs, size_t frameBytes);
    uint64_t StreamedBytes() const;

    std::vector<Request> Log() const;
    void ClearLog();
    // chip, type, register, value
    using RegisterWrite = std::tuple<int, int, uint32_t, uint32_t>;
    // The V10 register writes of the log from entry `from` on, each with the chip selected then.
    std::vector<RegisterWrite> V10Writes(size_t from = 0) const;
    int SelectedChip() const;

private:
    int Control(const FakeUsbBus::ControlSetup& setup, uint8_t* data);
    int Answer(const FakeUsbBus::ControlSetup& setup, uint8_t* data);
    void Write(int type, uint32_t addr, uint32_t value);
    uint32_t Read(uint32_t addr);
    bool IsWindowRegister(uint16_t chip, uint32_t addr) const;
    size_t Fill(uint8_t* out, size_t max);

    FakeUsbBus* mBus;
    int mId;
    mutable std::mutex mMutex;
    Firmware mFirmware;
    std::vector<uint8_t> mVersion = {0x00, 0x02, 0x05, 0x01};
    struct Failure {
        int skip;
        int times;
        int code;
    };
    std::map<uint8_t, Failure> mFailures;
    int mSelected = -1;
    std::map<std::pair<uint16_t, uint32_t>, uint32_t> mRegisters;
    bool mWindowed = false;
    int mDonePolls = 0;
    uint32_t mWindowError = 0;
    std::map<uint32_t, uint32_t> mBank;  // window registers 8 .. 24
    std::map<std::pair<int, uint32_t>, uint32_t> mWindowTargets;
    bool mOpActive = false;
    int mPollsLeft = 0;
    uint32_t mStatus = 0;
    uint32_t mReadValue = 0;
    std::vector<WindowOp> mOps;
    bool mStreaming = false;
    std::vector<uint8_t> mStream;
    size_t mStreamAt = 0;
    int mPeriodMs = 0;
    size_t mFrameBytes = 0;
    uint64_t mStreamStartMs = 0;
    uint64_t mStreamed = 0;
    std::vector<Request> mLog;
};

}  // namespace zolt_test
