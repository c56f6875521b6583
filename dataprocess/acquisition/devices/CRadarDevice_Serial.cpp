/*
 * Drives a radar board through one serial port. Stream reads, command bytes and drains end in the
 * same mSerial, while register calls go on to the protocol base, which is constructed with this
 * device. StartCmdMode has to succeed before OpenCheck reads the version and serial number, and
 * StopCmdMode ends that mode again. The probe function at the end runs the sequence on a temporary
 * device: open, check, copy the texts, close.
 */
#include "dataprocess/acquisition/devices/CRadarDevice_Serial.h"

#include "dataprocess/acquisition/devices/RadarDeviceSlots_internal.h"

// The base constructor receives this before mSerial is constructed, so it must not reach the port
// through the pointer.
CRadarDevice_Serial::CRadarDevice_Serial() : CRadarProtocolDevice(this) {}

CRadarDevice_Serial::~CRadarDevice_Serial() { mSerial.CloseSerial(); }

int CRadarDevice_Serial::OpenSerial(int portNumber, uint32_t baudRate) {
    return mSerial.OpenSerial(portNumber, baudRate);
}

int CRadarDevice_Serial::OpenSerial(const char* portName, uint32_t baudRate) {
    if (portName == nullptr) return 0;
    return mSerial.OpenSerial(portName, baudRate);
}

// Stop runs first so that a pending read is cancelled while the port is still open.
void CRadarDevice_Serial::CloseSerial() {
    Stop();
    mSerial.CloseSerial();
}

// With needsCmd 0 and updateHWInfo 1, command mode is opened, both texts are read, and the mode is
// closed again before 1 is returned. If either read fails, control falls through to CloseSerial,
// just as when the mode never opened.
int CRadarDevice_Serial::OpenCheck(uint32_t version, int needsCmd, int updateHWInfo, uint32_t timeoutMs) {
    // With neither flag set nothing is sent to the board; 1 then says no more than that the caller
    // opened the port.
    if (!needsCmd && !updateHWInfo) return 1;
    if (StartCmdMode(version, timeoutMs)) {
        if (!updateHWInfo) return 1;
        if (UpdateVersion() && UpdateSerialNumber()) {
            if (!needsCmd) StopCmdMode();
            return 1;
        }
    }
    CloseSerial();
    return 0;
}

int CRadarDevice_Serial::IsConnected() { return mSerial.IsOpened(); }

int CRadarDevice_Serial::ReConnect() { return mSerial.ReOpen(); }

// Only discards buffered input; no command goes out to make the board stream.
void CRadarDevice_Serial::Start() { mSerial.ResetInputBuffer(0); }

void CRadarDevice_Serial::Stop() { mSerial.CancelRead(); }

int CRadarDevice_Serial::StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs) {
    // The first open stops the stream; what the board sent before its reply is drained, then the
    // open is asked again on a quiet line.
    const int version = static_cast<int>(protocolVersion);
    // This result is dropped: the reply may be buried in stream bytes, so only the second open
    // decides.
    OpenCmdMode(0, version);
    ResetCmdInputBuffer(timeoutMs);
    return OpenCmdMode(1, version);
}

int CRadarDevice_Serial::StopCmdMode() { return CloseCmdMode(); }

void CRadarDevice_Serial::CleanCmdBuffer(uint32_t ms) { mSerial.ResetInputBuffer(ms); }

int CRadarDevice_Serial::GetReadBlockBufferSize() { return RadarDevice_GetReadBlockSize(); }

int CRadarDevice_Serial::ReadData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) {
    // Must precede the cast: a len of -1 would become 4294967295 as uint32_t.
    if (len <= 0) return 0;
    return static_cast<int>(mSerial.ReadData(buf, static_cast<uint32_t>(len), timeoutMs, waitFull));
}

void CRadarDevice_Serial::CancelRead() { mSerial.CancelRead(); }

int CRadarDevice_Serial::GetRegisterItemReadMaxCount(int registerBitType, int hasChipAddr) {
    // The base name is needed here and in the register methods below: an unqualified call would
    // find this override and recurse without end.
    return CRadarProtocolDevice::GetRegisterItemReadMaxCount(registerBitType, hasChipAddr);
}

int CRadarDevice_Serial::GetRegisterItemWriteMaxCount(int registerBitType, int hasChipAddr) {
    return CRadarProtocolDevice::GetRegisterItemWriteMaxCount(registerBitType, hasChipAddr);
}

int CRadarDevice_Serial::ReadRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                          uint32_t addr, uint32_t* value) {
    return CRadarProtocolDevice::ReadRegisterItem(registerBitType, hasChipAddr, chipAddr, addr, value);
}

int CRadarDevice_Serial::WriteRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                           uint32_t addr, uint32_t value) {
    return CRadarProtocolDevice::WriteRegisterItem(registerBitType, hasChipAddr, chipAddr, addr, value);
}

int CRadarDevice_Serial::WriteRegisterItem_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                                      uint32_t addr, uint32_t value) {
    return CRadarProtocolDevice::WriteRegisterItem_NoCheckAck(registerBitType, hasChipAddr, chipAddr, addr,
                                                              value);
}

int CRadarDevice_Serial::ReadRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                              const uint32_t* addr, uint32_t* value, int n) {
    return CRadarProtocolDevice::ReadRegisterItemList(registerBitType, hasChipAddr, chipAddr, addr, value, n);
}

int CRadarDevice_Serial::WriteRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                               const uint32_t* addr, const uint32_t* value, int n) {
    return CRadarProtocolDevice::WriteRegisterItemList(registerBitType, hasChipAddr, chipAddr, addr, value,
                                                       n);
}

int CRadarDevice_Serial::WriteRegisterItemList_NoCheckAck(int registerBitType, int hasChipAddr,
                                                          uint16_t chipAddr, const uint32_t* addr,
                                                          const uint32_t* value, int n) {
    return CRadarProtocolDevice::WriteRegisterItemList_NoCheckAck(registerBitType, hasChipAddr, chipAddr,
                                                                  addr, value, n);
}

// The four FPGA methods exchange nothing with the board, and since their parameters are unnamed, a
// caller's value buffer stays as it was.
int CRadarDevice_Serial::ReadFPGARegisterItem(int, uint16_t, uint32_t, uint32_t*) {
    return RadarDeviceSlot_Zero();
}

int CRadarDevice_Serial::ReadFPGARegisterItemList(int, uint16_t, const uint32_t*, uint32_t*, int) {
    return RadarDeviceSlot_Zero();
}

int CRadarDevice_Serial::WriteFPGARegisterItem(int, uint16_t, uint32_t, uint32_t) {
    return RadarDeviceSlot_Zero();
}

int CRadarDevice_Serial::WriteFPGARegisterItemList(int, uint16_t, const uint32_t*, const uint32_t*, int) {
    return RadarDeviceSlot_Zero();
}

void CRadarDevice_Serial::GetVersion(CBaseStringA* out) { GetVersionText(out); }

void CRadarDevice_Serial::GetSerialNumber(CBaseStringA* out) { GetSerialNumberText(out); }

// Replies come off the same port as the stream, so a ReadData running on another thread would
// compete with a waiting command for the same bytes.
int CRadarDevice_Serial::ReadCmdData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) {
    return ReadData(buf, len, timeoutMs, waitFull);
}

int CRadarDevice_Serial::WriteCmdData(const uint8_t* data, int len, uint32_t timeoutMs) {
    if (len <= 0) return 0;
    return static_cast<int>(mSerial.WriteData(data, static_cast<uint32_t>(len), timeoutMs, 0, 0, nullptr));
}

void CRadarDevice_Serial::ResetCmdInputBuffer(uint32_t ms) { mSerial.ResetInputBuffer(ms); }

int ProbeSerialRadarDevice(const char* portName, uint32_t baudRate, uint32_t version, int needsCmd,
                           int updateHWInfo, uint32_t timeoutMs, CBaseStringA* versionOut,
                           CBaseStringA* serialOut) {
    CRadarDevice_Serial device;
    if (!device.OpenSerial(portName, baudRate)) return 0;
    // No cleanup is needed on this path, as OpenCheck has already stopped and closed the port.
    if (!device.OpenCheck(version, needsCmd, updateHWInfo, timeoutMs)) return 0;
    // Without updateHWInfo the output pointers are not used, so they may be null.
    if (updateHWInfo) {
        device.GetVersion(versionOut);
        device.GetSerialNumber(serialOut);
    }
    device.CloseSerial();
    return 1;
}
