#pragma once
// Typed builders of the key table's rows. A row names its field through RADAR_CONFIG_FIELD, which
// keeps the field's C++ type; each builder takes only the field type its kind reads and writes,
// and an array row states its element type and capacity, checked against the field. A row that
// does not match its field does not compile.
#include <climits>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "common/base/DigitalValue.h"
#include "dataprocess/parameter/RadarConfigKeys_internal.h"

// One field of the record: its accessor, and its type T for the builders to check.
template <class T>
struct tagRADAR_CONFIG_FIELD {
    RadarConfigFieldFunc get;
};

#define RADAR_CONFIG_FIELD(member)                                                                        \
    tagRADAR_CONFIG_FIELD<std::remove_reference_t<decltype(std::declval<tagRADARPARAMETER&>().member)>> { \
        [](tagRADARPARAMETER& p) -> void* { return static_cast<void*>(&(p.member)); }                     \
    }

namespace RadarConfigRow {

constexpr tagRADAR_CONFIG_KEY Make(const char* key, eRADAR_CONFIG_KEY_KIND kind, RadarConfigFieldFunc field,
                                   const char* format, const char* comment = nullptr) {
    return {key,     kind,    field,  0, DIGITAL_TYPE_UINT8, format, RADAR_CONFIG_WRITE_ALL,
            comment, nullptr, INT_MIN};
}

constexpr tagRADAR_CONFIG_KEY Dec(const char* key, tagRADAR_CONFIG_FIELD<int> field,
                                  const char* comment = nullptr, int minimum = INT_MIN) {
    tagRADAR_CONFIG_KEY row = Make(key, RADAR_CONFIG_DECIMAL, field.get, "%d", comment);
    row.minimum = minimum;
    return row;
}
// Read only: an older spelling of a written key.
constexpr tagRADAR_CONFIG_KEY DecAlias(const char* key, tagRADAR_CONFIG_FIELD<int> field) {
    return Make(key, RADAR_CONFIG_DECIMAL, field.get, nullptr);
}
constexpr tagRADAR_CONFIG_KEY Hex(const char* key, tagRADAR_CONFIG_FIELD<int> field) {
    return Make(key, RADAR_CONFIG_HEX, field.get, "0x%04x");
}
constexpr tagRADAR_CONFIG_KEY Float(const char* key, tagRADAR_CONFIG_FIELD<double> field,
                                    const char* format) {
    return Make(key, RADAR_CONFIG_FLOAT, field.get, format);
}
constexpr tagRADAR_CONFIG_KEY Word(const char* key, tagRADAR_CONFIG_FIELD<int> field,
                                   const tagRADAR_ENUM_TABLE& words, const char* comment = nullptr) {
    tagRADAR_CONFIG_KEY row = Make(key, RADAR_CONFIG_WORD, field.get, "%s", comment);
    row.words = &words;
    return row;
}
template <size_t Capacity>
constexpr tagRADAR_CONFIG_KEY Text(const char* key, tagRADAR_CONFIG_FIELD<char[Capacity]> field) {
    tagRADAR_CONFIG_KEY row = Make(key, RADAR_CONFIG_TEXT, field.get, "%s");
    row.capacity = static_cast<int>(Capacity);
    return row;
}
// Capacity values of element type Type; the field must be exactly such an array.
template <eDIGITAL_TYPE Type, size_t Capacity, class Element, size_t FieldCapacity>
constexpr tagRADAR_CONFIG_KEY Array(const char* key, tagRADAR_CONFIG_FIELD<Element[FieldCapacity]> field,
                                    const char* format, eRADAR_CONFIG_WRITE_COUNT writeCount,
                                    const char* comment = nullptr) {
    static_assert(std::is_same_v<Element, DigitalTypeElement_t<Type>>,
                  "key table: the element type is not the field's");
    static_assert(Capacity == FieldCapacity, "key table: the capacity is not the field's");
    static_assert(Capacity <= 256, "key table: the reader parses at most 256 values");
    static_assert(Type == DIGITAL_TYPE_LONG || Type == DIGITAL_TYPE_INT || Type == DIGITAL_TYPE_UINT16 ||
                      Type == DIGITAL_TYPE_DOUBLE,
                  "key table: the writer writes int, uint16 and double arrays only");
    tagRADAR_CONFIG_KEY row = Make(key, RADAR_CONFIG_ARRAY, field.get, format, comment);
    row.capacity = static_cast<int>(Capacity);
    row.digitalType = Type;
    row.writeCount = writeCount;
    return row;
}
constexpr tagRADAR_CONFIG_KEY ChannelPhase(const char* key, tagRADAR_CONFIG_FIELD<CPtrListCtrl> field,
                                           const char* format) {
    return Make(key, RADAR_CONFIG_CHANNEL_PHASE, field.get, format);
}
// Keys the reader handles by their kind alone; never written.
constexpr tagRADAR_CONFIG_KEY Special(const char* key, eRADAR_CONFIG_KEY_KIND kind) {
    return Make(key, kind, nullptr, nullptr);
}

}  // namespace RadarConfigRow
