#pragma once
/* The entry points the USB adapter device binds in the two adapter libraries, for libraries that
 * want to stand in for them ("libUSB2XXX.so" and "libUSB2UARTSPIIICDLL.so", or the files named by
 * ZOLT_USB2XXX_LIBRARY and ZOLT_USB2UARTSPIIIC_LIBRARY). A missing entry point is allowed: the
 * device treats that call as failed. Plain C, so a library written in C can include it.
 *
 * Handles, indices, counts and time-outs are int; chip addresses uint16_t; byte-sized arguments
 * uint8_t; data uint8_t*; configuration records void* (little-endian, byte by byte).
 *
 * First library (all results int, 0 = ok unless said otherwise):
 *   USB_ScanDevice(handles)         fills at most USB_ADAPTER_MAX_HANDLES handles; the count (> 0: found)
 *   USB_OpenDevice(handle)          non-zero = ok
 *   USB_CloseDevice(handle)
 *   IIC_Init(handle, index, rec)    rec: u32 bus clock (400000), u16 0, u8 1, u8 7, u8 1, 3 zero bytes
 *   IIC_WriteBytes                  address bytes then value bytes, big-endian, in one buffer
 *   IIC_WriteReadBytes              sends the address bytes, reads readCount bytes (big-endian)
 *   UART_Init(handle, index, rec)   rec: u32 baud rate, then 0, 0, 6, 0
 *   UART_ReadBytes                  what the UART holds (at most one block of the device); < 0: error
 * Second library (results uint8_t, non-zero = ok, unless said otherwise):
 *   OpenUsb(index), CloseUsb(index), ConfigIICParam(clockHz, index),
 *   IICRegisterSend / IICRegisterRead   address and value bytes apart, big-endian
 *   ConfigUARTParam(baud, 2, 0, index)
 *   UARTRcvData(buf, max, index)    int: bytes written (at most max); < 0: error
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The most handles USB_ScanDevice may write. */
#define USB_ADAPTER_MAX_HANDLES 64

int USB_ScanDevice(int* handles);
int USB_OpenDevice(int handle);
int USB_CloseDevice(int handle);
int IIC_Init(int handle, int iicIndex, void* config);
int IIC_WriteBytes(int handle, int iicIndex, uint16_t chipAddr, uint8_t* data, int count, int timeoutMs);
int IIC_WriteReadBytes(int handle, int iicIndex, uint16_t chipAddr, uint8_t* writeData, int writeCount,
                       uint8_t* readData, int readCount, int timeoutMs);
int UART_Init(int handle, uint8_t uartIndex, void* config);
int UART_ReadBytes(int handle, int uartIndex, uint8_t* data, int timeoutMs);

uint8_t OpenUsb(int index);
uint8_t CloseUsb(int index);
uint8_t ConfigIICParam(int clockHz, int index);
uint8_t IICRegisterSend(uint8_t mode, uint16_t chipAddr, uint8_t* addrBytes, uint8_t* valueBytes, int addrCount,
                        int valueCount, int index);
uint8_t IICRegisterRead(uint8_t mode, uint16_t chipAddr, uint8_t* addrBytes, uint8_t* valueBytes, int addrCount,
                        int valueCount, int index);
uint8_t ConfigUARTParam(int baudRate, uint8_t param1, uint8_t param2, int index);
int UARTRcvData(uint8_t* data, int maxCount, int index);

typedef int (*USB_ScanDevice_Func)(int* handles);
typedef int (*USB_OpenDevice_Func)(int handle);
typedef int (*USB_CloseDevice_Func)(int handle);
typedef int (*IIC_Init_Func)(int handle, int iicIndex, void* config);
typedef int (*IIC_WriteBytes_Func)(int handle, int iicIndex, uint16_t chipAddr, uint8_t* data, int count,
                                   int timeoutMs);
typedef int (*IIC_WriteReadBytes_Func)(int handle, int iicIndex, uint16_t chipAddr, uint8_t* writeData,
                                       int writeCount, uint8_t* readData, int readCount, int timeoutMs);
typedef int (*UART_Init_Func)(int handle, uint8_t uartIndex, void* config);
typedef int (*UART_ReadBytes_Func)(int handle, int uartIndex, uint8_t* data, int timeoutMs);

typedef uint8_t (*OpenUsb_Func)(int index);
typedef uint8_t (*CloseUsb_Func)(int index);
typedef uint8_t (*ConfigIICParam_Func)(int clockHz, int index);
typedef uint8_t (*IICRegisterSend_Func)(uint8_t mode, uint16_t chipAddr, uint8_t* addrBytes, uint8_t* valueBytes,
                                        int addrCount, int valueCount, int index);
typedef uint8_t (*IICRegisterRead_Func)(uint8_t mode, uint16_t chipAddr, uint8_t* addrBytes, uint8_t* valueBytes,
                                        int addrCount, int valueCount, int index);
typedef uint8_t (*ConfigUARTParam_Func)(int baudRate, uint8_t param1, uint8_t param2, int index);
typedef int (*UARTRcvData_Func)(uint8_t* data, int maxCount, int index);

#ifdef __cplusplus
}
#endif
