/*
 * Sets up the global parameter record for opening a board and states the command sequence expected
 * from it. ConfigureControlOpen fills the record before the open, ControlOpenSteps reduces the
 * simulated board's frames to steps afterwards, and ControlOpenFullOrder builds the expected steps
 * from the same config, so a test can compare the two lists directly.
 */
#include "ControlOpenScenario.h"

#include "common/base/CPtrListCtrl.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace zolt_test {

namespace {
// Packs a register item into the pointer value itself, address in the upper 32 bits and value in
// the lower: 0x10 and 0x100 become 0x1000000100. Nothing is allocated, and the pointer must be 64
// bits wide and never be dereferenced.
const void* Item(uint32_t address, uint32_t value) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(uint64_t{address} << 32 | value));
}

int Detail(const SimulatedBoard::Frame& frame) {
    // The two bytes are read low byte first: 0x41, 0x00 gives 0x41. A payload shorter than two
    // bytes falls through to -1, the detail that expected steps without a parameter carry as well.
    if ((frame.commandId == 0x12 || frame.commandId == 0x01) && frame.payload.size() >= 2)
        return frame.payload[0] | frame.payload[1] << 8;
    if (frame.commandId == 0xFF && frame.payload.size() >= 2) return frame.payload[0];
    return -1;
}

// The register phases for chips in the given order: 0x01 frames addressed to each chip.
void AddRegisterPhase(std::vector<ControlOpenStep>* steps, const std::vector<int>& chips,
                      const ControlOpenConfig& config) {
    // The entries of chips are indexes into chipAddr, so they must lie in 0..3; their order is the
    // order of the frames.
    for (int chip : chips) steps->push_back({0x01, config.chipAddr[chip]});
}
}  // namespace

// GoogleTest finds this overload by name and uses it in failure messages. A detail of -1 prints as
// 0xffffffff, because std::hex shows a negative int as unsigned.
void PrintTo(const ControlOpenStep& step, std::ostream* os) {
    *os << "{0x" << std::hex << step.command << ", 0x" << step.detail << std::dec << "}";
}

std::vector<ControlOpenStep> ControlOpenSteps(const SimulatedBoard& board) {
    std::vector<ControlOpenStep> steps;
    for (const auto& frame : board.Frames()) steps.push_back({frame.commandId, Detail(frame)});
    return steps;
}

void ConfigureControlOpen(const ControlOpenConfig& config) {
    tagRADARPARAMETER& p = gRadarParameter;
    // Comes before the assignments, which it would otherwise overwrite.
    ZOLT_Interface_RadarParameter_Init(&p);
    p.fileReplayMode = 0;
    const int flag = config.allFlags ? 1 : 0;
    p.protocolInfo.SupportVersion = config.version;
    p.protocolInfo.UpdateHWInfo = flag;
    p.protocolInfo.SetDriverType = flag;
    p.protocolInfo.WriteRegister = flag;
    p.protocolInfo.WriteFPGARegister = flag;
    p.protocolInfo.ConfigSysParam = flag;
    p.peripheralDeviceInfo.COMPort = 7;
    p.peripheralDeviceInfo.Baudrate = 256000;
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    c.sourceType = 1;
    c.chipType = config.chipType;
    c.driverType = 0;
    c.dataType = 1;
    c.chipCount = config.chipCount;
    for (int i = 0; i < 4; ++i) c.chipAddr[i] = config.chipAddr[i];
    c.chipAddrSupport = 1;
    c.registerBitType = 1;
    c.SPIMerged = flag;
    c.DSRate = 1;
    c.ModCalibrationDelayTimeMS = 1;
    for (int i = 0; i < 4; ++i) c.RxChannelBit[i] = 3;
    tagRADAR_OSTREL_CONFIG_INFO& o = p.ostrelConfigInfo;
    o.useOstrel = flag;
    o.phaseShiftEnable = 1;
    for (int i = 0; i < 4; ++i) o.channelEnable[i] = 1;
    for (int i = 0; i < 8; ++i) o.channelPhase.AddData(RadarParameter_PhaseToItem(i * 45.0));
    for (int chip = 0; chip < 4; ++chip)
        for (int kind = 0; kind < 4; ++kind) {
            // The lists lie kind by kind with four chips each: kind 2, chip 1 is list 9 and gets
            // address 0x31 with value 0x101. Different addresses and values make a mixed-up list
            // visible.
            CPtrListCtrl* list = p.registerInfo.GetList(kind * 4 + chip);
            list->AddData(Item(0x10 * (kind + 1) + chip, 0x100 + chip));
            if (kind == RADAR_REGISTER_LIST_CHIPCONFIG) list->AddData(Item(0xFFFFFFFF, 0x77));
        }
    RadarControl_Get()->GetMCUFunctionList()->DeleteAll();
}

std::vector<ControlOpenStep> ControlOpenFullOrder(const ControlOpenConfig& config, const std::vector<int>& chips,
                                                  bool chipInfo, bool nop, int functions) {
    std::vector<ControlOpenStep> steps = {{0xFF, config.version}, {0xFF, config.version}, {0x00, -1}};
    // Chip types 4 to 6 go without this step.
    if (config.chipType < 4 || config.chipType > 6) steps.push_back({0x12, 0});
    steps.push_back({0x14, -1});
    if (nop) steps.push_back({0x23, -1});
    steps.push_back({0x12, 1});
    if (chipInfo) {
        for (int id : {5, 6, 7, 3}) steps.push_back({0x12, id});
        for (int i = 0; i < functions; ++i) steps.push_back({0x17, -1});
    }
    steps.push_back({0x15, -1});
    // Each round visits the whole chip list before the next begins. Chips 0 and 1 at 0x40 and 0x41
    // give 40, 41 three times, then parameter 4, then 40, 41 once more.
    for (int phase = 0; phase < 3; ++phase) AddRegisterPhase(&steps, chips, config);
    steps.push_back({0x12, 4});
    AddRegisterPhase(&steps, chips, config);
    for (uint16_t id : {0x30, 0x32, 0x33, 0x34, 0x34}) steps.push_back({id, -1});
    steps.push_back({0xFE, -1});
    return steps;
}

}  // namespace zolt_test
