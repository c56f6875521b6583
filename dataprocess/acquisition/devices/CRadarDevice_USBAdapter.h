#pragma once
// CRadarDevice_USBAdapter: a sensor module behind a USB-to-I2C/UART adapter (source type
// radar_usb_adapter). Registers are written and read over I2C, the sensor stream arrives on the
// adapter's UART; there is no command protocol, so command mode is a no-op. One lock guards every
// adapter call, so register accesses and UART reads never overlap.
//
// The UART libraries write a whole chunk of what the adapter holds whatever the caller asked
// for: reads go into a block of the device's own and the caller gets at most its length, the
// rest on the next call.
#include <cstdint>
#include <vector>

#include "common/base/CBaseLock.h"
#include "common/base/CBaseStringA.h"
#include "dataprocess/acquisition/devices/CUsbAdapterInterface.h"
#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDevice_USBAdapter : public IRadarDevice {
public:
    CRadarDevice_USBAdapter();
    ~CRadarDevice_USBAdapter() override;
    CRadarDevice_USBAdapter(const CRadarDevice_USBAdapter&) = delete;
    CRadarDevice_USBAdapter& operator=(const CRadarDevice_USBAdapter&) = delete;

    // OpenUsbAdapter / CloseUsbAdapter under the device lock. A successful open's rate is the one
    // ReConnect uses again.
    int Open(uint32_t baudRate);
    void Close();
    CBaseLock* GetLock() { return &mLock; }

    int IsConnected() override;
    int ReConnect() override;
    void Start() override;
    void Stop() override;
    int StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs) override;
    int StopCmdMode() override;
    void CleanCmdBuffer(uint32_t ms) override;
    // The UART rate times 2 / 8, at least 102400 (from the rate set at construction).
    int GetReadBlockBufferSize() override;
    // At most len bytes; < 0 when the UART read failed (the adapter is then closed).
    int ReadData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) override;
    void CancelRead() override;
    int GetRegisterItemReadMaxCount(int registerBitType, int hasChipAddr) override;
    int GetRegisterItemWriteMaxCount(int registerBitType, int hasChipAddr) override;
    int ReadRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                         uint32_t* value) override;
    int WriteRegisterItem(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                          uint32_t value) override;
    int WriteRegisterItem_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr, uint32_t addr,
                                     uint32_t value) override;
    int ReadRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr, const uint32_t* addr,
                             uint32_t* value, int n) override;
    int WriteRegisterItemList(int registerBitType, int hasChipAddr, uint16_t chipAddr, const uint32_t* addr,
                              const uint32_t* value, int n) override;
    int WriteRegisterItemList_NoCheckAck(int registerBitType, int hasChipAddr, uint16_t chipAddr,
                                         const uint32_t* addr, const uint32_t* value, int n) override;
    int ReadFPGARegisterItem(int registerBitType, uint16_t chipAddr, uint32_t addr, uint32_t* value) override;
    int ReadFPGARegisterItemList(int registerBitType, uint16_t chipAddr, const uint32_t* addr,
                                 uint32_t* value, int n) override;
    int WriteFPGARegisterItem(int registerBitType, uint16_t chipAddr, uint32_t addr, uint32_t value) override;
    int WriteFPGARegisterItemList(int registerBitType, uint16_t chipAddr, const uint32_t* addr,
                                  const uint32_t* value, int n) override;
    void GetVersion(CBaseStringA* out) override;
    void GetSerialNumber(CBaseStringA* out) override;
    int ReadCmdData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) override;
    int WriteCmdData(const uint8_t* data, int len, uint32_t timeoutMs) override;
    void ResetCmdInputBuffer(uint32_t ms) override;

private:
    int OpenLocked(uint32_t baudRate);

    CBaseLock mLock;
    CUsbAdapterInterface mAdapter;
    int mBaudRate;           // 500000: the block size's rate
    uint32_t mReopenBaudRate;  // the last successful open's rate
    std::vector<uint8_t> mBlock;
    size_t mBlockBegin;
    size_t mBlockEnd;
};
