#pragma once
// Little-endian integers held as bytes: a record built of these fields has the wire's layout on
// any host, so one packed struct describes a message for its writer and its reader alike.
#include <cstdint>
#include <cstring>
#include <type_traits>

template <typename T>
inline T LoadLE(const void* in) {
    static_assert(std::is_integral<T>::value, "integers only");
    const unsigned char* p = static_cast<const unsigned char*>(in);
    uint64_t value = 0;
    for (int i = static_cast<int>(sizeof(T)) - 1; i >= 0; --i) value = (value << 8) | p[i];
    return static_cast<T>(value);
}

template <typename T>
inline void StoreLE(void* out, T value) {
    static_assert(std::is_integral<T>::value, "integers only");
    unsigned char* p = static_cast<unsigned char*>(out);
    const uint64_t bits = static_cast<uint64_t>(value);
    for (int i = 0; i < static_cast<int>(sizeof(T)); ++i) p[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// One integer field of a packed wire record.
template <typename T>
struct tagLE {
    unsigned char bytes[sizeof(T)];
    T Get() const { return LoadLE<T>(bytes); }
    void Set(T value) { StoreLE<T>(bytes, value); }
};
static_assert(sizeof(tagLE<uint64_t>) == 8 && alignof(tagLE<uint64_t>) == 1,
              "wire fields are unaligned bytes");
