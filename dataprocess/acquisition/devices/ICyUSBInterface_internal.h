#pragma once
// ICyUSBInterface: the link to the FPGA board on a Cypress USB controller, one implementation per
// firmware generation (CCyUSB_V10, CCyUSB_Old over CCyUSBBase). It finds the board by vendor and
// product id, keeps reads queued on its bulk-in endpoint while reading, hands the stream out and
// reads and writes chip registers with vendor requests. Every operation takes the link's lock.
#include <cstdint>

#include "common/base/CBaseStringA.h"

class ICyUSBInterface {
public:
    virtual ~ICyUSBInterface() = default;
    virtual int Open(int vendorId, int productId) = 0;
    virtual void Close() = 0;
    virtual int IsOpen(int vendorId, int productId) = 0;
    virtual void GetVersion(CBaseStringA* out) = 0;
    virtual void GetVersion(int* major, int* minor, int* patch) = 0;
    virtual void GetSerialNumber(CBaseStringA* out) = 0;
    virtual int StartRead(int blockSize) = 0;
    virtual void StopRead() = 0;
    virtual int ReadData(void* buf, int len, int timeoutMs) = 0;
    // type: 0 A8_D16, 1 A16_D16, 2 A32_D32; any other fails.
    virtual int ReadRegister(int type, uint16_t chipAddr, int regAddr, int* value) = 0;
    virtual int WriteRegister(int type, uint16_t chipAddr, int regAddr, int value) = 0;
};
