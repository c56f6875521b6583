// A host program built against an installed copy: it puts the command protocol over a serial
// device of its own (RadarProtocol_CreateInterface), uses it through IRadarProtocol and deletes
// it again. The board is protocol_board.py on a pseudo-terminal.
// Argument: the terminal's path.
#include <ZOLT_Common.h>
#include <ZOLT_DataProcess.h>

#include <cstdio>
#include <cstring>

namespace {
constexpr int kRegisterA32D32 = 2;
constexpr int kWithChipAddr = 1;
constexpr uint16_t kChipAddr = 0x40;
// Sizes the three arrays and is the count given to both list calls, so the list length is changed
// here alone.
constexpr int kRegisterCount = 25;

// Returns 1 so that a failed step is reported and becomes the exit status in one return statement.
int Fail(const char* what) {
    std::printf("protocol host: %s\n", what);
    return 1;
}

// Everything the host does with the protocol object, through its interface alone.
int UseProtocol(IRadarProtocol* protocol) {
    // The register calls run between OpenCmdMode and CloseCmdMode. A failed step returns at once
    // without closing the mode; main still deletes the protocol and closes the device.
    if (!protocol->OpenCmdMode(0, 3)) return Fail("the board did not open command mode");
    std::printf("protocol host: protocol version %d, board buffer %d bytes\n", protocol->GetProtocolVersion(),
                protocol->GetWriteBufferMaxSize());
    if (!protocol->UpdateVersion()) return Fail("the board did not tell its version");

    // back starts as zeros, which no expected value equals, so a read that fills nothing cannot
    // pass the comparison.
    uint32_t addr[kRegisterCount], value[kRegisterCount], back[kRegisterCount] = {};
    for (int i = 0; i < kRegisterCount; ++i) {
        // Addresses step by 4 and the lower value bytes grow at different rates: entry 7 is
        // 0xA5070E15 at 0x101C. A shifted entry or swapped bytes therefore shows up.
        addr[i] = 0x1000u + 4u * static_cast<uint32_t>(i);
        value[i] = 0xA5000000u + 0x00010203u * static_cast<uint32_t>(i);
    }
    if (!protocol->WriteRegisterItemList(kRegisterA32D32, kWithChipAddr, kChipAddr, addr, value,
                                         kRegisterCount))
        return Fail("the register list was not written");
    if (!protocol->ReadRegisterItemList(kRegisterA32D32, kWithChipAddr, kChipAddr, addr, back,
                                        kRegisterCount))
        return Fail("the register list was not read");
    if (std::memcmp(value, back, sizeof value) != 0) return Fail("the registers read back differ");
    uint32_t one = 0;
    // Entry 7 alone must give what the list call wrote, so the single and list forms have to
    // agree.
    if (!protocol->ReadRegisterItem(kRegisterA32D32, kWithChipAddr, kChipAddr, addr[7], &one) ||
        one != value[7])
        return Fail("one register did not read back");
    std::printf("protocol host: %d registers written %d and read %d to a frame, read back unchanged\n",
                kRegisterCount, protocol->GetRegisterItemWriteMaxCount(kRegisterA32D32, kWithChipAddr),
                protocol->GetRegisterItemReadMaxCount(kRegisterA32D32, kWithChipAddr));
    if (!protocol->CloseCmdMode()) return Fail("the board did not close command mode");
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Fail("usage: protocol_host <terminal>");
    IRadarDevice* device = ZOLT_Interface_RadarDevice_Serial_Create();
    if (!ZOLT_Interface_RadarDevice_Serial_OpenByPortName(device, argv[1], 115200, 3, 0, 0, 2000)) {
        ZOLT_Interface_RadarDevice_Serial_Destroy(device);
        return Fail("the terminal did not open");
    }
    // The concrete pointer is kept for GetVersionText below; UseProtocol gets the interface
    // pointer to the same object.
    CRadarProtocolDevice* made = RadarProtocol_CreateInterface(device);
    IRadarProtocol* protocol = made;
    int result = UseProtocol(protocol);
    if (result == 0) {
        CBaseStringA version;
        made->GetVersionText(&version);
        std::printf("protocol host: board version \"%s\"\n", version.GetString());
    }
    // The protocol was built over the device, so it goes first, before the port is closed and the
    // device destroyed. This also runs after a failed UseProtocol.
    RadarProtocol_DeleteInterface(protocol);
    ZOLT_Interface_RadarDevice_Serial_Close(device);
    ZOLT_Interface_RadarDevice_Serial_Destroy(device);
    if (result == 0) std::printf("protocol host: ok\n");
    return result;
}
