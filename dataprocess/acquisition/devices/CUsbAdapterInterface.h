#pragma once
// CUsbAdapterInterface: one USB-to-I2C/UART adapter behind the two vendor libraries. The first
// library ("libUSB2XXX.so", table CTmUSB) is used when its scan finds an adapter; otherwise the
// second ("libUSB2UARTSPIIICDLL.so", table CUSB2All) opens the first of its indices 0..9 that
// answers. Both are loaded at every open and freed at every close. Register accesses go over
// I2C (big-endian address and value bytes by register bit type) with a read-back check on writes;
// the sensor stream arrives on the UART.
//
// It holds no lock: its owner (CRadarDevice_USBAdapter) serialises every call.
#include <atomic>
#include <cstdint>

#include "dataprocess/acquisition/devices/UsbAdapterLibraries.h"

struct CTmUSB {
    void* module = nullptr;
    USB_ScanDevice_Func USB_ScanDevice = nullptr;
    USB_OpenDevice_Func USB_OpenDevice = nullptr;
    USB_CloseDevice_Func USB_CloseDevice = nullptr;
    IIC_Init_Func IIC_Init = nullptr;
    IIC_WriteBytes_Func IIC_WriteBytes = nullptr;
    IIC_WriteReadBytes_Func IIC_WriteReadBytes = nullptr;
    UART_Init_Func UART_Init = nullptr;
    UART_ReadBytes_Func UART_ReadBytes = nullptr;
};

struct CUSB2All {
    void* module = nullptr;
    OpenUsb_Func OpenUsb = nullptr;
    CloseUsb_Func CloseUsb = nullptr;
    ConfigIICParam_Func ConfigIICParam = nullptr;
    IICRegisterSend_Func IICRegisterSend = nullptr;
    IICRegisterRead_Func IICRegisterRead = nullptr;
    ConfigUARTParam_Func ConfigUARTParam = nullptr;
    UARTRcvData_Func UARTRcvData = nullptr;
};

class CUsbAdapterInterface {
public:
    CUsbAdapterInterface();
    ~CUsbAdapterInterface();
    CUsbAdapterInterface(const CUsbAdapterInterface&) = delete;
    CUsbAdapterInterface& operator=(const CUsbAdapterInterface&) = delete;

    // Closes first, loads both libraries, then opens through the first or the second; 1 opened.
    int OpenUsbAdapter(uint32_t baudRate);
    // Closes the adapter (when open) and frees both libraries.
    void CloseUsbAdapter();
    // The first library's open: scan, open, I2C and UART set-up.
    int OpenTmUsb(uint32_t baudRate);
    // Write, wait, read back; up to 3 attempts. 1 when the read-back matched.
    int IIC_WriteRegister(int type, uint16_t chipAddr, uint32_t regAddr, uint32_t value);
    int TmUSB_ReadI2CRegister(int type, uint16_t chipAddr, uint32_t regAddr, int* value);
    int USBAdapter_ReadI2CRegister(int type, uint16_t chipAddr, uint32_t regAddr, int* value);
    // The read of the library the adapter was opened with.
    int ReadI2CRegister(int type, uint16_t chipAddr, uint32_t regAddr, int* value);
    // One UART read into buf (at least UsbAdapter_UartReadRoom bytes); < 0: error, -1 also when
    // the first library has no UART read.
    int ReadUart(uint8_t* buf, uint32_t timeoutMs);

    int IsOpened() const { return mHandle.load() != -1; }
    int UsesFirstLibrary() const { return mUseFirstLibrary; }

private:
    void LoadLibraries();
    void FreeLibraries();
    int OpenUSB2All(uint32_t baudRate);
    int TmUSB_WriteI2CRegister(int type, uint16_t chipAddr, uint32_t regAddr, uint32_t value);
    int USBAdapter_WriteI2CRegister(int type, uint16_t chipAddr, uint32_t regAddr, uint32_t value);

    int mUseFirstLibrary;
    // Read by IsConnected from other threads while the owner's lock is held elsewhere.
    std::atomic<int> mHandle;
    CTmUSB mTmUSB;
    CUSB2All mUSB2All;
    int mIICIndex;
    int mUARTIndex;
};

// Bytes a UART read may write at most: the second library's fixed 1024, and the first library's
// UART holds no more than the smallest block the device reads with.
constexpr int UsbAdapter_UartReadRoom = 102400;

// The register bytes of a type on I2C: address bytes, value bytes (type 0: 1, 2; type 1: 2, 2;
// type 2: 4, 4; other types as 0).
void UsbAdapter_RegisterWidths(int type, int* addrBytes, int* valueBytes);
