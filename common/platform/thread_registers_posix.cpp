/*
 * Translates a signal context's register layout into the unwinder's numbering through one slot
 * table, so the copy needs no case per register.
 */
#include "common/platform/thread_registers_posix.h"

#include <ucontext.h>

namespace {
// The saved-context slot of each register, in DWARF order.
constexpr int kContextSlots[kPlatformRegisterCount] = {REG_RAX, REG_RDX, REG_RCX, REG_RBX, REG_RSI, REG_RDI,
                                                       REG_RBP, REG_RSP, REG_R8,  REG_R9,  REG_R10, REG_R11,
                                                       REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP};
}  // namespace

void PlatformRegistersFromContext(const void* context, PlatformRegisters* out) {
    const auto* saved = static_cast<const ucontext_t*>(context);
    // The table's order must match the header's constants: i = 7 reads gregs[REG_RSP] into
    // value[7], which is kPlatformRegisterSp.
    for (int i = 0; i < kPlatformRegisterCount; ++i)
        out->value[i] = static_cast<uint64_t>(saved->uc_mcontext.gregs[kContextSlots[i]]);
}
