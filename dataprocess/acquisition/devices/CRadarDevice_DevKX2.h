#pragma once
// CRadarDevice_DevKX2: the FPGA development board on a Cypress USB controller (source type
// radar_devkx2, vendor 0x04B4, product 0x00F1). The sensor's stream arrives on the bulk-in
// endpoint while the sensor output runs; chip and FPGA registers are reached through a register
// window in the FPGA (chip types 4, 5, 7; the FPGA always) or directly with the link's register
// requests (the other chip types). Command mode stops the sensor's output, leaving it starts it
// again. One lock, held across every operation that uses the link.
#include <atomic>
#include <cstdint>

#include "common/base/CBaseLock.h"
#include "common/base/CBaseStringA.h"
#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ICyUSBInterface;

class ZOLT_DATAPROCESS_API CRadarDevice_DevKX2 : public IRadarDevice {
public:
    static constexpr int kVendorId = 0x04B4;
    static constexpr int kProductId = 0x00F1;
    static constexpr int kDefaultBlockSize = 40960;

    CRadarDevice_DevKX2();
    ~CRadarDevice_DevKX2() override;
    CRadarDevice_DevKX2(const CRadarDevice_DevKX2&) = delete;
    CRadarDevice_DevKX2& operator=(const CRadarDevice_DevKX2&) = delete;

    // Fixes the block size from bytesPerFrame, then opens the board with firmware V10, else Old.
    int Open(int chipType);
    void Close();
    int SetDspOutputType(int dspOutputType);
    int SetCascadingMode(int chipCount, int rxChannelCount);
    // eRADAR_CONFIG_INTERFACE to the window's interface code: config_spi 2, config_uart 1,
    // anything else (config_iic) 0.
    void SetRadarConfigInterface(int configInterface);
    int GetConfigInterfaceCode() const { return mConfigInterface; }
    // The data type whose list-write code the window gets (the control object's dataType).
    void SetDataType(int dataType);

    int IsConnected() override;
    int ReConnect() override;
    void Start() override;
    void Stop() override;
    int StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs) override;
    int StopCmdMode() override;
    void CleanCmdBuffer(uint32_t ms) override;
    int GetReadBlockBufferSize() override;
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
    // The link's texts; without a link the output stays as it was.
    void GetVersion(CBaseStringA* out) override;
    void GetSerialNumber(CBaseStringA* out) override;
    int ReadCmdData(uint8_t* buf, int len, uint32_t timeoutMs, int waitFull) override;
    int WriteCmdData(const uint8_t* data, int len, uint32_t timeoutMs) override;
    void ResetCmdInputBuffer(uint32_t ms) override;

private:
    bool UsesWindow() const;
    int ChipDevType() const;
    uint32_t ControlWord(int devType, uint32_t operation) const;
    int LinkWrite(int type, uint16_t chipAddr, uint32_t addr, uint32_t value);
    int WindowRead(int devType, int type, uint16_t chipAddr, uint32_t addr, uint32_t* value);
    int WindowWrite(int devType, int type, uint16_t chipAddr, uint32_t addr, uint32_t value);
    int WindowListWrite(int devType, int type, uint16_t chipAddr, const uint32_t* addr, const uint32_t* value, int n,
                        bool noCheckAck);
    int WriteItemByItem(int registerBitType, int hasChipAddr, uint16_t chipAddr, const uint32_t* addr,
                        const uint32_t* value, int n, bool noCheckAck);

    CBaseLock mLock;
    int mChipType;
    int mDataType;
    int mDspOutputType;
    int mConfigInterface;
    ICyUSBInterface* mLink;
    int mBlockSize;
    std::atomic<int> mCancel;
};
