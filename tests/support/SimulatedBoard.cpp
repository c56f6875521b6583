/*
 * Plays the device end of a radar link in memory: it takes command bytes, keeps registers and
 * settings, and gives back reply frames and stream data. Feed cuts frames out of the input, Answer
 * carries out the command and builds the reply payload, and Shape wraps that payload in a frame
 * and applies a queued fault. Stream gives data just outside command mode, which the open and
 * close commands switch. One mutex guards the shared state; Answer, AnswerOstrel, Ack and Shape
 * take no lock and rely on Feed holding it.
 */
#include "SimulatedBoard.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "FakeRadarDevice.h"
#include "RadarStreamGenerator.h"
#include "common/base/little_endian_internal.h"

// The board parses and builds frames with its own code from the frame table (only the byte order
// helpers are shared), so a fault in the host's composer or parser cannot hide behind a shared one.
namespace zolt_test {

namespace {
constexpr uint8_t kMagic[4] = {0xFD, 0xFC, 0xFB, 0xFA};
constexpr uint8_t kTail[4] = {0x04, 0x03, 0x02, 0x01};
constexpr size_t kHeadSize = 6;
// The bytes around the counted part of a frame: the 6-byte head (magic and length) and the 4-byte
// tail.
constexpr size_t kOverhead = 10;
// Added to a command's id to form the reply's id, so command 0x0012 is answered as 0x0112.
constexpr uint16_t kReplyOffset = 0x100;
constexpr uint16_t kBadRequest = 0x0001;

uint32_t Get(const uint8_t* p, int width) { return static_cast<uint32_t>(GetLE(p, width)); }

// Appends a little-endian value of width bytes.
void Put(std::vector<uint8_t>* out, uint32_t value, int width) {
    // The vector grows first and the pointer is taken afterwards, because the resize may move the
    // data.
    out->resize(out->size() + static_cast<size_t>(width));
    PutLE(out->data() + out->size() - width, value, width);
}
}  // namespace

std::vector<uint8_t> SimulatedBoard::MakeFrame(uint16_t commandId, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> frame(kMagic, kMagic + 4);
    // The length counts the 2-byte id and the payload but not the magic, itself or the tail: 3
    // payload bytes give a length of 5 and a frame of 15 bytes.
    Put(&frame, static_cast<uint32_t>(payload.size() + 2), 2);
    Put(&frame, commandId, 2);
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.insert(frame.end(), kTail, kTail + 4);
    return frame;
}

SimulatedBoard::SimulatedBoard() = default;

void SimulatedBoard::SetHighestVersion(int version) {
    std::lock_guard<std::mutex> guard(mMutex);
    mHighestVersion = version;
}

void SimulatedBoard::SetBufferSize(int size) {
    std::lock_guard<std::mutex> guard(mMutex);
    mBufferSize = size;
}

void SimulatedBoard::SetVersionNumbers(int major, int minor, int patch) {
    std::lock_guard<std::mutex> guard(mMutex);
    mVersionNumbers[0] = major;
    mVersionNumbers[1] = minor;
    mVersionNumbers[2] = patch;
}

void SimulatedBoard::SetHardwareNumbers(int first, int second) {
    std::lock_guard<std::mutex> guard(mMutex);
    mHardwareNumbers[0] = first;
    mHardwareNumbers[1] = second;
}

void SimulatedBoard::SetVersionText(const std::string& text) {
    std::lock_guard<std::mutex> guard(mMutex);
    mVersionText = text;
}

void SimulatedBoard::SetRegisterLayout(int registerBitType, bool chipAddr) {
    std::lock_guard<std::mutex> guard(mMutex);
    // Type 2 means 4-byte addresses and values; every other type means 2-byte ones.
    mItemWidth = registerBitType == 2 ? 4 : 2;
    mChipAddr = chipAddr;
}

void SimulatedBoard::SetRegister(uint16_t chip, uint32_t addr, uint32_t value) {
    std::lock_guard<std::mutex> guard(mMutex);
    mRegisters[chip][addr] = value;
}

// Uses find instead of the index operator so that asking adds no entry. A register without an
// entry reads as 0.
uint32_t SimulatedBoard::Register(uint16_t chip, uint32_t addr) const {
    std::lock_guard<std::mutex> guard(mMutex);
    auto chipIt = mRegisters.find(chip);
    if (chipIt == mRegisters.end()) return 0;
    auto it = chipIt->second.find(addr);
    return it == chipIt->second.end() ? 0 : it->second;
}

// Registers that the host has just read count too, because Answer creates a zero entry for each
// address it reads.
size_t SimulatedBoard::RegisterCount() const {
    std::lock_guard<std::mutex> guard(mMutex);
    size_t count = 0;
    for (const auto& chip : mRegisters) count += chip.second.size();
    return count;
}

// The code stays in force for each later command of this id until it is set again; 0 means
// success.
void SimulatedBoard::SetReturnCode(uint16_t commandId, uint16_t code) {
    std::lock_guard<std::mutex> guard(mMutex);
    mReturnCodes[commandId] = code;
}

// Faults are used up in the order they were added. One with a negative times value never runs out,
// so faults queued behind it are not reached.
void SimulatedBoard::AddFault(uint16_t commandId, const Fault& fault) {
    std::lock_guard<std::mutex> guard(mMutex);
    mFaults[commandId].push_back(fault);
}

void SimulatedBoard::AddParameterFault(uint16_t parameterId, const Fault& fault) {
    std::lock_guard<std::mutex> guard(mMutex);
    mParameterFaults[parameterId].push_back(fault);
}

void SimulatedBoard::ClearFaults() {
    std::lock_guard<std::mutex> guard(mMutex);
    mFaults.clear();
    mParameterFaults.clear();
}

void SimulatedBoard::SetFactoryConfig(const std::vector<uint16_t>& words) {
    std::lock_guard<std::mutex> guard(mMutex);
    mFactoryConfig = words;
}

std::vector<uint16_t> SimulatedBoard::OstrelRegisters() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mOstrelRegisters;
}

void SimulatedBoard::SetOstrelRegisters(const std::vector<uint16_t>& registers) {
    std::lock_guard<std::mutex> guard(mMutex);
    mOstrelRegisters = registers;
}

void SimulatedBoard::SetStreamBytes(std::vector<uint8_t> bytes) {
    // The callback outlives this call and may be copied, so it shares ownership of the bytes
    // instead of holding a copy in each.
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    SetStreamCallback([shared](uint8_t* out, size_t max, uint64_t offset) -> size_t {
        // From the end on it gives 0 bytes. With 10 bytes stored, offset 8 and max 4 give the last
        // 2.
        if (offset >= shared->size()) return 0;
        const size_t n = std::min<size_t>(max, shared->size() - static_cast<size_t>(offset));
        std::copy_n(shared->begin() + static_cast<std::ptrdiff_t>(offset), n, out);
        return n;
    });
}

std::vector<uint8_t> SimulatedBoard::StreamGeneratorFrames(const RadarStreamSettings& settings, int frameCount) {
    std::vector<uint8_t> bytes = RadarStreamGenerator(settings).Bytes(frameCount);
    SetStreamBytes(bytes);
    return bytes;
}

// Long chain: the write is uint16 0, uint16 n, then per chip 36 channel words and 2 global words
// (two registers each, the first in the high half); the read gives 2 bytes, then the registers
// big-endian.
bool SimulatedBoard::AnswerOstrel(uint16_t commandId, const std::vector<uint8_t>& payload,
                                  std::vector<uint8_t>* reply) {
    // 36 channel words and 2 global words of 4 bytes each: 38 * 4 = 152.
    constexpr size_t kChipBytes = 152;
    if (payload.size() < 4) {
        *reply = Ack(kBadRequest);
        return true;
    }
    const size_t n = Get(&payload[2], 2);
    if (commandId == kWriteOstrelLongChain) {
        // The size must match the chip count exactly: two chips need 4 + 304 = 308 bytes. The test
        // comes before the clear below, so a refused write leaves the stored registers as they
        // were.
        if (payload.size() != 4 + n * kChipBytes) {
            *reply = Ack(kBadRequest);
            return true;
        }
        mOstrelRegisters.clear();
        for (size_t at = 4; at < payload.size(); at += 4) {
            const uint32_t word = Get(&payload[at], 4);
            // The word 0x12345678 is stored as 0x1234 and then 0x5678.
            mOstrelRegisters.push_back(static_cast<uint16_t>(word >> 16));
            mOstrelRegisters.push_back(static_cast<uint16_t>(word));
        }
        *reply = Ack(0);
        return true;
    }
    reply->assign(2, 0);
    // The request's chip count sets the reply's length, whatever was written before; registers
    // beyond the stored ones are sent as 0.
    for (size_t i = 0; i < n * kOstrelRegsPerChip; ++i) {
        const uint16_t value = i < mOstrelRegisters.size() ? mOstrelRegisters[i] : 0;
        reply->push_back(static_cast<uint8_t>(value >> 8));
        reply->push_back(static_cast<uint8_t>(value));
    }
    return true;
}

// The count of streamed bytes is not reset here: a callback set after 100 bytes is first asked for
// offset 100.
void SimulatedBoard::SetStreamCallback(StreamCallback callback) {
    std::lock_guard<std::mutex> guard(mMutex);
    mStreamCallback = std::move(callback);
}

size_t SimulatedBoard::Stream(uint8_t* out, size_t max) {
    std::lock_guard<std::mutex> guard(mMutex);
    if (mCommandMode || max == 0) return 0;
    size_t n = max;
    if (mStreamCallback) {
        // The callback runs with the mutex held, so it must not call the board's locking
        // functions, or it would wait on itself. The outer min keeps the count within the buffer
        // even if the callback reports more.
        n = std::min(mStreamCallback(out, max, mStreamed), max);
    } else {
        // Without a callback each byte depends on its place in the whole stream, so the pattern
        // runs on unbroken from one call to the next.
        for (size_t i = 0; i < n; ++i) out[i] = StreamPatternByte(mStreamed + i);
    }
    mStreamed += n;
    return n;
}

uint64_t SimulatedBoard::StreamedBytes() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mStreamed;
}

bool SimulatedBoard::InCommandMode() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mCommandMode;
}

int SimulatedBoard::NegotiatedVersion() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mVersion;
}

std::vector<SimulatedBoard::Frame> SimulatedBoard::Frames() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mFrames;
}

std::vector<SimulatedBoard::Frame> SimulatedBoard::FramesOf(uint16_t commandId) const {
    std::lock_guard<std::mutex> guard(mMutex);
    std::vector<Frame> found;
    for (const Frame& frame : mFrames)
        if (frame.commandId == commandId) found.push_back(frame);
    return found;
}

void SimulatedBoard::ClearFrames() {
    std::lock_guard<std::mutex> guard(mMutex);
    mFrames.clear();
}

std::vector<uint8_t> SimulatedBoard::Ack(uint16_t code) const {
    std::vector<uint8_t> reply;
    // Version 0 knows just success (1) and failure (0), the reverse of the later versions, which
    // send the code itself with 0 for success. A refused request therefore reads 0 on version 0
    // and 1 on the others.
    if (mVersion == 0)
        Put(&reply, code == 0 ? 1 : 0, 2);
    else
        Put(&reply, code, 2);
    return reply;
}

bool SimulatedBoard::Answer(uint16_t commandId, const std::vector<uint8_t>& payload,
                            std::vector<uint8_t>* reply) {
    // A command without a set code succeeds. The function returns false when the board should stay
    // silent, which differs from an empty payload.
    auto codeIt = mReturnCodes.find(commandId);
    const uint16_t code = codeIt == mReturnCodes.end() ? 0 : codeIt->second;
    switch (commandId) {
        case kOpenCmdMode: {
            const int asked = payload.size() >= 2 ? static_cast<int>(Get(payload.data(), 2)) : 0;
            // A version above the board's highest gets no reply at all and changes nothing, so the
            // host sees silence instead of an error code.
            if (asked > mHighestVersion) return false;
            // Has to be set before Ack, whose format depends on the version now agreed.
            mVersion = asked;
            *reply = Ack(code);
            // A version 0 open gets the bare acknowledgement; later versions also learn the agreed
            // version and the buffer size.
            if (asked != 0 && code == 0) {
                Put(reply, static_cast<uint32_t>(asked), 2);
                Put(reply, static_cast<uint32_t>(mBufferSize), 2);
            }
            if (code == 0) mCommandMode = true;
            return true;
        }
        case kCloseCmdMode:
            *reply = Ack(code);
            if (code == 0) mCommandMode = false;
            return true;
        case kReadVersion:
            // The version 0 reply has no place for a result code, so there the numbers are sent
            // even when a code is set.
            if (code != 0 && mVersion != 0) {
                *reply = Ack(code);
                return true;
            }
            // From version 2 on, a set text takes the place of all the numbers and is sent with
            // its length in front, without an ending zero.
            if (mVersion >= 2 && !mVersionText.empty()) {
                Put(reply, 0, 2);
                Put(reply, static_cast<uint32_t>(mVersionText.size()), 2);
                reply->insert(reply->end(), mVersionText.begin(), mVersionText.end());
                return true;
            }
            if (mVersion >= 1) {
                Put(reply, 0, 2);
                Put(reply, static_cast<uint32_t>(mHardwareNumbers[0]), 2);
                Put(reply, static_cast<uint32_t>(mHardwareNumbers[1]), 2);
            }
            for (int number : mVersionNumbers) Put(reply, static_cast<uint32_t>(number), 2);
            return true;
        case kWriteRegister:
        case kReadRegister: {
            const size_t head = mChipAddr ? 2 : 0;
            // A write item is an address and a value, a read item an address alone. With 2-byte
            // items and a chip id in front, a 10-byte payload holds two writes.
            const size_t item = commandId == kWriteRegister ? 2u * mItemWidth : mItemWidth;
            // This test must come first: it makes sure that the chip id is there and that the
            // loops below end exactly at the payload's end.
            if (payload.size() < head || (payload.size() - head) % item != 0) {
                *reply = Ack(kBadRequest);
                return true;
            }
            const uint16_t chip = mChipAddr ? static_cast<uint16_t>(Get(payload.data(), 2)) : 0;
            std::map<uint32_t, uint32_t>& memory = mRegisters[chip];
            if (commandId == kWriteRegister) {
                // The values are stored whatever return code is set; the code changes just the
                // acknowledgement.
                for (size_t at = head; at < payload.size(); at += item)
                    memory[Get(&payload[at], mItemWidth)] = Get(&payload[at + mItemWidth], mItemWidth);
                *reply = Ack(code);
                return true;
            }
            if (code != 0 && mVersion != 0) {
                *reply = Ack(code);
                return true;
            }
            if (mVersion != 0) Put(reply, 0, 2);
            for (size_t at = head; at < payload.size(); at += item)
                Put(reply, memory[Get(&payload[at], mItemWidth)], mItemWidth);
            return true;
        }
        case kReadFactoryConfig:
            if (code != 0 && mVersion != 0) {
                *reply = Ack(code);
                return true;
            }
            if (mVersion != 0) Put(reply, 0, 2);
            for (uint16_t word : mFactoryConfig) Put(reply, word, 2);
            return true;
        case kWriteOstrelLongChain:
        case kReadOstrelLongChain:
            if (code != 0) {
                *reply = Ack(code);
                return true;
            }
            return AnswerOstrel(commandId, payload, reply);
        // Commands with no case of their own are acknowledged and change nothing.
        default:
            *reply = Ack(code);
            return true;
    }
}

SimulatedBoard::Output SimulatedBoard::Shape(uint16_t commandId, const std::vector<uint8_t>& request,
                                             const std::vector<uint8_t>& reply) {
    // Answer has already run by now, so a fault spoils the reply alone: even with NoReply the
    // command has taken effect.
    const uint16_t replyId = static_cast<uint16_t>(commandId + kReplyOffset);
    Output out{MakeFrame(replyId, reply), 0};
    std::vector<Fault>* faults = nullptr;
    // A fault queued for the parameter id goes ahead of those for the whole command, but just
    // while one of them has uses left; otherwise the command's own list applies.
    if (commandId == kSetParameter && request.size() >= 2) {
        auto byParameter = mParameterFaults.find(static_cast<uint16_t>(Get(request.data(), 2)));
        if (byParameter != mParameterFaults.end() &&
            std::any_of(byParameter->second.begin(), byParameter->second.end(),
                        [](const Fault& fault) { return fault.times != 0; }))
            faults = &byParameter->second;
    }
    if (faults == nullptr) {
        auto byCommand = mFaults.find(commandId);
        if (byCommand == mFaults.end()) return out;
        faults = &byCommand->second;
    }
    for (Fault& fault : *faults) {
        if (fault.times == 0) continue;
        // A positive count is used up by one for each reply; a negative one stays as it is.
        if (fault.times > 0) --fault.times;
        out.delayMs = fault.delayMs;
        std::vector<uint8_t>& frame = out.bytes;
        switch (fault.kind) {
            case FaultKind::None:
                break;
            case FaultKind::NoReply:
                frame.clear();
                break;
            case FaultKind::HeadOnly:
                frame.resize(kHeadSize);
                break;
            case FaultKind::ReplyIdSame:
                // Writes the request's own id over the reply id, low byte first, right behind the
                // 6-byte head.
                frame[6] = static_cast<uint8_t>(commandId);
                frame[7] = static_cast<uint8_t>(commandId >> 8);
                break;
            case FaultKind::BadMagic:
                // Flipping all the bits makes sure that the byte differs from the right one.
                frame[0] ^= 0xFF;
                break;
            case FaultKind::BadTail:
                frame.back() ^= 0xFF;
                break;
            case FaultKind::ShortLength: {
                // N bytes after the head (a part of the reply id at most), then the tail.
                frame.assign(kMagic, kMagic + 4);
                // With length 1 and reply id 0x0112 the frame is the magic, a length of 1, the
                // byte 0x12 and the tail, 11 bytes in all.
                Put(&frame, static_cast<uint32_t>(fault.length), 2);
                for (int i = 0; i < fault.length; ++i)
                    frame.push_back(static_cast<uint8_t>(replyId >> (8 * i)));
                frame.insert(frame.end(), kTail, kTail + 4);
                break;
            }
            case FaultKind::Payload:
                frame = MakeFrame(replyId, fault.payload);
                break;
        }
        // One fault shapes one reply; the next waits for a later command.
        break;
    }
    return out;
}

std::vector<SimulatedBoard::Output> SimulatedBoard::Feed(const uint8_t* data, size_t length) {
    std::lock_guard<std::mutex> guard(mMutex);
    // Input may come in any pieces. An unfinished frame stays in mInput until later calls complete
    // it, and one call may answer several frames.
    mInput.insert(mInput.end(), data, data + length);
    std::vector<Output> outputs;
    for (;;) {
        // A board resynchronises on the magic, one byte at a time.
        auto start = std::search(mInput.begin(), mInput.end(), kMagic, kMagic + 4);
        if (start == mInput.end()) {
            // The last 3 bytes are kept because they may be the start of a magic whose fourth byte
            // is still to come.
            mInput.erase(mInput.begin(), mInput.end() - std::min<size_t>(mInput.size(), 3));
            break;
        }
        mInput.erase(mInput.begin(), start);
        if (mInput.size() < kHeadSize) break;
        const size_t n = Get(&mInput[4], 2);
        // The whole frame must be here before the tail is looked at, or the comparison below would
        // read past the input.
        if (mInput.size() < n + kOverhead) break;
        if (!std::equal(kTail, kTail + 4, mInput.begin() + static_cast<std::ptrdiff_t>(kHeadSize + n)) ||
            n < 2) {
            // Drops one byte instead of the claimed frame, so a real frame that starts inside a
            // false one is still found.
            mInput.erase(mInput.begin());
            continue;
        }
        Frame frame;
        frame.commandId = static_cast<uint16_t>(Get(&mInput[kHeadSize], 2));
        frame.payload.assign(mInput.begin() + kHeadSize + 2,
                             mInput.begin() + static_cast<std::ptrdiff_t>(kHeadSize + n));
        // Noted before Answer runs, since an open command changes the mode: the open that ends
        // streaming is itself recorded as sent while streaming.
        frame.streaming = !mCommandMode;
        mInput.erase(mInput.begin(), mInput.begin() + static_cast<std::ptrdiff_t>(n + kOverhead));
        std::vector<uint8_t> reply;
        if (Answer(frame.commandId, frame.payload, &reply)) {
            Output out = Shape(frame.commandId, frame.payload, reply);
            // Keeps the bytes after any fault, so a test sees what really went out. It must come
            // before the move below, which empties out.
            frame.reply = out.bytes;
            if (!out.bytes.empty()) outputs.push_back(std::move(out));
        }
        // Commands that got no answer are recorded too, with an empty reply.
        mFrames.push_back(std::move(frame));
    }
    return outputs;
}

void BindToFakeDevice(SimulatedBoard* board, FakeRadarDevice* device) {
    // The callback keeps both plain pointers, so the board and the device must live as long as it
    // may be called. Feed has released the board's mutex by the time the replies are pushed.
    device->SetCommandPeer([board, device](const std::vector<uint8_t>& written) {
        for (const SimulatedBoard::Output& out : board->Feed(written.data(), written.size()))
            device->PushCmdInput(out.bytes, out.delayMs);
    });
}

LateReplyReads ReadAfterALateReply(SimulatedBoard* board, uint16_t chip, const std::vector<uint32_t>& addrs,
                                   uint32_t lateMs, const std::function<int(uint32_t addr, uint32_t* value)>& read,
                                   const std::function<int()>& repliesDue) {
    LateReplyReads out;
    // Each address gets its own value (0x5A00, 0x5A01 and so on), so a read that takes the reply
    // meant for another address shows a wrong number. addrs needs at least one entry, as the first
    // is read below without a test.
    for (size_t i = 0; i < addrs.size(); ++i) board->SetRegister(chip, addrs[i], 0x5A00 + static_cast<uint32_t>(i));
    SimulatedBoard::Fault late;
    late.delayMs = lateMs;
    // One use, so the first read is answered late and the rest on time.
    late.times = 1;
    board->AddFault(SimulatedBoard::kReadRegister, late);
    // Taken before the read, so that the loop below can notice the late reply by the change in
    // this number.
    const int due = repliesDue();
    uint32_t value = 0;
    out.firstResult = read(addrs[0], &value);
    // The late reply reaches the line a moment after it fell due.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(lateMs + 5000);
    // The wait gives up lateMs + 5000 ms after the first read returned and goes on without
    // reporting it.
    while (repliesDue() == due && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (size_t i = 1; i < addrs.size(); ++i) {
        // Cleared so that a failed read does not show the value of the one before.
        value = 0;
        out.results.push_back(read(addrs[i], &value));
        out.got.push_back(value);
        out.expected.push_back(board->Register(chip, addrs[i]));
    }
    return out;
}

}  // namespace zolt_test
