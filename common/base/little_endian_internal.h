#pragma once
// Little-endian fields of wire formats and files, whatever the host's byte order. Header-only so
// that both libraries and the decoders share one copy of the rule.
#include <cstdint>
#include <type_traits>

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

// One integer field of a packed wire record: held as bytes, so a record built of these has the
// wire's layout on any host and one packed struct serves its writer and its reader alike.
template <typename T>
struct tagLE {
    static_assert(std::is_integral<T>::value, "integers only");
    unsigned char bytes[sizeof(T)];
    T Get() const { return static_cast<T>(GetLE(bytes, sizeof(T))); }
    void Set(T value) { PutLE(bytes, static_cast<uint64_t>(value), sizeof(T)); }
};
static_assert(sizeof(tagLE<uint64_t>) == 8 && alignof(tagLE<uint64_t>) == 1,
              "wire fields are unaligned bytes");
