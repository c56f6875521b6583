/*
 * Turns calls on a plain device handle into method calls on the object behind it, so one set of
 * functions serves the different device families. Apart from the lookup of the current device,
 * nothing here keeps state or asks the control object: the handle alone decides which device acts.
 * The handle is tested for null and for nothing else, so it must point to a live device for the
 * whole call. Arguments and results pass through unchanged, which leaves buffer sizes, timeouts
 * and failure codes to the device class.
 */
#include "dataprocess/control/RadarDeviceExports.h"

#include "dataprocess/control/CRadarControl.h"

// Looks the device up anew at each call: a host that keeps the result holds the device that was
// current then, not the one chosen after a change of source type or replay.
IRadarDevice* ZOLT_Interface_RadarDevice_GetDefault() { return RadarControl_Get()->GetCurrentDevice(); }

// 0 stands both for a null handle and for a device that answers 0; a caller that must tell them
// apart tests the handle first.
int ZOLT_Interface_RadarDevice_IsConnected(IRadarDevice* handle) {
    return handle != nullptr ? handle->IsConnected() : 0;
}

// Gives nothing back, so the host learns from this call neither that the handle was null nor how
// the start went.
void ZOLT_Interface_RadarDevice_Start(IRadarDevice* handle) {
    if (handle != nullptr) handle->Start();
}

void ZOLT_Interface_RadarDevice_Stop(IRadarDevice* handle) {
    if (handle != nullptr) handle->Stop();
}

// With a null handle neither argument is used and no time is spent waiting: 0 comes back at once,
// whatever timeoutMs says.
int ZOLT_Interface_RadarDevice_StartCmdMode(IRadarDevice* handle, uint32_t protocolVersion, uint32_t timeoutMs) {
    return handle != nullptr ? handle->StartCmdMode(protocolVersion, timeoutMs) : 0;
}

int ZOLT_Interface_RadarDevice_StopCmdMode(IRadarDevice* handle) {
    return handle != nullptr ? handle->StopCmdMode() : 0;
}

void ZOLT_Interface_RadarDevice_CleanCmdBuffer(IRadarDevice* handle, uint32_t ms) {
    if (handle != nullptr) handle->CleanCmdBuffer(ms);
}

// A null handle does give 0 here, unlike the register-item maximum counts, so a caller that
// divides by this size or allocates from it has to test for 0 first.
int ZOLT_Interface_RadarDevice_GetReadBlockBufferSize(IRadarDevice* handle) {
    return handle != nullptr ? handle->GetReadBlockBufferSize() : 0;
}

// On a null handle buf keeps its old contents; the result, not the buffer, tells whether anything
// was read.
int ZOLT_Interface_RadarDevice_ReadData(IRadarDevice* handle, uint8_t* buf, int len, uint32_t timeoutMs,
                                        int waitFull) {
    return handle != nullptr ? handle->ReadData(buf, len, timeoutMs, waitFull) : 0;
}

void ZOLT_Interface_RadarDevice_CancelRead(IRadarDevice* handle) {
    if (handle != nullptr) handle->CancelRead();
}

// A caller divides by the counts: a null handle gives 1, never 0.
int ZOLT_Interface_RadarDevice_GetRegisterItemReadMaxCount(IRadarDevice* handle, int registerBitType,
                                                           int hasChipAddr) {
    // With the count 1, a host that splits 10 items makes 10 / 1 = 10 list calls of one item, and
    // each returns 0 for the null handle; a 0 here would be an integer division by zero in the
    // host.
    return handle != nullptr ? handle->GetRegisterItemReadMaxCount(registerBitType, hasChipAddr) : 1;
}

// The write limit is asked from the device apart from the read limit, so the two may differ and
// one must not stand in for the other.
int ZOLT_Interface_RadarDevice_GetRegisterItemWriteMaxCount(IRadarDevice* handle, int registerBitType,
                                                            int hasChipAddr) {
    return handle != nullptr ? handle->GetRegisterItemWriteMaxCount(registerBitType, hasChipAddr) : 1;
}

// value is left unwritten on a null handle, so the caller checks the result before using it or
// sets it beforehand.
int ZOLT_Interface_RadarDevice_ReadRegisterItem(IRadarDevice* handle, int registerBitType, int hasChipAddr,
                                                uint16_t chipAddr, uint32_t addr, uint32_t* value) {
    return handle != nullptr ? handle->ReadRegisterItem(registerBitType, hasChipAddr, chipAddr, addr, value) : 0;
}

int ZOLT_Interface_RadarDevice_WriteRegisterItem(IRadarDevice* handle, int registerBitType, int hasChipAddr,
                                                 uint16_t chipAddr, uint32_t addr, uint32_t value) {
    return handle != nullptr ? handle->WriteRegisterItem(registerBitType, hasChipAddr, chipAddr, addr, value) : 0;
}

int ZOLT_Interface_RadarDevice_WriteRegisterItem_NoCheckAck(IRadarDevice* handle, int registerBitType,
                                                            int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                                                            uint32_t value) {
    if (handle == nullptr) return 0;
    return handle->WriteRegisterItem_NoCheckAck(registerBitType, hasChipAddr, chipAddr, addr, value);
}

// addr and value share the one count n, so each must hold at least n entries; the wrapper passes n
// on without comparing it with the maximum count.
int ZOLT_Interface_RadarDevice_ReadRegisterItemList(IRadarDevice* handle, int registerBitType, int hasChipAddr,
                                                    uint16_t chipAddr, const uint32_t* addr, uint32_t* value,
                                                    int n) {
    if (handle == nullptr) return 0;
    return handle->ReadRegisterItemList(registerBitType, hasChipAddr, chipAddr, addr, value, n);
}

int ZOLT_Interface_RadarDevice_WriteRegisterItemList(IRadarDevice* handle, int registerBitType, int hasChipAddr,
                                                     uint16_t chipAddr, const uint32_t* addr, const uint32_t* value,
                                                     int n) {
    if (handle == nullptr) return 0;
    return handle->WriteRegisterItemList(registerBitType, hasChipAddr, chipAddr, addr, value, n);
}

int ZOLT_Interface_RadarDevice_WriteRegisterItemList_NoCheckAck(IRadarDevice* handle, int registerBitType,
                                                                int hasChipAddr, uint16_t chipAddr,
                                                                const uint32_t* addr, const uint32_t* value, int n) {
    if (handle == nullptr) return 0;
    return handle->WriteRegisterItemList_NoCheckAck(registerBitType, hasChipAddr, chipAddr, addr, value, n);
}

// The FPGA calls carry no hasChipAddr flag: chipAddr goes to the device every time.
int ZOLT_Interface_RadarDevice_ReadFPGARegisterItem(IRadarDevice* handle, int registerBitType, uint16_t chipAddr,
                                                    uint32_t addr, uint32_t* value) {
    return handle != nullptr ? handle->ReadFPGARegisterItem(registerBitType, chipAddr, addr, value) : 0;
}

int ZOLT_Interface_RadarDevice_ReadFPGARegisterItemList(IRadarDevice* handle, int registerBitType,
                                                        uint16_t chipAddr, const uint32_t* addr, uint32_t* value,
                                                        int n) {
    return handle != nullptr ? handle->ReadFPGARegisterItemList(registerBitType, chipAddr, addr, value, n) : 0;
}

int ZOLT_Interface_RadarDevice_WriteFPGARegisterItem(IRadarDevice* handle, int registerBitType, uint16_t chipAddr,
                                                     uint32_t addr, uint32_t value) {
    return handle != nullptr ? handle->WriteFPGARegisterItem(registerBitType, chipAddr, addr, value) : 0;
}

int ZOLT_Interface_RadarDevice_WriteFPGARegisterItemList(IRadarDevice* handle, int registerBitType,
                                                         uint16_t chipAddr, const uint32_t* addr,
                                                         const uint32_t* value, int n) {
    return handle != nullptr ? handle->WriteFPGARegisterItemList(registerBitType, chipAddr, addr, value, n) : 0;
}

// out is not emptied on a null handle: it keeps what it held, so a caller that reuses a string
// clears it first.
void ZOLT_Interface_RadarDevice_GetVersion(IRadarDevice* handle, CBaseStringA* out) {
    if (handle != nullptr) handle->GetVersion(out);
}

void ZOLT_Interface_RadarDevice_GetSerialNumber(IRadarDevice* handle, CBaseStringA* out) {
    if (handle != nullptr) handle->GetSerialNumber(out);
}

// Takes the same arguments as ReadData but calls the device's separate command read, so the two
// cannot replace each other.
int ZOLT_Interface_RadarDevice_ReadCmdData(IRadarDevice* handle, uint8_t* buf, int len, uint32_t timeoutMs,
                                           int waitFull) {
    return handle != nullptr ? handle->ReadCmdData(buf, len, timeoutMs, waitFull) : 0;
}

int ZOLT_Interface_RadarDevice_WriteCmdData(IRadarDevice* handle, const uint8_t* data, int len,
                                            uint32_t timeoutMs) {
    return handle != nullptr ? handle->WriteCmdData(data, len, timeoutMs) : 0;
}

void ZOLT_Interface_RadarDevice_ResetCmdInputBuffer(IRadarDevice* handle, uint32_t ms) {
    if (handle != nullptr) handle->ResetCmdInputBuffer(ms);
}
