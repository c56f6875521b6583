/*
 * Turns the select, read and write steps of the base class into the vendor requests of this
 * firmware, and reads its version, whose major number decides whether CRadarDevice_DevKX2 keeps
 * this link.
 */
#include "dataprocess/acquisition/devices/CCyUSB_V10_internal.h"

#include "common/base/little_endian_internal.h"

namespace {
constexpr uint8_t kSelect = 0xA1;
constexpr uint8_t kWrite[3] = {0xA3, 0xA5, 0xA9};
constexpr uint8_t kRead[3] = {0xA2, 0xA4, 0xA8};
constexpr uint8_t kReadVersion = 0xF0;
}  // namespace

int CCyUSB_V10::UpdateVersion() {
    CAutoBaseLock guard(&mLock);
    uint8_t reply[4] = {};
    if (VendorRequest(true, kReadVersion, 0, 0, reply, sizeof reply)) {
        mMajor = reply[1];
        mMinor = reply[2];
        mPatch = reply[3];
    } else {
        // A major number of 0 makes CRadarDevice_DevKX2::Open go on to the older link.
        mMajor = mMinor = mPatch = 0;
    }
    return 1;
}

bool CCyUSB_V10::SendSelect(uint16_t chipAddr) {
    uint8_t data[4];
    PutLE32(data, chipAddr);
    return VendorRequest(false, kSelect, 0, 0, data, sizeof data);
}

bool CCyUSB_V10::SendRead(int type, uint32_t regAddr, int* value) {
    uint8_t reply[4] = {};
    // The low half of the address is in the value field and the high half in the index, the
    // reverse of CCyUSB_Old.
    if (!VendorRequest(true, kRead[type], static_cast<uint16_t>(regAddr), static_cast<uint16_t>(regAddr >> 16), reply,
                       sizeof reply))
        return false;
    *value = static_cast<int>(uint32_t{reply[0]} << 24 | uint32_t{reply[1]} << 16 | uint32_t{reply[2]} << 8 | reply[3]);
    return true;
}

bool CCyUSB_V10::SendWrite(int type, uint32_t regAddr, uint32_t value) {
    uint8_t data[4];
    // Types 0 and 1 keep 16 bits: 0x12345678 is sent as 0x5678.
    PutLE32(data, type == 2 ? value : value & 0xFFFF);
    const uint16_t index = type == 2 ? static_cast<uint16_t>(regAddr >> 16) : 0;
    return VendorRequest(false, kWrite[type], static_cast<uint16_t>(regAddr), index, data, sizeof data);
}
