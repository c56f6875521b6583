// Opening the device of the record's source type and writing the configuration to its board:
// work mode, system parameters, MCU functions, register lists and the Ostrel set-up, each step
// only when its [PROTOCOL] flag asks for it. A failing step closes the device and leaves its text
// for the host.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/base/little_endian_internal.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarControlTurn_internal.h"
#include "dataprocess/acquisition/devices/CRadarDevice_DevKX2.h"
#include "dataprocess/acquisition/devices/CRadarDevice_DevKX4.h"
#include "dataprocess/acquisition/devices/CRadarDevice_LibUSB.h"
#include "dataprocess/acquisition/devices/CRadarDevice_Serial.h"
#include "dataprocess/acquisition/devices/CRadarDevice_USBAdapter.h"
#include "dataprocess/acquisition/devices/CRadarProtocolDevice.h"
#include "dataprocess/parameter/OstrelTable.h"
#include "dataprocess/parameter/RadarChannelCount.h"
#include "dataprocess/parameter/RadarNumberBounds_internal.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
// The command-mode time-out is this many milliseconds for each chip in use, so 150 for one chip
// and 600 for four.
constexpr uint32_t kCmdModeMsPerChip = 150;
constexpr uint16_t kFPGAChipAddr = 0x3A;
// An entry with this address is left out by WriteRegisterList, except for chip types 4 to 6, where
// it is passed on to the device.
constexpr uint32_t kSkippedAddress = 0xFFFFFFFFu;
constexpr int kMaxChips = 4;

// Ostrel phase-shift rows: 4 channels of 6 words each; a command carries (buffer - 14) / 48 rows.
constexpr int kPhaseWordsPerChannel = 6;
// With 4 channels this gives 24 words a row, and so 48 bytes in kPhaseShiftBytesPerRow.
constexpr int kPhaseWordsPerRow = OSTREL_CHANNEL_COUNT * kPhaseWordsPerChannel;
constexpr int kPhaseShiftFrameOverhead = 14;
constexpr int kPhaseShiftBytesPerRow = 2 * kPhaseWordsPerRow;

bool IsReplay() { return gRadarParameter.fileReplayMode != 0; }

tagRADAR_CHIPCONFIG_INFO& Chips() { return gRadarParameter.chipConfigInfo; }

// The per-chip arrays hold four chips and the command time-out grows with the count: whatever
// the record says, 1 to 4 chips are used.
int ChipCount() { return std::clamp(Chips().chipCount, 1, kMaxChips); }

// ChipCount keeps the factor within 1 to 4, so a wrong count in the record can neither make the
// time-out zero nor overflow the product.
uint32_t CmdModeTimeoutMs() { return static_cast<uint32_t>(ChipCount()) * kCmdModeMsPerChip; }

// Callers may pass no error object; the text is then dropped and the 0 they return is the only
// sign of failure.
void SetError(CBaseStringA* error, const char* text) {
    if (error != nullptr) error->Set(text);
}

// Chip types with their own work mode handling on the board (Sarvo, Vorn, VornV).
bool IsChipType4To6(int chipType) { return chipType >= 4 && chipType <= 6; }

// Type 4 has four channels, type 5 has three, and every other type, 6 included, has two.
// SetDriverType uses this as the upper limit for the channel count the factory reports.
int RxChannelsPerChip(int chipType) { return chipType == 4 ? 4 : chipType == 5 ? 3 : 2; }

// An Ostrel in use fixes the count at 4, whatever the chips are. Otherwise the chips count
// together only when they share the time by TDM: two chips of type 6 give 3 * 2 = 6 with TDM and 3
// without it.
int TxChannelCount() {
    const tagRADAR_CHIPCONFIG_INFO& chips = Chips();
    if (gRadarParameter.ostrelConfigInfo.useOstrel != 0) return 4;
    return (chips.chipType == 6 ? 3 : 1) * (chips.TxUseTDM != 0 ? ChipCount() : 1);
}

// Tells the serial and libusb opens whether command mode is needed at all. It must cover each step
// RunProtocolSteps can take, since a step whose flag is missing here would be passed over when it
// is the only one asked for.
bool ProtocolStepsWanted() {
    const tagRADAR_PROTOCOL_INFO& flags = gRadarParameter.protocolInfo;
    return flags.SetDriverType != 0 || flags.WriteRegister != 0 || flags.ConfigSysParam != 0 ||
           gRadarParameter.ostrelConfigInfo.useOstrel != 0;
}

// The factory's chip count, stored within 1..4.
void StoreFactoryChipCount(int count) {
    const int bounded = std::clamp(count, 1, kMaxChips);
    if (bounded != count)
        DbgOutputA(DBG_LEVEL_WARNING, "Factory chipCount(%d) out of range, %d used\r\n", count, bounded);
    // SetDriverType loops over the per-chip arrays with this stored count directly, not through
    // ChipCount, so it has to be bounded before it is stored.
    Chips().chipCount = bounded;
}

// One Ostrel phase-shift row entry of a channel: the phase table row nearest the wanted phase,
// with the channel's own words 6 and 12 between its words.
void PhaseShiftEntry(int channel, double phase, uint16_t* entry) {
    // The count is filled in by the table call and must be passed on with the same table, as
    // GetGainIndex searches only that many values. The caller provides room for all six words of
    // the entry.
    int count = 0;
    const double* values = OstrelTable_GetPhaseValueTable(count);
    uint16_t row[4];
    OstrelTable_GetPhaseRegisterInfo(OstrelTable_GetGainIndex(values, count, phase), row);
    const uint16_t* channelRegs = gRadarParameter.ostrelConfigInfo.channelRegister[channel];
    entry[0] = row[0];
    entry[1] = row[1];
    entry[2] = channelRegs[6];
    entry[3] = row[2];
    entry[4] = channelRegs[12];
    entry[5] = row[3];
}
}  // namespace

// Replay comes before the source type, so a replay gets the file device even when the record still
// names a board. The result is null for a source type out of range or a slot without a device, and
// callers have to check for it.
IRadarDevice* CRadarControl::GetCurrentDevice() {
    if (IsReplay()) return mDevices[RADAR_CONTROL_DEVICE_FILE].get();
    const int sourceType = Chips().sourceType;
    // The source type comes from the record and is used as an array index, so it is bounded first.
    // The test relies on the serial and net client values being the ends of the range of live
    // devices.
    if (sourceType < RADAR_CONTROL_DEVICE_SERIAL || sourceType > RADAR_CONTROL_DEVICE_NETCLIENT) return nullptr;
    return mDevices[sourceType].get();
}

// Compares by identity only and never touches the object, so a stale pointer can be asked about
// too. Null is refused first because an empty slot also holds null and would match it.
bool CRadarControl::OwnsDevice(const IRadarDevice* device) const {
    if (device == nullptr) return false;
    for (const std::unique_ptr<IRadarDevice>& member : mDevices)
        if (member.get() == device) return true;
    return false;
}

int CRadarControl::OpenDevice(CBaseStringA* error) {
    // The turn is kept until the function returns, so the open, the register writes and a closing
    // after failure form one control call. CloseDevice takes a turn of its own inside this one, so
    // mTurns has to grant a second turn to the thread that already holds one.
    CRadarControlTurn turn(mTurns, mSourceFilter.GetName(), "OpenDevice");
    if (!turn.Held()) {
        SetError(error, "OpenDevice refused on a pipeline thread: another control call runs");
        return 0;
    }
    // A replay has no board to open or configure, so this counts as success and the source type is
    // not looked at.
    if (IsReplay()) return 1;
    int opened = 0;
    switch (Chips().sourceType) {
        case RADAR_CONTROL_DEVICE_SERIAL:
            opened = OpenSerialDevice(error);
            break;
        case RADAR_CONTROL_DEVICE_LIBUSB:
            opened = OpenLibUSBDevice(error);
            break;
        case RADAR_CONTROL_DEVICE_DEVKX2:
            opened = OpenDevKX2Device(error);
            break;
        case RADAR_CONTROL_DEVICE_DEVKX4:
            opened = OpenDevKX4Device(error);
            break;
        case RADAR_CONTROL_DEVICE_USBADAPTER:
            opened = OpenUSBAdapterDevice(error);
            break;
        case RADAR_CONTROL_DEVICE_NETCLIENT:
            return 1;  // the client connects when started
        default:
            SetError(error, "Device Type Invalid");
            return 0;
    }
    // A step can fail with the port open and the board still in command mode, so the device is
    // closed here once for all transports. CloseDevice takes no error object, which keeps the text
    // of the failed step for the host.
    if (!opened) CloseDevice();
    return opened;
}

// Until a transport's device class is built its branch can only fail with its open text.
int CRadarControl::ReportDeviceMissing(int row, CBaseStringA* error, const char* text) {
    DbgOutputA(DBG_LEVEL_WARNING, "Device<%s> not available\r\n", RadarControl_DeviceRow(row).className);
    SetError(error, text);
    return 0;
}

// The adapter's lock is held through the open and the register writes, so a reader thread's UART
// read never comes between them.
int CRadarControl::OpenUSBAdapterDevice(CBaseStringA* error) {
    // The cast gives null both for an empty slot and for a device of another class, so the one
    // test below covers both.
    auto* adapter = dynamic_cast<CRadarDevice_USBAdapter*>(mDevices[RADAR_CONTROL_DEVICE_USBADAPTER].get());
    if (adapter == nullptr) return ReportDeviceMissing(RADAR_CONTROL_DEVICE_USBADAPTER, error, "USB_Adapter Open Failed");
    // The guard ends with this function, so the lock has already been released when OpenDevice
    // closes the adapter after a failure.
    CAutoBaseLock guard(adapter->GetLock());
    if (!adapter->Open(static_cast<uint32_t>(gRadarParameter.chipConfigInfo.UARTBaudrate))) {
        SetError(error, "USB_Adapter Open Failed");
        return 0;
    }
    // The register lists are the one configuration step on this transport; the driver type, system
    // parameter and Ostrel settings are not looked at here.
    if (gRadarParameter.protocolInfo.WriteRegister != 0 && !WriteRadarRegister()) {
        SetError(error, "USB_Adapter Write Register Failed");
        return 0;
    }
    return 1;
}

int CRadarControl::OpenSerialDevice(CBaseStringA* error) {
    const tagRADAR_PERIPHERALDEVICE_INFO& port = gRadarParameter.peripheralDeviceInfo;
    const tagRADAR_PROTOCOL_INFO& flags = gRadarParameter.protocolInfo;
    auto* serial = dynamic_cast<CRadarDevice_Serial*>(mDevices[RADAR_CONTROL_DEVICE_SERIAL].get());
    // OpenCheck is told whether steps follow, because RunProtocolSteps expects to find the board
    // in command mode already.
    const int needsCmd = ProtocolStepsWanted() ? 1 : 0;
    // The order matters: the port must be open before OpenCheck can talk to the board over it.
    // When the port opens but the check fails, it is still open on return and OpenDevice closes
    // it.
    if (serial == nullptr || !serial->OpenSerial(port.COMPort, static_cast<uint32_t>(port.Baudrate)) ||
        !serial->OpenCheck(static_cast<uint32_t>(flags.SupportVersion), needsCmd, flags.UpdateHWInfo,
                           CmdModeTimeoutMs())) {
        CBaseStringA text;
        text.Format("COM(%d) Open Failed, Baudrate=%d", port.COMPort, port.Baudrate);
        SetError(error, text.GetString());
        return 0;
    }
    if (!needsCmd) return 1;
    // The same object goes in twice, once for each interface: the protocol sends the commands and
    // the device ends command mode.
    return RunProtocolSteps(serial, serial, error);
}

int CRadarControl::OpenLibUSBDevice(CBaseStringA* error) {
    const tagRADAR_PERIPHERALDEVICE_INFO& usb = gRadarParameter.peripheralDeviceInfo;
    const tagRADAR_PROTOCOL_INFO& flags = gRadarParameter.protocolInfo;
    auto* device = dynamic_cast<CRadarDevice_LibUSB*>(mDevices[RADAR_CONTROL_DEVICE_LIBUSB].get());
    // Passed to Open so that the board is left in command mode when steps follow; without steps
    // the open is the whole job.
    const int needsCmd = ProtocolStepsWanted() ? 1 : 0;
    if (device == nullptr || !device->Open(usb.USBBus, usb.USBPort, usb.USBVID, usb.USBPID,
                                           static_cast<uint32_t>(flags.SupportVersion), needsCmd,
                                           flags.UpdateHWInfo, CmdModeTimeoutMs())) {
        SetError(error, "LibUSB Open Failed");
        return 0;
    }
    if (!needsCmd) return 1;
    return RunProtocolSteps(device, device, error);
}

// The command-mode steps of the serial and libusb boards; the board is in command mode already.
int CRadarControl::RunProtocolSteps(IRadarDevice* device, IRadarProtocol* protocol, CBaseStringA* error) {
    const tagRADAR_PROTOCOL_INFO& flags = gRadarParameter.protocolInfo;
    // The driver type goes first because driver type 1 reads the factory configuration and
    // replaces the chip count, the sizes and the rate in the record, which the later steps then
    // use.
    if (flags.SetDriverType != 0 && !SetDriverType(protocol)) {
        SetError(error, "LibUSB Set Driver Type Failed");
        return 0;
    }
    if (flags.ConfigSysParam != 0 && !ConfigSysParam(protocol)) {
        SetError(error, "LibUSB Set System Paramter Failed");
        return 0;
    }
    // The register lists go out through GetCurrentDevice and not through the protocol passed in,
    // so the source type in the record must still name this device.
    if (flags.WriteRegister != 0 && !WriteRadarRegister()) {
        SetError(error, "LibUSB Write Register Failed");
        return 0;
    }
    if (gRadarParameter.ostrelConfigInfo.useOstrel != 0 && !ConfigOstrel(protocol)) {
        SetError(error, "LibUSB Set Ostrel Setting Failed");
        return 0;
    }
    DbgOutputA(DBG_LEVEL_INFO, "StopCmdMode!\r\n");
    // Reached only when each wanted step has succeeded. After a failure the board stays in command
    // mode until OpenDevice closes it.
    device->StopCmdMode();
    return 1;
}

// The FPGA board: open for the chip type, then, when anything is to be configured, the steps
// with the sensor output stopped; starting the output again is the last step.
int CRadarControl::OpenDevKX2Device(CBaseStringA* error) {
    const tagRADAR_PROTOCOL_INFO& flags = gRadarParameter.protocolInfo;
    tagRADAR_CHIPCONFIG_INFO& chips = Chips();
    auto* board = dynamic_cast<CRadarDevice_DevKX2*>(mDevices[RADAR_CONTROL_DEVICE_DEVKX2].get());
    if (board == nullptr || !board->Open(chips.chipType)) {
        SetError(error, "DEVKX2 Open Failed");
        return 0;
    }
    // The FPGA register flag counts here, unlike in ProtocolStepsWanted, because this board has an
    // FPGA list of its own. With nothing to configure the output is never stopped.
    if (flags.SetDriverType == 0 && flags.WriteRegister == 0 && flags.WriteFPGARegister == 0 &&
        flags.ConfigSysParam == 0)
        return 1;
    board->StartCmdMode(static_cast<uint32_t>(flags.SupportVersion), CmdModeTimeoutMs());
    if (flags.SetDriverType != 0) {
        board->SetDataType(chips.dataType);
        // Chip types 4 to 6 have their own work mode handling, so they are given the data type but
        // no DSP output type.
        if (!IsChipType4To6(chips.chipType) && !board->SetDspOutputType(chips.dspOutputType)) {
            SetError(error, "DEVKX2 Config Driver Type Failed");
            return 0;
        }
    }
    // The second argument is the channel total over all chips: two chips of type 4 give 4 * 2 = 8,
    // two of type 0 give 2 * 2 = 4. Types 5 and 6 skip the step, and that is not an error.
    if (flags.ConfigSysParam != 0 && chips.chipType != 5 && chips.chipType != 6 &&
        !board->SetCascadingMode(ChipCount(), (chips.chipType == 4 ? 4 : 2) * ChipCount())) {
        SetError(error, "DEVKX2 Set System Parameter Failed");
        return 0;
    }
    if (flags.WriteRegister != 0 && !WriteRadarRegister()) {
        SetError(error, "DEVKX2 Write Register Failed");
        return 0;
    }
    if (flags.WriteFPGARegister != 0 && !WriteFPGARegister()) {
        SetError(error, "DEVKX2 Write FPGA Register Failed");
        return 0;
    }
    // Checked here because it starts the sensor output again; if it fails the board would count as
    // open but deliver no data.
    if (!board->StopCmdMode()) {
        SetError(error, "DEVKX2 Start Data Transfer Failed");
        return 0;
    }
    return 1;
}

// The Ethernet board: connect, read what the board is when asked, then the configuration steps in
// command mode. Command mode is asked for whatever the open found (its result is not checked).
int CRadarControl::OpenDevKX4Device(CBaseStringA* error) {
    const tagRADAR_NETDATA_INFO& net = gRadarParameter.netDataInfo;
    const tagRADAR_PROTOCOL_INFO& flags = gRadarParameter.protocolInfo;
    const uint32_t version = static_cast<uint32_t>(flags.SupportVersion);
    // The extra zero byte ends the text even when the address fills the whole field of the record,
    // which Open and the error text below both depend on.
    char address[sizeof net.ServerAddr + 1] = {};
    std::memcpy(address, net.ServerAddr, sizeof net.ServerAddr);
    auto* board = dynamic_cast<CRadarDevice_DevKX4*>(mDevices[RADAR_CONTROL_DEVICE_DEVKX4].get());
    if (board == nullptr ||
        !board->Open(address, net.DataPort, net.CmdPort, version, flags.UpdateHWInfo, CmdModeTimeoutMs())) {
        CBaseStringA text;
        text.Format("DEVKX4(ip=%s, dataport=%d, cmdport=%d) Open Failed", address, net.DataPort, net.CmdPort);
        SetError(error, text.GetString());
        return 0;
    }
    board->StartCmdMode(version, CmdModeTimeoutMs());
    if (flags.SetDriverType != 0 && !SetDriverType(board)) {
        SetError(error, "DEVKX4 Set Driver Type Failed");
        return 0;
    }
    // Comes after the driver type for the same reason as in RunProtocolSteps: a factory read may
    // have changed the chip count and the rate.
    if (flags.ConfigSysParam != 0 && !ConfigSysParam(board)) {
        SetError(error, "DEVKX4 Set System Paramter Failed");
        return 0;
    }
    if (flags.WriteRegister != 0 && !WriteRadarRegister()) {
        SetError(error, "DEVKX4 Write Register Failed");
        return 0;
    }
    if (flags.WriteFPGARegister != 0 && !WriteFPGARegister()) {
        SetError(error, "DEVKX4 Write FPGA Register Failed");
        return 0;
    }
    // Command mode was started without looking at the flags, so it is ended here even when no step
    // was asked for.
    board->StopCmdMode();
    return 1;
}

void CRadarControl::CloseDevice() {
    CRadarControlTurn turn(mTurns, mSourceFilter.GetName(), "CloseDevice");
    // OpenDevice opens nothing for a replay, so there is nothing to close either.
    if (!turn.Held() || IsReplay()) return;
    // The device is picked by the source type as it is now, not as it was at the open. Whoever
    // changes the source type has to close first, or the device that was opened stays open.
    if (Chips().sourceType == RADAR_CONTROL_DEVICE_SERIAL) {
        if (auto* serial = dynamic_cast<CRadarDevice_Serial*>(mDevices[RADAR_CONTROL_DEVICE_SERIAL].get()))
            serial->CloseSerial();
    } else if (Chips().sourceType == RADAR_CONTROL_DEVICE_LIBUSB) {
        if (auto* usb = dynamic_cast<CRadarDevice_LibUSB*>(mDevices[RADAR_CONTROL_DEVICE_LIBUSB].get())) usb->Close();
    }
    if (Chips().sourceType == RADAR_CONTROL_DEVICE_DEVKX2) {
        if (auto* board = dynamic_cast<CRadarDevice_DevKX2*>(mDevices[RADAR_CONTROL_DEVICE_DEVKX2].get()))
            board->Close();
    }
    if (Chips().sourceType == RADAR_CONTROL_DEVICE_DEVKX4) {
        if (auto* board = dynamic_cast<CRadarDevice_DevKX4*>(mDevices[RADAR_CONTROL_DEVICE_DEVKX4].get()))
            board->Close();
    }
    if (Chips().sourceType == RADAR_CONTROL_DEVICE_USBADAPTER) {
        auto* adapter = dynamic_cast<CRadarDevice_USBAdapter*>(mDevices[RADAR_CONTROL_DEVICE_USBADAPTER].get());
        if (adapter != nullptr) adapter->Close();
    }
    // The other transports close through their own classes once they are built.
}

// Sends the work mode that belongs to the driver type. Chip types 4 to 6 and unknown driver types
// need no command and count as success. Driver type 1 goes the other way: it sends no mode but
// takes the settings from the board into the record.
int CRadarControl::SetDriverType(IRadarProtocol* protocol) {
    tagRADAR_CHIPCONFIG_INFO& chips = Chips();
    if (IsChipType4To6(chips.chipType)) return 1;
    switch (chips.driverType) {
        case 0: return protocol->SetDataTransferMode();
        case 10: return protocol->SetMTTMode();
        case 11: return protocol->SetVitalSignMode();
        case 12: return protocol->SetABDMode();
        case 13: return protocol->SetGRMode();
        case 1: {
            int count = 0, count2 = 0, rxChannels = 0, dataType = 0, cols = 0, chirps = 0, dsRate = 0;
            // Nothing in the record is touched before the read has succeeded, so a failure leaves
            // the host's settings as they were.
            if (!protocol->ReadFactoryConfig(&count, &count2, &rxChannels, &dataType, &cols, &chirps, &dsRate))
                return 0;
            StoreFactoryChipCount(count);
            chips.dataType = dataType;
            chips._1DFFTOutputCols = cols;
            chips.chirpsPerFrame = chirps;
            chips.DSRate = dsRate;
            // No receive channel reported: no bit is set.
            const int d = std::min(rxChannels, RxChannelsPerChip(chips.chipType));
            // The bits are added with OR, so channels the host has already enabled stay enabled
            // even when the factory reports fewer.
            if (d > 0)
                for (int chip = 0; chip < chips.chipCount; ++chip) chips.RxChannelBit[chip] |= (1 << d) - 1;
            // The sizes that depend on the factory values follow them, so samples per chirp equals
            // the output columns and the second FFT size equals the chirps per frame.
            chips.samplesPerChirp = chips._1DFFTOutputCols;
            chips._2DFFTCalcSize = chips.chirpsPerFrame;
            return 1;
        }
        default: return 1;
    }
}

int CRadarControl::ConfigSysParam(IRadarProtocol* protocol) {
    const tagRADAR_CHIPCONFIG_INFO& chips = Chips();
    // Only driver type 0, the one that SetDriverType puts into data transfer mode, takes these
    // parameters; for the others the step succeeds without sending anything.
    if (chips.driverType != 0) return 1;
    const int chipCount = ChipCount();
    // The interface, cascading and NOP answers are not needed for streaming: not checked.
    if (chips.sourceType == RADAR_CONTROL_DEVICE_DEVKX4)
        protocol->SetInterfaceType(chips.dspOutputType, chips.chipType, chips.configInterface);
    protocol->SetCascadingMode(chipCount, TxChannelCount(), RadarParameter_GetEnabledRxChannelCount(&gRadarParameter));
    // Sent only for a pair of chips of types 0 to 3. The first argument is reduced to 0 or 1,
    // whatever non-zero value the record holds.
    if (chipCount == 2 && chips.chipType >= 0 && chips.chipType <= 3)
        protocol->SetNOPConfig(chips.enableHWAdcReset != 0 ? 1 : 0, 0, 0, nullptr, nullptr);
    // The one answer that decides the result: if the rate is refused, the commands below are not
    // sent.
    if (!protocol->SetDSRate(chips.DSRate)) return 0;
    // The chip addresses, register width, data wrapper and MCU functions are sent only to boards
    // that report a protocol version of 3 or more.
    if (protocol->GetProtocolVersion() > 2) {
        protocol->SetChipInfo(chipCount, chips.chipAddr);
        protocol->SetRegisterBitType(chips.registerBitType);
        protocol->EnableMCUDataWrapper(chips.MCUDataWrapper);
        const int count = mMCUFunctionList.GetCount();
        for (int i = 0; i < count; ++i) {
            // Each list item is a number kept in a pointer, not an address to follow: the id is in
            // bits 32 to 47 and the value in the low 32 bits. The item 0x1200000034 gives id 0x12
            // and value 0x34. This packing needs 64-bit pointers.
            const uint64_t item = reinterpret_cast<uintptr_t>(mMCUFunctionList.GetAt(i));
            const int id = static_cast<int>((item >> 32) & 0xFFFF);
            const int value = static_cast<int>(static_cast<uint32_t>(item));
            DbgOutputA(DBG_LEVEL_INFO, "SetMCUFunction 0x%04x=0x%04x\r\n", static_cast<unsigned>(id),
                       static_cast<unsigned>(value));
            protocol->SetMCUFunction(id, value);
        }
    }
    // The padding sizes go out only for data type 2. For other types the mode is sent all the
    // same, switched off and with -1 in each field, so that a setting from an earlier run does not
    // remain.
    if (chips.dataType == 2)
        protocol->Set1DFFTPadZeroMode(1, chips.rawSampleSize, chips._1DFFTCalcSize, 0, chips._1DFFTOutputCols,
                                      chips._1DFFTWindowType, chips._1DFFTInputMagnification);
    else
        protocol->Set1DFFTPadZeroMode(0, -1, -1, -1, -1, -1, -1);
    return 1;
}

// Sends the chip registers, the rotation timing, the phase-shift set-up and then the phase rows in
// blocks. The first refused command ends it, so a failure can leave the Ostrel partly configured.
int CRadarControl::ConfigOstrel(IRadarProtocol* protocol) {
    tagRADAR_OSTREL_CONFIG_INFO& ostrel = gRadarParameter.ostrelConfigInfo;
    const tagRADAR_CHIPCONFIG_INFO& chips = Chips();
    const tagRADAR_EXTRA_WAVE_INFO& extra = gRadarParameter.extraWaveInfo;

    DbgOutputA(DBG_LEVEL_INFO, "Write Ostrel Register ...\r\n");
    // The channel registers are passed as one flat block from the first element, so the
    // two-dimensional array must stay contiguous, channel after channel.
    if (!protocol->WriteOstrelRegister_LongChainMode(1, &ostrel.channelRegister[0][0],
                                                     OSTREL_CHANNEL_COUNT * OSTREL_CHANNEL_REGISTER_COUNT,
                                                     ostrel.globalRegister, OSTREL_GLOBAL_REGISTER_COUNT))
        return 0;
    DbgOutputA(DBG_LEVEL_INFO, "Write Ostrel Register Complete!\r\n");

    int startTime = RadarParameter_DoubleToInt(chips.chirpStartTimeUS);
    // The calibration time comes before the chirp only when there is an extra wave and neither
    // frame alternation nor chirp combining is on. A start time of 30 with a calibration time of
    // 10 then becomes 40.
    if (extra.extraWaveCount >= 1 && extra.frameAlternate == 0 && extra.chirpCombineMode == 0)
        startTime += chips.PhaseCalibrationTimeUS;
    DbgOutputA(DBG_LEVEL_INFO, "Write Ostrel TxRotation ...\r\n");
    if (!protocol->SetOstrel_TxRotation(ostrel.txRotation, 1, chips.chirpsPerFrame,
                                        RadarParameter_DoubleToInt(chips.framePreTimeUS),
                                        RadarParameter_DoubleToInt(chips.frameNOPTimeUS), startTime,
                                        RadarParameter_DoubleToInt(chips.chirpUpTimeUS),
                                        RadarParameter_DoubleToInt(chips.chirpDownTimeUS),
                                        RadarParameter_DoubleToInt(chips.chirpStopTimeUS)))
        return 0;
    DbgOutputA(DBG_LEVEL_INFO, "Write Ostrel TxRotation Complete!\r\n");

    CPtrListCtrl& phases = ostrel.channelPhase;
    const int values = phases.GetCount();
    // The list holds one phase per channel, row after row. The division drops an incomplete last
    // row: 10 values give 2 rows and the last 2 values are not used.
    const int rows = values / OSTREL_CHANNEL_COUNT;
    // One bit for each enabled channel, so channels 0 and 2 give 1 + 4 = 5. Without phase values,
    // or with phase shifting off, the mask stays 0.
    int mask = 0;
    if (values > 0 && ostrel.phaseShiftEnable != 0)
        for (int c = 0; c < OSTREL_CHANNEL_COUNT; ++c)
            if (ostrel.channelEnable[c] != 0) mask |= 1 << c;
    // Sent even with mask 0 and no rows, so the board is told that phase shifting is off.
    if (!protocol->SetOstrel_PhaseShiftConfig(mask, ostrel.txRotation, rows)) return 0;

    // A write buffer of 256 bytes takes (256 - 14) / 48 = 5 rows.
    const int rowsPerCommand = (protocol->GetWriteBufferMaxSize() - kPhaseShiftFrameOverhead) / kPhaseShiftBytesPerRow;
    // A buffer under 62 bytes cannot carry one row. Going on with 0 would keep the loop below from
    // ever advancing.
    if (rowsPerCommand <= 0) return 0;
    std::vector<uint16_t> words;
    // With 12 rows and 5 to a command, the commands start at rows 0, 5 and 10 and carry 5, 5 and 2
    // rows.
    for (int first = 0; first < rows; first += rowsPerCommand) {
        const int count = std::min(rowsPerCommand, rows - first);
        words.assign(static_cast<size_t>(count * kPhaseWordsPerRow), 0);
        for (int r = 0; r < count; ++r)
            for (int c = 0; c < OSTREL_CHANNEL_COUNT; ++c)
                PhaseShiftEntry(c, RadarParameter_ItemToPhase(phases.GetAt((first + r) * OSTREL_CHANNEL_COUNT + c)),
                                &words[static_cast<size_t>(r * kPhaseWordsPerRow + c * kPhaseWordsPerChannel)]);
        // The first argument is the row number at which the block begins, while the length is
        // counted in words and not in rows or bytes.
        if (!protocol->SetOstrel_PhaseShiftRegister(first, words.data(), count * kPhaseWordsPerRow)) return 0;
    }
    return 1;
}

// One register phase over the chips, last chip first, skipping chips without an address.
int CRadarControl::WriteChipRegisterLists(int kind, bool* anyWritten) {
    const int chipCount = ChipCount();
    for (int chip = chipCount - 1; chip >= 0; --chip) {
        const uint16_t address = Chips().chipAddr[chip];
        // The lists lie one kind after another with CHIP_COUNT lists each, so the index is the
        // kind's block plus the chip.
        CPtrListCtrl* list = gRadarParameter.registerInfo.GetList(kind * tagRADAR_REGISTER_INFO::CHIP_COUNT + chip);
        if (address == 0 || list->IsEmpty()) continue;
        if (!WriteRegisterList(address, list)) return 0;
        // Only ever set to true, so the caller has to start it at false.
        if (anyWritten != nullptr) *anyWritten = true;
    }
    return 1;
}

// The order is calibration, stop, configuration, start: the chips are halted before their
// configuration changes and run again only when all of them have it. A failed phase ends the
// sequence, so the start lists are not sent after an incomplete configuration.
int CRadarControl::WriteRadarRegister() {
    bool modCalibrated = false;
    DbgOutputA(DBG_LEVEL_INFO, "Write Mod Calibration Register ...\r\n");
    if (!WriteChipRegisterLists(RADAR_REGISTER_LIST_MODCALIBRATION, &modCalibrated)) return 0;
    DbgOutputA(DBG_LEVEL_INFO, "Write Mod Calibration Register Complete!\r\n");
    // The wait gives the calibration time to finish and is left out when no chip had a calibration
    // list. A negative delay counts as 0.
    if (modCalibrated) MS_Sleep(std::max(Chips().ModCalibrationDelayTimeMS, 0));

    DbgOutputA(DBG_LEVEL_INFO, "Write Stop Register ...\r\n");
    if (!WriteChipRegisterLists(RADAR_REGISTER_LIST_CHIPSTOP, nullptr)) return 0;
    DbgOutputA(DBG_LEVEL_INFO, "Write Stop Register Complete!\r\n");

    DbgOutputA(DBG_LEVEL_INFO, "Write Config Register ...\r\n");
    if (!WriteChipRegisterLists(RADAR_REGISTER_LIST_CHIPCONFIG, nullptr)) return 0;
    DbgOutputA(DBG_LEVEL_INFO, "Write Config Register Complete!\r\n");

    // The data path goes to the board being configured; a replay has none.
    if (Chips().SPIMerged != 0) {
        if (auto* protocol = dynamic_cast<IRadarProtocol*>(GetCurrentDevice())) {
            if (!protocol->PrepareDataTransfer(Chips().dataType))
                DbgOutputA(DBG_LEVEL_WARNING, "PrepareDataTransfer(%d) Failed\r\n", Chips().dataType);
        }
    }

    DbgOutputA(DBG_LEVEL_INFO, "Write Start Register ...\r\n");
    if (!WriteChipRegisterLists(RADAR_REGISTER_LIST_CHIPSTART, nullptr)) return 0;
    DbgOutputA(DBG_LEVEL_INFO, "Write Start Register Complete!\r\n");
    return 1;
}

// An empty list is a success and needs no device. Otherwise the items are split into two parallel
// arrays, and the whole list goes to the current device in a single call.
int CRadarControl::WriteRegisterList(uint16_t chipAddr, CPtrCtrl* list) {
    if (list == nullptr || list->IsEmpty()) return 1;
    const bool keepSkipped = IsChipType4To6(Chips().chipType);
    const int count = list->GetCount();
    std::vector<uint32_t> addresses, values;
    addresses.reserve(static_cast<size_t>(count));
    values.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The register address is in the high 32 bits and its value in the low 32: 0x1200000034
        // writes 0x34 to address 0x12.
        const uint64_t item = reinterpret_cast<uintptr_t>(list->GetAt(i));
        const uint32_t address = static_cast<uint32_t>(item >> 32);
        if (address == kSkippedAddress && !keepSkipped) continue;
        addresses.push_back(address);
        values.push_back(static_cast<uint32_t>(item));
    }
    IRadarDevice* device = GetCurrentDevice();
    if (device == nullptr) return 0;
    // The length is that of the filtered arrays, not of the list, since skipped entries are no
    // longer in them.
    return device->WriteRegisterItemList(Chips().registerBitType, Chips().chipAddrSupport, chipAddr,
                                         addresses.data(), values.data(), static_cast<int>(addresses.size()));
}

// Works like WriteRegisterList and with the same packing, but keeps each entry and uses the fixed
// FPGA address in place of a chip's own.
int CRadarControl::WriteFPGARegister() {
    CPtrListCtrl& list = gRadarParameter.registerInfo.fpgaConfigRegister;
    if (list.IsEmpty()) return 1;
    const int count = list.GetCount();
    std::vector<uint32_t> addresses(static_cast<size_t>(count)), values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint64_t item = reinterpret_cast<uintptr_t>(list.GetAt(i));
        addresses[static_cast<size_t>(i)] = static_cast<uint32_t>(item >> 32);
        values[static_cast<size_t>(i)] = static_cast<uint32_t>(item);
    }
    IRadarDevice* device = GetCurrentDevice();
    if (device == nullptr) return 0;
    return device->WriteFPGARegisterItemList(Chips().fpgaRegisterBitType, kFPGAChipAddr, addresses.data(),
                                             values.data(), count);
}

uint16_t CRadarControl::UpdateFactoryResult(int result) {
    constexpr int kUpdateFactoryResultId = 0x25;
    constexpr uint32_t kReplyTimeoutMs = 2000;
    const int sourceType = Chips().sourceType;
    // Only these three transports are accepted here. The test also keeps the index into mDevices
    // below within its range.
    if (sourceType != RADAR_CONTROL_DEVICE_SERIAL && sourceType != RADAR_CONTROL_DEVICE_LIBUSB &&
        sourceType != RADAR_CONTROL_DEVICE_DEVKX4)
        return RADAR_CMD_RET_SEND_FAILED;
    IRadarDevice* device = mDevices[sourceType].get();
    auto* protocol = dynamic_cast<IRadarProtocol*>(device);
    if (protocol == nullptr) {
        DbgOutputA(DBG_LEVEL_WARNING, "Device<%s> not available\r\n", RadarControl_DeviceRow(sourceType).className);
        return RADAR_CMD_RET_SEND_FAILED;
    }
    device->StartCmdMode(static_cast<uint32_t>(gRadarParameter.protocolInfo.SupportVersion), CmdModeTimeoutMs());
    // The host wants the board's own code, which the 1/0 of the protocol's operation hides.
    uint8_t payload[4];
    // The result travels as four bytes, lowest first, so 1 is sent as 01 00 00 00 on any host.
    PutLE32(payload, static_cast<uint32_t>(result));
    return protocol->SendCommand(kUpdateFactoryResultId, payload, sizeof payload, &CheckCmdAckData_RetCode, 0,
                                 kReplyTimeoutMs);
}
