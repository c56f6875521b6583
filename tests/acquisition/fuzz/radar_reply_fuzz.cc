// Replies of any shape to the protocol's open, version, register read and get-parameter
// exchanges: whatever the board sends, nothing is read past the reply and the stored state stays
// within its limits. Input: byte 0 picks the operation (bits 0-1) and the version negotiated
// before it (bits 2-3), byte 1 the item count (below 40), the rest is what the board sends.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dataprocess/acquisition/devices/CRadarProtocolDevice.h"
#include "tests/support/FakeRadarDevice.h"

namespace {
std::vector<uint8_t> OpenReply(int version) {
    std::vector<uint8_t> frame = {
        0xFD, 0xFC, 0xFB, 0xFA, 0x08, 0x00, 0xFF, 0x01, 0x00, 0x00, static_cast<uint8_t>(version),
        0x00, 0x00, 0x01, 0x04, 0x03, 0x02, 0x01};
    return frame;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int operation = data[0] & 3;
    const int version = (data[0] >> 2) & 3;
    const int n = data[1] % 40;
    zolt_test::FakeRadarDevice device;
    device.SetCmdInputEnded(true);  // a short reply ends at once instead of after its time-out
    device.SetCallLogEnabled(false);
    CRadarProtocolDevice protocol(&device);
    // The board answers once a request is written: the protocol drops whatever waits before it
    // asks. The input is the answer to the first request after the open.
    std::vector<std::vector<uint8_t>> replies;
    if (operation != 0) replies.push_back(OpenReply(version));
    replies.emplace_back(data + 2, data + size);
    size_t next = 0;
    device.SetCommandPeer([&](const std::vector<uint8_t>&) {
        if (next < replies.size()) device.PushCmdInput(replies[next++]);
    });
    if (operation != 0 && !protocol.OpenCmdMode(0, version)) std::abort();
    std::vector<uint32_t> addr(static_cast<size_t>(n), 0x12), values(static_cast<size_t>(n), 0);
    std::vector<uint16_t> ids(static_cast<size_t>(n), 7);
    switch (operation) {
        case 0:
            protocol.OpenCmdMode(0, version);
            if (protocol.GetProtocolVersion() > 3 || protocol.GetWriteBufferMaxSize() < 32 ||
                protocol.GetWriteBufferMaxSize() > 1024)
                std::abort();
            break;
        case 1: {
            protocol.UpdateVersion();
            CBaseStringA text;
            protocol.GetVersionText(&text);
            // A failed read leaves "Unknown"; any other text came out of the reply.
            if (text.GetLength() > static_cast<int>(size) && std::strcmp(text.GetString(), "Unknown") != 0)
                std::abort();
            break;
        }
        case 2:
            protocol.ReadRegisterItemList(version == 2 ? 2 : 1, version & 1, 0x40, addr.data(), values.data(),
                                          n);
            break;
        case 3:
            protocol.GetParameter(0x20, n, ids.data(), values.data(), 100);
            break;
    }
    return 0;
}
