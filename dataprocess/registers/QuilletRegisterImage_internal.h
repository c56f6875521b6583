#pragma once
// The register image the Quillet parsers decode: 256 16-bit registers by number, each register
// of the chip's table at its reset value, the rest unknown and never written.
#include <cstdint>

#include "common/base/CBaseStringA.h"
#include "common/base/CPtrCtrl.h"

struct tagQUILLET_RESET_VALUE {
    uint8_t number;
    uint16_t value;
};

class CQuilletRegisterImage {
public:
    static constexpr int REGISTER_COUNT = 256;

    CQuilletRegisterImage(const tagQUILLET_RESET_VALUE* table, int count);

    // Each item's low 16 bits into its register, in list order; a number outside the table
    // adds "Invalid Register [0x%08x]\r\n" to the message.
    void Load(CPtrCtrl* list, CBaseStringA& message);

    uint32_t operator[](int number) const { return mValue[number & 0xFF]; }
    void And(int number, uint32_t mask) { mValue[number & 0xFF] &= mask; }

private:
    uint32_t mValue[REGISTER_COUNT] = {};
    bool mKnown[REGISTER_COUNT] = {};
};

// The chips' reset tables.
extern const tagQUILLET_RESET_VALUE kQuilletDResetTable[];
extern const int kQuilletDResetTableCount;  // 88
extern const tagQUILLET_RESET_VALUE kQuilletEResetTable[];
extern const int kQuilletEResetTableCount;  // 99
