/*
 * Plays an FPGA board in memory for the control transfers and bulk-in reads of a fake USB device.
 * Control logs each transfer and either injects a prepared failure or hands it to Answer, which
 * decodes it for the current firmware and turns register access into Write and Read on the chip
 * selected last. Those two keep plain registers per chip and run the register window, where a
 * control write starts an operation and a later status read completes it. Certain register writes
 * also switch the stream that Fill hands out. One mutex guards the state shared by the bus
 * callbacks and the test's calls.
 */
#include "SimulatedFpgaBoard.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace zolt_test {

namespace {
constexpr uint8_t kV10Select = 0xA1;
constexpr uint8_t kV10Version = 0xF0;
constexpr uint8_t kOldSelect = 0xBC;
constexpr uint32_t kDone = 0x800;

uint64_t NowMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

uint32_t BE32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint32_t LE32(const uint8_t* p) { return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]; }

// Request code -> register type, per generation.
int V10WriteType(uint8_t r) { return r == 0xA3 ? 0 : r == 0xA5 ? 1 : r == 0xA9 ? 2 : -1; }
int V10ReadType(uint8_t r) { return r == 0xA2 ? 0 : r == 0xA4 ? 1 : r == 0xA8 ? 2 : -1; }
int OldWriteType(uint8_t r) { return r == 0xBA ? 0 : r == 0xB0 ? 1 : r == 0xB2 ? 2 : -1; }
int OldReadType(uint8_t r) { return r == 0xBB ? 0 : r == 0xB1 ? 1 : r == 0xB3 ? 2 : -1; }
}  // namespace

FakeUsbBus::DeviceSpec SimulatedFpgaBoard::DefaultSpec() {
    FakeUsbBus::DeviceSpec spec;
    spec.vendorId = kVendorId;
    spec.productId = kProductId;
    FakeUsbBus::InterfaceSetting setting;
    setting.number = 0;
    setting.endpoints = {FakeUsbBus::Endpoint{0x02, LIBUSB_TRANSFER_TYPE_BULK, 512, 0},
                         FakeUsbBus::Endpoint{0x86, LIBUSB_TRANSFER_TYPE_BULK, 512, 0}};
    FakeUsbBus::Configuration config;
    config.interfaces = {{setting}};
    spec.configurations = {config};
    return spec;
}

SimulatedFpgaBoard::SimulatedFpgaBoard(FakeUsbBus* bus, Firmware firmware, const FakeUsbBus::DeviceSpec& spec)
    : mBus(bus), mId(bus->AddDevice(spec)), mFirmware(firmware) {
    mBus->SetControlHandler(mId, [this](const FakeUsbBus::ControlSetup& setup, uint8_t* data) {
        return Control(setup, data);
    });
    mBus->SetInSource(mId, [this](uint8_t* out, size_t max) { return Fill(out, max); });
}

SimulatedFpgaBoard::~SimulatedFpgaBoard() {
    // Both callbacks hold this object's pointer, so they are taken off the bus before the members
    // go.
    mBus->SetControlHandler(mId, nullptr);
    mBus->SetInSource(mId, nullptr);
}

void SimulatedFpgaBoard::SetFirmware(Firmware firmware) {
    std::lock_guard<std::mutex> guard(mMutex);
    mFirmware = firmware;
}

void SimulatedFpgaBoard::SetVersionReply(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> guard(mMutex);
    mVersion = bytes;
}

void SimulatedFpgaBoard::FailRequest(uint8_t request, int times, int code, int skip) {
    std::lock_guard<std::mutex> guard(mMutex);
    // Replaces what was set before for the same request code, including counts partly used up.
    mFailures[request] = Failure{skip, times, code};
}

void SimulatedFpgaBoard::SetRegister(uint16_t chip, uint32_t addr, uint32_t value) {
    std::lock_guard<std::mutex> guard(mMutex);
    mRegisters[{chip, addr}] = value;
}

uint32_t SimulatedFpgaBoard::Register(uint16_t chip, uint32_t addr) const {
    std::lock_guard<std::mutex> guard(mMutex);
    const auto it = mRegisters.find({chip, addr});
    return it == mRegisters.end() ? 0 : it->second;
}

void SimulatedFpgaBoard::SetWindowed(bool windowed) {
    std::lock_guard<std::mutex> guard(mMutex);
    mWindowed = windowed;
}

void SimulatedFpgaBoard::SetWindowDone(int polls, uint32_t errorCode) {
    std::lock_guard<std::mutex> guard(mMutex);
    mDonePolls = polls;
    mWindowError = errorCode;
}

void SimulatedFpgaBoard::SetWindowRegister(int devType, uint32_t addr, uint32_t value) {
    std::lock_guard<std::mutex> guard(mMutex);
    mWindowTargets[{devType, addr}] = value;
}

uint32_t SimulatedFpgaBoard::WindowRegister(int devType, uint32_t addr) const {
    std::lock_guard<std::mutex> guard(mMutex);
    const auto it = mWindowTargets.find({devType, addr});
    return it == mWindowTargets.end() ? 0 : it->second;
}

std::vector<SimulatedFpgaBoard::WindowOp> SimulatedFpgaBoard::WindowOps() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mOps;
}

void SimulatedFpgaBoard::SetStreaming(bool on) {
    std::lock_guard<std::mutex> guard(mMutex);
    // The frame clock starts only on the change from off to on; switching on a running stream
    // leaves its frame timing alone.
    if (on && !mStreaming) mStreamStartMs = NowMs();
    mStreaming = on;
}

bool SimulatedFpgaBoard::Streaming() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mStreaming;
}

void SimulatedFpgaBoard::SetStreamBytes(std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> guard(mMutex);
    mStream = std::move(bytes);
    // New bytes play from their beginning, while the total in mStreamed keeps counting across
    // streams.
    mStreamAt = 0;
}

void SimulatedFpgaBoard::SetFramePeriod(int periodMs, size_t frameBytes) {
    std::lock_guard<std::mutex> guard(mMutex);
    mPeriodMs = periodMs;
    mFrameBytes = frameBytes;
}

uint64_t SimulatedFpgaBoard::StreamedBytes() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mStreamed;
}

std::vector<SimulatedFpgaBoard::Request> SimulatedFpgaBoard::Log() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mLog;
}

void SimulatedFpgaBoard::ClearLog() {
    std::lock_guard<std::mutex> guard(mMutex);
    mLog.clear();
}

std::vector<SimulatedFpgaBoard::RegisterWrite> SimulatedFpgaBoard::V10Writes(size_t from) const {
    // Log takes the mutex itself and returns a copy, so the mutex must not be held here.
    const std::vector<Request> log = Log();
    std::vector<RegisterWrite> writes;
    int chip = -1;
    // The scan starts at entry 0 even when from is larger, because an earlier select decides which
    // chip the later writes belong to. Until a select is found the chip is -1.
    for (size_t i = 0; i < log.size(); ++i) {
        const Request& r = log[i];
        if (r.result < 0 || r.data.size() < 4) continue;
        const uint32_t data = LE32(r.data.data());
        const int type = V10WriteType(r.request);
        if (r.request == kV10Select) chip = static_cast<int>(data);
        // Only type 2 addresses use the index as their upper half: value 0x0004 with index 0x0001
        // gives register 0x10004.
        if (type >= 0 && i >= from)
            writes.emplace_back(chip, type, r.value | (type == 2 ? uint32_t{r.index} << 16 : 0), data);
    }
    return writes;
}

int SimulatedFpgaBoard::SelectedChip() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mSelected;
}

int SimulatedFpgaBoard::Control(const FakeUsbBus::ControlSetup& setup, uint8_t* data) {
    // Held through Answer, Write and Read, which therefore must not lock it again or call the
    // public methods that do.
    std::lock_guard<std::mutex> guard(mMutex);
    Request request{setup.requestType, setup.request, setup.value, setup.index, setup.length, {}, 0};
    if ((setup.requestType & 0x80) == 0 && data != nullptr) request.data.assign(data, data + setup.length);
    auto failure = mFailures.find(setup.request);
    // Skipped requests are answered normally and use up skip first. With skip 1 and times 2, the
    // first request passes, the next two fail and the fourth passes again, since times is then 0.
    // A negative times is not counted down and fails from there on.
    if (failure != mFailures.end() && failure->second.skip > 0) {
        --failure->second.skip;
        request.result = Answer(setup, data);
    } else if (failure != mFailures.end() && failure->second.times != 0) {
        if (failure->second.times > 0) --failure->second.times;
        // An injected failure does not reach Answer, so registers, chip select and window stay as
        // they were.
        request.result = failure->second.code;
    } else {
        request.result = Answer(setup, data);
    }
    mLog.push_back(std::move(request));
    return mLog.back().result;
}

// Decodes one vendor request of the board's firmware; requests of the other generation stall.
int SimulatedFpgaBoard::Answer(const FakeUsbBus::ControlSetup& s, uint8_t* data) {
    const bool in = (s.requestType & 0x80) != 0;
    // Bits 5 and 6 of the request type hold the USB request class; 0x40 is vendor, and other
    // classes stall.
    if ((s.requestType & 0x60) != 0x40) return LIBUSB_ERROR_PIPE;
    if (mFirmware == Firmware::V10) {
        if (in && s.request == kV10Version) {
            const size_t n = std::min<size_t>(s.length, mVersion.size());
            std::memcpy(data, mVersion.data(), n);
            return static_cast<int>(n);
        }
        if (!in && s.request == kV10Select && s.length >= 4) {
            mSelected = static_cast<int>(LE32(data));
            return s.length;
        }
        if (!in && V10WriteType(s.request) >= 0 && s.length >= 4) {
            const int type = V10WriteType(s.request);
            Write(type, s.value | (type == 2 ? uint32_t{s.index} << 16 : 0), LE32(data));
            return s.length;
        }
        if (in && V10ReadType(s.request) >= 0 && s.length >= 4) {
            // Writes carry their value low byte first, but the read reply goes out high byte
            // first: 0x12345678 is sent as 12 34 56 78.
            const uint32_t v = Read(s.value | uint32_t{s.index} << 16);
            const uint8_t reply[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                                      static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
            std::memcpy(data, reply, 4);
            return 4;
        }
        return LIBUSB_ERROR_PIPE;
    }
    if (!in && s.request == kOldSelect) {
        mSelected = s.value;
        return s.length;
    }
    if (!in && OldWriteType(s.request) >= 0) {
        const int type = OldWriteType(s.request);
        // Type 2 carries address and value as two big-endian words in the data stage. The other
        // types need no data: the index is the register and the setup value is what gets written.
        if (type == 2) {
            if (s.length < 8) return LIBUSB_ERROR_PIPE;
            Write(type, BE32(data), BE32(data + 4));
        } else {
            Write(type, s.index, s.value);
        }
        return s.length;
    }
    if (in && OldReadType(s.request) >= 0) {
        const int type = OldReadType(s.request);
        // The halves are the other way round from V10: here the setup value is the upper half and
        // the index the lower.
        const uint32_t addr = type == 2 ? uint32_t{s.value} << 16 | s.index : s.index;
        const uint32_t v = Read(addr);
        const int n = type == 2 ? 4 : 2;
        if (s.length < n) return LIBUSB_ERROR_OVERFLOW;
        // Only the low 16 bits of the register go out, high byte first; a type 2 reply is filled
        // up with zeros, so 0x1234 gives 12 34 00 00.
        std::memset(data, 0, static_cast<size_t>(n));
        data[0] = static_cast<uint8_t>(v >> 8);
        data[1] = static_cast<uint8_t>(v);
        return n;
    }
    return LIBUSB_ERROR_PIPE;
}

bool SimulatedFpgaBoard::IsWindowRegister(uint16_t chip, uint32_t addr) const {
    // Chip 0x3A has the window whether or not mWindowed is set. Address 4 is not part of it and
    // stays a plain register.
    return (mWindowed || chip == 0x3A) && (addr == 0 || addr == 8 || addr == 12 || addr == 16 || addr == 20 || addr == 24);
}

void SimulatedFpgaBoard::Write(int type, uint32_t addr, uint32_t value) {
    const uint16_t chip = static_cast<uint16_t>(mSelected);
    // Switching the stream does not use up the write, which is still stored below. On chip 0x3A it
    // lands in the window bank, as 0x14 is window register 20.
    if (chip == 0x3A && addr == 0x14 && type == 2 && (value == 1 || value == 2)) {
        if (value == 1 && !mStreaming) mStreamStartMs = NowMs();
        mStreaming = value == 1;
    }
    if (chip == 0x61 && addr == 0xFF00 && type == 1 && (value == 0 || value == 1)) {
        if (value == 1 && !mStreaming) mStreamStartMs = NowMs();
        mStreaming = value == 1;
    }
    if (!IsWindowRegister(chip, addr)) {
        mRegisters[{chip, addr}] = value;
        return;
    }
    if (addr != 0) {
        mBank[addr] = value;
        // While a list is active, each write to 12 adds a pair with the address then in register
        // 8, so the address has to be written before its value.
        if (addr == 12 && mOpActive && !mOps.empty() && mOps.back().kind == 'L')
            mOps.back().items.emplace_back(mBank[8], value);
        return;
    }
    // Any write to the control register clears the status and abandons an unfinished operation,
    // which stays in mOps but no longer takes effect. Writing 0 does nothing more.
    mStatus = 0;
    mOpActive = false;
    if (value == 0) return;
    WindowOp op{};
    op.control = value;
    // The list bit wins over write, and write over read. Control word 0xA8000 has bits 19, 17 and
    // 15 set, which gives kind W, devType 1 and interfaceCode 1.
    op.kind = (value & 0x400000) != 0 ? 'L' : (value & 0x8000) != 0 ? 'W' : (value & 0x4000) != 0 ? 'R' : '?';
    op.devType = static_cast<int>((value >> 19) & 7);
    op.interfaceCode = static_cast<int>((value >> 17) & 3);
    // The bank is copied at the start, so address, value and count must be written before the
    // control word; later bank writes do not change a read or write.
    op.address = mBank[8];
    op.value = mBank[12];
    op.count = mBank[24];
    op.dataType = mBank[20];
    mOps.push_back(op);
    mOpActive = true;
    mPollsLeft = mDonePolls;
}

uint32_t SimulatedFpgaBoard::Read(uint32_t addr) {
    const uint16_t chip = static_cast<uint16_t>(mSelected);
    if (!IsWindowRegister(chip, addr)) {
        const auto it = mRegisters.find({chip, addr});
        return it == mRegisters.end() ? 0 : it->second;
    }
    if (addr == 16) return mReadValue;
    if (addr != 0) return mBank[addr];
    // Once an operation is done, its status repeats until the next control write.
    if (!mOpActive) return mStatus;
    if (mPollsLeft < 0) return 0;
    // With mDonePolls at 2, two status reads give 0 and the third completes the operation; at 0
    // the first read does.
    if (mPollsLeft > 0) {
        --mPollsLeft;
        return 0;
    }
    // Done: the op takes effect once.
    WindowOp& op = mOps.back();
    if (op.kind == 'W') mWindowTargets[{op.devType, op.address}] = op.value;
    if (op.kind == 'R') {
        const auto it = mWindowTargets.find({op.devType, op.address});
        mReadValue = it == mWindowTargets.end() ? 0 : it->second;
    }
    if (op.kind == 'L')
        for (const auto& [a, v] : op.items) mWindowTargets[{op.devType, a}] = v;
    mOpActive = false;
    // The error code only shows in the status and does not hold back the operation's effect: code
    // 3 reads as 0x803.
    mStatus = kDone | mWindowError;
    return mStatus;
}

size_t SimulatedFpgaBoard::Fill(uint8_t* out, size_t max) {
    std::lock_guard<std::mutex> guard(mMutex);
    // The stream plays once and does not wrap; after its last byte reads give nothing until new
    // bytes are set.
    if (!mStreaming || mStreamAt >= mStream.size()) return 0;
    size_t limit = mStream.size();
    if (mPeriodMs > 0 && mFrameBytes > 0) {
        // The first frame is due at once. With a period of 100 ms, 250 ms after the start gives
        // 250 / 100 + 1 = 3 frames, and bytes beyond them are held back.
        const uint64_t frames = (NowMs() - mStreamStartMs) / static_cast<uint64_t>(mPeriodMs) + 1;
        limit = std::min<size_t>(limit, static_cast<size_t>(frames) * mFrameBytes);
    }
    if (mStreamAt >= limit) return 0;
    const size_t n = std::min(max, limit - mStreamAt);
    std::memcpy(out, mStream.data() + mStreamAt, n);
    mStreamAt += n;
    mStreamed += n;
    return n;
}

}  // namespace zolt_test
