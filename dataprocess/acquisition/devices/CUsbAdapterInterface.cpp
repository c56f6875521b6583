/*
 * Drives a USB adapter that offers I2C register access and UART reception, through one of two
 * vendor libraries loaded at run time. OpenUsbAdapter loads both, prefers the first if its scan
 * finds a device, and otherwise probes the second; mUseFirstLibrary records the choice and steers
 * later reads, writes and closing. mHandle is -1 while no device is held. Register writes are
 * confirmed by reading back, with addresses and values sent most significant byte first. The two
 * libraries report success differently: the transfer and init calls of the first return 0, those
 * of the second return nonzero.
 */
#include "dataprocess/acquisition/devices/CUsbAdapterInterface.h"

#include <cstdlib>
#include <string>

#include "common/base/DbgOutput.h"
#include "common/base/MSTime.h"
#include "common/base/little_endian_internal.h"
#include "common/platform/dynamic_library.h"
#include "common/platform/text_convert.h"

namespace {
constexpr uint32_t kIICClockHz = 400000;
constexpr int kIICTimeoutMs = 2000;
constexpr int kWriteAttempts = 3;
// Waited before each write attempt and again between a write and its read-back.
constexpr int kI2CSettleMs = 10;
constexpr int kUSB2AllIndices = 10;
// This is the length given to the second library's receive call, so a buffer passed to ReadUart
// must hold at least 1024 bytes when that library is in use.
constexpr int kUSB2AllUartMax = 1024;

const char kOpenUsbAdapter[] = "CUsbAdapterInterface::OpenUsbAdapter";
const char kOpenTmUsb[] = "CUsbAdapterInterface::OpenTmUsb";

// The file to load: the environment's choice, read at each load, else the name on the loader's path.
const char* LibraryName(const char* variable, const char* fallback) {
    const char* name = std::getenv(variable);
    // A variable that is set but empty counts as unset.
    return name != nullptr && *name != '\0' ? name : fallback;
}

// The format must contain exactly one %ls, which receives the loader's error text. A failed load
// is logged and returned as null, not treated as fatal, since the other library may still serve.
void* LoadOne(const char* variable, const char* fallback, const wchar_t* format) {
    std::string error;
    void* module = PlatformLoadLibrary(LibraryName(variable, fallback), &error);
    if (module == nullptr) {
        const std::wstring text = Utf8ToWide(error.data(), error.size());
        DbgOutputW(DBG_LEVEL_ERROR, format, text.c_str());
    }
    return module;
}

// The type T is deduced from the table field, so the looked-up address is cast to that field's own
// signature. Each entry is checked for null before it is called, so a library that lacks one
// function disables only the operations needing it.
template <typename T>
void Bind(void* module, const char* name, T* entry) {
    *entry = reinterpret_cast<T>(PlatformGetProcAddress(module, name));
}

void PutBE(uint8_t* out, uint32_t value, int bytes) {
    // Writes the low bytes of value, highest first: 0x12345 in 2 bytes becomes 23 45, and the
    // upper bits are dropped.
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

uint32_t GetBE(const uint8_t* in, int bytes) {
    uint32_t value = 0;
    // Reverses PutBE: the bytes 23 45 give 0x2345. At most 4 bytes fit the result.
    for (int i = 0; i < bytes; ++i) value = (value << 8) | in[i];
    return value;
}

// Only the value bytes travel: a read-back is compared with what was sent.
uint32_t SentBits(uint32_t value, int valueBytes) {
    // Four bytes are handled apart because shifting a 32-bit value by 32 is undefined. For 2 bytes
    // the mask is 0xFFFF, so 0x12345 becomes 0x2345.
    return valueBytes >= 4 ? value : value & ((1u << (8 * valueBytes)) - 1);
}
}  // namespace

// Maps a register type to its address and value sizes; types other than 1 and 2 get a 1-byte
// address and a 2-byte value. The largest pair is 4 + 4, which is what the 8-byte and 4-byte
// transfer buffers rely on. A wider type would need larger buffers there.
void UsbAdapter_RegisterWidths(int type, int* addrBytes, int* valueBytes) {
    switch (type) {
        case 1: *addrBytes = 2; *valueBytes = 2; break;
        case 2: *addrBytes = 4; *valueBytes = 4; break;
        default: *addrBytes = 1; *valueBytes = 2; break;
    }
}

// Nothing is loaded or opened here; the handle of -1 makes a close before the first open skip the
// device calls.
CUsbAdapterInterface::CUsbAdapterInterface() : mUseFirstLibrary(0), mHandle(-1), mIICIndex(0), mUARTIndex(1) {}

CUsbAdapterInterface::~CUsbAdapterInterface() { CloseUsbAdapter(); }

void CUsbAdapterInterface::LoadLibraries() {
    if (mTmUSB.module == nullptr) {
        // The table is reset before binding, so no entry from an earlier load can remain. The
        // module pointer doubles as the loaded flag, and a library that failed to load is tried
        // again on the next call.
        mTmUSB = CTmUSB();
        mTmUSB.module = LoadOne("ZOLT_USB2XXX_LIBRARY", "libUSB2XXX.so", L"Load USB2XXX.dll failed, %ls");
        if (void* m = mTmUSB.module) {
            Bind(m, "USB_ScanDevice", &mTmUSB.USB_ScanDevice);
            Bind(m, "USB_OpenDevice", &mTmUSB.USB_OpenDevice);
            Bind(m, "USB_CloseDevice", &mTmUSB.USB_CloseDevice);
            Bind(m, "IIC_Init", &mTmUSB.IIC_Init);
            Bind(m, "IIC_WriteBytes", &mTmUSB.IIC_WriteBytes);
            Bind(m, "IIC_WriteReadBytes", &mTmUSB.IIC_WriteReadBytes);
            Bind(m, "UART_Init", &mTmUSB.UART_Init);
            Bind(m, "UART_ReadBytes", &mTmUSB.UART_ReadBytes);
        }
    }
    // The second library is loaded even when the first succeeded, because which one has a device
    // is known only after the scan.
    if (mUSB2All.module == nullptr) {
        mUSB2All = CUSB2All();
        mUSB2All.module = LoadOne("ZOLT_USB2UARTSPIIIC_LIBRARY", "libUSB2UARTSPIIICDLL.so",
                                  L"Load USB2UARTSPIIICDLL.dll failed, %ls");
        if (void* m = mUSB2All.module) {
            Bind(m, "OpenUsb", &mUSB2All.OpenUsb);
            Bind(m, "CloseUsb", &mUSB2All.CloseUsb);
            Bind(m, "ConfigIICParam", &mUSB2All.ConfigIICParam);
            Bind(m, "IICRegisterSend", &mUSB2All.IICRegisterSend);
            Bind(m, "IICRegisterRead", &mUSB2All.IICRegisterRead);
            Bind(m, "ConfigUARTParam", &mUSB2All.ConfigUARTParam);
            Bind(m, "UARTRcvData", &mUSB2All.UARTRcvData);
        }
    }
}

void CUsbAdapterInterface::FreeLibraries() {
    PlatformFreeLibrary(mTmUSB.module);
    PlatformFreeLibrary(mUSB2All.module);
    // Clearing the tables removes pointers into the unloaded modules; the null checks before each
    // call then catch any later use.
    mTmUSB = CTmUSB();
    mUSB2All = CUSB2All();
}

int CUsbAdapterInterface::OpenUsbAdapter(uint32_t baudRate) {
    // Any earlier session is closed first, while mUseFirstLibrary still names the library that
    // owns the old handle. Resetting the flag before this would send the handle to the wrong
    // library.
    CloseUsbAdapter();
    mIICIndex = 0;
    mUARTIndex = 1;
    LoadLibraries();

    mUseFirstLibrary = 0;
    int handles[USB_ADAPTER_MAX_HANDLES];
    for (int& h : handles) h = -1;
    // A positive scan result commits to the first library: if opening then fails, the second is
    // not tried. OpenTmUsb scans again to get its own handle list.
    if (mTmUSB.USB_ScanDevice != nullptr && mTmUSB.USB_ScanDevice(handles) > 0) {
        mUseFirstLibrary = 1;
        if (OpenTmUsb(baudRate)) return 1;
        CloseUsbAdapter();
        return 0;
    }
    if (OpenUSB2All(baudRate)) return 1;
    // A failed open may already have stored a handle, so closing releases that device as well as
    // both libraries.
    CloseUsbAdapter();
    return 0;
}

// Tries indices 0 to 9 and keeps the first one that opens; that index then serves as the handle
// for all calls to this library. Failures return without cleanup, which OpenUsbAdapter does.
int CUsbAdapterInterface::OpenUSB2All(uint32_t baudRate) {
    if (mUSB2All.OpenUsb != nullptr) {
        for (int i = 0; i < kUSB2AllIndices; ++i) {
            if (mUSB2All.OpenUsb(i) != 0) {
                mHandle = i;
                break;
            }
        }
    }
    if (mHandle == -1) {
        DbgOutputA(DBG_LEVEL_ERROR, "%s, Invalid tmUSB device handle!\r\n", kOpenUsbAdapter);
        return 0;
    }
    const int index = mHandle;
    if (mUSB2All.ConfigIICParam == nullptr || mUSB2All.ConfigIICParam(static_cast<int>(kIICClockHz), index) == 0) {
        DbgOutputA(DBG_LEVEL_ERROR, "%s, IIC_Init Failed!\r\n", kOpenUsbAdapter);
        return 0;
    }
    DbgOutputA(DBG_LEVEL_INFO, "%s, IIC_Init Success!\r\n", kOpenUsbAdapter);
    if (mUSB2All.ConfigUARTParam == nullptr ||
        mUSB2All.ConfigUARTParam(static_cast<int>(baudRate), 2, 0, index) == 0) {
        DbgOutputA(DBG_LEVEL_ERROR, "%s, UART_Init Failed!\r\n", kOpenUsbAdapter);
        return 0;
    }
    DbgOutputA(DBG_LEVEL_INFO, "%s, UART_Init Success!\r\n", kOpenUsbAdapter);
    return 1;
}

int CUsbAdapterInterface::OpenTmUsb(uint32_t baudRate) {
    // The library may fill up to its documented maximum: every slot is there, -1 until written.
    int handles[USB_ADAPTER_MAX_HANDLES];
    for (int& h : handles) h = -1;
    if (mTmUSB.USB_ScanDevice == nullptr || mTmUSB.USB_ScanDevice(handles) <= 0) {
        DbgOutputA(DBG_LEVEL_ERROR, "%s, No device connected!\r\n", kOpenTmUsb);
        return 0;
    }
    // The first scanned device is taken. The handle is stored before the device is opened, so
    // after any later failure the caller's CloseUsbAdapter passes it to USB_CloseDevice.
    mHandle = handles[0];
    if (handles[0] == -1) {
        DbgOutputA(DBG_LEVEL_ERROR, "%s, Invalid tmUSB device handle!\r\n", kOpenTmUsb);
        return 0;
    }
    if (mTmUSB.USB_OpenDevice == nullptr || mTmUSB.USB_OpenDevice(handles[0]) == 0) {
        DbgOutputA(DBG_LEVEL_ERROR, "%s, open tmUSB device failed!\r\n", kOpenTmUsb);
        return 0;
    }
    // The settings are packed by hand into a fixed byte record, so offsets and byte order matter.
    // The clock fills bytes 0 to 3 in little-endian order: 400000 is 0x00061A80, stored as 80 1A
    // 06 00. Bytes not set stay zero.
    uint8_t iicRecord[12] = {};
    PutLE32(iicRecord, kIICClockHz);
    PutLE16(iicRecord + 4, 0);
    iicRecord[6] = 1;
    iicRecord[7] = 7;
    iicRecord[8] = 1;
    if (mTmUSB.IIC_Init == nullptr || mTmUSB.IIC_Init(handles[0], mIICIndex, iicRecord) != 0) {
        DbgOutputA(DBG_LEVEL_ERROR, "%s, IIC_Init Failed!\r\n", kOpenTmUsb);
        return 0;
    }
    DbgOutputA(DBG_LEVEL_INFO, "%s, IIC_Init Success!\r\n", kOpenTmUsb);
    // The baud rate takes bytes 0 to 3, little-endian: 115200 is 0x0001C200, stored as 00 C2 01
    // 00.
    uint8_t uartRecord[8] = {};
    PutLE32(uartRecord, baudRate);
    uartRecord[6] = 6;
    if (mTmUSB.UART_Init == nullptr ||
        mTmUSB.UART_Init(handles[0], static_cast<uint8_t>(mUARTIndex), uartRecord) != 0) {
        DbgOutputA(DBG_LEVEL_ERROR, "%s, UART_Init Failed!\r\n", kOpenTmUsb);
        return 0;
    }
    DbgOutputA(DBG_LEVEL_INFO, "%s, UART_Init Success!\r\n", kOpenTmUsb);
    return 1;
}

// Can be called repeatedly, since the device step is skipped once the handle is -1. The device
// must be closed before the libraries are freed, because the close function lives in one of them.
void CUsbAdapterInterface::CloseUsbAdapter() {
    const int handle = mHandle;
    if (handle != -1) {
        if (mUseFirstLibrary) {
            if (mTmUSB.USB_CloseDevice != nullptr) mTmUSB.USB_CloseDevice(handle);
        } else if (mUSB2All.CloseUsb != nullptr) {
            mUSB2All.CloseUsb(handle);
        }
        mHandle = -1;
    }
    FreeLibraries();
}

// Sends address and value as one run of bytes: type 0 with register 0x12 and value 0x3456 gives 12
// 34 56. It does not check that a device is open; IIC_WriteRegister does so before calling it.
int CUsbAdapterInterface::TmUSB_WriteI2CRegister(int type, uint16_t chipAddr, uint32_t regAddr, uint32_t value) {
    int addrBytes = 0, valueBytes = 0;
    UsbAdapter_RegisterWidths(type, &addrBytes, &valueBytes);
    uint8_t bytes[8];
    PutBE(bytes, regAddr, addrBytes);
    PutBE(bytes + addrBytes, value, valueBytes);
    if (mTmUSB.IIC_WriteBytes != nullptr &&
        mTmUSB.IIC_WriteBytes(mHandle, mIICIndex, chipAddr, bytes, addrBytes + valueBytes, kIICTimeoutMs) == 0)
        return 1;
    DbgOutputA(DBG_LEVEL_ERROR, "%s, Write IIC(ChipAddr:0x%02x, RegAddr=0x%02x) Failed\r\n",
               "CUsbAdapterInterface::TmUSB_WriteI2CRegister", static_cast<unsigned>(chipAddr), regAddr);
    return 0;
}

int CUsbAdapterInterface::USBAdapter_WriteI2CRegister(int type, uint16_t chipAddr, uint32_t regAddr,
                                                      uint32_t value) {
    int addrBytes = 0, valueBytes = 0;
    UsbAdapter_RegisterWidths(type, &addrBytes, &valueBytes);
    // This library takes address and value in separate buffers, each with its own length, instead
    // of one joined run.
    uint8_t addr[4], data[4];
    PutBE(addr, regAddr, addrBytes);
    PutBE(data, value, valueBytes);
    if (mUSB2All.IICRegisterSend != nullptr &&
        mUSB2All.IICRegisterSend(0, chipAddr, addr, data, addrBytes, valueBytes, mHandle) != 0)
        return 1;
    DbgOutputA(DBG_LEVEL_ERROR, "%s, Write IIC(ChipAddr:0x%02x, RegAddr=0x%02x) Failed\r\n",
               "CUsbAdapterInterface::USBAdapter_WriteI2CRegister", static_cast<unsigned>(chipAddr), regAddr);
    return 0;
}

// Makes up to three attempts, and a failed write, a failed read-back or a mismatch each uses one
// up. A register that does not read back what was written, such as one that clears itself,
// therefore yields 0 even though the write may have reached the chip.
int CUsbAdapterInterface::IIC_WriteRegister(int type, uint16_t chipAddr, uint32_t regAddr, uint32_t value) {
    if (!IsOpened()) return 0;
    int addrBytes = 0, valueBytes = 0;
    UsbAdapter_RegisterWidths(type, &addrBytes, &valueBytes);
    // The comparison uses only the bits that are sent. For a 2-byte register, 0x12345 is expected
    // back as 0x2345; comparing the full value could never match.
    const uint32_t expected = SentBits(value, valueBytes);
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        MS_Sleep(kI2CSettleMs);
        const int written = mUseFirstLibrary ? TmUSB_WriteI2CRegister(type, chipAddr, regAddr, value)
                                             : USBAdapter_WriteI2CRegister(type, chipAddr, regAddr, value);
        if (!written) continue;
        MS_Sleep(kI2CSettleMs);
        int actual = 0;
        if (!ReadI2CRegister(type, chipAddr, regAddr, &actual)) continue;
        // The cast back to unsigned keeps 4-byte values with the top bit set comparable, although
        // the read returns them through an int.
        if (static_cast<uint32_t>(actual) == expected) return 1;
        DbgOutputA(DBG_LEVEL_ERROR,
                   "%s, ReadBack IIC(ChipAddr:0x%02x, RegAddr=0x%02x) Failed, Expect=0x%04X, Actual=0x%04X\r\n",
                   "CUsbAdapterInterface::IIC_WriteRegister", static_cast<unsigned>(chipAddr), regAddr, expected,
                   static_cast<uint32_t>(actual));
    }
    return 0;
}

int CUsbAdapterInterface::TmUSB_ReadI2CRegister(int type, uint16_t chipAddr, uint32_t regAddr, int* value) {
    if (!IsOpened()) return 0;
    // The output is zeroed before the transfer, so a failed read leaves 0 in it; when no device is
    // open it is left untouched. A null pointer is accepted, and the read still takes place with
    // its result dropped.
    if (value != nullptr) *value = 0;
    int addrBytes = 0, valueBytes = 0;
    UsbAdapter_RegisterWidths(type, &addrBytes, &valueBytes);
    uint8_t addr[4], result[4] = {};
    PutBE(addr, regAddr, addrBytes);
    if (mTmUSB.IIC_WriteReadBytes != nullptr &&
        mTmUSB.IIC_WriteReadBytes(mHandle, mIICIndex, chipAddr, addr, addrBytes, result, valueBytes, kIICTimeoutMs) ==
            0) {
        if (value != nullptr) *value = static_cast<int>(GetBE(result, valueBytes));
        return 1;
    }
    DbgOutputA(DBG_LEVEL_ERROR, "%s, Read IIC(ChipAddr:0x%02x, RegAddr=0x%02x) Failed\r\n",
               "CUsbAdapterInterface::TmUSB_ReadI2CRegister", static_cast<unsigned>(chipAddr), regAddr);
    return 0;
}

int CUsbAdapterInterface::USBAdapter_ReadI2CRegister(int type, uint16_t chipAddr, uint32_t regAddr, int* value) {
    if (!IsOpened()) return 0;
    if (value != nullptr) *value = 0;
    int addrBytes = 0, valueBytes = 0;
    UsbAdapter_RegisterWidths(type, &addrBytes, &valueBytes);
    uint8_t addr[4], result[4] = {};
    PutBE(addr, regAddr, addrBytes);
    // Nonzero means success here, the reverse of the test in TmUSB_ReadI2CRegister, so the two
    // conditions must not be merged.
    if (mUSB2All.IICRegisterRead != nullptr &&
        mUSB2All.IICRegisterRead(0, chipAddr, addr, result, addrBytes, valueBytes, mHandle) != 0) {
        if (value != nullptr) *value = static_cast<int>(GetBE(result, valueBytes));
        return 1;
    }
    DbgOutputA(DBG_LEVEL_ERROR, "%s, Read IIC(ChipAddr:0x%02x, RegAddr=0x%02x) Failed\r\n",
               "CUsbAdapterInterface::USBAdapter_ReadI2CRegister", static_cast<unsigned>(chipAddr), regAddr);
    return 0;
}

int CUsbAdapterInterface::ReadI2CRegister(int type, uint16_t chipAddr, uint32_t regAddr, int* value) {
    return mUseFirstLibrary ? TmUSB_ReadI2CRegister(type, chipAddr, regAddr, value)
                            : USBAdapter_ReadI2CRegister(type, chipAddr, regAddr, value);
}

// Returns the library's byte count, 0 when no device is open, or a negative value on failure. The
// timeout reaches only the first library; the second library's receive call has no timeout
// argument.
int CUsbAdapterInterface::ReadUart(uint8_t* buf, uint32_t timeoutMs) {
    if (!IsOpened()) return 0;
    int count = 0;
    if (mUseFirstLibrary) {
        if (mTmUSB.UART_ReadBytes == nullptr) {
            CloseUsbAdapter();
            return -1;
        }
        // No buffer length is passed to this call, so the caller's buffer has to be large enough
        // for whatever the library delivers.
        count = mTmUSB.UART_ReadBytes(mHandle, mUARTIndex, buf, static_cast<int>(timeoutMs));
    } else {
        if (mUSB2All.UARTRcvData == nullptr) return 0;
        count = mUSB2All.UARTRcvData(buf, kUSB2AllUartMax, mHandle);
    }
    // A negative count ends the session: the device is closed and both libraries are unloaded, so
    // OpenUsbAdapter must run again before further reads. A count of 0 leaves the adapter open.
    if (count < 0) CloseUsbAdapter();
    return count;
}
