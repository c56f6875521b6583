#pragma once
// The one key table of the radar configuration text: the reader and the writer both walk it,
// so a key's spelling, kind, field and format are stated once.
#include "common/base/DigitalValue.h"
#include "dataprocess/parameter/RadarEnumWords_internal.h"
#include "dataprocess/parameter/RadarParameter.h"

enum eRADAR_CONFIG_KEY_KIND {
    RADAR_CONFIG_DECIMAL,        // int
    RADAR_CONFIG_HEX,            // int, always hexadecimal, with or without "0x"
    RADAR_CONFIG_FLOAT,          // double
    RADAR_CONFIG_WORD,           // int holding an enumeration number
    RADAR_CONFIG_TEXT,           // char[capacity]
    RADAR_CONFIG_ARRAY,          // capacity elements of digitalType
    RADAR_CONFIG_CHANNEL_PHASE,  // 4 doubles appended to the channelPhase list per line
    RADAR_CONFIG_CASCADING_MODE,
    RADAR_CONFIG_TX_OFF,
    RADAR_CONFIG_TX_TYPE,
    RADAR_CONFIG_RX_TYPE,
    RADAR_CONFIG_TX_GAIN_LEVEL,
    RADAR_CONFIG_TX_GAIN_CODE,
    RADAR_CONFIG_RX_GAIN_CODE,
};

// How many elements of an array the writer writes.
enum eRADAR_CONFIG_WRITE_COUNT {
    RADAR_CONFIG_WRITE_ALL,     // the whole capacity
    RADAR_CONFIG_WRITE_K,       // Tx x Rx x chipCount, at most the capacity
    RADAR_CONFIG_WRITE_CHIPS,   // chipCount
    RADAR_CONFIG_WRITE_JOINED,  // the whole capacity, separated but with no trailing separator
};

// The field of a row; RadarConfigKeyRows_internal.h builds rows only for fields of the right type.
typedef void* (*RadarConfigFieldFunc)(tagRADARPARAMETER& parameter);

struct tagRADAR_CONFIG_KEY {
    const char* key;  // spelled as the writer writes it; the reader ignores case
    int kind;         // eRADAR_CONFIG_KEY_KIND
    RadarConfigFieldFunc field;
    int capacity;                      // array elements or text bytes
    eDIGITAL_TYPE digitalType;         // arrays: the element type of ParseDigitalArrayValue
    const char* format;                // one value; null for keys that are read but never written
    int writeCount;                    // eRADAR_CONFIG_WRITE_COUNT, arrays only
    const char* comment;               // whole lines the writer puts before the key, or null
    const tagRADAR_ENUM_TABLE* words;  // word kind
    int minimum;                       // decimal kind: a smaller value is stored as this (INT_MIN: none)
};

struct tagRADAR_CONFIG_SECTION {
    const char* header;  // as written, "[PROTOCOL]"
    const char* alias;   // another header read the same way, or null
    const tagRADAR_CONFIG_KEY* keys;
    int keyCount;
};

// The sections in the order the writer writes them, [VERSION] and the register sections apart.
extern const tagRADAR_CONFIG_SECTION gRadarConfigSections[];
extern const int gRadarConfigSectionCount;
