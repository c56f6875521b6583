#pragma once
// CCyUSB_Old: the link to the older firmware. Selects and writes carry a 512-byte block; reads
// answer 2 bytes (type 2: 4, of which the first two count); its version is always 0.1.0.
#include "dataprocess/acquisition/devices/CCyUSBBase_internal.h"

class CCyUSB_Old : public CCyUSBBase {
public:
    int UpdateVersion() override;

protected:
    bool SendSelect(uint16_t chipAddr) override;
    bool SendRead(int type, uint32_t regAddr, int* value) override;
    bool SendWrite(int type, uint32_t regAddr, uint32_t value) override;
};
