/*
 * Holds the constant register values and the list-building helpers shared by the system-on-chip
 * generators. Each family record points to its prologue and two synthesizer tables;
 * SocRegister_GenerateModCalibration emits the prologue, then the calibration table through
 * SocRegister_AppendSynthTable. The helpers here only append, so clearing the list is left to the
 * caller.
 */
#include "dataprocess/registers/SocRegisterCommon_internal.h"

namespace {

const uint32_t kSarvoPrologue[][2] = {
    {0x6000EC00, 0x00000001}, {0x6000F020, 0x00007753}, {0x6000F02C, 0x0000EE85}};

const uint32_t kVornIVPrologue[][2] = {
    {0x6000E060, 0x0000EE48}, {0x60000814, 0x00000002}, {0x6000D144, 0x00000005}, {0x6000D148, 0x00000013},
    {0x6000D14C, 0x00000E06}, {0x6000D154, 0x00000080}, {0x6000D15C, 0x00000081}, {0x6000E06C, 0x00000001},
};

// 0x6000F000 .. 0x6000F044; the two lists differ in 0x6000F008 (Vorn IV) and 0x6000F044.
const uint32_t kSarvoSynthModCal[SOC_SYNTH_REGISTER_COUNT] = {
    0x3550, 0x1999, 0x8280, 0x34FF, 0xF000, 0x1000, 0xB333, 0x2CCC, 0x7703,
    0x69FF, 0xA44F, 0xEE85, 0xDE00, 0x588C, 0x140A, 0xEC55, 0x0001, 0x0010,
};
const uint32_t kSarvoSynthStop[SOC_SYNTH_REGISTER_COUNT] = {
    0x3550, 0x1999, 0x8280, 0x34FF, 0xF000, 0x1000, 0xB333, 0x2CCC, 0x7703,
    0x69FF, 0xA44F, 0xEE85, 0xDE00, 0x588C, 0x140A, 0xEC55, 0x0001, 0xA011,
};
const uint32_t kVornIVSynthModCal[SOC_SYNTH_REGISTER_COUNT] = {
    0x3550, 0x1999, 0x4080, 0x34FF, 0xFFFF, 0x0000, 0xCCCC, 0x3333, 0x7753,
    0x697F, 0xA44F, 0xEE85, 0xD200, 0x584C, 0x140A, 0xEC55, 0x0001, 0x0010,
};
const uint32_t kVornIVSynthStop[SOC_SYNTH_REGISTER_COUNT] = {
    0x3550, 0x1999, 0x8080, 0x34FF, 0xFFFF, 0x0000, 0xCCCC, 0x3333, 0x7753,
    0x697F, 0xA44F, 0xEE85, 0xD200, 0x584C, 0x140A, 0xEC55, 0x0001, 0xA011,
};

}  // namespace

// The count must equal the prologue's rows, since the generator loops on it and the pointer
// carries no length.
const tagSOC_SYNTH_FAMILY g_SocSynthSarvo = {kSarvoPrologue, 3, kSarvoSynthModCal, kSarvoSynthStop};
const tagSOC_SYNTH_FAMILY g_SocSynthVornIV = {kVornIVPrologue, 8, kVornIVSynthModCal, kVornIVSynthStop};

void SocRegister_AppendSynthTable(const uint32_t* values, CPtrCtrl* list) {
    // Registers are four bytes apart: i = 17 gives 0x6000F044.
    for (int i = 0; i < SOC_SYNTH_REGISTER_COUNT; ++i)
        RadarRegister_AppendItem(list, 0x6000F000 + 4 * i, values[i]);
}

void SocRegister_AppendSPIClock(int divider, CPtrCtrl* list) {
    RadarRegister_AppendItem(list, 0x60000018, 0x00020031);
    // The field holds divider - 1, so 4 yields 0x00020003 here and 0x01030003 next; dividers 1 to
    // 65536 leave the upper half intact.
    RadarRegister_AppendItem(list, 0x60000018, 0x00020000 | SocRegister_Word(int64_t{divider} - 1));
    RadarRegister_AppendItem(list, 0x60000018, 0x01030000 | SocRegister_Word(int64_t{divider} - 1));
}
