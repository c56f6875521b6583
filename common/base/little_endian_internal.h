#pragma once
// Little-endian fields of wire formats and files, whatever the host's byte order. Header-only so
// that both libraries and the decoders share one copy of the rule.
#include <cstdint>

// The low `bytes` bytes (1..8) of value, least significant first.
inline void PutLE(unsigned char* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// `bytes` bytes (1..8), least significant first.
inline uint64_t GetLE(const unsigned char* in, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
    return value;
}

inline void PutLE16(unsigned char* out, uint16_t value) { PutLE(out, value, 2); }
inline void PutLE32(unsigned char* out, uint32_t value) { PutLE(out, value, 4); }
inline void PutLE64(unsigned char* out, uint64_t value) { PutLE(out, value, 8); }
inline uint16_t GetLE16(const unsigned char* in) { return static_cast<uint16_t>(GetLE(in, 2)); }
inline uint32_t GetLE32(const unsigned char* in) { return static_cast<uint32_t>(GetLE(in, 4)); }
inline uint64_t GetLE64(const unsigned char* in) { return GetLE(in, 8); }
