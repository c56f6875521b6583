#pragma once
// A radar board that speaks the command protocol, free of any transport: bytes the host sends go
// in through Feed, the board's replies come out with their delays, and its sensor stream comes
// out of Stream while command mode is closed. Bindings carry it over a transport
// (SimulatedBoardPty: a pseudo-terminal behind COM<n>; BindToFakeDevice: the fake device's
// command channel, in process).
//
//   versions 0 to 3 up to SetHighestVersion (an open asking higher gets no reply); the open reply
//   gives SetBufferSize; read version answers by the negotiated version (v%d.%d.%d numbers,
//   hardware numbers, or on versions 2/3 the text of SetVersionText when it is set);
//   register memory per chip, items SetRegisterLayout wide, with or without a chip address;
//   the factory configuration read (0x24) answers SetFactoryConfig's seven words;
//   the Ostrel long-chain write (0x30) stores its chips' registers, the read (0x31) gives them back
//   big-endian;
//   other commands are acknowledged with SetReturnCode's code (default 0);
//   faults per command id (AddFault), or per parameter id of command 0x12 (AddParameterFault, the
//   id of the frame's first record); a log of every frame with its reply.
//   The stream outside command mode: counting bytes, a callback, or a generator's 1-D FFT frames.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zolt_test {

class FakeRadarDevice;
struct RadarStreamSettings;

class SimulatedBoard {
public:
    enum class FaultKind {
        None,         // only the delay
        NoReply,      //
        HeadOnly,     // magic and N, nothing after
        ReplyIdSame,  // reply id = request id
        BadMagic,     //
        BadTail,      //
        ShortLength,  // a frame whose N is `length` (below 2)
        Payload,      // `payload` in place of the reply payload
    };
    struct Fault {
        FaultKind kind = FaultKind::None;
        std::vector<uint8_t> payload;
        int length = 0;
        uint32_t delayMs = 0;
        int times = -1;  // replies it applies to; -1: all
    };
    struct Output {
        std::vector<uint8_t> bytes;
        uint32_t delayMs;
    };
    struct Frame {
        uint16_t commandId;
        std::vector<uint8_t> payload;
        bool streaming;              // the board was streaming when the frame came
        std::vector<uint8_t> reply;  // the bytes sent back (empty: none)
    };
    // Fills up to max stream bytes; offset counts the bytes streamed before.
    using StreamCallback = std::function<size_t(uint8_t* out, size_t max, uint64_t offset)>;

    static constexpr uint16_t kOpenCmdMode = 0xFF;
    static constexpr uint16_t kCloseCmdMode = 0xFE;
    static constexpr uint16_t kReadVersion = 0x00;
    static constexpr uint16_t kWriteRegister = 0x01;
    static constexpr uint16_t kReadRegister = 0x02;
    static constexpr uint16_t kSetParameter = 0x12;
    static constexpr uint16_t kReadFactoryConfig = 0x24;
    static constexpr uint16_t kWriteOstrelLongChain = 0x30;
    static constexpr uint16_t kReadOstrelLongChain = 0x31;
    // One Ostrel chip on the long chain: 72 channel registers, then 4 global ones.
    static constexpr int kOstrelRegsPerChip = 76;
    // The default stream: counting bytes.
    static uint8_t StreamPatternByte(uint64_t offset) { return static_cast<uint8_t>(offset); }
    // A whole frame around a command id and payload, as the board expects it.
    static std::vector<uint8_t> MakeFrame(uint16_t commandId, const std::vector<uint8_t>& payload);

    SimulatedBoard();

    void SetHighestVersion(int version);
    void SetBufferSize(int size);
    void SetVersionNumbers(int major, int minor, int patch);
    void SetHardwareNumbers(int first, int second);
    void SetVersionText(const std::string& text);
    // registerBitType 2: 4-byte items, else 2; chipAddr: requests begin with a uint16 chip address.
    void SetRegisterLayout(int registerBitType, bool chipAddr);
    void SetRegister(uint16_t chip, uint32_t addr, uint32_t value);
    uint32_t Register(uint16_t chip, uint32_t addr) const;
    size_t RegisterCount() const;
    void SetReturnCode(uint16_t commandId, uint16_t code);
    void AddFault(uint16_t commandId, const Fault& fault);
    // A fault of the 0x12 frames whose first record carries this parameter id.
    void AddParameterFault(uint16_t parameterId, const Fault& fault);
    void ClearFaults();
    // w0..w6 of the factory reply (default {0, 1, 2, 0, 64, 32, 1}).
    void SetFactoryConfig(const std::vector<uint16_t>& words);
    // The registers the last long-chain write left, chip after chip (76 each).
    std::vector<uint16_t> OstrelRegisters() const;
    void SetOstrelRegisters(const std::vector<uint16_t>& registers);
    void SetStreamCallback(StreamCallback callback);
    // The stream becomes these bytes once, then silence.
    void SetStreamBytes(std::vector<uint8_t> bytes);
    // The stream becomes frameCount frames of the 1-D FFT generator; returns their bytes.
    std::vector<uint8_t> StreamGeneratorFrames(const RadarStreamSettings& settings, int frameCount);

    // Host bytes in, replies out (several frames may come in one call, or one frame in pieces).
    std::vector<Output> Feed(const uint8_t* data, size_t length);
    // Stream bytes while command mode is closed; 0 while it is open.
    size_t Stream(uint8_t* out, size_t max);
    uint64_t StreamedBytes() const;
    bool InCommandMode() const;
    int NegotiatedVersion() const;

    std::vector<Frame> Frames() const;
    std::vector<Frame> FramesOf(uint16_t commandId) const;
    void ClearFrames();

private:
    // Reply payload (after the reply id) for one request; false: no reply.
    bool Answer(uint16_t commandId, const std::vector<uint8_t>& payload, std::vector<uint8_t>* reply);
    std::vector<uint8_t> Ack(uint16_t code) const;
    Output Shape(uint16_t commandId, const std::vector<uint8_t>& request, const std::vector<uint8_t>& reply);
    bool AnswerOstrel(uint16_t commandId, const std::vector<uint8_t>& payload, std::vector<uint8_t>* reply);

    mutable std::mutex mMutex;
    std::vector<uint8_t> mInput;
    int mHighestVersion = 3;
    int mBufferSize = 64;
    int mVersionNumbers[3] = {1, 2, 3};
    int mHardwareNumbers[2] = {0x11, 0x22};
    std::string mVersionText;
    int mItemWidth = 2;
    bool mChipAddr = true;
    std::map<uint16_t, std::map<uint32_t, uint32_t>> mRegisters;
    std::map<uint16_t, uint16_t> mReturnCodes;
    std::map<uint16_t, std::vector<Fault>> mFaults;
    std::map<uint16_t, std::vector<Fault>> mParameterFaults;
    std::vector<uint16_t> mFactoryConfig = {0, 1, 2, 0, 64, 32, 1};
    std::vector<uint16_t> mOstrelRegisters;
    StreamCallback mStreamCallback;
    uint64_t mStreamed = 0;
    bool mCommandMode = false;
    int mVersion = 0;
    std::vector<Frame> mFrames;
};

// Carries the board over the fake device's command channel: what the host writes is fed to the
// board, its replies come back through ReadCmdData after their delays.
void BindToFakeDevice(SimulatedBoard* board, FakeRadarDevice* device);

// The late-reply scene over any transport: the chip's registers at addrs get distinct values, the
// board answers the first read lateMs late (after the host gave up on it), and once that reply
// has gone on its way (repliesDue counts it) the other registers are read one by one.
struct LateReplyReads {
    int firstResult = -1;           // what the late-answered read gave
    std::vector<uint32_t> expected;  // the later registers' values
    std::vector<uint32_t> got;       // what their reads gave (0 for a failed read)
    std::vector<int> results;
};
LateReplyReads ReadAfterALateReply(SimulatedBoard* board, uint16_t chip, const std::vector<uint32_t>& addrs,
                                   uint32_t lateMs, const std::function<int(uint32_t addr, uint32_t* value)>& read,
                                   const std::function<int()>& repliesDue);

}  // namespace zolt_test
