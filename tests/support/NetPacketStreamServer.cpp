/*
 * Plays the remote end of a radar link for tests: one server pushes stream packets, the other
 * answers register requests. Both report to the same listener object, and the user value given at
 * creation tells the callbacks which port an event belongs to. A command enters through the
 * receive callback, which logs it, has a reply built against the register map, then damages or
 * withholds that reply if a fault is set. mMutex guards the log, registers, greeting and fault
 * settings, and is released before anything is sent.
 */
#include "NetPacketStreamServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace zolt_test {

namespace {
constexpr uint64_t kDataUser = 0;
constexpr uint64_t kCmdUser = 1;
constexpr uint32_t kRead = 16;
constexpr uint32_t kWrite = 18;
constexpr uint32_t kWriteNoAck = 20;

uint32_t Le32(const uint8_t* p) {
    // Each byte is widened before its shift, so a top byte of 0x80 or more does not overflow a
    // signed int. Bytes 78 56 34 12 give 0x12345678.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

int LocalPortOf(uint64_t socket) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    // Handles are 64 bits wide here but getsockname takes an int; a larger value would be cut to
    // some other descriptor by the cast.
    if (socket > 0x7FFFFFFF ||
        getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

NetPacketStreamServer::NetPacketStreamServer() {
    // The ports are read only when both servers exist. Otherwise both stay 0, which is how
    // IsCreated reports the failure.
    if (mDataServer.Create(0, 0, 0, this, kDataUser, "TestNetData") &&
        mCmdServer.Create(0, 0, 0, this, kCmdUser, "TestNetCmd")) {
        mDataPort = LocalPortOf(mDataServer.GetServerFd());
        mCmdPort = LocalPortOf(mCmdServer.GetServerFd());
    }
}

NetPacketStreamServer::~NetPacketStreamServer() { CloseAll(); }

int NetPacketStreamServer::DataClients() { return mDataServer.GetClientCount(); }

int NetPacketStreamServer::CmdClients() { return mCmdServer.GetClientCount(); }

bool NetPacketStreamServer::SendStream(const void* data, int length) {
    // Sockets are gathered under the client lock and used after it is released, so no send runs
    // while this function holds that lock.
    std::vector<uint64_t> sockets;
    mDataServer.LockClient();
    for (int i = 0; i < mDataServer.GetClientCount(); ++i) {
        tagCLIENTSOCKETINFO* client = mDataServer.GetClientSocketInfo_Locked(i);
        if (client != nullptr && client->closing == 0) sockets.push_back(client->socket);
    }
    mDataServer.UnlockClient();
    bool sent = !sockets.empty();
    // SendData stands left of the && so that one failed send does not keep the packet from the
    // remaining clients.
    for (uint64_t socket : sockets) sent = mDataServer.SendData(socket, data, length) != 0 && sent;
    return sent;
}

void NetPacketStreamServer::SetGreeting(std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(mMutex);
    mGreeting = std::move(bytes);
}

void NetPacketStreamServer::SetRegister(uint16_t chip, uint32_t addr, uint32_t value) {
    std::lock_guard<std::mutex> lock(mMutex);
    mRegisters[{chip, addr}] = value;
}

uint32_t NetPacketStreamServer::Register(uint16_t chip, uint32_t addr) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mRegisters.find({chip, addr});
    return it == mRegisters.end() ? 0 : it->second;
}

void NetPacketStreamServer::SetWriteResult(int32_t result) {
    std::lock_guard<std::mutex> lock(mMutex);
    mWriteResult = result;
}

void NetPacketStreamServer::SetFault(Fault fault, int times) {
    std::lock_guard<std::mutex> lock(mMutex);
    mFault = fault;
    mFaultTimes = times;
}

std::vector<NetPacketStreamServer::Request> NetPacketStreamServer::Requests() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

void NetPacketStreamServer::CloseAll() {
    mDataServer.Close();
    mCmdServer.Close();
}

bool NetPacketStreamServer::Restart() {
    CloseAll();
    return mDataServer.Create(static_cast<uint16_t>(mDataPort), 0, 0, this, kDataUser, "TestNetData") &&
           mCmdServer.Create(static_cast<uint16_t>(mCmdPort), 0, 0, this, kCmdUser, "TestNetCmd");
}

int NetPacketStreamServer::OnServerAcceptClient(uint64_t userData, tagCLIENTSOCKETINFO* client) {
    if (userData != kDataUser) return 1;
    std::vector<uint8_t> greeting;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        greeting = mGreeting;
    }
    if (!greeting.empty())
        mDataServer.SendData(client->socket, greeting.data(), static_cast<int>(greeting.size()));
    return 1;
}

// The caller must hold mMutex and pass at least 12 bytes, since the header is read and 12
// subtracted without a check. On false the reply may already hold a partial header and must be
// dropped.
bool NetPacketStreamServer::Answer(const uint8_t* request, int length, std::vector<uint8_t>* reply) {
    const uint32_t sequenceId = Le32(request);
    const uint32_t type = Le32(request + 4);
    const uint8_t* body = request + 12;
    const size_t bodyBytes = static_cast<size_t>(length) - 12;
    // u8 bit type, u32 chip flag, u16 chip, u32 4n, n addresses, u32 value bytes, values.
    if (bodyBytes < 15) return false;
    const uint16_t chip = static_cast<uint16_t>(body[5] | body[6] << 8);
    const uint32_t addressBytes = Le32(body + 7);
    // The value length sits behind the addresses, so their size is checked before it is read. One
    // address needs 11 + 4 + 4 = 19 body bytes.
    if (addressBytes % 4 != 0 || 11 + static_cast<size_t>(addressBytes) + 4 > bodyBytes) return false;
    const size_t n = addressBytes / 4;
    const uint8_t* addresses = body + 11;
    const uint32_t valueBytes = Le32(body + 11 + addressBytes);
    const uint8_t* values = body + 15 + addressBytes;
    // The sizes must add up exactly, with no trailing bytes. A write of two registers has a body
    // of 15 + 8 + 8 = 31 bytes, 43 with the header.
    if (15 + static_cast<size_t>(addressBytes) + valueBytes != bodyBytes) return false;

    PutLe32(reply, sequenceId);
    PutLe32(reply, type);
    if (type == kRead) {
        PutLe32(reply, addressBytes);
        for (size_t i = 0; i < n; ++i) {
            auto it = mRegisters.find({chip, Le32(addresses + 4 * i)});
            // A register that was not set reads as 0 and is not added to the map.
            PutLe32(reply, it == mRegisters.end() ? 0 : it->second);
        }
        return true;
    }
    if ((type == kWrite || type == kWriteNoAck) && valueBytes == addressBytes) {
        for (size_t i = 0; i < n; ++i) mRegisters[{chip, Le32(addresses + 4 * i)}] = Le32(values + 4 * i);
        PutLe32(reply, 4);
        PutLe32(reply, static_cast<uint32_t>(mWriteResult));
        return true;
    }
    return false;
}

int NetPacketStreamServer::OnServerReceiveData(uint64_t userData, tagCLIENTSOCKETINFO* client,
                                               const void* data, int length) {
    if (userData != kCmdUser || data == nullptr || length < 12) return 1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> reply;
    Fault fault;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Logged before parsing, so Requests() also shows requests that get no answer because they
        // are malformed.
        mRequests.push_back(Request{std::vector<uint8_t>(bytes, bytes + length), Le32(bytes), Le32(bytes + 4),
                                    Le32(bytes + 8)});
        if (!Answer(bytes, length, &reply)) return 1;
        // Only requests that could be answered use up a fault. A count of 2 spoils two replies,
        // while a negative count is not lowered and lasts until the next SetFault. A write has
        // already changed the registers by now, even if its reply is lost.
        fault = mFaultTimes != 0 ? mFault : Fault::None;
        if (mFaultTimes > 0) --mFaultTimes;
    }
    switch (fault) {
        case Fault::None:
            break;
        case Fault::NoReply:
            return 1;
        case Fault::ShortBody:
            // Cuts the last value but leaves the length field alone: a read of one register
            // shrinks from 16 to 12 bytes and still announces 4.
            reply.resize(reply.size() - 4);
            break;
        case Fault::ShortPayload:
            reply.resize(8);
            break;
        case Fault::HugeLength:
            // Bytes 8 to 11 are the length field, which then reads 0xFFFFFFFF.
            reply[8] = reply[9] = reply[10] = reply[11] = 0xFF;
            break;
        case Fault::WrongId:
            // XOR with a nonzero value changes the id whatever it was; 1 becomes 0x5B.
            reply[0] ^= 0x5A;
            break;
        // Dropped by the server the normal way: the client sees its connection end.
        case Fault::CloseMidRequest:
            return 0;
    }
    mCmdServer.SendData(client->socket, reply.data(), static_cast<int>(reply.size()));
    return 1;
}

}  // namespace zolt_test
