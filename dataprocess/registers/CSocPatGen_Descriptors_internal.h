#pragma once
// One chirp-pattern descriptor while it is built: a bit-packed block the sequencer reads, bit n
// being bit (n mod 8) of byte n / 8. Content descriptors describe one frequency segment (20
// bytes), item descriptors a run of contents (4 bytes). V1 and V2 share sizes, not layouts.
#include <cstdint>

#include "common/base/BufferBits.h"
#include "common/base/CPtrCtrl.h"
#include "dataprocess/parameter/RadarRegisterItem.h"

template <int Bytes>
class CSocPatGen_Descriptor {
public:
    static constexpr int DATA_BYTES = Bytes;

    virtual ~CSocPatGen_Descriptor() = default;

    void SetBits(int firstBit, int lastBit, uint32_t value) {
        SetBufferValueByBit(mData, Bytes, firstBit, lastBit, static_cast<int>(value));
    }
    uint32_t GetBits(int firstBit, int lastBit) const {
        return GetBufferValueByBit(mData, Bytes, firstBit, lastBit);
    }
    // Little-endian 32-bit word at byte offset 4 * index.
    uint32_t GetWord(int index) const {
        const unsigned char* p = mData + 4 * index;
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }

    int mValid = 0;
    unsigned char mData[Bytes] = {};
};

class CSocPatGen_ContentDescriptor_V1 : public CSocPatGen_Descriptor<20> {};
class CSocPatGen_ItemDescriptor_V1 : public CSocPatGen_Descriptor<4> {};
class CSocPatGen_ContentDescriptor_V2 : public CSocPatGen_Descriptor<20> {};
class CSocPatGen_ItemDescriptor_V2 : public CSocPatGen_Descriptor<4> {};

// Register window through which descriptors reach the sequencer.
constexpr uint32_t SOCPATGEN_DATA_REGISTER = 0x6000F110;  // four data words upward
constexpr uint32_t SOCPATGEN_COMMAND_REGISTER = 0x6000F104;
constexpr uint32_t SOCPATGEN_COMMAND_CONTENT_FIRST = 0x01010000;
constexpr uint32_t SOCPATGEN_COMMAND_CONTENT_LATER = 0x02010000;
constexpr uint32_t SOCPATGEN_COMMAND_ITEM = 0x10010000;

// Writes a descriptor in 16-byte blocks: the block's words, the command with the index in its
// low 16 bits, then a 0 command. firstCommand is used for block 0, laterCommand after it.
template <int Bytes>
void SocPatGen_WriteDescriptor(const CSocPatGen_Descriptor<Bytes>& descriptor, int index,
                               uint32_t firstCommand, uint32_t laterCommand, CPtrCtrl* list) {
    const uint32_t low = static_cast<uint32_t>(index) & 0xFFFF;
    for (int block = 0; block * 16 < Bytes; ++block) {
        const int words = (Bytes - block * 16) / 4 < 4 ? (Bytes - block * 16) / 4 : 4;
        for (int k = 0; k < words; ++k)
            RadarRegister_AppendItem(list, SOCPATGEN_DATA_REGISTER + 4 * k,
                                     descriptor.GetWord(block * 4 + k));
        RadarRegister_AppendItem(list, SOCPATGEN_COMMAND_REGISTER,
                                 (block == 0 ? firstCommand : laterCommand) | low);
        RadarRegister_AppendItem(list, SOCPATGEN_COMMAND_REGISTER, 0);
    }
}
