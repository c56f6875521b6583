/*
 * Turns the select, read and write steps of the base class into the vendor requests of this
 * firmware, with the register type (0 to 2) as index into the request code tables.
 */
#include "dataprocess/acquisition/devices/CCyUSB_Old_internal.h"

#include <cstring>

namespace {
constexpr uint8_t kSelect = 0xBC;
constexpr uint8_t kWrite[3] = {0xBA, 0xB0, 0xB2};
constexpr uint8_t kRead[3] = {0xBB, 0xB1, 0xB3};
constexpr int kBlockBytes = 512;

void PutBE32(uint8_t* out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v >> 24);
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
}
}  // namespace

int CCyUSB_Old::UpdateVersion() {
    CAutoBaseLock guard(&mLock);
    mMajor = 0;
    mMinor = 1;
    mPatch = 0;
    return 1;
}

bool CCyUSB_Old::SendSelect(uint16_t chipAddr) {
    uint8_t block[kBlockBytes] = {1};
    return VendorRequest(false, kSelect, chipAddr, 0, block, kBlockBytes);
}

bool CCyUSB_Old::SendRead(int type, uint32_t regAddr, int* value) {
    uint8_t reply[4] = {};
    const int length = type == 2 ? 4 : 2;
    // Type 2 addresses are split, high half in the value field and low half in the index:
    // 0x00010014 goes out as 0x0001 and 0x0014.
    const uint16_t requestValue = type == 2 ? static_cast<uint16_t>(regAddr >> 16) : 0;
    if (!VendorRequest(true, kRead[type], requestValue, static_cast<uint16_t>(regAddr), reply, length)) return false;
    *value = reply[0] << 8 | reply[1];
    return true;
}

bool CCyUSB_Old::SendWrite(int type, uint32_t regAddr, uint32_t value) {
    uint8_t block[kBlockBytes] = {};
    // The request fields hold 16 bits each, so type 2 carries its full address and value
    // big-endian in the block; the other types send just the low halves.
    if (type == 2) {
        PutBE32(block, regAddr);
        PutBE32(block + 4, value);
    } else {
        block[0] = 1;
    }
    return VendorRequest(false, kWrite[type], static_cast<uint16_t>(value), static_cast<uint16_t>(regAddr), block,
                         kBlockBytes);
}
