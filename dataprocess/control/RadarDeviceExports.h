/*
 * Lets a host drive a device without knowing its class. The handle comes from GetDefault here or
 * from a device family's own GetDefault or Create; opening stays with the family's functions, as
 * there is no open call here. From then on the same handle serves streaming, command mode,
 * register access and raw command bytes. A handle is usable only while its device exists, so one
 * that a family's Destroy has deleted must not be passed in again.
 */
#pragma once
// The exported functions over any device handle: the control object's current device and one
// wrapper per IRadarDevice slot (handle first, the rest passed on). A null handle gives 0 or
// nothing, except the register-item maximum counts, which give 1.
#include <cstdint>

#include "common/base/CBaseStringA.h"
#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/zolt_dataprocess_export.h"

// The file replay device in replay, otherwise the control object's device of the source type
// (1 to 6); null for other source types.
ZOLT_DATAPROCESS_CAPI IRadarDevice* ZOLT_Interface_RadarDevice_GetDefault();

// The answer is the device's own at the moment of the call, so a loop that depends on the
// connection asks again on each round.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_IsConnected(IRadarDevice* handle);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_Start(IRadarDevice* handle);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_Stop(IRadarDevice* handle);
// The serial family's open functions enter command mode themselves when needCmd or updateHWInfo
// asks for it; this call serves a host that opened the device without them.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_StartCmdMode(IRadarDevice* handle, uint32_t protocolVersion,
                                                                  uint32_t timeoutMs);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_StopCmdMode(IRadarDevice* handle);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_CleanCmdBuffer(IRadarDevice* handle, uint32_t ms);
// The size comes from the object behind the handle, so ask again after changing to another device
// instead of reusing the old number.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_GetReadBlockBufferSize(IRadarDevice* handle);
// buf must have room for len bytes: len reaches the device as given, and nothing on the way can
// compare it with the real size of the buffer.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_ReadData(IRadarDevice* handle, uint8_t* buf, int len,
                                                              uint32_t timeoutMs, int waitFull);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_CancelRead(IRadarDevice* handle);
// Ask with the same registerBitType and hasChipAddr as the transfer that follows, because the
// device receives both when it gives the limit. If the answer is 4, a host with 10 items makes
// three list calls, of 4, 4 and 2.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_GetRegisterItemReadMaxCount(IRadarDevice* handle,
                                                                                 int registerBitType,
                                                                                 int hasChipAddr);
// Split write lists by this count and read lists by the read count. As a null handle gives 1, a
// loop that steps by the count still advances and ends.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_GetRegisterItemWriteMaxCount(IRadarDevice* handle,
                                                                                  int registerBitType,
                                                                                  int hasChipAddr);
// The register is named by four arguments that belong together; a later write to the same register
// has to repeat registerBitType, hasChipAddr, chipAddr and addr unchanged.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_ReadRegisterItem(IRadarDevice* handle, int registerBitType,
                                                                      int hasChipAddr, uint16_t chipAddr,
                                                                      uint32_t addr, uint32_t* value);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_WriteRegisterItem(IRadarDevice* handle, int registerBitType,
                                                                       int hasChipAddr, uint16_t chipAddr,
                                                                       uint32_t addr, uint32_t value);
// Reaches a device method of its own instead of WriteRegisterItem with a flag, so a device class
// can handle the two writes differently.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_WriteRegisterItem_NoCheckAck(IRadarDevice* handle,
                                                                                  int registerBitType,
                                                                                  int hasChipAddr, uint16_t chipAddr,
                                                                                  uint32_t addr, uint32_t value);
// addr is input and value is output, both counted by n; the host owns the two arrays and keeps
// them alive until the call returns.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_ReadRegisterItemList(IRadarDevice* handle, int registerBitType,
                                                                          int hasChipAddr, uint16_t chipAddr,
                                                                          const uint32_t* addr, uint32_t* value,
                                                                          int n);
// Both arrays are const here, unlike in the read list: the int result is all that comes back to
// the host.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_WriteRegisterItemList(IRadarDevice* handle,
                                                                           int registerBitType, int hasChipAddr,
                                                                           uint16_t chipAddr, const uint32_t* addr,
                                                                           const uint32_t* value, int n);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_WriteRegisterItemList_NoCheckAck(
    IRadarDevice* handle, int registerBitType, int hasChipAddr, uint16_t chipAddr, const uint32_t* addr,
    const uint32_t* value, int n);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_ReadFPGARegisterItem(IRadarDevice* handle, int registerBitType,
                                                                          uint16_t chipAddr, uint32_t addr,
                                                                          uint32_t* value);
// The maximum counts of this interface need a hasChipAddr argument, which the FPGA lists do not
// have, so there is no count call made for these lists.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_ReadFPGARegisterItemList(IRadarDevice* handle,
                                                                              int registerBitType, uint16_t chipAddr,
                                                                              const uint32_t* addr, uint32_t* value,
                                                                              int n);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_WriteFPGARegisterItem(IRadarDevice* handle, int registerBitType,
                                                                           uint16_t chipAddr, uint32_t addr,
                                                                           uint32_t value);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_WriteFPGARegisterItemList(IRadarDevice* handle,
                                                                               int registerBitType,
                                                                               uint16_t chipAddr,
                                                                               const uint32_t* addr,
                                                                               const uint32_t* value, int n);
// The caller supplies the string object and keeps it; the text is written into it by the device,
// and nothing has to be freed through this interface.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_GetVersion(IRadarDevice* handle, CBaseStringA* out);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_GetSerialNumber(IRadarDevice* handle, CBaseStringA* out);
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_ReadCmdData(IRadarDevice* handle, uint8_t* buf, int len,
                                                                 uint32_t timeoutMs, int waitFull);
// data stays the host's and is not changed through this pointer; it must hold at least len bytes.
ZOLT_DATAPROCESS_CAPI int ZOLT_Interface_RadarDevice_WriteCmdData(IRadarDevice* handle, const uint8_t* data,
                                                                  int len, uint32_t timeoutMs);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_ResetCmdInputBuffer(IRadarDevice* handle, uint32_t ms);
