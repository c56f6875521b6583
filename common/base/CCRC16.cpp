/*
 * Computes 16-bit CRCs in either bit order over data fed in pieces. SetPolyParameter, which the
 * constructor and the presets go through, fills the lookup tables and the start value; AppendData
 * then carries the register mCRC from block to block, and GetResult applies the final XOR to a
 * copy of it. Changing the parameters drops what was fed so far, so choose them before the first
 * AppendData.
 */
#include "common/base/CCRC16.h"

#include "common/base/CRC16Table.h"
#include "common/base/bit_reverse_internal.h"
#include "common/base/crc_slicing_internal.h"

CCRC16::CCRC16() {
    SetPolyParameter_MODBUS();
}

void CCRC16::SetPolyParameter(uint16_t poly, uint16_t initial, int initialAsRegister,
                              int reflected, uint16_t finalXor) {
    mStartValue = initialAsRegister ? initial : ReverseBits16(initial);
    mInitialAsRegister = initialAsRegister;
    mReflected = reflected;
    mFinalXor = finalXor;
    // The slices are derived from mTable, so it must be filled first. The builder has to follow
    // the same flag as mReflected, by which AppendData picks its update.
    InitCRC16Table(poly, reflected, mTable);
    if (reflected) {
        BuildRightCrcSlices(mTable, mSlices);
    } else {
        BuildLeftCrcSlices(mTable, mSlices);
    }
    mCRC = mStartValue;
}

// Differs from MODBUS only in the final XOR, so for the same bytes the two results are bitwise
// complements.
void CCRC16::SetPolyParameter_USB() { SetPolyParameter(0x8005, 0xFFFF, 1, 1, 0xFFFF); }
void CCRC16::SetPolyParameter_MODBUS() { SetPolyParameter(0x8005, 0xFFFF, 1, 1, 0x0000); }
// The flag 1 keeps 0x800D as the starting register; with 0 it would start at 0xB001, its bit
// reversal.
void CCRC16::SetPolyParameter_DDS110() { SetPolyParameter(0x8005, 0x800D, 1, 0, 0x0000); }
void CCRC16::SetPolyParameter_CCITT_FALSE() { SetPolyParameter(0x1021, 0xFFFF, 0, 0, 0x0000); }
// The catalogue's initial 0xB2AA, stored bit-reversed as 0x554D.
void CCRC16::SetPolyParameter_RIELLO() { SetPolyParameter(0x1021, 0xB2AA, 0, 1, 0x0000); }
void CCRC16::SetPolyParameter_CDMA2000() { SetPolyParameter(0xC867, 0xFFFF, 0, 0, 0x0000); }
void CCRC16::SetPolyParameter_DECT_R() { SetPolyParameter(0x0589, 0x0000, 0, 0, 0x0001); }
void CCRC16::SetPolyParameter_DECT_X() { SetPolyParameter(0x0589, 0x0000, 0, 0, 0x0000); }
void CCRC16::SetPolyParameter_DNP() { SetPolyParameter(0x3D65, 0x0000, 1, 1, 0xFFFF); }
void CCRC16::SetPolyParameter_EN_13757() { SetPolyParameter(0x3D65, 0x0000, 0, 0, 0xFFFF); }
void CCRC16::SetPolyParameter_T10_DIF() { SetPolyParameter(0x8BB7, 0x0000, 0, 0, 0x0000); }
void CCRC16::SetPolyParameter_TELEDISK() { SetPolyParameter(0xA097, 0x0000, 0, 0, 0x0000); }

void CCRC16::AppendData(const unsigned char* data, int length) {
    if (!data || length <= 0) {
        return;
    }
    const size_t bytes = static_cast<size_t>(length);
    mCRC = mReflected ? UpdateRightCrcSliced(mSlices, mCRC, data, bytes) : UpdateLeftCrcSliced(mSlices, mCRC, data, bytes);
}

uint16_t CCRC16::GetResult() const {
    return static_cast<uint16_t>(mCRC ^ mFinalXor);
}

void CCRC16::Reset() {
    mCRC = mStartValue;
}
