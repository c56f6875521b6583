#pragma once
// A server of a radar stream for the network client device, on two packet-mode
// CTCPSocketServers at ports the kernel chose: stream packets go to every client of the data
// port; register requests on the command port ({sequence, type, length} header, then the body)
// are logged and answered from a register memory of its own. Its parser is its own, written from
// the request table. Faults: no reply, a reply payload below 12 bytes, a huge length field, a
// wrong sequence id, closing the command port mid-request.
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "common/comm/CTCPSocketServer.h"

namespace zolt_test {

class NetPacketStreamServer : public IServerSocketListener {
public:
    // ShortBody: the reply body one value short; ShortPayload: 8 bytes in all.
    enum class Fault { None, NoReply, ShortBody, ShortPayload, HugeLength, WrongId, CloseMidRequest };
    struct Request {
        std::vector<uint8_t> bytes;  // the whole payload
        uint32_t sequenceId;
        uint32_t type;
        uint32_t length;
    };

    NetPacketStreamServer();
    ~NetPacketStreamServer() override;
    NetPacketStreamServer(const NetPacketStreamServer&) = delete;
    NetPacketStreamServer& operator=(const NetPacketStreamServer&) = delete;

    bool IsCreated() const { return mDataPort != 0 && mCmdPort != 0; }
    int DataPort() const { return mDataPort; }
    int CmdPort() const { return mCmdPort; }
    int DataClients();
    int CmdClients();
    // One packet to every data client; false when there is none or a send failed.
    bool SendStream(const void* data, int length);
    // Sends every stream packet to a client at the moment it is accepted.
    void SetGreeting(std::vector<uint8_t> bytes);

    void SetRegister(uint16_t chip, uint32_t addr, uint32_t value);
    uint32_t Register(uint16_t chip, uint32_t addr);
    // Write results answered to types 18 and 20 (default 1).
    void SetWriteResult(int32_t result);
    // The reply to the next requests; times: how many (-1 all).
    void SetFault(Fault fault, int times = -1);
    std::vector<Request> Requests();

    // Both servers closed, then made again on the same ports.
    void CloseAll();
    bool Restart();

private:
    int OnServerAcceptClient(uint64_t userData, tagCLIENTSOCKETINFO* client) override;
    int OnServerReceiveData(uint64_t userData, tagCLIENTSOCKETINFO* client, const void* data,
                            int length) override;
    // The reply payload to a request; false: none.
    bool Answer(const uint8_t* request, int length, std::vector<uint8_t>* reply);

    CTCPSocketServer mDataServer;
    CTCPSocketServer mCmdServer;
    int mDataPort = 0;
    int mCmdPort = 0;
    std::mutex mMutex;
    std::map<std::pair<uint16_t, uint32_t>, uint32_t> mRegisters;
    int32_t mWriteResult = 1;
    Fault mFault = Fault::None;
    int mFaultTimes = 0;
    std::vector<Request> mRequests;
    std::vector<uint8_t> mGreeting;
};

// The port a listening or connected socket is bound to; 0 when it cannot be read.
int LocalPortOf(uint64_t socket);

}  // namespace zolt_test
