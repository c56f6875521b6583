#pragma once
// Table-driven 16-bit CRC with free parameters and presets named after the CRC catalogue.
// Copies are member-wise; one object belongs to one thread at a time.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

class ZOLT_COMMON_API CCRC16 {
public:
    // MODBUS parameters.
    CCRC16();

    // initialAsRegister 0: initial is bit-reversed before it is stored. Resets the register.
    void SetPolyParameter(uint16_t poly, uint16_t initial, int initialAsRegister, int reflected,
                          uint16_t finalXor);
    void SetPolyParameter_USB();
    void SetPolyParameter_MODBUS();
    void SetPolyParameter_DDS110();
    void SetPolyParameter_CCITT_FALSE();
    void SetPolyParameter_RIELLO();
    void SetPolyParameter_CDMA2000();
    void SetPolyParameter_DECT_R();
    void SetPolyParameter_DECT_X();
    void SetPolyParameter_DNP();
    void SetPolyParameter_EN_13757();
    void SetPolyParameter_T10_DIF();
    void SetPolyParameter_TELEDISK();

    // A null pointer or a length below 1 feeds nothing.
    void AppendData(const unsigned char* data, int length);
    uint16_t GetResult() const;
    void Reset();

private:
    uint16_t mCRC;
    uint16_t mStartValue;
    int mInitialAsRegister;
    int mReflected;
    uint16_t mFinalXor;
    uint16_t mTable[256];
    uint16_t mSlices[16][256];  // sixteen-bytes-per-step tables derived from mTable
};
