#pragma once
// CCyUSB_V10: the link to firmware that answers the version request (0xF0). Selects, register
// reads and writes carry 4-byte little-endian data; reads answer 4 bytes big-endian.
#include "dataprocess/acquisition/devices/CCyUSBBase_internal.h"

class CCyUSB_V10 : public CCyUSBBase {
public:
    // Version from bytes 1 to 3 of the reply; 0.0.0 when the firmware does not answer.
    int UpdateVersion() override;

protected:
    bool SendSelect(uint16_t chipAddr) override;
    bool SendRead(int type, uint32_t regAddr, int* value) override;
    bool SendWrite(int type, uint32_t regAddr, uint32_t value) override;
};
