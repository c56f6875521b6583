#pragma once
// x86-64 register sets in the unwinder's (DWARF) numbering: rax rdx rcx rbx rsi rdi rbp rsp
// r8..r15, then the instruction pointer in the return-address column.
#include <cstdint>

constexpr int kPlatformRegisterCount = 17;
constexpr int kPlatformRegisterFp = 6;
constexpr int kPlatformRegisterSp = 7;
constexpr int kPlatformRegisterPc = 16;

struct PlatformRegisters {
    uint64_t value[kPlatformRegisterCount];
};

// Copies the registers of a saved context: a ucontext_t as a signal handler receives it.
void PlatformRegistersFromContext(const void* context, PlatformRegisters* out);
